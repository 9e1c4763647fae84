// The install and update banner with a fake updater, a fake fetch and a
// fake core, as the operator sees it.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "../core/app_store";
import type { PlatformUpdate, PlatformUpdateEvent } from "./shell_platform";
import { DOWNLOAD_PAGE_URL, downloadPageFor } from "./update_addresses";
import { UpdateBanner } from "./update_banner";
import { updatesConfigured } from "./update_key";
import { installFailureText, type FetchReply, type UpdateBannerServices } from "./update_banner_model";
import { compareVersions } from "./versions";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let host: HTMLElement;
let opened: string[];
let relaunched: number;

const reply = (status: number, body?: unknown): FetchReply =>
  ({ status, ok: status >= 200 && status < 300, json: async () => body });

interface Fakes {
  /** A build without an update key. */
  noKey?: boolean;
  fromDiskImage?: boolean;
  offer?: PlatformUpdate | null;
  platformCheck?: () => Promise<PlatformUpdate | null>;
  fallback?: FetchReply;
  install?: () => Promise<string>;
}

function services(fakes: Fakes): UpdateBannerServices {
  return {
    updatesConfigured: () => !fakes.noKey,
    getInstallationInfo: async () => ({ is_running_from_dmg: fakes.fromDiskImage ?? false }),
    installToApplications: fakes.install ?? (async () => "/home/op/Applications/Sorvane.app"),
    openInstalledAppAndExit: async () => null,
    checkPlatformUpdate: fakes.platformCheck ?? (async () => fakes.offer ?? null),
    getVersion: async () => "1.6.0",
    fetch: async () => fakes.fallback ?? reply(204),
    openUrl: async (url) => { opened.push(url); },
    relaunch: async () => { relaunched += 1; },
  };
}

// An offered update whose install is driven step by step by the test.
function controlledOffer(version = "1.6.1") {
  let emit: (event: PlatformUpdateEvent) => void = () => {};
  let finish: (error?: Error) => void = () => {};
  const offer: PlatformUpdate = {
    version,
    body: "Faster renders",
    downloadAndInstall: (onEvent) => new Promise<void>((resolve, reject) => {
      emit = (event) => onEvent?.(event);
      finish = (error) => (error ? reject(error) : resolve());
    }),
  };
  return { offer, emit: (event: PlatformUpdateEvent) => act(async () => emit(event)),
    finish: (error?: Error) => act(async () => finish(error)) };
}

async function place(fakes: Fakes) {
  await act(async () => root.render(<UpdateBanner services={services(fakes)} />));
  await act(async () => { await vi.advanceTimersByTimeAsync(3000); });
}

const ui = {
  text: () => host.textContent ?? "",
  shown: () => host.querySelector(".update-banner") !== null,
  button: (name: string) => [...host.querySelectorAll("button")].find((b) => b.textContent?.trim() === name),
  async click(name: string) {
    const button = ui.button(name);
    if (!button) throw new Error(`no button "${name}" in: ${ui.text()}`);
    await act(async () => button.click());
  },
  barWidth: () => host.querySelector<HTMLElement>(".banner-bar")?.style.width,
};

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
  opened = [];
  relaunched = 0;
  useAppStore.setState({ renderQueue: [], isQueueingRender: false, isBatchProcessing: false });
  host = document.body.appendChild(document.createElement("div"));
  root = createRoot(host);
});

