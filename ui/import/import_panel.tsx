// The screen on which footage comes in: the detected cards, the start screen
// or what is loaded, the clips nobody claimed yet, and the buttons that
// start the automatic edit and render. Mounted once per signed-in run and
// only hidden, so the card monitor, the automatic append and the published
// import actions keep working in every view.
import { Loader2, X } from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import { useAppStore } from "../core/app_store";
import type { Customer } from "../core/backend_records";
import { useStore } from "../core/store_kit";
import { CardMonitorHost } from "../cards/card_monitor_host";
import type { DayCard } from "../cards/card_fact";
import { isListedCard } from "../cards/card_monitor_rows";
import { useDayCards } from "../cards/use_day_cards";
import { cardStore } from "../cards/card_state";
import { livePendingCard, watchAutoAppend } from "./card_actions";
import { CardEntryView, CardStrip } from "./card_strip";
import { CustomerGroupCard } from "./customer_group_card";
import { selectFiles, selectFolder } from "./folder_import";
import { CopiedCardDialog, ImportChoiceDialog } from "./import_dialogs";
import { clipFileName, durationText, fileSizeText, importValues, photosLoadedText } from "./import_values";
import {
  autoEditAndQueueAll, dismissSecondCardBanner, markSuggestedJump, openClipInEditor, openEditor, queueAllCustomers,
  rerunAutoEditForSecondCard,
} from "./panel_actions";
import { useTodayCounts } from "../sidebar/use_day_counts";
import { photoOwners } from "../workflow/photo_owners";
import { NO_FILE_DIALOG_TEXTS, useFileDialogAvailable } from "../shell/file_dialog_availability";
import { scopedClasses } from "../views/scoped_classes";
import stylesheet from "./import_panel.module.css";

const css = scopedClasses(stylesheet);

const plural = (count: number) => (count === 1 ? "" : "s");

/** Publishes the folder and file import for the header while the panel is mounted. */
function usePublishedImportActions(): void {
  useEffect(() => {
    const { registerImportActions } = useAppStore.getState();
    registerImportActions({ selectFolder: () => selectFolder(), selectFiles: () => selectFiles() });
    return () => useAppStore.getState().registerImportActions(null);
  }, []);
}

/** Offers the day's customers for assignment once clips are loaded and none is chosen. */
function useCustomerList(): void {
  const hasClips = useAppStore((state) => state.importedVideos.length > 0);
  const hasCustomer = useAppStore((state) => state.customer !== null);
  const noneOffered = useAppStore((state) => state.availableCustomers.length === 0);
  useEffect(() => {
    if (hasClips && !hasCustomer && noneOffered) void useAppStore.getState().loadAvailableCustomers();
  }, [hasClips, hasCustomer, noneOffered]);
}

// A browser without Sorvane's window cannot pick a folder: only the card is offered there.
function ImportInvitation() {
  const canChooseFiles = useFileDialogAvailable() !== false;
  if (!canChooseFiles) return <p>{NO_FILE_DIALOG_TEXTS.homeInvitation}</p>;
  return (
    <p>
      Insert a camera card — or use <strong className={css("highlight")}>Import</strong> to load a folder or individual clips.
    </p>
  );
}

const counted = (count: number, one: string) => `${count} ${one}${plural(count)}`;

/** Today's figures, the ones the day sidebar counts. */
function Chips() {
  const { customers, cards } = useTodayCounts();
  const clips = useAppStore((state) => state.importedVideos.length);
  return (
    <div className={css("import-chips")}>
      <span className={css("chip")}>{counted(customers.booked, "customer")} booked today</span>
      {customers.booked > 0 && <span className={css("chip")}>{customers.matched}/{customers.booked} matched</span>}
      <span className={css("chip")}>{counted(cards.inDay, "card")} in the day</span>
      {clips > 0 && <span className={css("chip")}>{counted(clips, "clip")} imported</span>}
    </div>
  );
}

/** The customers matched in the import, each a click away from their editor. */
function MatchedCustomers({ groups }: { groups: { customer: Customer | null }[] }) {
  const matched = groups.map((group) => group.customer).filter((customer): customer is Customer => !!customer);
  if (matched.length === 0) return null;
  return (
    <div className={css("card-buttons")}>
      {matched.map((customer) => (
        <button key={customer.id} type="button" className={css("card-button card-button-large")}
          onClick={() => useAppStore.getState().selectCustomer(customer.id)}>
          Open {customer.name}
        </button>
      ))}
    </div>
  );
}

