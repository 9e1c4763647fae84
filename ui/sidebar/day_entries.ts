// The day sidebar's list as plain data: which customers a day shows (booked,
// imported, known only from the queue), the status chip of each, the count
// beside the title, the cards of a customer, the summary of unclaimed cards
// and the date picker's month grid.
import type { CardMonitorRow } from "../cards/card_types";
import type { Customer } from "../core/backend_records";
import { localDateString } from "../core/local_date";
import type { RenderQueueItem } from "../queue/render_queue_item";
import type { VideoGroup } from "../workflow/customer_groups";

export type ChipKey = "awaiting" | "ready" | "editing" | "rendering" | "uploading" | "to_send" | "delivered" | "failed";

export const chipLooks: Readonly<Record<ChipKey, { label: string; colour: string }>> = {
  awaiting: { label: "awaiting", colour: "grey" },
  ready: { label: "ready", colour: "cyan" },
  editing: { label: "editing", colour: "amber" },
  rendering: { label: "rendering", colour: "purple" },
  uploading: { label: "sending", colour: "orange" },
  to_send: { label: "to send", colour: "cyan" },
  delivered: { label: "delivered", colour: "green" },
  failed: { label: "failed", colour: "red" },
};

type QueueFields = Pick<RenderQueueItem, "customer" | "status" | "sent_at" | "archived_at">;

/** The customer's open queue items (not archived), in queue order. */
export const openItemsOf = <T extends QueueFields>(customerId: string, queue: readonly T[]): T[] =>
  customerId ? queue.filter((item) => item.customer?.id === customerId && !item.archived_at) : [];

/** Where a customer stands: the queue decides while it holds open work, else the booking and the footage. */
export function customerStatusChip(
  customerId: string, queue: readonly QueueFields[], videoStatus: string | null | undefined, hasFootage: boolean,
): ChipKey {
  const items = openItemsOf(customerId, queue);
  if (items.length > 0) {
    const any = (test: (item: QueueFields) => boolean) => items.some(test);
    if (any((item) => ["Queued", "Processing", "Encoding"].includes(item.status))) return "rendering";
    if (any((item) => item.status === "Uploading")) return "uploading";
    if (any((item) => item.status === "Complete" && !item.sent_at)) return "to_send";
    if (any((item) => item.status === "Failed" || item.status === "Cancelled")) return "failed";
    if (any((item) => item.status === "Complete" && !!item.sent_at)) return "delivered";
  }
  if (videoStatus === "delivered") return "delivered";
  if (videoStatus === "editing") return "editing";
  return hasFootage ? "ready" : "awaiting";
}

/**
 * The second line of a booked customer's row, from the same state as its
 * chip: "no footage yet" only while nothing of theirs is cut, queued or
 * delivered (the import may have been cleared after their render was queued).
 */
export function bookedRowDetail(customer: Pick<Customer, "id" | "jump_time" | "video_status">, queue: readonly QueueFields[]): string {
  const time = customer.jump_time || "Today";
  const open = openItemsOf(customer.id, queue).length;
  if (open > 0) return `${time} · ${plural(open, "render", "renders")} in queue`;
  if (customer.video_status === "delivered") return `${time} · video delivered`;
  if (customer.video_status === "editing") return `${time} · in editing`;
  return `${time} · no footage yet`;
}

export type SidebarEntry =
  | { kind: "group"; group: VideoGroup; manifestCustomer: Customer | null }
  | { kind: "booked"; customer: Customer }
  | { kind: "queued"; customer: Customer };

export interface DayInputs {
  groups: readonly VideoGroup[];
  dayManifest: readonly Customer[];
  renderQueue: readonly QueueFields[];
  importBatchId: string;
  pickedDay: string;
  today: string;
}

/** A jump date belongs to the day when it is empty or its date part is the day. */
export const isOnDay = (jumpDate: string | null | undefined, day: string): boolean =>
  !jumpDate || jumpDate.slice(0, 10) === day;

/** The entry's chip; null for the clips without a customer, which show none. */
export function entryChip(entry: SidebarEntry, queue: readonly QueueFields[]): ChipKey | null {
  if (entry.kind !== "group") return customerStatusChip(entry.customer.id, queue, entry.customer.video_status, false);
  const customer = entry.group.customer;
  if (!customer) return null;
  const status = entry.manifestCustomer ? entry.manifestCustomer.video_status : customer.video_status;
  return customerStatusChip(customer.id, queue, status, true);
}

