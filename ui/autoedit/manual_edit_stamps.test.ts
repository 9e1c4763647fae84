import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Customer } from "../core/backend_records";
import { fakeBackend } from "../core/testing/fake_backend";
import type { ImportedClip } from "../workflow/imported_clip";
import { clipFingerprint, fingerprintDiff, fingerprintHash, formatFpValue } from "./clip_fingerprint";
import {
  clearManualEditStamps, clearStampsForQueuedRender, hasManualEdits, manualEditStamp, rebaseManualEditStamps,
  recordManualEditStamp,
} from "./manual_edit_stamps";

const customer = (id: string): Customer => ({ id, name: id, email: "", jump_date: "", qr_code: "", video_status: "" });
const A = "customer-aaaaaaaa-1111";
const B = "customer-bbbbbbbb-2222";

// Two customers' cuts as the automatic edit left them.
const cut: ImportedClip[] = [
  { path: "/imports/card1/GX010045.MP4", trim_in: 12, trim_out: 40.25, included: true, order: 0, customer: customer(A) },
  { path: "/imports/card1/GX010046.MP4", trim_in: 0, trim_out: 20, order: 1, customer: customer(A) },
  { path: "/imports/card2/GX010101.MP4", trim_in: 3, trim_out: 9, order: 0, customer: customer(B) },
];
const edit = (clips: ImportedClip[], path: string, change: Partial<ImportedClip>) =>
  clips.map((clip) => (clip.path === path ? { ...clip, ...change } : clip));

const fpLines = () =>
  fakeBackend.callsOf("log_frontend").map((args) => [args.level, args.message as string] as const)
    .filter(([, message]) => message.startsWith("[FP] "));

