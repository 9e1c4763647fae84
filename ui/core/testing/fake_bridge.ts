// Unit tests import this in place of the host's page module
// (vite.config.ts), so every command reaches the fake core.
import { FAKE_APP_DATA, fakeBackend } from "./fake_backend";

export interface BackendEvent<T> {
  event: string;
  payload: T;
}
export type Unlisten = () => void;

export function invoke<T = unknown>(name: string, args?: Record<string, unknown>): Promise<T> {
  return fakeBackend.invoke(name, args) as Promise<T>;
}

export async function listen<T = unknown>(event: string, handler: (e: BackendEvent<T>) => void): Promise<Unlisten> {
  return fakeBackend.listen(event, handler as (e: BackendEvent<unknown>) => void);
}

export function unlisten<T = unknown>(event: string, handler: (e: BackendEvent<T>) => void): void {
  fakeBackend.unlisten(event, handler as (e: BackendEvent<unknown>) => void);
}

export function assetUrl(path: string): string {
  return `/asset/${encodeURIComponent(path)}`;
}

/** What the fake host says of its file dialog; a test may take it away. */
export const fakeFileDialog = { available: true, open: async (): Promise<string | string[] | null> => null };

/** The platform operations, with a credential store held in the fake core. */
export const platform = {
  dialog: {
    open: () => fakeFileDialog.open(),
    available: async () => fakeFileDialog.available,
  },
  app: { appDataDir: async () => FAKE_APP_DATA },
  path: { join: async (...parts: string[]) => parts.join("/").replace(/\/{2,}/g, "/") },
  credentials: {
    get: async (key: string) => fakeBackend.credentials.get(key) ?? null,
    set: async (key: string, value: string) => {
      fakeBackend.credentials.set(key, value);
    },
    remove: async (key: string) => {
      fakeBackend.credentials.delete(key);
    },
  },
};