export function sidebarEntries(inputs: DayInputs): { entries: SidebarEntry[]; hiddenCount: number } {
  const { groups, dayManifest, renderQueue, importBatchId, pickedDay } = inputs;
  const isToday = pickedDay === inputs.today;
  const booked = new Set(dayManifest.map((customer) => customer.id));
  const inLatestImport = (group: VideoGroup) =>
    importBatchId !== "" && group.videos.some((clip) => clip.import_batch === importBatchId);
  const shown = (group: VideoGroup) =>
    !group.customer || isOnDay(group.customer.jump_date, pickedDay) || inLatestImport(group);
  const extra = groups.filter((group) => !group.customer || !booked.has(group.customer.id));

  const entries: SidebarEntry[] = [];
  if (isToday) {
    for (const customer of dayManifest) {
      const group = groups.find((candidate) => candidate.customer?.id === customer.id);
      entries.push(group ? { kind: "group", group, manifestCustomer: customer } : { kind: "booked", customer });
    }
  }
  for (const group of extra.filter(shown)) entries.push({ kind: "group", group, manifestCustomer: null });

  const listed = new Set(entries.flatMap((entry) =>
    entry.kind === "group" ? (entry.group.customer ? [entry.group.customer.id] : []) : [entry.customer.id]));
  for (const item of renderQueue) {
    const customer = item.customer;
    if (!customer || item.archived_at || listed.has(customer.id) || !isOnDay(customer.jump_date, pickedDay)) continue;
    entries.push({ kind: "queued", customer });
    listed.add(customer.id);
  }

  // Delivered customers go last; the order is otherwise kept (the sort is stable).
  const isDelivered = (entry: SidebarEntry) => entryChip(entry, renderQueue) === "delivered";
  entries.sort((a, b) => Number(isDelivered(a)) - Number(isDelivered(b)));
  return { entries, hiddenCount: extra.filter((group) => !shown(group)).length };
}

/** The count beside "Customers": matched against the bookings when there are any, else how many are listed. */
export function customerCountLabel(entries: readonly SidebarEntry[], bookedCount: number): string {
  const groups = entries.filter((entry) => entry.kind === "group" && entry.group.customer).length;
  const matched = entries.filter((entry) => entry.kind === "group" && entry.manifestCustomer).length;
  const queuedOnly = entries.filter((entry) => entry.kind === "queued").length;
  const extra = Math.max(0, groups - matched) + queuedOnly;
  if (bookedCount > 0) {
    const base = matched > 0 ? `${matched}/${bookedCount} matched` : `${bookedCount} booked`;
    return extra > 0 ? `${base} · +${extra}` : base;
  }
  return String(groups + queuedOnly);
}

/** m:ss; "0:00" for nothing, a missing or a non-finite value. */
export function formatMinutesSeconds(seconds: number | null | undefined): string {
  if (seconds == null || !Number.isFinite(seconds) || seconds <= 0) return "0:00";
  const whole = Math.floor(seconds);
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, "0")}`;
}

export const plural = (count: number, one: string, many: string) => `${count} ${count === 1 ? one : many}`;

/** The cards being copied for a customer: by id, or by name when the card knows only the name. */
export const cardsOfCustomer = (rows: readonly CardMonitorRow[], customer: Pick<Customer, "id" | "name">): CardMonitorRow[] =>
  rows.filter((row) => row.customerId === customer.id || (!row.customerId && !!row.customerName && row.customerName === customer.name));

/** Cards that belong to no customer yet. */
export const unclaimedCards = (rows: readonly CardMonitorRow[]): CardMonitorRow[] =>
  rows.filter((row) => !row.customerId && !row.customerName);

export interface CardSummary {
  title: string;
  /** Symbol and title colour. */
  tone: "safe" | "failed" | "busy";
  border: "safe" | "failed" | "busy";
  /** The mean progress, shown only while a card is active. */
  percent: number | null;
}

export function cardSummary(rows: readonly CardMonitorRow[]): CardSummary {
  const failed = rows.some((row) => row.failed);
  const allSafe = rows.length > 0 && rows.every((row) => row.safe);
  const active = rows.filter((row) => row.active).length;
  const mean = rows.length === 0 ? 0
    : rows.reduce((sum, row) => sum + (row.safe ? 100 : row.backupProgress ?? row.progress ?? 0), 0) / rows.length;
  const title = failed ? "Card needs attention"
    : allSafe ? `Cards safe — ${rows.length} done`
    : `Copying ${plural(active, "card", "cards")}`;
  return {
    title,
    tone: allSafe ? "safe" : failed ? "failed" : "busy",
    border: failed ? "failed" : allSafe ? "safe" : "busy",
    percent: active > 0 ? Math.round(mean) : null,
  };
}

/** The 42 days (six weeks from the Monday on or before the 1st) the picker shows for a month (0-based). */
export function monthGrid(year: number, month: number): string[] {
  const first = new Date(year, month, 1, 12);
  const back = (first.getDay() + 6) % 7;
  return Array.from({ length: 42 }, (_, index) => localDateString(new Date(year, month, 1 - back + index, 12)));
}

/** A day "YYYY-MM-DD" at local noon, where no clock change can move it to another day. */
export function noonOf(day: string): Date {
  const [year, month, date] = day.split("-").map(Number);
  return new Date(year, (month || 1) - 1, date || 1, 12);
}
