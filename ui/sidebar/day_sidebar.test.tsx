// The day sidebar on a seeded store and a fixed clock, used as the operator uses it.
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { CardMonitorRow } from "../cards/card_types";
import type { Customer } from "../core/backend_records";
import { useAppStore } from "../core/app_store";
import { customer, mount, queueItem } from "../queueview/testing/queue_items";
import type { RenderQueueItem } from "../queue/render_queue_item";
import type { ImportedClip } from "../workflow/imported_clip";
import { DaySidebar } from "./day_sidebar";

let ui: Awaited<ReturnType<typeof mount>>;
const onImportMore = vi.fn();
const store = () => useAppStore.getState() as unknown as Record<string, ReturnType<typeof vi.fn>>;

const jumpClip = (who: Customer | undefined, fields: Partial<ImportedClip> = {}): ImportedClip => ({
  path: `/clips/${Math.random()}.mp4`, duration: 45, customer: who, video_type: "skydive", import_batch: "b1", ...fields,
});
const seed = (state: Record<string, unknown>) => act(async () => useAppStore.setState(state));
const rowNames = () => [...ui.host.querySelectorAll(".customer-row-name")].map((name) => name.textContent);
const count = () => ui.host.querySelector(".day-sidebar-count")!.textContent;
const cells = () => [...ui.host.querySelectorAll<HTMLButtonElement>(".date-cell")];

beforeEach(async () => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(new Date(2026, 11, 17, 10));
  onImportMore.mockClear();
  useAppStore.setState({
    importedVideos: [], dayManifest: [], renderQueue: [], cardMonitorRows: [], importBatchId: "", selectedCustomerId: null,
    isBatchProcessing: false, isQueueingRender: false, isProcessing: false,
    selectCustomer: vi.fn(), setView: vi.fn(), autoEditAndQueueAllCustomers: vi.fn(async () => ({ queued: 0, skipped: [], incomplete: [] })),
  });
  ui = await mount(<DaySidebar onImportMore={onImportMore} />);
});

afterEach(() => {
  ui.unmount();
  vi.useRealTimers();
});

describe("day sidebar: customers", () => {
  it("starts empty with a count of 0", () => {
    expect(ui.text()).toContain("Customers appear here as bookings are made and footage is matched by QR.");
    expect(count()).toBe("0");
    expect(ui.button("Today")).toBeUndefined();
  });

  it("lists bookings, imported and queued customers; a row press selects or opens the queue", async () => {
    const ann = customer("Ann", "", { jump_time: "10:30" });
    const bo = customer("Bo");
    const gus = customer("Gus");
    await seed({
      dayManifest: [ann, bo], importedVideos: [jumpClip(bo), jumpClip(undefined, { duration: 61.5 }), jumpClip(undefined, { included: false })],
      renderQueue: [queueItem({ customer: gus }), queueItem({ customer: gus, status: "Failed" })], selectedCustomerId: bo.id,
    });
    expect(rowNames()).toEqual(["Ann", "Bo", "Unassigned", "Gus"]);
    expect(count()).toBe("1/2 matched · +1");
    expect(ui.text()).toContain("10:30 · no footage yet");
    expect(ui.text()).toContain("1 clip · 0:45");
    // Every clip of the unassigned footage counts, the one left out of the render too.
    expect(ui.text()).toContain("2 clips · 1:46");
    // The failed render is not "in queue".
    expect(ui.text()).toContain("Gus1 render in queue");
    expect([...ui.host.querySelectorAll("[data-chip]")].map((chip) => chip.textContent)).toEqual(["awaiting", "ready", "rendering"]);
    expect(ui.host.querySelector(".customer-row-selected .customer-row-name")!.textContent).toBe("Bo");

    await ui.click("A" + "Ann" + "10:30 · no footage yet" + "awaiting");
    expect(store().selectCustomer).toHaveBeenLastCalledWith(ann.id);
    // A customer known only from the queue is selected too: their rows there are marked.
    await ui.click("Open the render queue");
    expect(store().selectCustomer).toHaveBeenLastCalledWith(gus.id);
    expect(ui.host.querySelector(".customer-row-unassigned button")).toBeNull();

    await seed({ isProcessing: true });
    expect(ui.text()).toContain("Matching footage…");
    expect(ui.text()).toContain("2 clips · QR scan in progress");
    expect(ui.text()).toContain("Matching customers via QR…");
  });

  it("shows the cards copied for a customer, matched by id or only by name", async () => {
    const ann = customer("Ann");
    const card = (name: string, fields: Partial<CardMonitorRow>): CardMonitorRow => ({
      key: name, name, statusLabel: "Copying", active: true, failed: false, safe: false, progress: 42, backupProgress: null,
      customerName: null, customerId: null, ...fields,
    });
    await seed({
      dayManifest: [ann],
      cardMonitorRows: [card("CARD-A", { customerName: "Ann" }), card("CARD-B", { customerId: ann.id, progress: null, backupProgress: 7 })],
    });
    const cards = ui.host.querySelector(".customer-cards")!;
    expect(cards.textContent).toContain("CARD-A42%Copying");
    expect(cards.textContent).toContain("CARD-B");
    expect(ui.host.querySelector(".card-summary")).toBeNull();
  });
});