function StartScreen({ cards }: { cards: readonly DayCard[] }) {
  const photos = useAppStore((state) => state.importedPhotos.length);
  const customer = useAppStore((state) => state.customer);
  const renderQueue = useAppStore((state) => state.renderQueue);
  // The invitation to import stands only while a card waits to be copied.
  const toImport = cards.some((card) => card.fact.kind === "detected");
  return (
    <div className={css("import-start")}>
      <img src="/sorvane-logo.png" alt="Sorvane" width={64} height={64} />
      <h2>Ready to edit</h2>
      {toImport ? <p>Camera SD card detected! Import videos to get started.</p> : <ImportInvitation />}
      {photos > 0 && (
        <p className={css("colour-purple")}>{photosLoadedText(photos, customer, renderQueue)}</p>
      )}
      {cards.length > 0 && (
        <div className={css("card-buttons")}>
          {cards.map((card) => <CardEntryView key={card.key} card={card} large />)}
        </div>
      )}
      <Chips />
    </div>
  );
}

function ClearButton({ open, setOpen, question }: { open: boolean; setOpen: (open: boolean) => void; question: string }) {
  if (!open) {
    return <button type="button" title="Clear all imported videos" onClick={() => setOpen(true)}>Clear</button>;
  }
  return (
    <span className={css("clear-confirm")}>
      <span className={css("colour-red")}>{question}</span>
      <button type="button" onClick={() => {
        useAppStore.getState().clearImport();
        setOpen(false);
      }}>Yes</button>
      <button type="button" onClick={() => setOpen(false)}>No</button>
    </span>
  );
}

