// The day sidebar's rules as plain data: chips, entries, the count and the
// card summary.
import { describe, expect, it } from "vitest";
import type { CardMonitorRow } from "../cards/card_types";
import type { Customer } from "../core/backend_records";
import { at, customer, queueItem } from "../queueview/testing/queue_items";
import { videoGroups } from "../workflow/customer_groups";
import type { ImportedClip } from "../workflow/imported_clip";
import {
  bookedRowDetail, cardsOfCustomer, cardSummary, customerCountLabel, customerState, customerStatusChip, dayCounts, entryChip, footageLine,
  formatMinutesSeconds, monthGrid, sidebarEntries, type DayInputs, type SidebarEntry,
} from "./day_entries";

const TODAY = "2026-12-17";
const clip = (who: Customer | undefined, fields: Partial<ImportedClip> = {}): ImportedClip =>
  ({ path: `/clips/${Math.random()}.mp4`, duration: 30, customer: who, import_batch: "old", ...fields });
const names = (entries: SidebarEntry[]) =>
  entries.map((entry) => `${entry.kind}:${entry.kind === "group" ? entry.group.customer?.name ?? "(none)" : entry.customer.name}`);
const day = (inputs: Partial<DayInputs>) =>
  sidebarEntries({ groups: [], dayManifest: [], renderQueue: [], importBatchId: "", pickedDay: TODAY, today: TODAY, ...inputs });

describe("bookedRowDetail", () => {
  const ann = customer("Ann", "", { id: "c1", jump_time: "10:30" });
  const mine = (status: string) => queueItem({ status: status as never, customer: ann });
  it.each([
    ["nothing cut yet", [], "pending", "10:30 · no footage yet"],
    ["a render running", [mine("Encoding")], "pending", "10:30 · 1 render in queue"],
    ["renders waiting to send", [mine("Complete"), mine("Complete")], "pending", "10:30 · rendered — ready to send"],
    ["one sending", [mine("Uploading")], "pending", "10:30 · sending"],
    ["a failed render", [mine("Failed")], "pending", "10:30 · render failed"],
    // A video sent is no longer "in queue" beside the DELIVERED chip; a new render of theirs is.
    ["a second render after a delivery", [queueItem({ status: "Complete", sent_at: at(11), customer: ann }), mine("Queued")], "delivered",
      "10:30 · 1 render in queue"],
    ["another customer's render only", [queueItem({ status: "Queued", customer: customer("Bo", "", { id: "c2" }) })], "pending", "10:30 · no footage yet"],
    ["delivered by the service", [], "delivered", "10:30 · video delivered"],
  ])("%s", (_, queue, videoStatus, detail) => {
    expect(bookedRowDetail({ ...ann, video_status: videoStatus }, queue)).toBe(detail);
  });

  it("says Today without a jump time", () => {
    expect(bookedRowDetail({ ...ann, jump_time: "" }, [])).toBe("Today · no footage yet");
  });

  it("a delivered customer reads delivered, with the time, never renders in queue", () => {
    const sent = [queueItem({ status: "Complete", sent_at: at(11, 5), customer: ann }), queueItem({ status: "Complete", sent_at: at(12, 40), customer: ann })];
    const clock = new Date(at(12, 40)).toLocaleTimeString(undefined, { hour: "2-digit", minute: "2-digit" });
    expect(bookedRowDetail({ ...ann, video_status: "delivered" }, sent)).toBe(`10:30 · video delivered at ${clock}`);
    expect(customerState(ann.id, sent, "delivered", false)).toEqual({
      stage: "delivered", inQueue: 0, deliveredAt: at(12, 40), hasFootage: true,
    });
  });
});

