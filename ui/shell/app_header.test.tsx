// The application header on a seeded store, as the operator uses it.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "../core/app_store";
import { fakeFileDialog } from "../core/testing/fake_bridge";
import { authStore } from "../core/auth_store";
import { AppHeader, roleLabel } from "./app_header";
import { queueBadge, queueCounts } from "./queue_counts";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let host: HTMLElement;
const initialApp = useAppStore.getState();
const initialAuth = authStore.getState();

const ui = {
  text: () => host.textContent ?? "",
  button: (name: string) => [...host.querySelectorAll("button")].find((b) =>
    b.textContent?.trim() === name || b.getAttribute("aria-label") === name || b.title === name),
  async click(name: string) {
    const button = ui.button(name);
    if (!button) throw new Error(`no button "${name}" in: ${ui.text()}`);
    await act(async () => button.click());
  },
  async outsideClick() {
    await act(async () => document.body.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })));
  },
  badge: () => {
    const badge = host.querySelector(".header-badge");
    return badge ? `${badge.textContent} ${badge.getAttribute("data-kind")}` : null;
  },
  queueIcon: () => host.querySelector("[data-icon]")?.getAttribute("data-icon"),
  menuItems: () => [...host.querySelectorAll('[role="menuitem"]')].map((item) => item.textContent?.trim()),
};

const item = (status: string, sent_at: string | null = null) => ({ id: `${status}-${Math.random()}`, status, sent_at });

beforeEach(async () => {
  useAppStore.setState({ ...initialApp, setView: vi.fn(initialApp.setView), selectCustomer: vi.fn() }, true);
  authStore.setState({
    ...initialAuth,
    user: { email: "mia@dz.test", name: "Mia Flyer", role: "camera_flyer", dropzone_name: "Skydive Sorvane Demo" },
    authToken: "tok",
    isAuthenticated: true,
  });
  host = document.body.appendChild(document.createElement("div"));
  root = createRoot(host);
  await act(async () => root.render(<AppHeader />));
});

afterEach(() => {
  act(() => root.unmount());
  host.remove();
  fakeFileDialog.available = true;
  authStore.setState(initialAuth, true);
});

describe("application header: views and the queue", () => {
  it("badges unsent finished renders solid, else work in progress pulsing", async () => {
    const queued = [item("Queued"), item("Queued"), item("Queued")];
    const done = item("Complete");
    await act(async () => useAppStore.setState({ renderQueue: [...queued, done] }));
    expect(ui.badge()).toBe("1 solid");
    await act(async () => useAppStore.setState({ renderQueue: [...queued, { ...done, sent_at: "2026-12-17T10:00:00Z" }] }));
    expect(ui.badge()).toBe("3 pulsing");
    await act(async () => useAppStore.setState({ renderQueue: [item("Failed"), item("Cancelled")] }));
    expect(ui.badge()).toBeNull();
  });

  it.each([
    [[item("Queued"), item("Processing"), item("Encoding"), item("Uploading")], { active: 3, unsentFinished: 0, uploading: true }],
    [[item("Complete"), item("Complete", "2026-12-17"), item("Failed")], { active: 0, unsentFinished: 1, uploading: false }],
    [[null, {}, item("Queued")], { active: 1, unsentFinished: 0, uploading: false }],
  ])("counts %#", (queue, counts) => {
    expect(queueCounts(queue)).toEqual(counts);
    expect(queueBadge({ active: 0, unsentFinished: 0, uploading: false })).toBeNull();
  });

  it("spins the queue icon while a render runs or an item uploads", async () => {
    expect(ui.queueIcon()).toBe("list");
    await act(async () => useAppStore.setState({ renderQueue: [item("Uploading")] }));
    expect(ui.queueIcon()).toBe("spinning");
    await act(async () => useAppStore.setState({ renderQueue: [], activeRender: { id: "r1" } } as never));
    expect(ui.queueIcon()).toBe("spinning");
  });

  it("Edits shows the editor only with a clip loaded; Home clears the selection", async () => {
    await ui.click("Edits");
    expect(useAppStore.getState().setView).toHaveBeenLastCalledWith("import");
    await act(async () => useAppStore.setState({ video: { path: "/clip.mp4" } } as never));
    await ui.click("Edits");
    expect(useAppStore.getState().setView).toHaveBeenLastCalledWith("edit");
    await ui.click("Queue");
    expect(useAppStore.getState().view).toBe("queue");
    await ui.click("Home");
    expect(useAppStore.getState().selectCustomer).toHaveBeenCalledWith(null);
    expect(useAppStore.getState().view).toBe("import");
  });
});

