// Whether this build can update itself. A build without an update key could
// never install what a check finds, so the app server tells the page so in
// its head and the page asks no update host.
export const UPDATES_META = "sorvane-updates";

/** False when the app server said this build has no update key; a page served without the tag keeps checking. */
export function updatesConfigured(): boolean {
  return document.querySelector<HTMLMetaElement>(`meta[name="${UPDATES_META}"]`)?.content !== "none";
}