describe("day sidebar: picking a day", () => {
  it("the picker shows six weeks from Monday with marks, moves by month, and picks any day", async () => {
    const booked = customer("Ann");
    const other = customer("Oz", "", { jump_date: "2026-12-10" });
    await seed({ dayManifest: [booked], importedVideos: [jumpClip(other)] });
    expect(rowNames()).toEqual(["Ann"]);
    expect(ui.text()).toContain("1 customer on other days — use the date picker");

    await ui.click("Show another day's customers");
    expect([...ui.host.querySelectorAll(".date-picker-weekday")].map((head) => head.textContent).join(""))
      .toBe("MoTuWeThFrSaSu");
    expect(cells()).toHaveLength(42);
    expect(cells()[0].dataset.day).toBe("2026-11-30");
    const mark = (day: string) => cells().find((cell) => cell.dataset.day === day)!.className.replace("date-cell date-cell-", "");
    expect([mark("2026-12-17"), mark("2026-12-01"), mark("2026-11-30")]).toEqual(["picked", "month", "other"]);

    await act(async () => cells().find((cell) => cell.dataset.day === "2026-12-10")!.click());
    expect(cells()).toHaveLength(0);
    expect(rowNames()).toEqual(["Oz"]);
    expect(count()).toBe("1");
    await ui.click("Show another day's customers");
    expect([mark("2026-12-10"), mark("2026-12-17")]).toEqual(["picked", "today"]);
    await ui.click("Next month");
    expect(cells()[0].dataset.day).toBe("2026-12-28");
    await act(async () => cells().find((cell) => cell.dataset.day === "2027-01-20")!.click());
    expect(ui.text()).toContain("No customers on this day.");

    await ui.click("Show another day's customers");
    await act(async () => document.body.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })));
    expect(cells()).toHaveLength(0);
    await ui.click("Today", ui.host.querySelector(".day-sidebar-day")!);
    expect(rowNames()).toEqual(["Ann"]);
    expect(ui.button("Today")).toBeUndefined();
  });
});