describe("application header: imports and storage safety", () => {
  it("before the import panel publishes, has no storage button and the import entries only switch view", async () => {
    await act(async () => useAppStore.setState({ view: "queue" }));
    expect(ui.button("Storage Safety")).toBeUndefined();
    await ui.click("Import");
    expect(ui.menuItems()).toEqual(["Select Folder", "Select Individual Files"]);
    expect(ui.text()).toContain("Insert an SD card — it's auto-detected on the Import panel.");
    await ui.click("Select Folder");
    expect(useAppStore.getState().view).toBe("import");
    expect(ui.menuItems()).toEqual([]);
  });

  it("once published, the entries call the panel's functions", async () => {
    const actions = { selectFolder: vi.fn(), selectFiles: vi.fn() };
    await act(async () => useAppStore.setState({ importActions: actions, view: "queue" }));
    await ui.click("Import");
    await ui.click("Select Individual Files");
    expect(actions.selectFiles).toHaveBeenCalledTimes(1);
    expect(actions.selectFolder).not.toHaveBeenCalled();
    expect(useAppStore.getState().view).toBe("import");
  });

  it("in a browser without Sorvane's window, shows the folder and file entries unavailable and why", async () => {
    act(() => root.unmount());
    fakeFileDialog.available = false;
    root = createRoot(host);
    await act(async () => root.render(<AppHeader />));
    const actions = { selectFolder: vi.fn(), selectFiles: vi.fn() };
    await act(async () => useAppStore.setState({ importActions: actions }));
    await ui.click("Import");
    expect(ui.text()).toContain("Choosing a folder or files needs Sorvane's own window. In this browser, insert a camera card: " +
      "it is detected and imported by itself.");
    for (const name of ["Select Folder", "Select Individual Files"]) {
      expect(ui.button(name)?.disabled).toBe(true);
      await ui.click(name);
    }
    expect(actions.selectFolder).not.toHaveBeenCalled();
    expect(actions.selectFiles).not.toHaveBeenCalled();

    // The backup folder is a folder choice too.
    const storageSafetyActions = { toggleBackup: vi.fn(), toggleFormat: vi.fn(), chooseFolder: vi.fn(async () => {}) };
    await act(async () => useAppStore.setState({
      storageSafety: { backupEnabled: true, backupRootLabel: null, formatCard: false }, storageSafetyActions,
    } as never));
    await ui.click("Storage Safety");
    expect(ui.button("Choose SSD Folder")?.disabled).toBe(true);
    expect(ui.text()).toContain("The SSD folder can be chosen in Sorvane's own window only.");
    await ui.click("Choose SSD Folder");
    expect(storageSafetyActions.chooseFolder).not.toHaveBeenCalled();
  });

  it("the storage popover calls the card monitor and the button glows while formatting is on", async () => {
    const storageSafetyActions = { toggleBackup: vi.fn(), toggleFormat: vi.fn(), chooseFolder: vi.fn(async () => {}) };
    await act(async () => useAppStore.setState({
      storageSafety: { backupEnabled: true, backupRootLabel: "/media/op/SSD/backups", formatCard: false },
      storageSafetyActions,
    } as never));
    const button = () => ui.button("Storage Safety")!;
    expect(button().className).not.toContain("glow");
    await ui.click("Storage Safety");
    expect(ui.text()).toContain("Cards released after verified copy");
    expect(ui.text()).toContain("/media/op/SSD/backups");
    const [backup, format] = [...host.querySelectorAll<HTMLInputElement>(".header-storage input")];
    expect([backup.checked, format.checked]).toEqual([true, false]);
    await act(async () => format.click());
    expect(storageSafetyActions.toggleFormat).toHaveBeenCalledTimes(1);
    await ui.click("Choose SSD Folder");
    expect(storageSafetyActions.chooseFolder).toHaveBeenCalledTimes(1);

    // The card monitor switches formatting on (after its confirmation).
    await act(async () => useAppStore.setState({
      storageSafety: { backupEnabled: true, backupRootLabel: null, formatCard: true },
    } as never));
    expect(button().className).toContain("glow");
    await ui.outsideClick();
    expect(host.querySelector(".header-storage")).toBeNull();
    expect(button().className).toContain("glow");
  });
});

