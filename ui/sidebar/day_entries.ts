// The day sidebar's list as plain data: which customers a day shows (booked,
// imported, known only from the queue), the status chip of each, the count
// beside the title, the cards of a customer, the summary of unclaimed cards
// and the date picker's month grid.
import type { CardMonitorRow } from "../cards/card_types";
import type { Customer } from "../core/backend_records";
import { localDateString } from "../core/local_date";
import { openItemsOf, type RenderQueueItem } from "../queue/render_queue_item";
import type { VideoGroup } from "../workflow/customer_groups";
import type { ImportedClip } from "../workflow/imported_clip";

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

export { openItemsOf };

const isSent = (item: QueueFields) => item.status === "Complete" && !!item.sent_at;
const isClosed = (item: QueueFields) => item.status === "Failed" || item.status === "Cancelled";

/** Where a customer stands, as every screen says it. */
export interface CustomerState {
  /** Also the sidebar chip. */
  stage: ChipKey;
  /** Renders still on their way: queued, rendering, waiting to be sent, sending. */
  inQueue: number;
  /** When their latest video went out; null when none did (or only the service knows it). */
  deliveredAt: string | null;
  /** Footage of theirs is in the day: loaded, in the queue, or delivered. */
  hasFootage: boolean;
}

/**
 * The one selector of a customer's state: the queue decides while it holds
 * open work, else the booking and the footage. `loaded` says whether clips
 * of theirs are in the import.
 */
export function customerState(
  customerId: string, queue: readonly QueueFields[], videoStatus: string | null | undefined, loaded: boolean,
): CustomerState {
  const items = openItemsOf(customerId, queue);
  const any = (test: (item: QueueFields) => boolean) => items.some(test);
  const inQueue = items.filter((item) => !isSent(item) && !isClosed(item)).length;
  const sentTimes = items.filter(isSent).map((item) => item.sent_at!).sort();
  const deliveredAt = sentTimes.length > 0 ? sentTimes[sentTimes.length - 1] : null;
  const state = (stage: ChipKey): CustomerState =>
    ({ stage, inQueue, deliveredAt, hasFootage: loaded || items.length > 0 || stage === "delivered" });
  if (items.length > 0) {
    if (any((item) => ["Queued", "Processing", "Encoding"].includes(item.status))) return state("rendering");
    if (any((item) => item.status === "Uploading")) return state("uploading");
    if (any((item) => item.status === "Complete" && !item.sent_at)) return state("to_send");
    if (any(isClosed)) return state("failed");
    if (any(isSent)) return state("delivered");
  }
  if (videoStatus === "delivered") return state("delivered");
  if (videoStatus === "editing") return state("editing");
  return state(loaded ? "ready" : "awaiting");
}

/** The customer's chip; kept for the callers that need only the chip. */
export const customerStatusChip = (
  customerId: string, queue: readonly QueueFields[], videoStatus: string | null | undefined, hasFootage: boolean,
): ChipKey => customerState(customerId, queue, videoStatus, hasFootage).stage;

const clockOf = (stamp: string | null): string => {
  const when = stamp ? new Date(stamp) : null;
  return when && !Number.isNaN(when.getTime())
    ? when.toLocaleTimeString(undefined, { hour: "2-digit", minute: "2-digit" }) : "";
};

/** What a customer's state says in words: the second line of a row without footage in the import. */
export function customerStateText(state: CustomerState): string {
  switch (state.stage) {
    case "rendering":
      return `${plural(state.inQueue, "render", "renders")} in queue`;
    case "uploading":
      return "sending";
    case "to_send":
      return "rendered — ready to send";
    case "failed":
      return "render failed";
    case "delivered": {
      const clock = clockOf(state.deliveredAt);
      return clock ? `video delivered at ${clock}` : "video delivered";
    }
    case "editing":
      return "in editing";
    default:
      return "no footage yet";
  }
}

/**
 * The second line of a booked customer's row, from the same state as its
 * chip: "no footage yet" only while nothing of theirs is cut, queued or
 * delivered (the import may have been cleared after their render was queued).
 */
export function bookedRowDetail(customer: Pick<Customer, "id" | "jump_time" | "video_status">, queue: readonly QueueFields[]): string {
  return `${customer.jump_time || "Today"} · ${customerStateText(customerState(customer.id, queue, customer.video_status, false))}`;
}

/**
 * A customer's footage in the import, the same for every customer whatever
 * their edit left out: every clip and its whole length.
 */
export function footageLine(clips: readonly Pick<ImportedClip, "duration">[]): string {
  const seconds = clips.reduce((sum, clip) => sum + (clip.duration ?? 0), 0);
  return `${plural(clips.length, "clip", "clips")} · ${formatMinutesSeconds(seconds)}`;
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

export interface DayCounts {
  booked: number;
  /** Booked customers with footage in the day: loaded, queued or delivered. */
  matched: number;
  /** Customers with footage who are not booked for the day (or whose booking is not listed). */
  extra: number;
  /** Customers listed (the unassigned clips are nobody). */
  listed: number;
}

/** The day's customer counts, from the same entries and customer states the rows show. */
export function dayCounts(entries: readonly SidebarEntry[], bookedCount: number, queue: readonly QueueFields[]): DayCounts {
  let matched = 0;
  let extra = 0;
  let listed = 0;
  for (const entry of entries) {
    if (entry.kind === "group" && !entry.group.customer) continue;
    listed += 1;
    const booked = entry.kind === "booked" || (entry.kind === "group" && entry.manifestCustomer !== null);
    if (!booked) extra += 1;
    else if (entry.kind === "group" || customerState(entry.customer.id, queue, entry.customer.video_status, false).hasFootage) {
      matched += 1;
    }
  }
  return { booked: bookedCount, matched, extra, listed };
}

/** The count beside "Customers": matched against the bookings when there are any, else how many are listed. */
export function customerCountLabel(counts: DayCounts): string {
  if (counts.booked === 0) return String(counts.listed);
  const base = `${counts.matched}/${counts.booked} matched`;
  return counts.extra > 0 ? `${base} · +${counts.extra}` : base;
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
  /** Symbol and title colour; "waiting" for cards detected and not copied yet, with nothing running. */
  tone: "safe" | "failed" | "busy" | "waiting";
  border: "safe" | "failed" | "busy" | "waiting";
  /** The mean progress, shown only while a card is active. */
  percent: number | null;
}

export function cardSummary(rows: readonly CardMonitorRow[]): CardSummary {
  const failed = rows.some((row) => row.failed);
  const allSafe = rows.length > 0 && rows.every((row) => row.safe);
  const active = rows.filter((row) => row.active).length;
  const waiting = rows.filter((row) => !row.active && !row.safe && !row.failed).length;
  const mean = rows.length === 0 ? 0
    : rows.reduce((sum, row) => sum + (row.safe ? 100 : row.backupProgress ?? row.progress ?? 0), 0) / rows.length;
  const tone = failed ? "failed" : allSafe ? "safe" : active > 0 ? "busy" : "waiting";
  const title = failed ? "Card needs attention"
    : allSafe ? `Cards safe — ${rows.length} done`
    : active > 0 ? `Copying ${plural(active, "card", "cards")}`
    : `${plural(waiting, "card", "cards")} to import`;
  return { title, tone, border: tone, percent: active > 0 ? Math.round(mean) : null };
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
