// Settings fixed when the page is built (ui/CMakeLists.txt passes the
// core's service origin, so sign-in and the security policy name one host).
declare const __SORVANE_API_BASE_URL__: string;

/** HTTPS origin of the backend service; the page uses it only to sign in. */
export const API_BASE_URL: string = __SORVANE_API_BASE_URL__;
