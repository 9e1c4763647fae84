// Where the page's own service requests go. The core knows the service it
// runs against (SORVANE_API_URL or the production address); the app server
// writes that address into the page's head, so sign-in and the core always
// talk to the same service.
export const SERVICE_ADDRESS_META = "sorvane-service-url";

/** The service's base address this run; empty when the run has none the page may use. */
export function serviceBaseUrl(): string {
  return document.querySelector<HTMLMetaElement>(`meta[name="${SERVICE_ADDRESS_META}"]`)?.content ?? "";
}
