// The one place the interface imports the host's page module from, so unit
// tests can stand a fake in for it (vite.config.ts).
export { assetUrl, invoke, listen, unlisten } from "/sorvane-bridge.js";
export type { BackendEvent, Unlisten } from "/sorvane-bridge.js";