afterEach(() => {
  act(() => root.unmount());
  host.remove();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("update banner: the check", () => {
  it("in a build without an update key asks no host, not even the install location, and shows nothing", async () => {
    const fakes = services({ noKey: true, fromDiskImage: true, fallback: reply(200, { version: "9.9.9" }) });
    const asked = [vi.spyOn(fakes, "getInstallationInfo"), vi.spyOn(fakes, "checkPlatformUpdate"), vi.spyOn(fakes, "fetch")];
    await act(async () => root.render(<UpdateBanner services={fakes} />));
    await act(async () => { await vi.advanceTimersByTimeAsync(60_000); });
    expect(asked.map((spy) => spy.mock.calls.length)).toEqual([0, 0, 0]);
    expect(ui.shown()).toBe(false);
  });

  it("reads the build's update key from the tag the app server writes", () => {
    expect(updatesConfigured()).toBe(true);
    const tag = Object.assign(document.createElement("meta"), { name: "sorvane-updates", content: "none" });
    document.head.append(tag);
    try {
      expect(updatesConfigured()).toBe(false);
    } finally {
      tag.remove();
    }
  });

  it("checks only after 3 s", async () => {
    const check = vi.fn(async () => null);
    await act(async () => root.render(<UpdateBanner services={services({ platformCheck: check })} />));
    await act(async () => { await vi.advanceTimersByTimeAsync(2900); });
    expect(check).not.toHaveBeenCalled();
    await act(async () => { await vi.advanceTimersByTimeAsync(100); });
    expect(check).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["the same version", reply(200, { version: "1.6.0", notes: "n" }), false],
    ["a lower version", reply(200, { version: "1.5.9", notes: "n" }), false],
    ["no version", reply(200, { notes: "n" }), false],
    ["status 204", reply(204), false],
    ["status 500", reply(500, { version: "9.9.9" }), false],
    ["a newer version", reply(200, { version: "1.6.1", notes: "Faster renders" }), true],
  ])("the fallback answering %s %s", async (_, fallback, offered) => {
    await place({ platformCheck: async () => { throw new Error("No usable update key is configured"); }, fallback });
    expect(ui.shown()).toBe(offered);
    if (offered) {
      expect(ui.text()).toContain("Update Available");
      expect(ui.text()).toContain("Version 1.6.1 is ready");
      expect(ui.text()).toContain("Faster renders");
      expect(ui.button("Open Download Page")).toBeDefined();
    }
  });

  it("offers the platform's update with Install & Restart, and the check is abandoned when removed", async () => {
    await place({ offer: controlledOffer().offer });
    expect(ui.text()).toContain("Version 1.6.1 is ready");
    expect(ui.button("Install & Restart")?.disabled).toBe(false);

    act(() => root.unmount());
    root = createRoot(host);
    const check = vi.fn(async () => controlledOffer().offer);
    await act(async () => root.render(<UpdateBanner services={services({ platformCheck: check })} />));
    act(() => root.unmount());
    root = createRoot(host);
    await act(async () => { await vi.advanceTimersByTimeAsync(5000); });
    expect(check).not.toHaveBeenCalled();
  });
});

describe("update banner: installing an update", () => {
  it("shows the percentage downloaded and restarts when installed", async () => {
    const { offer, emit, finish } = controlledOffer();
    await place({ offer });
    await ui.click("Install & Restart");
    await emit({ event: "Started", data: { contentLength: 1000 } });
    await emit({ event: "Progress", data: { chunkLength: 254 } });
    expect(ui.text()).toContain("25% downloaded");
    expect(ui.barWidth()).toBe("25%");
    expect(ui.button("Installing")?.disabled).toBe(true);
    await emit({ event: "Finished" });
    await finish();
    expect(relaunched).toBe(1);
    expect(ui.button("Restarting")).toBeDefined();
  });

  it("without a content length shows Downloading update... at 20 % until it finishes", async () => {
    const { offer, emit } = controlledOffer();
    await place({ offer });
    await ui.click("Install & Restart");
    await emit({ event: "Started", data: { contentLength: null } });
    await emit({ event: "Progress", data: { chunkLength: 5_000_000 } });
    expect(ui.text()).toContain("Downloading update...");
    expect(ui.barWidth()).toBe("20%");
    await emit({ event: "Finished" });
    expect(ui.text()).toContain("100% downloaded");
  });

  it("keeps going while progress arrives, past 120 s in all, and fails after 120 s without any", async () => {
    const { offer, emit } = controlledOffer();
    await place({ offer });
    await ui.click("Install & Restart");
    await emit({ event: "Started", data: { contentLength: 10_000 } });
    for (let i = 0; i < 5; i += 1) {
      await act(async () => { await vi.advanceTimersByTimeAsync(60_000); });
      await emit({ event: "Progress", data: { chunkLength: 1000 } });
    }
    expect(ui.text()).toContain("50% downloaded");
    await act(async () => { await vi.advanceTimersByTimeAsync(120_000); });
    expect(ui.text()).toContain("The update made no progress for 120 s");
    expect(ui.button("Open Download Page")).toBeDefined();
  });

  it("a cross-device failure tells why and offers the download page", async () => {
    const { offer, finish } = controlledOffer();
    await place({ offer });
    await ui.click("Install & Restart");
    await finish(new Error("swap in the new app: Invalid cross-device link (os error 18)"));
    expect(ui.text()).toContain(
      "Automatic install could not replace the running app because it is on a different volume. " +
      "Open the download page, download the package, and unpack it into your Applications folder.");
    expect(ui.button("Install & Restart")).toBeUndefined();
    await ui.click("Open Download Page");
    expect(opened).toEqual([DOWNLOAD_PAGE_URL]);
  });

  it("while a render runs warns and disables the install, not the download page", async () => {
    useAppStore.setState({ renderQueue: [{ id: "r1", status: "Processing" }] });
    const { offer } = controlledOffer();
    await place({ offer });
    expect(ui.text()).toContain("Finish the current render or upload before installing.");
    expect(ui.button("Install & Restart")?.disabled).toBe(true);

    act(() => root.unmount());
    root = createRoot(host);
    await place({ platformCheck: async () => null, fallback: reply(200, { version: "1.7.0" }) });
    expect(ui.text()).not.toContain("Finish the current render");
    await ui.click("Open Download Page");
    expect(opened).toEqual([DOWNLOAD_PAGE_URL]);
  });
});

describe("update banner: running from a removable or read-only folder", () => {
  it("offers the installation, and a failure offers the package download with the error", async () => {
    await place({ fromDiskImage: true, install: async () => { throw "Could not copy Sorvane to Applications: No space left on device"; } });
    expect(ui.text()).toContain("Install Sorvane");
    expect(ui.text()).toContain("Sorvane is running from a removable drive or a read-only folder.");
    await ui.click("Install to Applications");
    expect(ui.text()).toContain("Install Sorvane");
    expect(ui.text()).toContain("Could not copy Sorvane to Applications: No space left on device Download the package");
    await ui.click("Download Package");
    expect(opened).toEqual([DOWNLOAD_PAGE_URL]);
  });

  it("closing hides the banner", async () => {
    await place({ fromDiskImage: true });
    await ui.click("");
    expect(ui.shown()).toBe(false);
  });
});

describe("update banner: rules", () => {
  it("opens only https addresses on the maker's host from an answer", () => {
    expect(downloadPageFor("https://sorvane.video/download/1.7.0")).toBe("https://sorvane.video/download/1.7.0");
    for (const bad of ["http://sorvane.video/x", "https://sorvane.video.evil.test/", "https://evil.test/",
      "file:///etc/passwd", "https://user@sorvane.video/", "https://sorvane.video:8443/", "not a url", 42, undefined]) {
      expect(downloadPageFor(bad)).toBe(DOWNLOAD_PAGE_URL);
    }
  });

  it("compares versions by number and puts a pre-release before its release", () => {
    expect(compareVersions("1.10.0", "1.9.9")).toBe(1);
    expect(compareVersions("1.6", "1.6.0")).toBe(0);
    expect(compareVersions("2.0.0-beta", "2.0.0")).toBe(-1);
    expect(compareVersions("latest", "1.6.0")).toBeNull();
  });

  it("words install failures", () => {
    expect(installFailureText("rename: OS error 18")).toContain("different volume");
    expect(installFailureText("")).toBe("The in-app install failed. Download the update manually instead.");
    expect(installFailureText("The update's signature does not verify: bad")).toBe("The update's signature does not verify: bad");
  });
});
