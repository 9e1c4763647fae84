// The platform operations the shell's banner and dialogs use, read from the
// host's page module; a host without one leaves it undefined.
import { platform } from "../core/bridge";

export type PlatformUpdateEvent =
  | { event: "Started"; data: { contentLength: number | null } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished"; data?: undefined };

/** An update the platform's self-update offers. */
export interface PlatformUpdate {
  version: string;
  body: string | null;
  downloadAndInstall(onEvent?: (event: PlatformUpdateEvent) => void): Promise<void>;
}

export interface OpenDialogOptions {
  multiple?: boolean;
  directory?: boolean;
  filters?: { name: string; extensions: string[] }[];
  title?: string;
}

export interface ShellPlatform {
  app?: { getVersion(): Promise<string> };
  updater?: { check(): Promise<PlatformUpdate | null> };
  opener?: { openUrl(url: string): Promise<void> };
  process?: { relaunch(): Promise<void> };
  dialog?: { open(options?: OpenDialogOptions): Promise<string | string[] | null>; available?(): Promise<boolean> };
}

export const shellPlatform = platform as unknown as ShellPlatform;

/** The platform operation `name` of `group`, or a rejection saying it is missing. */
export function needed<T>(operation: T | undefined, name: string): T {
  if (!operation) throw new Error(`The platform offers no ${name}`);
  return operation;
}
