// What a copied card becomes: the current import, a further camera of the
// customer being edited, or one more part of the day's import. Each action
// reports through the card's row (the run that owns it, by its token) and a
// toast; once a card's copy is used, its completed-ingest record is marked
// so, and the card stays known as copied and in the day for the rest of the
// day (after a sign-in or a restart too) instead of being offered again.
import { hasManualEdits } from "../autoedit/manual_edit_stamps";
import { useAppStore } from "../core/app_store";
import type { Customer } from "../core/backend_records";
import { checkFileExists } from "../core/commands";
import { localDateString } from "../core/local_date";
import { flog } from "../core/logging";
import { activeCardMonitor } from "../cards/card_monitor";
import { cardCombineDecision, completedIngestKey, isCardCopyVerified, isCardInDay, isCardLoaded } from "../cards/card_rules";
import { cardStore } from "../cards/card_state";
import { markCompletedIngestUsed, removeCompletedIngest } from "../cards/card_storage";
import type { CardRow, CardRowFields } from "../cards/card_types";
import { otherCameraSource } from "../cards/import_grouping";
import { showCardWhileCopying } from "../cards/ingest_copy";
import { relinkToSafeCopies } from "../cards/relink_copies";
import type { CameraSource, ImportedClip } from "../workflow/imported_clip";
import { cardBatchLabel, labelCardBatch } from "./card_batch_labels";

export interface SafeCopyInput {
  videos: ImportedClip[];
  photos: string[];
  localDir: string;
}

const ERROR_TOAST_MS = 8000;
const AUTO_APPEND_TOAST_MS = 6000;

const app = () => useAppStore.getState();
const cards = () => cardStore.getState();
const isBusy = () => app().isProcessing || app().isQueueingRender || app().isBatchProcessing;
const importIsEmpty = () => app().importedVideos.length === 0 && app().importedPhotos.length === 0;
const safeCopySource = (row: CardRow) => `${row.driveName} safe copy`;
const hasLists = (row: CardRow | null | undefined): row is CardRow & { videos: ImportedClip[]; photos: string[] } =>
  !!row && Array.isArray(row.videos) && Array.isArray(row.photos);

function updateRow(row: CardRow, fields: CardRowFields): void {
  activeCardMonitor()?.updateCardRow(row.drivePath, fields, row.ingestToken);
}

/** The copy joined the day: its record stays for the day, so the card is never offered for copying again. */
const markCopyUsed = (row: CardRow) => markCompletedIngestUsed(completedIngestKey(row.drivePath, row.ingestToken));
const forgetCompletedIngest = (row: CardRow) => removeCompletedIngest(completedIngestKey(row.drivePath, row.ingestToken));

function markOpened(row: CardRow, message: string, extra: CardRowFields = {}): void {
  updateRow(row, { status: "opened", message, safeToRemove: true, ...extra });
}

function rowAndToastError(row: CardRow, message: string): void {
  updateRow(row, { message });
  app().addNotification({ type: "error", message, duration: ERROR_TOAST_MS });
}

/**
 * The card the copied-card dialog asks about, as its row reads now: the
 * probe may name the card's customer, or the copy finish verifying, after
 * the dialog opened. A row taken over by another ingest of the drive is not
 * the card asked about; then the row as it was is kept.
 */
export function livePendingCard(pending: CardRow | null = cards().pendingCard, rows = cards().cardRows): CardRow | null {
  const current = pending ? rows[pending.drivePath] : undefined;
  return current && current.ingestToken === pending?.ingestToken ? current : pending;
}

function setPendingCard(row: CardRow | null): void {
  const monitor = activeCardMonitor();
  if (monitor) monitor.setPendingCard(row);
  else cardStore.setState({ pendingCard: row });
}

/** Makes a verified copy the current import, then runs the processing pass over it. */
export async function loadSafeCopy(copy: SafeCopyInput, source: string, drivePath?: string, token?: string): Promise<void> {
  const store = app();
  store.setImportedVideos(copy.videos);
  useAppStore.setState((state) => ({
    importedPhotos: [...state.importedPhotos, ...copy.photos.filter((photo) => !state.importedPhotos.includes(photo))],
  }));
  store.setImportPath(copy.localDir);
  store.setImportSource(source);
  await relinkToSafeCopies();
  if (drivePath) {
    activeCardMonitor()?.updateCardRow(drivePath, {
      status: "opened", message: "Loaded in Sorvane. Card is safe to remove.", safeToRemove: true,
    }, token);
  }
}

