// The card camera switch and the format confirmation, as the operator uses them.
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "../core/app_store";
import type { CameraSource } from "../workflow/imported_clip";
import { CardCameraToggle } from "./card_camera_toggle";
import { CardMonitorHost } from "./card_monitor_host";
import { BACKUP_ENABLED_KEY, BACKUP_ROOT_KEY } from "./card_storage";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

afterEach(cleanup);

describe("card camera switch", () => {
  it.each([
    ["outside", "handicam"],
    ["handcam", "outside"],
  ] as const)("with %s chosen the current batch becomes %s", (chosen, other) => {
    const onSelect = vi.fn();
    render(<CardCameraToggle combineCardSource={chosen} onSelect={onSelect} />);
    const buttons = within(screen.getByRole("group", { name: "Card camera" })).getAllByRole("button");
    expect(buttons.map((button) => [button.textContent, button.getAttribute("aria-pressed")])).toEqual([
      ["Outside", String(chosen === "outside")], ["Handicam", String(chosen === "handcam")],
    ]);
    expect(screen.getByText("This card is:")).toBeTruthy();
    expect(screen.getByText(`current batch becomes ${other}`)).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Handicam" }));
    fireEvent.click(screen.getByRole("button", { name: "Outside" }));
    expect(onSelect.mock.calls).toEqual([["handcam" satisfies CameraSource], ["outside"]]);
  });
});

describe("format switch confirmation", () => {
  const toggleFormat = () => act(() => useAppStore.getState().storageSafetyActions!.toggleFormat());
  const dialog = () => screen.queryByRole("alertdialog");
  const formatCard = () => useAppStore.getState().storageSafety?.formatCard;

  beforeEach(() => {
    vi.spyOn(console, "error").mockImplementation(() => {});
  });
  afterEach(() => vi.restoreAllMocks());

  it("asks before formatting goes on, and Cancel leaves it off", async () => {
    // The monitor runs inside a hidden panel; its question must still show.
    render(<div hidden><CardMonitorHost /></div>);
    expect(dialog()).toBeNull();
    toggleFormat();
    const asked = dialog()!;
    expect(asked.closest("[hidden]")).toBeNull();
    expect(within(asked).getByRole("heading").textContent).toBe("Enable SD card formatting?");
    expect(asked.textContent).toContain("This applies to camera-card imports for this app session only");
    expect(asked.textContent).toContain("Sorvane will copy each card into local app storage first. Only after that copy verifies will it try to format the physical SD card.");
    expect(asked.textContent).toContain("SSD backup is off. Customer footage will still be kept in Sorvane's local app storage before formatting is attempted.");
    expect(asked.textContent).toContain("Formatting erases SD cards. Leave this off unless operators are ready for cards to be cleared after import.");
    expect(formatCard()).toBe(false);

    fireEvent.click(within(asked).getByRole("button", { name: "Cancel" }));
    expect(dialog()).toBeNull();
    expect(formatCard()).toBe(false);
  });

  it("turns formatting on for this session once confirmed, and off again at once", async () => {
    localStorage.setItem(BACKUP_ENABLED_KEY, "true");
    localStorage.setItem(BACKUP_ROOT_KEY, "/mnt/ssd");
    render(<CardMonitorHost />);
    toggleFormat();
    expect(dialog()!.textContent).toContain("It will also back up media to your selected SSD folder before formatting.");
    fireEvent.click(screen.getByRole("button", { name: "Enable for This Session" }));
    expect(dialog()).toBeNull();
    expect(formatCard()).toBe(true);
    toggleFormat();
    expect(dialog()).toBeNull();
    expect(formatCard()).toBe(false);
  });

  it("starts off again after signing out and in", async () => {
    const view = render(<CardMonitorHost />);
    toggleFormat();
    fireEvent.click(screen.getByRole("button", { name: "Enable for This Session" }));
    view.unmount();
    expect(useAppStore.getState().storageSafety).toBeNull();
    render(<CardMonitorHost />);
    expect(formatCard()).toBe(false);
  });
});
