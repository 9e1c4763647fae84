import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { authStore } from "./auth_store";
import { currentAuthToken } from "./auth_token";
import { newImportBatchId } from "./import_batch_id";
import { localDateString } from "./local_date";
import { redactQr } from "./qr_redaction";

describe("redactQr", () => {
  const code = (length: number) => Array.from({ length }, (_, i) => String.fromCharCode(65 + (i % 26))).join("");

  it.each([
    ["  abc  ", "[redacted]"],
    ["", "[redacted]"],
    [code(15), "[redacted]"],
    [code(33), "[redacted]"],
    // 34 characters: the first 11 and last 6 show, the middle 17 stay hidden
    [code(34), "ABCDEFGHIJK...CDEFGH"],
    [`\t${code(34)}\n`, "ABCDEFGHIJK...CDEFGH"],
    ["SORVANE:0f8e7d6c-5b4a-3928-1706-f5e4d3c2b1a0", "SORVANE:0f8...c2b1a0"],
    // characters, not bytes or UTF-16 units, are counted and cut
    [`${"é".repeat(20)}${"😀".repeat(14)}`, `${"é".repeat(11)}...${"😀".repeat(6)}`],
    [`${"😀".repeat(33)}`, "[redacted]"],
  ])("%j gives %j", (qr, masked) => {
    expect(redactQr(qr)).toBe(masked);
  });

  it("never shows a whole code", () => {
    for (let length = 0; length <= 80; length += 1) {
      const masked = redactQr(code(length));
      expect(masked === "[redacted]" || masked.length - 3 <= length / 2).toBe(true);
    }
  });
});

describe("localDateString", () => {
  beforeAll(() => {
    vi.stubEnv("TZ", "Asia/Tokyo"); // UTC+9, no daylight saving
  });
  afterAll(() => {
    vi.unstubAllEnvs();
  });

  it.each([
    // 00:30 in Tokyo while UTC is still on the previous day
    ["2026-06-01T15:30:00Z", "2026-06-02"],
    ["2026-12-31T15:30:00Z", "2027-01-01"],
    ["2026-06-01T14:59:59Z", "2026-06-01"],
    ["0999-03-04T00:00:00Z", "0999-03-04"],
  ])("%s is %s locally", (utc, local) => {
    expect(localDateString(new Date(utc))).toBe(local);
  });

  it("defaults to now", () => {
    vi.useFakeTimers({ now: new Date("2026-06-01T15:30:00Z") });
    try {
      expect(localDateString()).toBe("2026-06-02");
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("newImportBatchId", () => {
  it("differs for two ids made in one millisecond", () => {
    vi.useFakeTimers({ now: 1780000000123 });
    try {
      const first = newImportBatchId();
      const second = newImportBatchId();
      expect(first).toMatch(/^batch_1780000000123_[0-9a-f]{8}$/);
      expect(second).toMatch(/^batch_1780000000123_[0-9a-f]{8}$/);
      expect(first).not.toBe(second);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("currentAuthToken", () => {
  it("is the signed-in token, or unset so the key is left out", () => {
    expect(currentAuthToken()).toBeUndefined();
    authStore.setState({ authToken: "tok-1" });
    expect(currentAuthToken()).toBe("tok-1");
  });
});
