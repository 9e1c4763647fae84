// The one place the interface imports the host's page module from, so unit
// tests can stand a fake in for it (vite.config.ts).
import * as hostModule from "/sorvane-bridge.js";

export { assetUrl, invoke, listen, unlisten } from "/sorvane-bridge.js";
export type { BackendEvent, Unlisten } from "/sorvane-bridge.js";

/** The operating system's credential store; reads resolve null when absent. */
export interface PlatformCredentials {
  get(key: string): Promise<string | null>;
  set(key: string, value: string): Promise<void>;
  remove(key: string): Promise<void>;
}

/** The platform operations the page uses, as far as the host offers them. */
export interface Platform {
  credentials?: PlatformCredentials;
  app?: { appDataDir(): Promise<string> };
}

// Read through the namespace: a host without an operation leaves it
// undefined instead of failing to load the page.
export const platform: Platform = (hostModule as unknown as { platform?: Platform }).platform ?? {};
