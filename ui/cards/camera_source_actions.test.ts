// Changing which camera shot a clip or a card, and what the cut does about it.
import { beforeEach, describe, expect, it, vi } from "vitest";
import { clearManualEditStamps } from "../autoedit/manual_edit_stamps";
import { useAppStore, type AppState } from "../core/app_store";
import type { MusicTrack } from "../core/backend_records";
import type { ImportedClip } from "../workflow/imported_clip";
import { setBatchCameraSource, setClipCameraSource } from "./camera_source_actions";

const track = { id: "t1", name: "Track" } as MusicTrack;
const clips = (trimmed: boolean): ImportedClip[] => [
  { path: "/a", import_batch: "b1", camera_source: "outside", ...(trimmed ? { trim_in: 2, trim_out: 9 } : {}) },
  { path: "/b", import_batch: "b1" },
  { path: "/c", import_batch: "b2", camera_source: "handcam" },
];
const sources = () => useAppStore.getState().importedVideos.map((clip) => clip.camera_source);

let autoEdit: ReturnType<typeof vi.fn>;
beforeEach(() => {
  clearManualEditStamps();
  vi.spyOn(console, "warn").mockImplementation(() => {});
  autoEdit = vi.fn();
  useAppStore.setState({ autoEdit } as Partial<AppState>);
});

describe("camera source of clips and cards", () => {
  it.each([
    ["no automatic edit yet", { autoEditSummary: null, selectedTrack: track }, false, "recorded"],
    ["no music chosen", { autoEditSummary: {}, selectedTrack: null }, false, "recorded"],
    ["hand trims in the cut", { autoEditSummary: {}, selectedTrack: track }, true, "manual-hold"],
    ["an untouched automatic cut", { autoEditSummary: {}, selectedTrack: track }, false, "rerun"],
  ] as const)("a changed clip with %s gives %s", (_, store, trimmed, result) => {
    useAppStore.setState({ ...store, importedVideos: clips(trimmed) } as Partial<AppState>);
    expect(setClipCameraSource("/a", "handcam")).toBe(result);
    expect(sources()).toEqual(["handcam", undefined, "handcam"]);
    expect(autoEdit.mock.calls).toEqual(result === "rerun" ? [[{ reason: "sourcePill" }]] : []);
  });

  it("changes nothing and re-cuts nothing when the source is already set", () => {
    useAppStore.setState({ autoEditSummary: {}, selectedTrack: track, importedVideos: clips(false) } as Partial<AppState>);
    const before = useAppStore.getState().importedVideos;
    expect(setClipCameraSource("/a", "outside")).toBeNull();
    expect(setClipCameraSource("/nowhere", "outside")).toBeNull();
    expect(setBatchCameraSource("b2", "handcam")).toBeNull();
    expect(useAppStore.getState().importedVideos).toBe(before);
    expect(autoEdit).not.toHaveBeenCalled();
  });

  it("sets a whole card when any of its clips differs", () => {
    useAppStore.setState({ importedVideos: clips(false) });
    expect(setBatchCameraSource("b1", "outside")).toBe("recorded");
    expect(sources()).toEqual(["outside", "outside", "handcam"]);
  });
});