describe("day sidebar: batch and cards", () => {
  it("counts the customers that can render and disables the batch while work runs", async () => {
    const noJump = (name: string) => jumpClip(customer(name), { video_type: "interview" });
    await seed({ importedVideos: [noJump("Ann"), noJump("Bo")] });
    const batch = () => ui.host.querySelector<HTMLButtonElement>(".day-sidebar-footer button")!;
    expect([batch().textContent, batch().disabled]).toEqual(["Auto-Edit & Queue All (0)", true]);

    await seed({ importedVideos: [noJump("Ann"), jumpClip(customer("Bo")), jumpClip(customer("Cy"), { original_path: "/card/c.mp4" })] });
    expect([batch().textContent, batch().disabled]).toEqual(["Auto-Edit & Queue All (1)", false]);
    await act(async () => batch().click());
    expect(store().autoEditAndQueueAllCustomers).toHaveBeenCalledWith();
    for (const busy of ["isBatchProcessing", "isQueueingRender", "isProcessing"]) {
      await seed({ [busy]: true });
      expect(batch().disabled).toBe(true);
      await seed({ [busy]: false });
    }
    await seed({ importedVideos: [jumpClip(customer("Bo"))] });
    expect(ui.host.querySelector(".day-sidebar-footer")).toBeNull();
  });

  it("leaves out of its count a customer whose footage is queued already, until new footage comes", async () => {
    const bo = jumpClip(customer("Bo"), { path: "/clips/bo.mp4" });
    const cy = jumpClip(customer("Cy"), { path: "/clips/cy.mp4" });
    const queuedBo = (status: RenderQueueItem["status"]) =>
      queueItem({ customer: customer("Bo"), source_clips: [{ path: bo.path, trim_in: 0, trim_out: 45, duration: 45, order: 0 }], status });
    const batch = () => ui.host.querySelector<HTMLButtonElement>(".day-sidebar-footer button")!.textContent;
    for (const [status, text] of [["Complete", "(1)"], ["Queued", "(1)"], ["Failed", "(2)"], ["Cancelled", "(2)"]] as const) {
      await seed({ importedVideos: [bo, cy], renderQueue: [queuedBo(status)] });
      expect(batch(), status).toBe(`Auto-Edit & Queue All ${text}`);
    }
    await seed({ importedVideos: [bo, cy, jumpClip(customer("Bo"), { path: "/clips/bo-outside.mp4", import_batch: "b2" })],
      renderQueue: [queuedBo("Complete")] });
    expect(batch()).toBe("Auto-Edit & Queue All (2)");
  });

  it("says how many of the batch's customers would get a second video", async () => {
    const bo = jumpClip(customer("Bo"), { path: "/clips/bo.mp4" });
    const sentBo = queueItem({ customer: customer("Bo"), status: "Complete", sent_at: new Date().toISOString(),
      source_clips: [{ path: bo.path, trim_in: 0, trim_out: 45, duration: 45, order: 0 }] });
    const batch = () => ui.host.querySelector<HTMLButtonElement>(".day-sidebar-footer button")!.textContent;
    await seed({ importedVideos: [bo, jumpClip(customer("Cy"), { path: "/clips/cy.mp4" }),
      jumpClip(customer("Bo"), { path: "/clips/bo-new.mp4", import_batch: "b2" })], renderQueue: [sentBo] });
    expect(batch()).toBe("Auto-Edit & Queue All (2 · 1 second video)");
  });

  it("sums up the cards of no customer; a card line opens the import panel", async () => {
    const row = (key: string, fields: Partial<CardMonitorRow>): CardMonitorRow => ({
      key, name: key, statusLabel: "Copying", active: false, failed: false, safe: false, progress: null, backupProgress: null,
      customerName: null, customerId: null, ...fields,
    });
    await seed({
      cardMonitorRows: [
        row("SAFE", { safe: true, statusLabel: "Safe to remove" }), row("BUSY", { active: true, progress: 40 }),
        row("ANN", { customerName: "Ann", active: true, progress: 5 }),
      ],
    });
    const summary = ui.host.querySelector(".card-summary")!;
    expect(summary.querySelector(".card-summary-title")!.textContent).toBe("Copying 1 card70%");
    expect(summary.querySelectorAll(".card-summary-row")).toHaveLength(2);
    await ui.click("Open the import panel for card actions");
    expect(onImportMore).toHaveBeenCalledTimes(1);
    await ui.clickOn(summary.querySelector(".card-summary-title")!);
    expect(summary.querySelectorAll(".card-summary-row")).toHaveLength(0);
  });

  it("cards only detected are not copying: no spinner, no percentage", async () => {
    await seed({
      cardMonitorRows: [
        { key: "d", name: "GOPRO_1", statusLabel: "Detected — open Import to copy", active: false, failed: false, safe: false,
          progress: null, backupProgress: null, customerName: null, customerId: null },
      ],
    });
    const summary = ui.host.querySelector(".card-summary")!;
    expect(summary.querySelector(".card-summary-title")!.textContent).toBe("1 card to import");
    expect(summary.querySelector(".spin")).toBeNull();
    expect(summary.querySelector('[role="progressbar"]')).toBeNull();
  });
});