/** Opens the card's verified copy, or shows it from the card while its copy still runs. */
function openCopyOrCard(row: CardRow & { videos: ImportedClip[]; photos: string[] }): Promise<void> | void {
  if (row.localDir && row.videos.every((clip) => clip.safe_copy_verified || !clip.original_path)) {
    return loadSafeCopy({ videos: row.videos, photos: row.photos, localDir: row.localDir }, safeCopySource(row),
      row.drivePath, row.ingestToken);
  }
  showCardWhileCopying({ path: row.drivePath, name: row.driveName }, row.videos, row.photos);
}

const ALREADY_LOADED = "Already loaded in Sorvane. Card is safe to remove.";

/** The "Open" of a card row. */
export async function openCard(row: CardRow): Promise<void> {
  if (!hasLists(row)) return;
  const { importedVideos, importedPhotos, isProcessing, renderQueue } = app();
  if (isCardInDay(row, importedVideos, importedPhotos, renderQueue.flatMap((item) => item.source_clips))) {
    markCopyUsed(row);
    markOpened(row, ALREADY_LOADED);
    return;
  }
  if (importedVideos.length > 0 || importedPhotos.length > 0 || isProcessing) {
    setPendingCard(row);
    return;
  }
  markCopyUsed(row);
  await openCopyOrCard(row);
}

/** Dialog action: the card replaces the current import. */
export async function replaceImportWithCard(): Promise<void> {
  const row = livePendingCard();
  if (!hasLists(row) || app().isProcessing) return;
  if (isCardLoaded(row, app().importedVideos, app().importedPhotos)) {
    markCopyUsed(row);
    markOpened(row, ALREADY_LOADED);
    setPendingCard(null);
    return;
  }
  markCopyUsed(row);
  app().clearImport();
  setPendingCard(null);
  await openCopyOrCard(row);
}

/** Dialog action: the card joins the current day beside what is loaded. */
export async function addCardToDay(): Promise<void> {
  const row = livePendingCard();
  if (!hasLists(row) || isBusy() || importIsEmpty() || !isCardCopyVerified(row)) return;
  setPendingCard(null);
  const result = await app().appendDayImportBatch(row.videos, row.photos, { source: safeCopySource(row) });
  if (result === "merged" || result === "duplicate") {
    markCopyUsed(row);
    markOpened(row, result === "merged"
      ? "Added to the current day. Card is safe to remove."
      : "Already loaded in the current day. Card is safe to remove.", { addedToDayAt: new Date().toISOString() });
    return;
  }
  rowAndToastError(row, result === "busy"
    ? `Couldn't add ${row.driveName}: another processing step is running.`
    : `${row.driveName} had no media to add.`);
}

/** The batch of the last combine that kept the operator's cut; a re-run brings its clips in. */
let heldBackBatch: string | null = null;
export const combinedBatchAwaitingRecut = () => heldBackBatch;
export const forgetCombinedBatch = () => {
  heldBackBatch = null;
};

/** Combines a copied card into the current edit as a further camera. */
export async function combineCardIntoEdit(row: CardRow, cameraSource?: CameraSource): Promise<void> {
  if (!hasLists(row)) return;
  const source = cameraSource ?? cards().combineCardSource;
  cardStore.setState({ combineConfirmOpen: false });
  setPendingCard(null);
  const before = app();
  const hadManualEdits = before.importedVideos.length > 0 && hasManualEdits(before.importedVideos);
  if (before.importBatchId && cardBatchLabel(before.importBatchId) === undefined) {
    labelCardBatch(before.importBatchId, before.importSource || "first card");
  }
  const result = await app().appendImportBatch(row.videos, row.photos, {
    source: safeCopySource(row), cameraSource: source, existingCameraSource: otherCameraSource(source),
  });
  if (result === "duplicate") {
    markOpened(row, "Already combined into the current edit. Card is safe to remove.", {
      combinedAt: row.combinedAt ?? new Date().toISOString(),
    });
    return;
  }
  if (result !== "merged") {
    rowAndToastError(row, result === "busy"
      ? `Couldn't combine ${row.driveName}: another processing step was running. Open the card to try again.`
      : `${row.driveName} had no media to combine.`);
    return;
  }
  const batchId = app().importBatchId;
  labelCardBatch(batchId, row.driveName);
  markCopyUsed(row);
  markOpened(row, "Combined into the current edit. Card is safe to remove.", { combinedAt: new Date().toISOString() });
  if (hadManualEdits) {
    heldBackBatch = batchId;
    cardStore.setState({ secondCardBanner: true });
  }
}