describe("application header: Esc", () => {
  const escape = () => act(async () => {
    document.activeElement?.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true }));
  });

  it("closes the open menu or popover and goes no further", async () => {
    await act(async () => useAppStore.setState({
      storageSafety: { backupEnabled: false, backupRootLabel: null, formatCard: false },
      storageSafetyActions: { toggleBackup: vi.fn(), toggleFormat: vi.fn(), chooseFolder: vi.fn() },
    } as never));
    const behind = vi.fn();
    window.addEventListener("keydown", behind);
    try {
      await ui.click("Import");
      expect(ui.menuItems()).toEqual(["Select Folder", "Select Individual Files"]);
      await escape();
      expect(ui.menuItems()).toEqual([]);

      await ui.click("Storage Safety");
      expect(host.querySelector(".header-storage")).not.toBeNull();
      await escape();
      expect(host.querySelector(".header-storage")).toBeNull();

      await ui.click("Mia FlyerCamera Flyer");
      expect(ui.menuItems()).toEqual(["Report Issue", "Sign Out"]);
      await escape();
      expect(ui.menuItems()).toEqual([]);
      expect(behind).not.toHaveBeenCalled();

      // With nothing open, Esc is the page's again.
      await escape();
      expect(behind).toHaveBeenCalledTimes(1);
    } finally {
      window.removeEventListener("keydown", behind);
    }
  });

  it("names the storage-safety button and shows its name as a tooltip", async () => {
    await act(async () => useAppStore.setState({
      storageSafety: { backupEnabled: false, backupRootLabel: null, formatCard: false },
      storageSafetyActions: { toggleBackup: vi.fn(), toggleFormat: vi.fn(), chooseFolder: vi.fn() },
    } as never));
    const button = host.querySelector<HTMLButtonElement>('button[aria-label="Storage Safety"]');
    expect(button?.title).toBe("Storage Safety");
  });
});

describe("application header: the user menu", () => {
  it("shows the user, opens the support dialog with the names, and closes on an outside click", async () => {
    expect(ui.text()).toContain("Mia Flyer");
    expect(ui.text()).toContain("Camera Flyer");
    await act(async () => useAppStore.setState({ customer: { id: "c1", name: "Ann Lee" } } as never));
    await ui.click("Mia Flyer" + "Camera Flyer");
    expect(ui.text()).toContain("mia@dz.test");
    expect(ui.text()).toContain("Skydive Sorvane Demo");
    await ui.outsideClick();
    expect(ui.menuItems()).toEqual([]);

    await ui.click("Mia FlyerCamera Flyer");
    await ui.click("Report Issue");
    expect(ui.menuItems()).toEqual([]);
    expect(host.querySelector('[role="dialog"][aria-label="Report an Issue"]')).not.toBeNull();
    await ui.click("Cancel");
    expect(host.querySelector('[role="dialog"]')).toBeNull();
  });

  it("Sign Out waits for the sign-out", async () => {
    let finish: () => void = () => {};
    const logout = vi.fn(() => new Promise<void>((resolve) => { finish = resolve; }));
    authStore.setState({ logout });
    await ui.click("Mia FlyerCamera Flyer");
    await ui.click("Sign Out");
    expect(logout).toHaveBeenCalledTimes(1);
    expect(ui.menuItems()).toContain("Sign Out");
    await act(async () => finish());
    expect(ui.menuItems()).toEqual([]);
  });

  it("capitalises each word of the role", () => {
    expect(roleLabel("camera_flyer")).toBe("Camera Flyer");
    expect(roleLabel("dropzone admin")).toBe("Dropzone Admin");
    expect(roleLabel(undefined)).toBe("");
  });
});
