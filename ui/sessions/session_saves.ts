// Saving customers' edit sessions to the service. Each customer has its own
// pending auto-save, so a change for one customer never pushes another's
// last edit out; and each customer's saves run one after another, a save
// that is overtaken by a newer one before it starts being skipped, so an
// older state can never land on the service after a newer one.
import { currentAuthToken } from "../core/auth_token";
import { saveEditSession } from "../core/commands";
import type { EditSessionData } from "./edit_session_record";

export const AUTO_SAVE_DELAY_MS = 2000;

export type SaveOutcome = { saved: true } | { saved: false; error?: unknown };

/** A save made ready now and run later: the state it holds is fixed when it is made. */
export interface PendingSave {
  customerId: string;
  data: EditSessionData;
}

interface Lane {
  running: boolean;
  /** The newest save waiting for the running one; older waiting ones were dropped. */
  next: { data: EditSessionData; settle: Array<(outcome: SaveOutcome) => void> } | null;
}

const lanes = new Map<string, Lane>();
const pending = new Map<string, { save: PendingSave; timer: ReturnType<typeof setTimeout> }>();
let restoring = false;

/**
 * Sends the customer's session, after any save of that customer already on
 * its way. Resolves with the outcome of the save that carried this state or
 * a newer one; without a sign-in token nothing is sent.
 */
export function sendSession(data: EditSessionData): Promise<SaveOutcome> {
  const id = data.customer_id;
  const lane = lanes.get(id) ?? { running: false, next: null };
  lanes.set(id, lane);
  return new Promise((resolve) => {
    if (lane.next) {
      lane.next.data = data;
      lane.next.settle.push(resolve);
    } else {
      lane.next = { data, settle: [resolve] };
    }
    if (!lane.running) void drain(id, lane);
  });
}

async function drain(id: string, lane: Lane): Promise<void> {
  lane.running = true;
  while (lane.next) {
    const { data, settle } = lane.next;
    lane.next = null;
    let outcome: SaveOutcome;
    const token = currentAuthToken();
    if (!token) {
      outcome = { saved: false };
    } else {
      try {
        await saveEditSession(data, token);
        outcome = { saved: true };
      } catch (error) {
        outcome = { saved: false, error };
      }
    }
    for (const resolve of settle) resolve(outcome);
  }
  lane.running = false;
  lanes.delete(id);
}

async function runAutoSave(save: PendingSave): Promise<void> {
  if (!currentAuthToken()) return;
  const outcome = await sendSession(save.data);
  if (outcome.saved) console.log("[AutoSave] Edit session saved to API");
  else if ("error" in outcome && outcome.error !== undefined) console.warn("[AutoSave] Failed to save edit session:", outcome.error);
}

/** Replaces the customer's pending save and starts its 2 s wait again. */
export function scheduleAutoSave(save: PendingSave): void {
  const before = pending.get(save.customerId);
  if (before) clearTimeout(before.timer);
  const timer = setTimeout(() => {
    const entry = pending.get(save.customerId);
    if (entry?.timer !== timer) return;
    pending.delete(save.customerId);
    void runAutoSave(entry.save);
  }, AUTO_SAVE_DELAY_MS);
  pending.set(save.customerId, { save, timer });
}

/** Takes the customer's pending save out; it will not run by itself any more. */
export function takePendingSave(customerId: string): PendingSave | null {
  const entry = pending.get(customerId);
  if (!entry) return null;
  clearTimeout(entry.timer);
  pending.delete(customerId);
  return entry.save;
}

/** Runs the customer's pending save now, when there is one; resolves when it is done. */
export function flushPendingSave(customerId: string): Promise<void> {
  const save = takePendingSave(customerId);
  return save ? runAutoSave(save) : Promise.resolve();
}

export const hasPendingSave = (customerId: string): boolean => pending.has(customerId);

/** Starts a taken save without waiting for it (a restore that did not happen). */
export function runDetached(save: PendingSave | null, label: string): void {
  if (!save) return;
  runAutoSave(save).catch((error: unknown) => console.warn(label, error));
}

export const isRestoring = (): boolean => restoring;

/** Writes a restored session into the store without scheduling a save of it. */
export function whileRestoring(write: () => void): void {
  restoring = true;
  try {
    write();
  } finally {
    restoring = false;
  }
}

/** Drops every pending save and forgets the lanes (tests start from nothing). */
export function resetSessionSaves(): void {
  for (const { timer } of pending.values()) clearTimeout(timer);
  pending.clear();
  lanes.clear();
  restoring = false;
}