export function ImportPanel() {
  usePublishedImportActions();
  useCustomerList();
  useEffect(() => watchAutoAppend(), []);
  const [clearConfirmOpen, setClearConfirmOpen] = useState(false);

  const importedVideos = useAppStore((state) => state.importedVideos);
  const importedPhotos = useAppStore((state) => state.importedPhotos);
  const importPath = useAppStore((state) => state.importPath);
  const importSource = useAppStore((state) => state.importSource);
  const isProcessing = useAppStore((state) => state.isProcessing);
  const wasDayImport = useAppStore((state) => state.wasDayImport);
  const isLoading = useAppStore((state) => state.isLoading);
  const customer = useAppStore((state) => state.customer);
  const availableCustomers = useAppStore((state) => state.availableCustomers);
  const selectedTrack = useAppStore((state) => state.selectedTrack);
  const isQueueingRender = useAppStore((state) => state.isQueueingRender);
  const isBatchProcessing = useAppStore((state) => state.isBatchProcessing);
  const batchProgress = useAppStore((state) => state.batchProgress);
  const renderQueue = useAppStore((state) => state.renderQueue);
  const cardRows = useStore(cardStore, (state) => state.cardRows);
  const cards = useDayCards();
  const pendingCard = useStore(cardStore, (state) => livePendingCard(state.pendingCard, state.cardRows));
  const secondCardBanner = useStore(cardStore, (state) => state.secondCardBanner);

  const groups = useMemo(() => useAppStore.getState().getVideoGroups(), [importedVideos]);
  const values = importValues({
    importedVideos, importedPhotos, groups, cardRows, customer, selectedTrack, isProcessing, wasDayImport, pendingCard, renderQueue,
  });
  const inserted = cards.filter((card) => card.drive);
  // The cards the day sidebar lists, so the two never list different cards.
  const listed = cards.filter(isListedCard);
  const hasClips = importedVideos.length > 0;
  const unassigned = groups.find((group) => !group.customer);
  const includedCount = importedVideos.filter((clip) => clip.included !== false).length;
  const allAssigned = importedVideos.every((clip) => clip.customer);
  const hadSeveralCustomers = useAppStore((state) => state.importHadMultiCustomers);
  // Photos of a card that holds several customers go with nobody on their own.
  const sharedPhotos = useMemo(() => [...photoOwners(importedPhotos, importedVideos, hadSeveralCustomers).values()]
    .filter((owner) => owner === null).length, [importedPhotos, importedVideos, hadSeveralCustomers]);
  const store = () => useAppStore.getState();

  return (
    <div className={css("import-panel")}>
      <CardMonitorHost />
      {hasClips && inserted.length > 0 && <CardStrip cards={inserted} />}
      {!hasClips ? <StartScreen cards={listed} /> : (
        <div className={css("import-view")}>
          {secondCardBanner && (
            <div className={css("second-card-banner colour-amber")} role="status">
              <div>
                <strong>Second card added — re-run auto-edit to stitch both cameras</strong>
                <div>Your manual trims were kept. The new card's clips stay excluded until auto-edit runs (or you include them by hand).</div>
              </div>
              <span title={selectedTrack ? undefined : "Choose a music track first"}>
                <button type="button" disabled={!selectedTrack} onClick={rerunAutoEditForSecondCard}>Re-run Auto-Edit</button>
              </span>
              <button type="button" title="Dismiss" aria-label="Dismiss" onClick={dismissSecondCardBanner}><X size={14} /></button>
            </div>
          )}
          {values.showUnassignedGroups && importSource && (
            <div className={css("import-source")}>
              <div>
                <div>Imported from: {importSource}</div>
                <div className={css("import-path")}>{importPath}</div>
              </div>
              <ClearButton open={clearConfirmOpen} setOpen={setClearConfirmOpen} question="Clear all?" />
            </div>
          )}
          {values.showUnassignedGroups && (
            <div className={css("import-summary")}>
              <div>
                <div>
                  {importedVideos.length} video{plural(importedVideos.length)}
                  {importedPhotos.length > 0 && ` + ${importedPhotos.length} photo${plural(importedPhotos.length)}`}
                  {customer && ` • ${customer.name}`}
                </div>
                <div>{includedCount} included in render</div>
              </div>
              <div className={css("import-summary-actions")}>
                <ClearButton open={clearConfirmOpen} setOpen={setClearConfirmOpen} question="Clear?" />
                <button type="button" onClick={openEditor}>{values.importAnalyzing ? "Edit (analyzing…)" : "Edit"}</button>
                {customer && !selectedTrack && (
                  <span title={values.renderCopyReady ? undefined : "Copy into Sorvane must finish before rendering"}>
                    <button
                      type="button"
                      disabled={isQueueingRender || !values.renderCopyReady}
                      onClick={() => void store().queueRender()}
                    >
                      {isQueueingRender ? "Queueing..." : "Add to Queue"}
                    </button>
                  </span>
                )}
                {!values.dayActionLane && (
                  <>
                    <span title={values.renderBlocker ?? undefined}>
                      <button
                        type="button"
                        className={css("primary")}
                        disabled={!!values.renderBlocker || isBatchProcessing || isQueueingRender}
                        onClick={autoEditAndQueueAll}
                      >
                        {isBatchProcessing
                          ? <><Loader2 className={css("spin")} size={14} aria-hidden />{batchProgress?.currentName ? `${batchProgress.currentName}...` : "Processing..."}</>
                          : "Auto-Edit & Render"}
                      </button>
                    </span>
                    {values.showJumpQuestion && values.suggestedJumpClip ? (
                      <span className={css("chip colour-amber")} title={`Is ${clipFileName(values.suggestedJumpClip)} the jump?`}>
                        Is {clipFileName(values.suggestedJumpClip)} the jump?
                        <button type="button" onClick={markSuggestedJump}>Yes, mark as skydive</button>
                      </span>
                    ) : values.renderBlocker && (
                      <span className={css("chip colour-orange")} title={values.renderBlocker}>{values.renderBlocker}</span>
                    )}
                  </>
                )}
                {values.multiCustomerImport && (
                  <button
                    type="button"
                    title="Auto-edit and queue one render for every customer on this card"
                    disabled={isBatchProcessing || isQueueingRender || isProcessing}
                    onClick={queueAllCustomers}
                  >
                    {isBatchProcessing
                      ? (batchProgress ? `${batchProgress.currentName ?? ""} (${batchProgress.current ?? 0}/${batchProgress.total ?? 0})...` : "Processing...")
                      : `Auto-Edit & Queue All Customers ${values.batchCount}`}
                  </button>
                )}
              </div>
            </div>
          )}
          {values.multiCustomerImport && sharedPhotos > 0 && (
            <div className={css("day-mode-note colour-amber")}>
              {sharedPhotos} photo{plural(sharedPhotos)} on this card{" "}
              {sharedPhotos === 1 ? "is" : "are"} not auto-delivered in Day Mode — assign and send{" "}
              {sharedPhotos === 1 ? "it" : "them"} manually.
            </div>
          )}
          {isProcessing && (
            <div className={css("import-processing")}>
              <Loader2 className={css("spin")} size={16} aria-hidden />
              Matching footage to customers…
            </div>
          )}
          {!isProcessing && allAssigned && (
            <div className={css("import-start")}>
              <img src="/sorvane-logo.png" alt="Sorvane" width={64} height={64} />
              <h2>Ready to edit</h2>
              <MatchedCustomers groups={groups} />
              <ImportInvitation />
              <Chips />
            </div>
          )}
          {values.showUnassignedGroups && unassigned && (
            <CustomerGroupCard
              group={unassigned}
              allGroups={groups}
              onSelectVideo={openClipInEditor}
              onTypeChange={(path, type) => store().updateVideoType(path, type)}
              onToggleInclude={(path) => store().toggleClipIncluded(path)}
              onMoveClip={(path, moved) => store().setClipCustomer(path, moved)}
              availableCustomers={availableCustomers}
              onAssignCustomer={(assigned) => void store().assignCustomerToAll(assigned)}
              onAssignGroupCustomer={(paths, assigned) => store().assignCustomerToGroup(paths, assigned)}
              isLoading={isLoading}
              formatFileSize={fileSizeText}
              formatDuration={durationText}
            />
          )}
        </div>
      )}
      {pendingCard && <CopiedCardDialog row={pendingCard} values={values} />}
      <ImportChoiceDialog />
    </div>
  );
}
