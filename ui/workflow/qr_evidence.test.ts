import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { authStore } from "../core/auth_store";
import type { Customer, QrScanResult } from "../core/backend_records";
import { localDateString } from "../core/local_date";
import { fakeBackend } from "../core/testing/fake_backend";
import type { ImportedClip } from "./imported_clip";
import {
  clipsOfCustomer, hydrateFromManifest, isMatchedQrClip, isQrIdShot, isUnmatchedQrClip, matchManifestByQr,
  qrCoverage, resolveQrEvidence, videoQrEvidence, type QrEvidence,
} from "./qr_evidence";
import { lookupCustomerByQr } from "./qr_lookup";

const booking = (id: string, qr: string, changes: Partial<Customer> = {}): Customer => ({
  id, name: `Name ${id}`, email: "", jump_date: "2026-06-01", qr_code: qr, video_status: "pending", ...changes,
});
const qr = (code: string | null, found = code !== null): QrScanResult => ({
  found, qr_code: code, customer_id: null, frame_time: 1, confidence: 1, frames_scanned: 3, scan_status: "",
});
const evidence = (source: "video" | "photo", code: string, customer?: Customer, error?: string): QrEvidence =>
  ({ source, path: `/${code}`, filename: code, index: 0, qrCode: code, customer, error });

const CODE_A = "BOOKING-7F3A-2026-06-01-0001";
const CODE_B = "BOOKING-7F3A-2026-06-01-0002";

describe("day manifest matching", () => {
  const manifest = [booking("a", CODE_A, { email: "a@dz.test" }), booking("b", CODE_B), booking("c", "")];

  it("compares codes with the ends trimmed and nothing else changed", () => {
    expect(matchManifestByQr(manifest, `  ${CODE_A}\n`)?.id).toBe("a");
    expect(matchManifestByQr(manifest, CODE_A.toLowerCase())).toBeNull();
    expect(matchManifestByQr([booking("x", ` ${CODE_A} `)], CODE_A)?.id).toBe("x");
    expect(matchManifestByQr(manifest, "unknown")).toBeNull();
  });

  it("refuses a code two bookings share", () => {
    expect(() => matchManifestByQr([...manifest, booking("d", CODE_B)], CODE_B))
      .toThrow("Ambiguous QR in today's customer manifest: 2 customers match");
  });

  it("completes a looked-up customer from its booking, keeping a code the booking lacks", () => {
    const looked = booking("a", CODE_A, { email: "", name: "A" });
    expect(hydrateFromManifest(looked, manifest, CODE_A)).toEqual({ ...looked, email: "a@dz.test", name: "Name a" });
    const byCode = hydrateFromManifest(booking("zz", CODE_B), manifest, CODE_B);
    expect(byCode.id).toBe("b");
    const noCode = hydrateFromManifest(booking("c", "CODE-C"), manifest, "CODE-C");
    expect(noCode.qr_code).toBe("CODE-C");
    const alone = booking("q", "Q");
    expect(hydrateFromManifest(alone, manifest, "Q")).toBe(alone);
  });
});

describe("QR evidence of one import", () => {
  const a = booking("a", CODE_A);
  const b = booking("b", CODE_B);

  it.each([
    ["nothing matched", [evidence("video", CODE_A, undefined, "Customer not found")], null, false, 0, 1],
    ["one customer from clip and photo", [evidence("video", CODE_A, a), evidence("photo", CODE_A, a)], "a", false, 0, 0],
    ["a photo for A and a clip for B", [evidence("photo", CODE_A, a), evidence("video", CODE_B, b)], null, true, 2, 0],
    ["a customer without id is not a group", [evidence("video", "X", { ...a, id: "" }), evidence("video", CODE_B, b)], "b", false, 0, 0],
  ])("%s", (_, items, customerId, ambiguous, conflicting, failed) => {
    const resolution = resolveQrEvidence(items);
    expect(resolution.customer?.id ?? null).toBe(customerId);
    expect(resolution.ambiguous).toBe(ambiguous);
    expect(resolution.conflictingEvidence).toHaveLength(conflicting);
    expect(resolution.failedEvidence).toHaveLength(failed);
  });

  it.each([
    ["two codes, one customer", [evidence("video", CODE_A, a), evidence("video", CODE_B)], 2, 1, true],
    ["two codes, none matched", [evidence("video", CODE_A), evidence("video", ` ${CODE_B}`)], 2, 0, true],
    ["one code without a customer", [evidence("video", CODE_A)], 1, 0, false],
    ["two codes, two customers", [evidence("video", CODE_A, a), evidence("video", CODE_B, b)], 2, 2, false],
    ["photos do not count", [evidence("video", CODE_A, a), evidence("photo", CODE_B)], 1, 1, false],
  ])("coverage: %s", (_, items, decoded, resolved, underResolved) => {
    expect(qrCoverage(items)).toEqual({ decodedQrCodeCount: decoded, resolvedCustomerCount: resolved, underResolved });
  });

  it("takes evidence only from clips with a found, non-empty code", () => {
    const clip: ImportedClip = { path: "/c/GX01.MP4", filename: "GX01.MP4", qr_result: qr(` ${CODE_A} `), customer: a };
    expect(videoQrEvidence(clip, 3)).toEqual({
      source: "video", path: clip.path, filename: "GX01.MP4", index: 3, qrCode: CODE_A, customer: a, error: undefined,
    });
    expect(videoQrEvidence({ ...clip, qr_result: qr("   ") }, 0)).toBeNull();
    expect(videoQrEvidence({ ...clip, qr_result: qr(CODE_A, false) }, 0)).toBeNull();
    expect(videoQrEvidence({ path: "/none" }, 0)).toBeNull();
  });

  it.each([
    [9, true, true], [14.9, true, true], [15, true, false], [0, true, false], [undefined, true, false], [9, false, false],
  ])("a clip of %s s with found=%s is a QR ID shot: %s", (duration, found, shot) => {
    expect(isQrIdShot({ path: "/q.MP4", duration, qr_result: qr(CODE_A, found) })).toBe(shot);
  });

  it("tells matched from unmatched QR clips and groups by customer only with several customers", () => {
    const matched: ImportedClip = { path: "/1", qr_result: qr(CODE_A), customer: a };
    const unmatched: ImportedClip = { path: "/2", qr_result: qr(CODE_B), customer_error: "Customer not found" };
    expect([isMatchedQrClip(matched), isUnmatchedQrClip(matched), isMatchedQrClip(unmatched), isUnmatchedQrClip(unmatched)])
      .toEqual([true, false, false, true]);
    const one = [matched, { path: "/3" }];
    expect(clipsOfCustomer(one, "someone-else")).toEqual(one);
    const two = [...one, { path: "/4", customer: b }];
    expect(clipsOfCustomer(two, "b").map((clip) => clip.path)).toEqual(["/4"]);
  });
});