beforeEach(() => {
  clearManualEditStamps();
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "log").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe("clip fingerprint", () => {
  it("is the same for the same clips in any list order and changes with every cut field", () => {
    const base = clipFingerprint(cut);
    expect(clipFingerprint([...cut].reverse())).toBe(base);
    expect(JSON.parse(base)[0]).toEqual(["/imports/card1/GX010045.MP4", 12, 40.25, true, 0]);
    const changes: Partial<ImportedClip>[] = [{ trim_in: 12.5 }, { trim_out: 41 }, { included: false }, { order: 7 }, { trim_in: undefined }];
    for (const change of changes) expect(clipFingerprint(edit(cut, cut[0].path, change))).not.toBe(base);
    // Fields outside the cut do not count; an unset "included" is included.
    expect(clipFingerprint(edit(cut, cut[0].path, { face_score: 3, included: undefined }))).toBe(base);
  });

  it.each([
    ["", "1505"], // 5381
    ["a", "2b606"], // 5381 * 33 + 97
    [undefined, "none"],
  ])("hash of %j is %s", (text, hash) => {
    expect(fingerprintHash(text)).toBe(hash);
  });

  it("hash stays unsigned 32-bit on long texts", () => {
    expect(fingerprintHash(clipFingerprint(cut))).toMatch(/^[0-9a-f]{1,8}$/);
  });

  it.each([
    [12, "12"], [12.5, "12.5"], [12.25, "12.3"], [40.04, "40"], [-0.01, "0"], [null, "null"], [true, "true"],
  ])("formats %j as %s", (value, text) => {
    expect(formatFpValue(value)).toBe(text);
  });
});

describe("fingerprint diff", () => {
  const stored = clipFingerprint(cut);

  it.each([
    ["an excluded clip", edit(cut, cut[1].path, { included: false }), "GX010046.MP4: included true→false"],
    ["two moved trims", edit(cut, cut[0].path, { trim_in: 13, trim_out: 41.06 }),
      "GX010045.MP4: trim_in 12→13; GX010045.MP4: trim_out 40.3→41.1"],
    ["a clip entering and one leaving", [...cut.slice(1), { path: "/x/new.MP4" }],
      "+new.MP4 (entered scope); -GX010045.MP4 (left scope)"],
    ["a cleared order", edit(cut, cut[2].path, { order: undefined }), "GX010101.MP4: order 0→null"],
  ])("names %s", (_, current, diff) => {
    expect(fingerprintDiff(stored, clipFingerprint(current))).toBe(diff);
  });

  it("handles texts it cannot compare", () => {
    expect(fingerprintDiff("not json", stored)).toBe("diff unavailable");
    expect(fingerprintDiff("{}", stored)).toBe("diff unavailable");
    expect(fingerprintDiff(stored, JSON.stringify(JSON.parse(stored)))).toBe("byte diff but no per-clip field diff");
  });

  it("cuts a long diff to 380 characters and counts its parts", () => {
    const many = Array.from({ length: 30 }, (_, i) => ({ path: `/imports/card/clip_${i}.MP4`, trim_in: i }));
    const diff = fingerprintDiff(clipFingerprint(many), clipFingerprint(many.map((clip) => ({ ...clip, trim_in: 99 }))));
    expect(diff).toMatch(/… \(30 diffs\)$/);
    expect(diff.length).toBe(380 + "… (30 diffs)".length);
  });
});

describe("hasManualEdits", () => {
  it("reads fresh clips without trims or stamp as automatic", () => {
    expect(hasManualEdits([{ path: "/a.MP4" }, { path: "/b.MP4", included: true }])).toBe(false);
    expect(fpLines()).toEqual([]);
  });

  it("reads trims without a stamp as manual, with one FALLBACK line until the verdict changes", () => {
    expect(hasManualEdits(cut, A)).toBe(true);
    expect(hasManualEdits(cut, A)).toBe(true);
    expect(fpLines()).toEqual([["warn", "[FP] FALLBACK slot=customer no stamp recorded; trims present → reads as manual"]]);
    expect(hasManualEdits(cut)).toBe(true);
    expect(fpLines().at(-1)?.[1]).toContain("FALLBACK slot=global");
  });

  it("tells one hand edit from the stamped cut and names it", () => {
    recordManualEditStamp(cut, A, "passEnd");
    expect(hasManualEdits(cut, A)).toBe(false);
    const excluded = edit(cut, cut[1].path, { included: false });
    expect(hasManualEdits(excluded, A)).toBe(true);
    expect(hasManualEdits(excluded, A)).toBe(true);
    const lines = fpLines();
    expect(lines[0][1]).toMatch(/^\[FP\] STAMP slot=customer fp=[0-9a-f]+ n=2 reason=passEnd$/);
    expect(lines.slice(1)).toHaveLength(1);
    expect(lines[1]).toEqual(["warn", expect.stringMatching(
      /^\[FP\] MISMATCH slot=customer stored=[0-9a-f]+ current=[0-9a-f]+ n=2 diff: GX010046\.MP4: included true→false$/)]);
  });

  it("scopes a customer's verdict to its own clips; the global one sees everything", () => {
    recordManualEditStamp(cut, A);
    recordManualEditStamp(cut, undefined, "passEnd");
    const otherChanged = edit(cut, cut[2].path, { trim_out: 8 });
    expect(hasManualEdits(otherChanged, A)).toBe(false);
    expect(hasManualEdits(otherChanged)).toBe(true);
  });

  it("rebases, clears for a queued render and resets", () => {
    rebaseManualEditStamps(cut, A);
    expect(manualEditStamp("__unscoped_global__")).toBe(clipFingerprint(cut));
    expect(manualEditStamp(A)).toBe(clipFingerprint(cut.slice(0, 2)));
    expect(fpLines().at(-1)?.[1]).toMatch(/^\[FP\] REBASE global=[0-9a-f]+ scoped\[customer\]=[0-9a-f]+ n=3$/);
    rebaseManualEditStamps(cut);
    expect(fpLines().at(-1)?.[1]).toMatch(/^\[FP\] REBASE global=[0-9a-f]+ n=3$/);

    recordManualEditStamp(cut, B);
    clearStampsForQueuedRender(A);
    expect([manualEditStamp(A), manualEditStamp("__unscoped_global__")]).toEqual([undefined, undefined]);
    expect(manualEditStamp(B)).toBeDefined();
    expect(fpLines().at(-1)?.[1]).toBe("[FP] CLEAR scoped[customer]+global (render queued)");
    clearStampsForQueuedRender();
    expect(fpLines().at(-1)?.[1]).toBe("[FP] CLEAR global (render queued)");
    clearManualEditStamps();
    expect(manualEditStamp(B)).toBeUndefined();
  });
});
