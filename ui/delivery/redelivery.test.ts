// Whether a customer was e-mailed already and when, the texts built on it,
// and what is asked before a Send.
import { describe, expect, it } from "vitest";
import { customer, jumpClip, rendered } from "./testing/delivery_fixture";
import { batchCountText, earlierEmail, earlierEmailOf, secondVideoText, sendAgainQuestion } from "./redelivery";
import { sendCheck, shortClipWarning } from "./send_checks";

const NOW = new Date(2026, 5, 1, 16, 0);
const local = (day: number, hour: number, minute: number) => new Date(2026, 5, day, hour, minute).toISOString();
const noah = customer("c-noah", "Noah", "noah@dz.test");
const time = (hour: number, minute: number) =>
  new Date(2026, 5, 1, hour, minute).toLocaleTimeString(undefined, { hour: "2-digit", minute: "2-digit" });

describe("earlier e-mail", () => {
  const queue = [
    rendered("r1", noah, { sent_at: local(1, 10, 5) }),
    rendered("r2", noah, { sent_at: local(1, 14, 32) }),
    rendered("r3", noah),
    rendered("r4", customer("c-liam", "Liam", "liam@dz.test")),
  ];
  it.each([
    ["the latest send of the customer", queue[2], { at: local(1, 14, 32) }],
    ["an item's own send does not count for it", queue[1], { at: local(1, 10, 5) }],
    ["nobody e-mailed", queue[3], null],
    ["the service says delivered, time unknown", rendered("r5", { ...noah, id: "c-ava", video_status: "delivered" }), { at: null }],
  ])("%s", (_name, item, expected) => {
    expect(earlierEmailOf(item, [...queue, item])).toEqual(expected);
  });

  it("answers for a customer without an item too (the batch button asks before queueing)", () => {
    expect(earlierEmail(noah, queue)).toEqual({ at: local(1, 14, 32) });
    expect(earlierEmail(null, queue)).toBeNull();
  });
});

describe("texts", () => {
  it.each([
    ["today", { at: local(1, 14, 32) }, `Second video — delivered ${time(14, 32)}`, `Noah was e-mailed a video at ${time(14, 32)}.`],
    ["time unknown", { at: null }, "Second video — delivered before", "Noah was e-mailed a video already."],
  ])("%s", (_name, email, mark, question) => {
    expect(secondVideoText(email, NOW)).toBe(mark);
    expect(sendAgainQuestion("Noah", email, NOW)).toBe(`${question} Sending this one e-mails them a second time.`);
  });

  it("names another day's date", () => {
    expect(secondVideoText({ at: local(30, 9, 0) }, new Date(2026, 6, 1, 9))).toMatch(/^Second video — delivered .*30.*, /);
  });

  it.each([[3, 0, "(3)"], [3, 1, "(3 · 1 second video)"], [4, 2, "(4 · 2 second videos)"]])(
    "batch count %i with %i second", (ready, second, text) => expect(batchCountText(ready, second)).toBe(text));
});

describe("before a send", () => {
  it.each([
    ["a clip of 0.1 s", [jumpClip({ trim_in: 12, trim_out: 12.1 })], "A clip of this video is only 0.1 s long — check it with Preview or Edit before sending."],
    ["two short clips", [jumpClip({ trim_in: 0, trim_out: 0.5 }), jumpClip({ path: "/b.mp4", trim_in: 3, trim_out: 3.2 })],
      "2 clips of this video are under 1 s (the shortest 0.2 s) — check it with Preview or Edit before sending."],
    ["exactly a second", [jumpClip({ trim_in: 12, trim_out: 13 })], null],
    ["a short clip left out", [jumpClip({ trim_in: 12, trim_out: 12.1, included: false })], null],
  ])("%s", (_name, clips, warning) => {
    expect(shortClipWarning(rendered("r", noah, { source_clips: clips }))).toBe(warning);
  });

  it("asks with the e-mail first and the short clip after; a plain first send is not asked", () => {
    const first = rendered("r1", noah, { sent_at: local(1, 14, 32) });
    const second = rendered("r2", noah, { source_clips: [jumpClip({ trim_in: 12, trim_out: 12.1 })] });
    expect(sendCheck(second, [first, second], NOW)).toEqual({
      title: "Send a second video?", confirm: "Send again",
      lines: [`Noah was e-mailed a video at ${time(14, 32)}. Sending this one e-mails them a second time.`,
        "A clip of this video is only 0.1 s long — check it with Preview or Edit before sending."],
    });
    expect(sendCheck(second, [second], NOW)).toMatchObject({ title: "Send this video?", confirm: "Send anyway" });
    expect(sendCheck(first, [first], NOW)).toBeNull();
  });
});