describe("lookupCustomerByQr", () => {
  beforeEach(() => {
    vi.spyOn(console, "log").mockImplementation(() => {});
    vi.spyOn(console, "warn").mockImplementation(() => {});
  });
  afterEach(() => vi.restoreAllMocks());
  const signIn = () => authStore.setState({ authToken: "token-1", isAuthenticated: true });
  const consoleText = () => [...vi.mocked(console.log).mock.calls, ...vi.mocked(console.warn).mock.calls].map((call) => call.join(" "));

  it("gives the looked-up customer the delivery e-mail of its booking, asked for the customer's jump date", async () => {
    signIn();
    const serviceRecord = booking("a", CODE_A, { jump_date: "2026-05-30" });
    fakeBackend.answer("fetch_customer_by_qr", serviceRecord);
    fakeBackend.answer("fetch_customers_today", [booking("a", CODE_A, { email: "a@dz.test", jump_date: "2026-05-30" })]);
    const found = await lookupCustomerByQr(` ${CODE_A} `, "QR");
    expect(found).toEqual({ customer: { ...serviceRecord, email: "a@dz.test" } });
    expect(fakeBackend.callsOf("fetch_customers_today")).toEqual([{ authToken: "token-1", jumpDate: "2026-05-30" }]);
    expect(consoleText()).toContain("[QR] Customer matched with delivery email from manifest: Name a (a)");
  });

  it("uses the looked-up customer when two bookings share the code, and never logs the code", async () => {
    signIn();
    fakeBackend.customers = [booking("a", CODE_A), booking("b", CODE_A)];
    fakeBackend.answer("fetch_customer_by_qr", booking("a", CODE_A));
    expect(await lookupCustomerByQr(CODE_A, "Photo QR")).toEqual({ customer: booking("a", CODE_A) });
    expect(consoleText().sort()).toEqual([
      '[Photo QR] Authenticated customer manifest hydration failed for "[redacted]": Ambiguous QR in today\'s customer manifest: 2 customers match',
      "[Photo QR] Customer matched: Name a (a)",
    ]);
  });

  it("falls back to today's manifest when the service lookup fails", async () => {
    signIn();
    fakeBackend.fail("fetch_customer_by_qr", "Network error: connection refused");
    fakeBackend.answer("fetch_customers_today", [booking("b", ` ${CODE_B} `)]);
    expect(await lookupCustomerByQr(CODE_B, "QR")).toEqual({ customer: booking("b", ` ${CODE_B} `) });
    expect(fakeBackend.callsOf("fetch_customers_today")).toEqual([{ authToken: "token-1", jumpDate: localDateString() }]);
    expect(consoleText()).toContain("[QR] Matched from today's manifest: Name b");
  });

  it.each([
    ["signed out", false, [] as Customer[], "Customer not found"],
    ["no booking matches", true, [booking("z", "other")], "Customer not found"],
    ["two bookings match", true, [booking("a", CODE_A), booking("b", CODE_A)], "Ambiguous QR in today's customer manifest: 2 customers match"],
  ])("a failed lookup gives an error when %s", async (_, signedIn, manifest, error) => {
    if (signedIn) signIn();
    fakeBackend.fail("fetch_customer_by_qr", "Customer not found");
    fakeBackend.answer("fetch_customers_today", manifest);
    expect(await lookupCustomerByQr(CODE_A, "QR")).toEqual({ error });
    expect(fakeBackend.callsOf("fetch_customers_today")).toHaveLength(signedIn ? 1 : 0);
  });

  it("a failing manifest in the fallback gives its own error", async () => {
    signIn();
    fakeBackend.fail("fetch_customer_by_qr", "Customer not found");
    fakeBackend.fail("fetch_customers_today", "Network error: timed out");
    expect(await lookupCustomerByQr(CODE_A, "QR")).toEqual({ error: "Network error: timed out" });
  });

  it("signed out, a found customer comes back as the service gave it", async () => {
    fakeBackend.customers = [booking("a", CODE_A)];
    expect(await lookupCustomerByQr(CODE_A, "QR")).toEqual({ customer: booking("a", CODE_A) });
    expect(fakeBackend.callsOf("fetch_customer_by_qr")).toEqual([{ qrCode: CODE_A }]);
    expect(fakeBackend.callsOf("fetch_customers_today")).toEqual([]);
  });
});
