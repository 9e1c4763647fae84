// The platform operations the editor, its timeline and the music picker use,
// read from the host's page module. A host without one leaves it out; each
// caller decides what that means. Tests replace members of this object.
import { assetUrl, platform } from "../core/bridge";

interface EditorHost {
  app?: { appDataDir(): Promise<string> };
  path?: { join(...parts: string[]): Promise<string> };
  window?: { isFullscreen(): Promise<boolean>; setFullscreen(on: boolean): Promise<void> };
  dialog?: {
    open(options?: { title?: string; multiple?: boolean; filters?: { name: string; extensions: string[] }[] }):
      Promise<string | string[] | null>;
  };
}

const host = platform as unknown as EditorHost;

function needed<T>(operation: T | undefined, name: string): T {
  if (!operation) throw new Error(`The platform offers no ${name}`);
  return operation;
}

export const editorPlatform = {
  assetUrl: (path: string): string => assetUrl(path),
  isFullscreen: async (): Promise<boolean> => needed(host.window, "window").isFullscreen(),
  setFullscreen: async (on: boolean): Promise<void> => needed(host.window, "window").setFullscreen(on),
  appDataDir: async (): Promise<string> => needed(host.app, "data folder").appDataDir(),
  join: async (...parts: string[]): Promise<string> => needed(host.path, "path joining").join(...parts),
  /** The picked file's path, or null when the operator cancelled. */
  openFile: async (title: string, filterName: string, extensions: string[]): Promise<string | null> => {
    const picked = await needed(host.dialog, "file dialog").open({
      title, multiple: false, filters: [{ name: filterName, extensions }],
    });
    return Array.isArray(picked) ? (picked[0] ?? null) : picked;
  },
};
