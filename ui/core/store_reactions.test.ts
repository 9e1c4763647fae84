import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { manualEditStampCount, recordManualEditStamp } from "../autoedit/manual_edit_stamps";
import type { RenderQueueItem } from "../queue/render_queue_item";
import type { Customer } from "./backend_records";
import { useAppStore } from "./app_store";
import { authStore } from "./auth_store";
import { ACTIVE_DROPZONE_KEY } from "./dropzone_switch";
import { startStoreReactions } from "./store_reactions";
import { fakeBackend } from "./testing/fake_backend";

const customer = (id: string): Customer => ({ id, name: id, email: "", jump_date: "", qr_code: "", video_status: "" });
const signIn = (dropzoneId: number | string, mode?: string) =>
  authStore.setState({ user: { email: "op@dz.test", dropzone_id: dropzoneId, dropzone: { default_filming_mode: mode } } });

let stop: () => void;
beforeEach(() => {
  stop = startStoreReactions();
});
afterEach(() => stop());

describe("dropzone switch", () => {
  const dayInProgress = () => {
    useAppStore.setState({
      importedVideos: [{ path: "/a.mp4" }], dayManifest: [customer("c1")], renderQueue: [{ id: "r1" } as RenderQueueItem],
      notifications: [{ id: "t", type: "info", message: "hi" }], selectedCustomerId: "c1", importBatchId: "batch_1_x",
    });
    localStorage.setItem("sorvane_render_queue", "[]");
    localStorage.setItem("sorvane_completed_ingests_v1", "[]");
    recordManualEditStamp([], "c1");
  };

  it("only records the first dropzone on this machine", () => {
    dayInProgress();
    signIn(7);
    expect(localStorage.getItem(ACTIVE_DROPZONE_KEY)).toBe("7");
    expect(useAppStore.getState().importedVideos).toHaveLength(1);
  });

  it("keeps the day for the same dropzone, compared as text", () => {
    localStorage.setItem(ACTIVE_DROPZONE_KEY, "7");
    dayInProgress();
    signIn("7");
    expect(useAppStore.getState().renderQueue).toHaveLength(1);
    expect(localStorage.getItem("sorvane_render_queue")).toBe("[]");
  });

  it("empties the previous dropzone's day", () => {
    localStorage.setItem(ACTIVE_DROPZONE_KEY, "7");
    dayInProgress();
    signIn(8);
    const state = useAppStore.getState();
    expect(state).toMatchObject({
      importedVideos: [], dayManifest: [], renderQueue: [], notifications: [], selectedCustomerId: null,
      importBatchId: "", markersHistoryIndex: 0,
    });
    expect(localStorage.getItem(ACTIVE_DROPZONE_KEY)).toBe("8");
    expect(localStorage.getItem("sorvane_render_queue")).toBeNull();
    expect(localStorage.getItem("sorvane_completed_ingests_v1")).toBeNull();
    expect(manualEditStampCount()).toBe(0);
    expect(fakeBackend.callsOf("log_frontend")).toContainEqual({
      level: "warn", message: "dropzone switch (7 → 8): clearing the previous dropzone's local day state",
    });
  });
});

describe("filming-mode sync", () => {
  const mode = () => useAppStore.getState().filmingMode;
  const select = (id: string | null) => useAppStore.setState({ customer: id ? customer(id) : null });

  it("gives a mode chosen before any customer to the first one", () => {
    signIn(7, "handcam");
    useAppStore.setState({ filmingMode: "outside" });
    select("c1");
    expect(useAppStore.getState().filmingModeByCustomer).toEqual({ c1: "outside" });
    expect(mode()).toBe("outside");

    select("c2"); // no recorded mode: the dropzone's default
    expect(mode()).toBe("handcam");
    select("c1");
    expect(mode()).toBe("outside");
  });

  it("follows a change of the recorded modes for the current customer", () => {
    signIn(7, "combi");
    useAppStore.setState({ filmingMode: "combi" });
    select("c1");
    expect(useAppStore.getState().filmingModeByCustomer).toEqual({});
    expect(mode()).toBe("combi");
    useAppStore.setState({ filmingModeByCustomer: { c1: "outside" } });
    expect(mode()).toBe("outside");
    select(null);
    useAppStore.setState({ filmingModeByCustomer: {} });
    expect(mode()).toBe("outside"); // no customer: nothing to follow
  });
});