describe("customerStatusChip", () => {
  const id = "c1";
  const item = (status: string, fields = {}) =>
    queueItem({ status: status as never, customer: customer("Ann", "", { id }), ...fields });
  it.each([
    [[item("Complete", { sent_at: "x" }), item("Failed"), item("Uploading"), item("Queued")], "x", false, "rendering"],
    [[item("Encoding")], "", false, "rendering"],
    [[item("Complete", { sent_at: "x" }), item("Failed"), item("Uploading")], "", false, "uploading"],
    [[item("Complete", { sent_at: "x" }), item("Complete"), item("Cancelled")], "", false, "to_send"],
    [[item("Complete", { sent_at: "x" }), item("Cancelled")], "delivered", true, "failed"],
    [[item("Complete", { sent_at: "x" })], "editing", true, "delivered"],
    [[item("Queued", { archived_at: "x" })], "editing", true, "editing"],
    [[item("Queued", { customer: customer("Bo") })], "delivered", false, "delivered"],
    [[], "pending", true, "ready"],
    [[], "pending", false, "awaiting"],
  ])("case %#", (queue, status, footage, chip) => {
    expect(customerStatusChip(id, queue, status, footage)).toBe(chip);
  });

  it("an empty id never matches queue items", () => {
    expect(customerStatusChip("", [queueItem({ status: "Queued", customer: customer("X", "", { id: "" }) })], "", false)).toBe("awaiting");
  });
});

describe("sidebar entries and the count", () => {
  const booked = ["Ann", "Bo", "Cy", "Di", "Ed"].map((name) => customer(name, "", { video_status: name === "Bo" ? "editing" : "pending" }));

  it("five booked, two with footage and one imported customer not booked: 2/5 matched · +1", () => {
    const walkIn = customer("Flo", "", { jump_date: `${TODAY}T09:00:00` });
    // The import's records of Ann and Bo carry another status than the bookings.
    const clips = [clip({ ...booked[1], video_status: "delivered" }), clip(walkIn), clip({ ...booked[0], video_status: "delivered" })];
    const { entries, hiddenCount } = day({ groups: videoGroups(clips), dayManifest: booked });
    expect(names(entries)).toEqual(["group:Ann", "group:Bo", "booked:Cy", "booked:Di", "booked:Ed", "group:Flo"]);
    expect(hiddenCount).toBe(0);
    expect(customerCountLabel(dayCounts(entries, booked.length, []))).toBe("2/5 matched · +1");
    expect(entries.slice(0, 2).map((entry) => entryChip(entry, []))).toEqual(["ready", "editing"]);
  });

  it.each([
    ["no bookings, nothing imported or queued", [], [], [], "0"],
    ["bookings without footage", booked.slice(0, 2), [], [], "0/2 matched"],
    ["bookings plus a queued customer", booked.slice(0, 2), [], [queueItem({ customer: customer("Gus") })], "0/2 matched · +1"],
    // Footage that went on to the queue or out to the customer still counts: the count never drops as the day moves on.
    ["a booked customer queued, one delivered, one loaded", booked.slice(0, 3), [clip(booked[2])],
      [queueItem({ customer: booked[0] }), queueItem({ status: "Complete", sent_at: "x", customer: booked[1] })], "3/3 matched"],
    ["no bookings, a group, the unassigned clips and a queued customer",
      [], [clip(customer("Hal")), clip(undefined)], [queueItem({ customer: customer("Gus") })], "2"],
  ])("%s", (_, manifest, clips, queue, label) => {
    const { entries } = day({ groups: videoGroups(clips), dayManifest: manifest, renderQueue: queue });
    expect(customerCountLabel(dayCounts(entries, manifest.length, queue))).toBe(label);
  });

  it("another day lists only that day's imported customers, those of the latest import and the undated", () => {
    const yesterday = customer("Yan", "", { jump_date: "2026-12-16" });
    const latest = customer("Lia", "", { jump_date: "2026-12-01" });
    const undated = customer("Una", "", { jump_date: "" });
    const other = customer("Oz", "", { jump_date: "2026-12-10" });
    const groups = videoGroups([
      clip(booked[0]), clip(yesterday), clip(latest, { import_batch: "new" }), clip(undated), clip(other), clip(undefined),
    ]);
    const queue = [queueItem({ customer: customer("Qi", "", { jump_date: "2026-12-16" }) }), queueItem({ customer: booked[2] })];
    const { entries, hiddenCount } = day({ groups, dayManifest: booked, renderQueue: queue, importBatchId: "new", pickedDay: "2026-12-16" });
    expect(names(entries)).toEqual(["group:Yan", "group:Lia", "group:Una", "group:(none)", "queued:Qi"]);
    expect(hiddenCount).toBe(1);
    expect(customerCountLabel(dayCounts(entries, 0, queue))).toBe("4");
  });

  it("queue items add a customer once, not for archived items, and delivered customers go last", () => {
    const done = customer("Dee");
    const queue = [
      queueItem({ status: "Complete", sent_at: "x", customer: done }),
      queueItem({ status: "Queued", customer: customer("Ann") }),
      queueItem({ status: "Queued", customer: customer("Ann") }),
      queueItem({ status: "Queued", customer: customer("Arc"), archived_at: "x" }),
    ];
    const both = customer("Bea");
    const { entries } = day({ groups: videoGroups([clip(both)]), renderQueue: [...queue, queueItem({ status: "Queued", customer: both })] });
    expect(names(entries)).toEqual(["group:Bea", "queued:Ann", "queued:Dee"]);
    expect(entries.map((entry) => entryChip(entry, [...queue, queueItem({ status: "Queued", customer: both })])))
      .toEqual(["rendering", "rendering", "delivered"]);
  });
});

