// The install and update banner's state, its texts, and the steps that
// change it (check, install into Applications, install an update), written
// against injected services so they run without the host.
import type { PlatformUpdate, PlatformUpdateEvent } from "./shell_platform";
import { DOWNLOAD_PAGE_URL, UPDATE_CHECK_URL } from "./update_addresses";
import { isNewerVersion } from "./versions";

export type BannerPhase = "available" | "install_required" | "installing_app" | "restarting" | "downloading" | "error";

export interface FallbackUpdate {
  version: string;
  download_url?: string;
  notes?: string;
}

export interface BannerState {
  fromDiskImage: boolean;
  platformUpdate: PlatformUpdate | null;
  fallbackUpdate: FallbackUpdate | null;
  phase: BannerPhase;
  progress: number | null;
  errorText: string | null;
  dismissed: boolean;
}

export const initialBannerState: BannerState = {
  fromDiskImage: false,
  platformUpdate: null,
  fallbackUpdate: null,
  phase: "available",
  progress: null,
  errorText: null,
  dismissed: false,
};

export interface FetchReply {
  status: number;
  ok: boolean;
  json(): Promise<unknown>;
}

export interface UpdateBannerServices {
  /** False in a build without an update key: nothing is checked or offered. */
  updatesConfigured(): boolean;
  getInstallationInfo(): Promise<{ is_running_from_dmg: boolean }>;
  installToApplications(): Promise<string>;
  openInstalledAppAndExit(appPath: string): Promise<unknown>;
  checkPlatformUpdate(): Promise<PlatformUpdate | null>;
  getVersion(): Promise<string>;
  fetch(url: string): Promise<FetchReply>;
  openUrl(url: string): Promise<void>;
  relaunch(): Promise<void>;
}

export const CHECK_DELAY_MS = 3_000;
export const PLATFORM_CHECK_LIMIT_MS = 30_000;
// The install's limit counts from the last sign of progress, so a large
// package on a slow link is not cut off while it still arrives.
export const INSTALL_STALL_LIMIT_MS = 120_000;

export const TEXTS = {
  installTitle: "Install Sorvane",
  updateTitle: "Update Available",
  installLine: "Sorvane is running from a removable drive or a read-only folder.",
  installDetail: "Install it into your Applications folder once so future in-app updates can replace it safely.",
  busy: "Finish the current render or upload before installing.",
  downloadingUnknown: "Downloading update...",
  installAdvice: "Download the package, unpack it into your Applications folder, then start Sorvane from there.",
  installNotes: "Sorvane must be installed in Applications before in-app updates can work.",
  crossDevice: "Automatic install could not replace the running app because it is on a different volume.",
  crossDeviceAdvice: "Open the download page, download the package, and unpack it into your Applications folder.",
  updateFailed: "The in-app install failed. Download the update manually instead.",
  errorFallback: "The in-app install failed. Download it manually instead.",
  installToApplications: "Install to Applications",
  installAndRestart: "Install & Restart",
  installing: "Installing",
  opening: "Opening",
  restartingButton: "Restarting",
  downloadPackage: "Download Package",
  openDownloadPage: "Open Download Page",
} as const;

export function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  return typeof error === "string" ? error : String(error ?? "");
}

/** What an update install failure tells the operator. */
export function installFailureText(message: string): string {
  const lower = message.toLowerCase();
  if (lower.includes("cross-device link") || lower.includes("os error 18")) {
    return `${TEXTS.crossDevice} ${TEXTS.crossDeviceAdvice}`;
  }
  return message || TEXTS.updateFailed;
}

export function buttonsDisabled(state: BannerState, busy: boolean): boolean {
  return busy || state.phase === "downloading" || state.phase === "installing_app" || state.phase === "restarting";
}

export function isBannerShown(state: BannerState): boolean {
  if (state.dismissed) return false;
  return state.fromDiskImage || state.platformUpdate !== null || state.fallbackUpdate !== null;
}

