// The editor's pure rules from plain clips.
import { describe, expect, it } from "vitest";
import type { ImportedClip } from "../workflow/imported_clip";
import { editorKeyAction } from "./editor_keys";
import {
  autoRunKey, cameraBadge, cardHeader, editorCards, hundredthsTime, jumpSuggestion, jumpSuggestionText,
  longClipCandidate, plainTime, renderAllowed, renderExtrasFor, seekTarget, swapCameraSources, trimProgress,
} from "./editor_rules";

const clip = (name: string, fields: Partial<ImportedClip> = {}): ImportedClip =>
  ({ path: `/cards/${name}.mp4`, filename: `${name}.mp4`, ...fields });

describe("time formats", () => {
  it.each([
    [0, "0:00.00", "0:00"],
    [63.27, "1:03.27", "1:03"],
    [0.57, "0:00.57", "0:00"],
    [125.999, "2:05.99", "2:05"],
    [-3, "0:00.00", "0:00"],
  ])("%s s", (t, hundredths, plain) => {
    expect([hundredthsTime(t), plainTime(t)]).toEqual([hundredths, plain]);
  });
});

describe("seekTo's target", () => {
  const trim = { trimIn: 10, trimOut: 20, duration: 30 };
  it.each([
    ["inside the trim", 12, true, 12],
    ["before IN, clamped", 3, true, 10],
    ["after OUT, clamped", 25, true, 20],
    ["unclamped keeps the clip time", 25, false, 25],
    ["past the clip's end", 45, false, 30],
    ["before the start", -2, false, 0],
    ["not a number", Number.NaN, true, null],
    ["infinite", Infinity, false, null],
  ])("%s", (_, t, clamp, expected) => {
    expect(seekTarget(t as number, trim, clamp as boolean)).toBe(expected);
  });

  it("reads a trim beyond the clip's end as the end, and OUT before IN as IN", () => {
    expect(seekTarget(50, { trimIn: 10, trimOut: 90, duration: 30 }, true)).toBe(30);
    expect(seekTarget(15, { trimIn: 10, trimOut: 5, duration: 30 }, true)).toBe(10);
  });

  it("has no upper bound while the duration is unknown", () => {
    expect(seekTarget(500, { trimIn: 0, trimOut: 0, duration: 0 }, false)).toBe(500);
  });
});

describe("the key table", () => {
  const ctx = { currentTime: 12, videoType: "skydive" as const, renderAllowed: true };
  it.each([
    [{ key: " ", code: "Space" }, { kind: "togglePlay" }],
    [{ key: "ArrowLeft" }, { kind: "seek", to: 12 - 1 / 30 }],
    [{ key: "ArrowRight" }, { kind: "seek", to: 12 + 1 / 30 }],
    [{ key: "ArrowLeft", shiftKey: true }, { kind: "skipBackward" }],
    [{ key: "ArrowRight", shiftKey: true }, { kind: "skipForward" }],
    [{ key: "I" }, { kind: "markers", partial: { trim_in: 12 } }],
    [{ key: "o" }, { kind: "markers", partial: { trim_out: 12 } }],
    [{ key: "e" }, { kind: "markers", partial: { exit_time: 12 } }],
    [{ key: "D" }, { kind: "markers", partial: { deploy_time: 12 } }],
    [{ key: "m" }, { kind: "mute" }],
    [{ key: "F" }, { kind: "fullscreen" }],
    [{ key: "z", ctrlKey: true }, { kind: "undo" }],
    [{ key: "Z", metaKey: true, shiftKey: true }, { kind: "redo" }],
    [{ key: "z" }, null],
    [{ key: "Enter" }, null],
    [{ key: "Enter", ctrlKey: true }, { kind: "queue" }],
    [{ key: "Enter", metaKey: true, repeat: true }, { kind: "none" }],
    [{ key: "q" }, null],
  ])("%o", (press, action) => {
    expect(editorKeyAction(press, ctx)).toEqual(action);
  });

  it("leaves E and D alone on other clip types, and refuses to queue while rendering is not allowed", () => {
    expect(editorKeyAction({ key: "e" }, { ...ctx, videoType: "interview" })).toBeNull();
    expect(editorKeyAction({ key: "d" }, { ...ctx, videoType: "landing" })).toBeNull();
    expect(editorKeyAction({ key: "i" }, { ...ctx, videoType: "landing" })).toEqual({ kind: "markers", partial: { trim_in: 12 } });
    expect(editorKeyAction({ key: "Enter", ctrlKey: true }, { ...ctx, renderAllowed: false })).toEqual({ kind: "none" });
  });
});

