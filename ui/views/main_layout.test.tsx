// The signed-in layout's timers and its one-time customer selection.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "../core/app_store";
import type { Customer } from "../core/backend_records";
import { DAY_MANIFEST_PERIOD_MS, MainLayout } from "./main_layout";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const customer = (id: string): Customer => ({ id, name: id, email: "", jump_date: "", qr_code: "", video_status: "" });
let root: Root;
let host: HTMLElement;
let loads: number;
let selected: string[];

beforeEach(() => {
  loads = 0;
  selected = [];
  useAppStore.setState({
    loadDayManifest: async () => void loads++,
    selectCustomer: (id: string) => {
      selected.push(id);
      useAppStore.setState({ selectedCustomerId: id });
    },
  });
  host = document.body.appendChild(document.createElement("div"));
  root = createRoot(host);
});

afterEach(() => {
  host.remove();
  vi.useRealTimers();
});

describe("main layout", () => {
  it("reloads the day manifest when shown, every 30 s and on focus, until it goes", async () => {
    vi.useFakeTimers();
    await act(async () => root.render(<MainLayout />));
    expect(loads).toBe(1);
    await act(async () => vi.advanceTimersByTime(DAY_MANIFEST_PERIOD_MS));
    expect(loads).toBe(2);
    await act(async () => window.dispatchEvent(new Event("focus")));
    expect(loads).toBe(3);
    act(() => root.unmount());
    window.dispatchEvent(new Event("focus"));
    vi.advanceTimersByTime(DAY_MANIFEST_PERIOD_MS * 2);
    expect(loads).toBe(3);
  });

  it("selects the customer of a new one-customer import once, after processing", async () => {
    await act(async () => root.render(<MainLayout />));
    const clips = [{ path: "/a.mp4", customer: customer("c1"), video_type: "skydive" as const },
      { path: "/b.mp4", customer: customer("c1"), video_type: "landing" as const }];
    await act(async () => useAppStore.setState({ importedVideos: clips, importBatchId: "b1", isProcessing: true }));
    expect(selected).toEqual([]);
    await act(async () => useAppStore.setState({ isProcessing: false }));
    expect(selected).toEqual(["c1"]);

    await act(async () => useAppStore.setState({ selectedCustomerId: null }));
    expect(selected).toEqual(["c1"]); // the same batch is not handled twice

    await act(async () => useAppStore.setState({
      importBatchId: "b2", importedVideos: [...clips, { path: "/c.mp4", video_type: "landing" }],
    }));
    expect(selected).toEqual(["c1"]); // a group without a customer: nobody
    act(() => root.unmount());
  });

  it("a card shown while it copies opens its customer once its pass has matched it", async () => {
    await act(async () => root.render(<MainLayout />));
    // Shown from the card: nothing matched yet, no pass running.
    await act(async () => useAppStore.setState({ importedVideos: [{ path: "/card/a.mp4", import_batch: "b3" }], importBatchId: "b3" }));
    await act(async () => useAppStore.setState({ isProcessing: true }));
    await act(async () => useAppStore.setState({
      isProcessing: false,
      importedVideos: [{ path: "/copy/a.mp4", import_batch: "b3", video_type: "skydive", customer: customer("c4") }],
    }));
    expect(selected).toEqual(["c4"]);
    act(() => root.unmount());
  });

  it("keeps the import panel mounted while another screen shows", async () => {
    await act(async () => root.render(<MainLayout />));
    const panel = host.querySelector('[data-screen="import"]');
    await act(async () => useAppStore.setState({ view: "queue" }));
    expect(host.querySelector('[data-screen="queue"]')).not.toBeNull();
    expect(host.querySelector('[data-screen="import"]')).toBe(panel);
    expect(panel!.parentElement!.hidden).toBe(true);
    act(() => root.unmount());
  });
});