/** Dialog action for a card whose QR names the customer being edited. */
export async function combineMatchedCard(): Promise<void> {
  const row = livePendingCard();
  if (!hasLists(row) || app().isProcessing) return;
  const { customer, importedVideos, importedPhotos } = app();
  if (cardCombineDecision(row, customer, importedVideos, importedPhotos).kind !== "qr") return;
  await combineCardIntoEdit(row);
}

/** Dialog action after the operator confirmed the combine. */
export async function confirmCombineCard(): Promise<void> {
  const row = livePendingCard();
  if (!hasLists(row) || app().isProcessing) return;
  const { customer, importedVideos, importedPhotos } = app();
  const decision = cardCombineDecision(row, customer, importedVideos, importedPhotos);
  if (decision.kind === "offer-confirm") {
    await combineCardIntoEdit(row);
  } else if (decision.kind === "name-match" && customer) {
    adoptProbedCustomer(row, decision.probed, customer);
    await combineCardIntoEdit(row);
  }
}

/** The hand-entered customer gives way to the manifest customer the card's QR named. */
export function adoptProbedCustomer(row: CardRow, probed: { id: string; name: string }, current: Customer | null): void {
  const kept = row.ingestToken ? cards().probedCustomers[row.ingestToken] : undefined;
  const adopted: Customer = kept && kept.id === probed.id ? kept : {
    id: probed.id,
    name: probed.name,
    email: current?.email ?? "",
    jump_date: current?.jump_date || localDateString(),
    qr_code: "",
    video_status: "editing",
  };
  useAppStore.setState((state) => {
    const modes = state.filmingModeByCustomer;
    const currentMode = current ? modes[current.id] : undefined;
    const filmingModeByCustomer = currentMode && !modes[adopted.id] ? { ...modes, [adopted.id]: currentMode } : modes;
    return {
      filmingModeByCustomer,
      customer: adopted,
      importedVideos: current
        ? state.importedVideos.map((clip) => (clip.customer?.id === current.id ? { ...clip, customer: adopted } : clip))
        : state.importedVideos,
    };
  });
}

/** A copy whose first clip is gone is stale: a failing check counts as present. */
async function copyIsMissing(row: CardRow & { videos: ImportedClip[] }): Promise<boolean> {
  try {
    const [exists] = await checkFileExists(row.videos[0].path);
    return !exists;
  } catch {
    return false;
  }
}

const forgetTried = (key: string) =>
  cardStore.setState((state) => ({ autoAppendTried: state.autoAppendTried.filter((tried) => tried !== key) }));

async function appendCardToDay(row: CardRow & { videos: ImportedClip[] }, key: string): Promise<void> {
  if (await copyIsMissing(row)) {
    flog(`auto-append skipped: safe copy missing for ${row.driveName} — pruning stale ingest record`, "warn");
    forgetCompletedIngest(row);
    updateRow(row, { status: "failed", message: "Safe copy no longer on disk — re-insert this card to import it.", safeToRemove: true });
    return;
  }
  const result = await app().appendDayImportBatch(row.videos, row.photos ?? [], { source: safeCopySource(row) });
  if (result === "merged" || result === "duplicate") {
    markCopyUsed(row);
    markOpened(row, result === "merged"
      ? "Added to the current day automatically. Card is safe to remove."
      : "Already loaded in the current day. Card is safe to remove.", { addedToDayAt: new Date().toISOString() });
    if (result === "merged") {
      app().addNotification({ type: "success", message: `${row.driveName} added to the day automatically.`, duration: AUTO_APPEND_TOAST_MS });
    }
  } else if (result === "busy") {
    forgetTried(key);
  }
}