function withLimit<T>(work: Promise<T>, ms: number, what: string): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const limit = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} timed out after ${ms / 1000} s`)), ms);
  });
  return Promise.race([work, limit]).finally(() => clearTimeout(timer));
}

type Update = (change: Partial<BannerState> | ((state: BannerState) => Partial<BannerState>)) => void;

/**
 * The check, 3 s after the banner is placed. `alive` turns false when the
 * banner is removed; nothing is changed after that.
 */
export async function runUpdateCheck(services: UpdateBannerServices, update: Update, alive: () => boolean) {
  try {
    const info = await services.getInstallationInfo();
    if (!alive()) return;
    if (info.is_running_from_dmg) {
      update({ fromDiskImage: true, platformUpdate: null, fallbackUpdate: null, phase: "install_required" });
      return;
    }
  } catch (error) {
    console.warn("[UpdateChecker] Could not inspect install location:", error);
  }
  try {
    const offered = await withLimit(services.checkPlatformUpdate(), PLATFORM_CHECK_LIMIT_MS, "Update check");
    if (!alive()) return;
    if (offered) {
      update({ platformUpdate: offered, fallbackUpdate: null, phase: "available" });
      return;
    }
  } catch (error) {
    console.warn("[UpdateChecker] Native update check failed, falling back to manual check:", error);
  }
  try {
    const running = await services.getVersion();
    const reply = await services.fetch(`${UPDATE_CHECK_URL}?v=${encodeURIComponent(running)}`);
    if (reply.status === 204 || !reply.ok) return;
    const answer = (await reply.json()) as Partial<FallbackUpdate> | null;
    if (!alive()) return;
    // Only a strictly newer version is offered: never a step back.
    if (answer && isNewerVersion(answer.version, running)) {
      update({
        fallbackUpdate: {
          version: answer.version as string,
          download_url: typeof answer.download_url === "string" ? answer.download_url : undefined,
          notes: typeof answer.notes === "string" ? answer.notes : undefined,
        },
        platformUpdate: null,
        phase: "available",
      });
    }
  } catch (error) {
    console.warn("[UpdateChecker] Manual update check failed:", error);
  }
}

export async function runInstallToApplications(services: UpdateBannerServices, update: Update) {
  update({ phase: "installing_app", errorText: null });
  try {
    const appPath = await services.installToApplications();
    update({ phase: "restarting" });
    await services.openInstalledAppAndExit(appPath);
  } catch (error) {
    console.error("[UpdateChecker] Install to Applications failed:", error);
    let version = "latest";
    try {
      version = await services.getVersion();
    } catch {
      // "latest" then
    }
    update({
      phase: "error",
      errorText: `${messageOf(error)} ${TEXTS.installAdvice}`,
      fallbackUpdate: { version, download_url: DOWNLOAD_PAGE_URL, notes: TEXTS.installNotes },
    });
  }
}

// Follows the install's progress events into the banner's percentage.
function progressFollower(update: Update, touch: () => void) {
  let total = 0;
  let downloaded = 0;
  return (event: PlatformUpdateEvent) => {
    touch();
    if (event.event === "Started") {
      total = event.data.contentLength ?? 0;
      update({ progress: total > 0 ? 0 : null });
    } else if (event.event === "Progress") {
      downloaded += event.data.chunkLength;
      if (total > 0) update({ progress: Math.min(100, Math.round((downloaded / total) * 100)) });
    } else {
      update({ progress: 100 });
    }
  };
}

// Rejects when nothing has been heard of the install for the limit.
function installWithStallLimit(updateToInstall: PlatformUpdate, update: Update): Promise<void> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  let stalled: (reason: Error) => void = () => {};
  const limit = new Promise<never>((_, reject) => { stalled = reject; });
  const touch = () => {
    clearTimeout(timer);
    timer = setTimeout(
      () => stalled(new Error(`The update made no progress for ${INSTALL_STALL_LIMIT_MS / 1000} s`)),
      INSTALL_STALL_LIMIT_MS,
    );
  };
  touch();
  const work = updateToInstall.downloadAndInstall(progressFollower(update, touch));
  return Promise.race([work, limit]).finally(() => clearTimeout(timer));
}

export async function runInstallUpdate(services: UpdateBannerServices, update: Update, offered: PlatformUpdate) {
  update({ phase: "downloading", errorText: null, progress: null });
  try {
    await installWithStallLimit(offered, update);
    update({ phase: "restarting" });
    await services.relaunch();
  } catch (error) {
    console.error("[UpdateChecker] Update install failed:", error);
    update({
      phase: "error",
      errorText: installFailureText(messageOf(error)),
      fallbackUpdate: { version: offered.version, download_url: DOWNLOAD_PAGE_URL, notes: offered.body ?? undefined },
      platformUpdate: null,
    });
  }
}