describe("the long-clip suggestion", () => {
  it.each([
    ["95 s beside at most 67 s qualifies", [95, 67, 40], true],
    ["95 s beside 70 s does not", [95, 70], false],
    ["a lone clip of 90 s qualifies", [90], true],
    ["clips under 90 s never do", [89, 10], false],
  ])("%s", (_, lengths, qualifies) => {
    const clips = (lengths as number[]).map((duration, i) => clip(`c${i}`, { duration }));
    expect(longClipCandidate(clips)?.path ?? null).toBe(qualifies ? clips[0].path : null);
  });

  it("counts excluded clips as rivals but never suggests one", () => {
    expect(longClipCandidate([clip("a", { duration: 95 }), clip("b", { duration: 70, included: false })])).toBeUndefined();
    expect(longClipCandidate([clip("a", { duration: 200, included: false }), clip("b", { duration: 95 })])).toBeUndefined();
  });

  it("is offered only while no included clip is a skydive, with the name and length", () => {
    const long = clip("GX010042", { duration: 95.5 });
    expect(jumpSuggestion([long, clip("b", { duration: 30, video_type: "skydive" })])).toBeUndefined();
    expect(jumpSuggestion([long, clip("b", { duration: 30, video_type: "skydive", included: false })])).toBe(long);
    expect(jumpSuggestionText(long)).toBe("No jump tagged — GX010042.mp4 (1:35.50) looks like the skydive.");
  });
});

describe("cards, badges and the swap", () => {
  const a1 = clip("a1", { import_batch: "A", order: 0, customer: { id: "c1" } as never });
  const b1 = clip("b1", { import_batch: "B", order: 1, customer: { id: "c1" } as never });
  const a2 = clip("a2", { import_batch: "A", order: 2, customer: { id: "c1" } as never });
  const other = clip("x", { import_batch: "A", order: 3, customer: { id: "c2" } as never });

  it("names a card by its camera, its number, or the filming mode", () => {
    const cards = editorCards([b1, a1, a2]);
    expect(cards.map((card) => cardHeader(card, 2, "handcam"))).toEqual(["Card 1 · 2", "Card 2 · 1"]);
    expect(cardHeader(editorCards([a1, a2])[0], 1, "combi")).toBe("Both · 2");
    expect(cardHeader(editorCards([{ ...a1, camera_source: "outside" }])[0], 2, "handcam")).toBe("Outside · 1");
  });

  it.each([
    ["handcam", undefined, "HC"], ["outside", undefined, "OUT"], ["combi", undefined, null],
    ["combi", "handcam", "HC"], ["handcam", "outside", "OUT"],
  ] as const)("mode %s with source %s shows %s", (mode, source, badge) => {
    expect(cameraBadge(clip("c", { camera_source: source }), mode)).toBe(badge);
  });

  it("makes the first card outside and the second handcam when neither has a source", () => {
    const clips = [a1, b1, a2, other];
    const swapped = swapCameraSources(clips, editorCards([a1, b1, a2]), "c1")!;
    expect(swapped.map((c) => c.camera_source)).toEqual(["outside", "handcam", "outside", undefined]);
  });

  it("exchanges existing sources and needs exactly two cards", () => {
    const clips = [{ ...a1, camera_source: "outside" as const }, { ...b1, camera_source: "handcam" as const }];
    expect(swapCameraSources(clips, editorCards(clips), "c1")!.map((c) => c.camera_source)).toEqual(["handcam", "outside"]);
    expect(swapCameraSources([a1], editorCards([a1]), "c1")).toBeNull();
  });
});

describe("render rules", () => {
  it("allows a render only when every included card copy is verified", () => {
    expect(renderAllowed([])).toBe(false);
    expect(renderAllowed([clip("a"), clip("b", { original_path: "/card/b.mp4", safe_copy_verified: true })])).toBe(true);
    expect(renderAllowed([clip("a", { original_path: "/card/a.mp4", safe_copy_verified: false })])).toBe(false);
  });

  it("gives a customer without an entry, or no customer, both extras on", () => {
    expect(renderExtrasFor({}, null)).toEqual({ vertical: true, stills: true });
    expect(renderExtrasFor({ c1: { vertical: false, stills: true } }, "c1")).toEqual({ vertical: false, stills: true });
  });

  it("fills the progress bar inside the trim only", () => {
    expect([trimProgress(15, 10, 20), trimProgress(5, 10, 20), trimProgress(25, 10, 20), trimProgress(5, 10, 10)])
      .toEqual([50, 0, 100, 0]);
  });

  it("keys an automatic run by customer, clip set and track, not by clip order or fields", () => {
    const a1 = clip("a1");
    const b1 = clip("b1");
    const key = autoRunKey("c1", [a1, b1], "t1");
    expect(autoRunKey("c1", [{ ...b1, camera_source: "handcam" }, a1], "t1")).toBe(key);
    expect(autoRunKey("c1", [a1, b1], "t2")).not.toBe(key);
    expect(autoRunKey("c2", [a1, b1], "t1")).not.toBe(key);
    expect(autoRunKey("c1", [a1], "t1")).not.toBe(key);
  });
});
