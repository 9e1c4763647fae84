export interface BackendEvent<T> {
  event: string;
  payload: T;
}
export type Unlisten = () => void;

export function invoke<T = unknown>(name: string, args?: Record<string, unknown>): Promise<T>;
export function listen<T = unknown>(event: string, handler: (e: BackendEvent<T>) => void): Promise<Unlisten>;
export function unlisten<T = unknown>(event: string, handler: (e: BackendEvent<T>) => void): void;
export function assetUrl(path: string): string;

export interface DialogFilter {
  name: string;
  extensions: string[];
}
export interface OpenDialogOptions {
  directory?: boolean;
  multiple?: boolean;
  filters?: DialogFilter[];
  title?: string;
}
export type UpdateEvent =
  | { event: "Started"; data: { contentLength: number | null } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished"; data?: undefined };
export interface Update {
  version: string;
  date: string | null;
  body: string | null;
  downloadAndInstall(onEvent?: (event: UpdateEvent) => void): Promise<void>;
}
export declare const platform: {
  app: { getVersion(): Promise<string>; appDataDir(): Promise<string> };
  path: { join(...parts: string[]): Promise<string> };
  window: { isFullscreen(): Promise<boolean>; setFullscreen(fullscreen: boolean): Promise<void> };
  dialog: { open(options?: OpenDialogOptions): Promise<string | string[] | null>; available(): Promise<boolean> };
  opener: { openUrl(url: string): Promise<void> };
  process: { relaunch(): Promise<void> };
  credentials: {
    get(key: string): Promise<string | null>;
    set(key: string, value: string): Promise<void>;
    remove(key: string): Promise<void>;
  };
  updater: { check(): Promise<Update | null> };
};