/** The longest a card's automatic append waits for its QR probe (as long as the backup's naming does). */
export const PROBE_WAIT_MS = 20_000;
const probesWaitedFor = new WeakSet<Promise<unknown>>();
const probesSettled = new WeakSet<Promise<unknown>>();

/**
 * Whether the card's QR probe is still running. A card that turned ready
 * before its probe answered waits (at most PROBE_WAIT_MS), so that it joins
 * knowing whose it is, and is looked at again once the probe is done.
 */
function probeStillRunning(row: CardRow): boolean {
  const probe = row.ingestToken ? cards().cardProbes[row.ingestToken] : undefined;
  if (!probe || probesSettled.has(probe)) return false;
  if (!probesWaitedFor.has(probe)) {
    probesWaitedFor.add(probe);
    let timer: ReturnType<typeof setTimeout> | undefined;
    const timeout = new Promise((resolve) => {
      timer = setTimeout(resolve, PROBE_WAIT_MS);
    });
    const done = () => {
      clearTimeout(timer);
      probesSettled.add(probe);
      void autoAppendCards().catch((error) => console.error("Automatic card append failed:", error));
    };
    void Promise.race([probe, timeout]).then(done, done);
  }
  return true;
}

/**
 * One evaluation of the automatic append: a verified card copied while an
 * import is loaded joins the day, one card per evaluation, unless it is in
 * the day already (loaded, or queued with its customers' items). Resolves
 * when the card it started (if any) is done.
 */
export async function autoAppendCards(): Promise<void> {
  const state = app();
  if (isBusy() || importIsEmpty()) return;
  const queued = state.renderQueue.flatMap((item) => item.source_clips);
  for (const row of Object.values(cards().cardRows)) {
    if (row.status !== "ready" || !row.localDir || row.resumedFromDisk || !row.videos?.length) continue;
    if (!isCardCopyVerified(row) || isCardInDay(row, state.importedVideos, state.importedPhotos, queued)) continue;
    if (probeStillRunning(row)) continue;
    const key = completedIngestKey(row.drivePath, row.ingestToken);
    const tried = cards().autoAppendTried.includes(key);
    if (tried) continue;
    const decision = cardCombineDecision(row, state.customer, state.importedVideos, state.importedPhotos);
    const withLists = row as CardRow & { videos: ImportedClip[] };
    const mode = cards().harnessCombiMode;
    if (decision.kind === "qr" && mode) {
      cardStore.setState((current) => ({ autoAppendTried: [...current.autoAppendTried, key] }));
      flog(`harness auto-combi: combining ${row.driveName} as ${mode}`);
      await combineCardIntoEdit({ ...row, photos: row.photos ?? [] }, mode);
      return;
    }
    // Every card of the day joins it, also one whose QR names the customer
    // being edited: it becomes that customer's further camera there, so no
    // camera waits unseen while the day's batch queues its customers.
    cardStore.setState((current) => ({ autoAppendTried: [...current.autoAppendTried, key] }));
    await appendCardToDay(withLists, key);
    return;
  }
}

/** Runs the automatic append whenever what it reads changes, for as long as the panel is mounted. */
export function watchAutoAppend(): () => void {
  const evaluate = () => void autoAppendCards().catch((error) => console.error("Automatic card append failed:", error));
  const unsubscribeCards = cardStore.subscribe((state, before) => {
    if (state.cardRows !== before.cardRows) evaluate();
  });
  const unsubscribeApp = useAppStore.subscribe((state, before) => {
    if (state.importedVideos !== before.importedVideos || state.importedPhotos !== before.importedPhotos
        || state.customer !== before.customer || state.isProcessing !== before.isProcessing
        || state.isQueueingRender !== before.isQueueingRender || state.isBatchProcessing !== before.isBatchProcessing) {
      evaluate();
    }
  });
  evaluate();
  return () => {
    unsubscribeCards();
    unsubscribeApp();
  };
}
