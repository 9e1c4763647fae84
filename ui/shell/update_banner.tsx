// The install and update banner in the bottom-right corner: offers to
// install Sorvane when it runs from a removable or read-only folder, and an
// update when a newer version exists; never while a render or upload runs.
import { AlertTriangle, Download, Loader2, RotateCcw, X } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import { getInstallationInfo, installCurrentAppToApplications, openInstalledAppAndExit } from "../core/commands";
import { useAppStore } from "../core/app_store";
import { isShellBusy } from "./busy";
import { needed, shellPlatform } from "./shell_platform";
import { downloadPageFor, DOWNLOAD_PAGE_URL } from "./update_addresses";
import { updatesConfigured } from "./update_key";
import {
  buttonsDisabled, CHECK_DELAY_MS, initialBannerState, isBannerShown, runInstallToApplications, runInstallUpdate,
  runUpdateCheck, TEXTS, type BannerState, type UpdateBannerServices,
} from "./update_banner_model";
import "./shell.css";

export const hostUpdateServices: UpdateBannerServices = {
  updatesConfigured,
  getInstallationInfo,
  installToApplications: installCurrentAppToApplications,
  openInstalledAppAndExit,
  checkPlatformUpdate: () => needed(shellPlatform.updater, "update check").check(),
  getVersion: () => needed(shellPlatform.app, "application version").getVersion(),
  fetch: (url) => fetch(url),
  openUrl: (url) => needed(shellPlatform.opener, "opener").openUrl(url),
  relaunch: () => needed(shellPlatform.process, "restart").relaunch(),
};

export function UpdateBanner({ services = hostUpdateServices }: { services?: UpdateBannerServices }) {
  const [state, setState] = useState<BannerState>(initialBannerState);
  const busy = useAppStore(isShellBusy);
  const alive = useRef(true);
  const update = useMemo(
    () => (change: Partial<BannerState> | ((s: BannerState) => Partial<BannerState>)) => {
      if (!alive.current) return;
      setState((s) => ({ ...s, ...(typeof change === "function" ? change(s) : change) }));
    },
    [],
  );

  useEffect(() => {
    alive.current = true;
    // Without a key no update could be installed: no host is asked, and the banner stays away.
    if (!services.updatesConfigured()) {
      console.info("[UpdateChecker] This build has no update key; no update check");
      return () => { alive.current = false; };
    }
    const timer = setTimeout(() => void runUpdateCheck(services, update, () => alive.current), CHECK_DELAY_MS);
    return () => {
      alive.current = false;
      clearTimeout(timer);
    };
  }, [services, update]);

  if (!isBannerShown(state)) return null;

  const { fromDiskImage, platformUpdate, fallbackUpdate, phase } = state;
  const disabled = buttonsDisabled(state, busy);
  const version = platformUpdate?.version ?? fallbackUpdate?.version;
  const notes = platformUpdate ? platformUpdate.body : fallbackUpdate?.notes;

  const installToApplications = () => {
    if (busy || phase === "installing_app") return;
    void runInstallToApplications(services, update);
  };
  const installUpdate = () => {
    if (!platformUpdate || busy || phase === "downloading") return;
    void runInstallUpdate(services, update, platformUpdate);
  };
  const openDownloadPage = () => {
    const target = fallbackUpdate ? downloadPageFor(fallbackUpdate.download_url) : DOWNLOAD_PAGE_URL;
    services.openUrl(target).catch((error) => console.error("[UpdateChecker] Could not open the download page:", error));
  };

  const Icon = phase === "error" ? AlertTriangle : phase === "restarting" ? RotateCcw
    : phase === "downloading" || phase === "installing_app" ? Loader2 : Download;

  let action;
  if (fromDiskImage && phase !== "error") {
    action = (
      <button type="button" className="btn-gradient banner-action" disabled={disabled} onClick={installToApplications}>
        {phase === "installing_app" ? <><Loader2 className="spin" aria-hidden="true" /> {TEXTS.installing}</>
          : phase === "restarting" ? TEXTS.opening : TEXTS.installToApplications}
      </button>
    );
  } else if (platformUpdate && phase !== "error") {
    action = (
      <button type="button" className="btn-gradient banner-action" disabled={disabled} onClick={installUpdate}>
        {phase === "downloading" ? <><Loader2 className="spin" aria-hidden="true" /> {TEXTS.installing}</>
          : phase === "restarting" ? TEXTS.restartingButton : TEXTS.installAndRestart}
      </button>
    );
  } else {
    action = (
      <button type="button" className="btn-outline-gradient banner-action" onClick={openDownloadPage}>
        {fromDiskImage ? TEXTS.downloadPackage : TEXTS.openDownloadPage}
      </button>
    );
  }

  return (
    <aside className="update-banner" aria-label={fromDiskImage ? TEXTS.installTitle : TEXTS.updateTitle}>
      <div className="banner-head">
        <Icon className={`banner-icon${phase === "error" ? " warn" : ""}${Icon === Loader2 ? " spin" : ""}`} aria-hidden="true" />
        <strong className="banner-title">{fromDiskImage ? TEXTS.installTitle : TEXTS.updateTitle}</strong>
        <button type="button" className="banner-close" aria-label="Close" onClick={() => update({ dismissed: true })}>
          <X aria-hidden="true" />
        </button>
      </div>
      <p className="banner-line">{fromDiskImage ? TEXTS.installLine : `Version ${version} is ready`}</p>
      {fromDiskImage ? <p className="banner-detail">{TEXTS.installDetail}</p>
        : notes ? <p className="banner-detail">{notes}</p> : null}
      {busy && (platformUpdate || fromDiskImage) && <p className="banner-warn" role="status">{TEXTS.busy}</p>}
      {phase === "downloading" && (
        <div className="banner-progress">
          <div className="banner-bar" role="progressbar" aria-valuenow={state.progress ?? undefined}
            style={{ width: `${state.progress ?? 20}%` }} />
          <span>{state.progress === null ? TEXTS.downloadingUnknown : `${state.progress}% downloaded`}</span>
        </div>
      )}
      {phase === "error" && <p className="banner-warn" role="alert">{state.errorText || TEXTS.errorFallback}</p>}
      {action}
    </aside>
  );
}
