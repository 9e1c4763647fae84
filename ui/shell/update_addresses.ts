// The maker's web site: the update banner's fallback check and download page.

export const MAKER_HOST = "sorvane.video";
export const UPDATE_CHECK_URL = `https://${MAKER_HOST}/api/update`;
export const DOWNLOAD_PAGE_URL = `https://${MAKER_HOST}/download`;

/**
 * The address "Open Download Page" opens: the one the update answer named
 * when it is an https address on the maker's own host, else the fixed
 * download page. The answer comes from the network, and the system opener
 * would open whatever it is given.
 */
export function downloadPageFor(answered: unknown): string {
  if (typeof answered !== "string") return DOWNLOAD_PAGE_URL;
  let url: URL;
  try {
    url = new URL(answered);
  } catch {
    return DOWNLOAD_PAGE_URL;
  }
  const plain = url.protocol === "https:" && url.hostname === MAKER_HOST && url.port === "" &&
    url.username === "" && url.password === "";
  return plain ? url.href : DOWNLOAD_PAGE_URL;
}
