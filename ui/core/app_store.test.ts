import { afterEach, describe, expect, it, vi } from "vitest";
import { manualEditStampCount, recordManualEditStamp } from "../autoedit/manual_edit_stamps";
import type { Customer } from "./backend_records";
import { snapshotCustomerSummary, useAppStore } from "./app_store";

const customer = (id: string): Customer => ({ id, name: id, email: "", jump_date: "", qr_code: "", video_status: "" });
const app = () => useAppStore.getState();

afterEach(() => {
  vi.useRealTimers();
});

describe("toasts", () => {
  it("list in order and leave after their own time", () => {
    vi.useFakeTimers();
    const error = app().addNotification({ type: "error", message: "Render failed" });
    vi.advanceTimersByTime(1000);
    const info = app().addNotification({ type: "info", message: "Card detected" });
    const long = app().addNotification({ type: "error", message: "Check the cut", duration: 12000 });
    expect(app().notifications.map((toast) => toast.id)).toEqual([error, info, long]);
    expect(error).toMatch(/^toast_\d+_[0-9a-z]{5}$/);

    vi.advanceTimersByTime(3999); // info: 4 s after it came
    expect(app().notifications.map((toast) => toast.message)).toEqual(["Render failed", "Card detected", "Check the cut"]);
    vi.advanceTimersByTime(1);
    expect(app().notifications.map((toast) => toast.message)).toEqual(["Render failed", "Check the cut"]);
    vi.advanceTimersByTime(3000); // error: 8 s after it came
    expect(app().notifications.map((toast) => toast.message)).toEqual(["Check the cut"]);
    vi.advanceTimersByTime(8000);
    expect(app().notifications).toEqual([]);
  });

  it("closing one early leaves the others, and its timer then changes nothing", () => {
    vi.useFakeTimers();
    const first = app().addNotification({ type: "success", message: "Sent" });
    app().addNotification({ type: "success", message: "Also sent", duration: 60000 });
    app().removeNotification(first);
    const before = app().notifications;
    vi.advanceTimersByTime(4000);
    expect(app().notifications).toBe(before);
    app().removeNotification("toast_unknown");
    expect(app().notifications).toBe(before);
  });
});

describe("import shell", () => {
  it("starts a fresh import from a clip list", () => {
    recordManualEditStamp([], "c1");
    useAppStore.setState({ selectedCustomerId: "c1", isProcessing: true, processingStatus: "3 of 9", importedPhotoSelection: ["/p.jpg"] });
    app().setImportedVideos([{ path: "/a.mp4", customer: customer("c1") }, { path: "/b.mp4", customer: customer("c2") }, { path: "/c.mp4" }]);
    const state = app();
    expect(state.importBatchId).toMatch(/^batch_\d+_[0-9a-f]{8}$/);
    expect(state.importedVideos.map((clip) => clip.import_batch)).toEqual(Array(3).fill(state.importBatchId));
    expect(state).toMatchObject({
      selectedCustomerId: null, importHadMultiCustomers: true, isProcessing: false, processingStatus: "",
      importedPhotoSelection: null, wasDayImport: false,
    });
    expect(manualEditStampCount()).toBe(0);

    const previous = state.importBatchId;
    app().setImportedVideos([{ path: "/a.mp4", customer: customer("c1") }, { path: "/z.mp4" }]);
    expect(app().importBatchId).not.toBe(previous);
    expect(app().importHadMultiCustomers).toBe(false);
  });

  it("edits clips by path without touching the others", () => {
    useAppStore.setState({ importedVideos: [{ path: "/a.mp4" }, { path: "/b.mp4", included: false }, { path: "/c.mp4", included: true }] });
    const untouched = app().importedVideos[2];
    app().toggleClipIncluded("/a.mp4");
    app().toggleClipIncluded("/b.mp4");
    app().updateClipTrim("/b.mp4", 1.5, 9);
    expect(app().importedVideos).toEqual([
      { path: "/a.mp4", included: false }, { path: "/b.mp4", included: true, trim_in: 1.5, trim_out: 9 }, untouched,
    ]);
    expect(app().importedVideos[2]).toBe(untouched);
  });

  it("keeps render extras per customer over the default", () => {
    app().setRenderExtras("c1", { vertical: false });
    app().setRenderExtras("c1", { stills: false });
    app().setRenderExtras("c2", { stills: true });
    expect(app().renderExtrasByCustomer).toEqual({ c1: { vertical: false, stills: false }, c2: { vertical: true, stills: true } });
  });

  it("selects only imported photos, in the given order", () => {
    useAppStore.setState({ importedPhotos: ["/p1.jpg", "/p2.jpg", "/p3.jpg"] });
    app().setImportedPhotoSelection(["/p3.jpg", "/elsewhere.jpg", "/p1.jpg"]);
    expect(app().importedPhotoSelection).toEqual(["/p3.jpg", "/p1.jpg"]);
  });

  it("keeps the selected customer's summary only when that customer has clips", () => {
    const base = { ...app(), selectedCustomerId: "c1", autoEditSummary: { clips: 5 }, musicSync: { drop: 12 } };
    expect(snapshotCustomerSummary({ ...base, importedVideos: [{ path: "/a", customer: customer("c1") }] }))
      .toEqual({ autoEditSummaryByCustomer: { c1: { summary: { clips: 5 }, musicSync: { drop: 12 } } } });
    expect(snapshotCustomerSummary({ ...base, importedVideos: [{ path: "/a", customer: customer("c2") }] }))
      .toEqual({ autoEditSummaryByCustomer: {} });
  });
});