describe("cards and the card summary", () => {
  const card = (fields: Partial<CardMonitorRow>): CardMonitorRow => ({
    key: `k${Math.random()}`, name: "GOPRO", statusLabel: "Copying", active: false, failed: false, safe: false,
    progress: null, backupProgress: null, customerName: null, customerId: null, ...fields,
  });

  it("finds a customer's cards by id, or by name when the card knows only the name", () => {
    const ann = customer("Ann");
    const rows = [card({ customerId: ann.id }), card({ customerName: "Ann" }), card({ customerId: "c-other", customerName: "Ann" }), card({})];
    expect(cardsOfCustomer(rows, ann)).toEqual(rows.slice(0, 2));
  });

  it.each([
    ["one safe, one copying", [card({ safe: true }), card({ active: true, progress: 40 })], "Copying 1 card", 70, "busy"],
    // A card only detected is not copying: no spinner, no "Copying 0 cards".
    ["a detected card only", [card({})], "1 card to import", null, "waiting"],
    ["two detected, one safe", [card({}), card({}), card({ safe: true })], "2 cards to import", null, "waiting"],
    ["two copying, one backing up", [card({ active: true, progress: 10 }), card({ active: true, backupProgress: 60, progress: 100 })],
      "Copying 2 cards", 35, "busy"],
    ["all safe", [card({ safe: true }), card({ safe: true })], "Cards safe — 2 done", null, "safe"],
    ["one failed", [card({ failed: true }), card({ active: true, progress: 50 })], "Card needs attention", 25, "failed"],
  ])("%s", (_, rows, title, percent, tone) => {
    expect(cardSummary(rows)).toMatchObject({ title, percent, tone });
  });
});

describe("a customer's footage line", () => {
  it("counts every clip and its whole length, whatever the edit left out, so equal footage reads equal", () => {
    const opened = [{ duration: 50, included: false }, { duration: 50 }, { duration: 50 }, { duration: 50 }];
    const others = [{ duration: 50 }, { duration: 50 }, { duration: 50 }, { duration: 50 }];
    expect(footageLine(opened)).toBe("4 clips · 3:20");
    expect(footageLine(others)).toBe(footageLine(opened));
    expect(footageLine([{ duration: 30 }])).toBe("1 clip · 0:30");
  });
});

describe("small formats", () => {
  it.each([[0, "0:00"], [undefined, "0:00"], [Number.NaN, "0:00"], [Infinity, "0:00"], [59.9, "0:59"], [61, "1:01"], [754.2, "12:34"]])(
    "%s s is %s", (seconds, text) => expect(formatMinutesSeconds(seconds)).toBe(text));

  it("the month grid runs six weeks from the Monday on or before the 1st", () => {
    const december = monthGrid(2026, 11);
    expect(december).toHaveLength(42);
    expect([december[0], december[1], december[41]]).toEqual(["2026-11-30", "2026-12-01", "2027-01-10"]);
    // A month that starts on a Monday starts the grid with its 1st.
    expect(monthGrid(2027, 1)[0]).toBe("2027-02-01");
    // Across the spring clock change every day appears once.
    expect(new Set(monthGrid(2027, 2)).size).toBe(42);
  });
});
