// The clips no QR code matched: the operator names their customer here (by
// hand or from the day's manifest), picks the filming mode and sorts the
// clips, card by card when the group came from several cards.
import { AlertTriangle, ChevronDown, ChevronRight } from "lucide-react";
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { hasManualEdits } from "../autoedit/manual_edit_stamps";
import { useAppStore } from "../core/app_store";
import type { Customer } from "../core/backend_records";
import { useStore } from "../core/store_kit";
import { setBatchCameraSource, setClipCameraSource, type SourceChangeResult } from "../cards/camera_source_actions";
import { cameraSourceLabels, cardsFromBatches, groupAssignScope } from "../cards/import_grouping";
import type { VideoGroup } from "../workflow/customer_groups";
import type { CameraSource, ClipRole, FilmingMode, ImportedClip } from "../workflow/imported_clip";
import { cardBatchLabels } from "./card_batch_labels";
import { ClipCard } from "./clip_card";
import { manualCustomer } from "./manual_customer";
import { scopedClasses } from "../views/scoped_classes";
import stylesheet from "./import_panel.module.css";

const css = scopedClasses(stylesheet);

export const FILMING_MODES: { mode: FilmingMode; label: string; tooltip: string }[] = [
  { mode: "handcam", label: "Handicam", tooltip: "Instructor handicam footage only" },
  { mode: "outside", label: "Outside", tooltip: "Outside camera flyer footage only" },
  { mode: "combi", label: "Both", tooltip: "Both cameras — handicam exit + outside jump stitched" },
];

const SECTION_SOURCES: CameraSource[] = ["outside", "handcam"];
const SOURCE_WORDS: Record<CameraSource, string> = { outside: "outside", handcam: "handicam" };

export interface CustomerGroupCardProps {
  group: VideoGroup;
  allGroups: VideoGroup[];
  onSelectVideo: (clip: ImportedClip) => void;
  onTypeChange: (path: string, type: ClipRole) => void;
  onToggleInclude: (path: string) => void;
  onMoveClip: (path: string, customer: Customer) => void;
  availableCustomers: Customer[];
  onAssignCustomer: (customer: Customer) => void;
  onAssignGroupCustomer: (paths: string[], customer: Customer) => void;
  isLoading: boolean;
  formatFileSize: (bytes: number | undefined) => string;
  formatDuration: (seconds: number | undefined) => string;
}

const plural = (count: number) => (count === 1 ? "" : "s");

export function CustomerGroupCard(props: CustomerGroupCardProps) {
  const { group, allGroups } = props;
  const [expanded, setExpanded] = useState(false);
  const [name, setName] = useState("");
  const [email, setEmail] = useState("");
  const [groupModePick, setGroupModePick] = useState<FilmingMode | null>(null);
  const [modePrompt, setModePrompt] = useState<FilmingMode | null>(null);
  const [sourcePrompt, setSourcePrompt] = useState(false);
  const nameField = useRef<HTMLInputElement>(null);
  const editing = useAppStore((state) => state.customer);
  const storeMode = useAppStore((state) => state.filmingMode);
  const labels = useStore(cardBatchLabels, (state) => state.labels);

  useEffect(() => nameField.current?.focus(), []);

  const shownMode = editing && groupModePick ? groupModePick : storeMode;
  const lookupFailure = group.videos.find((clip) => clip.qr_result?.found && clip.customer_error);

  const applyMode = (mode: FilmingMode) => {
    const state = useAppStore.getState();
    setModePrompt(null);
    state.setFilmingMode(mode);
    if (state.autoEditSummary != null && state.selectedTrack) state.autoEdit({ reason: "groupModeChange", replaceHandTrims: true });
  };
  const pressMode = (mode: FilmingMode) => {
    if (mode === shownMode) {
      setModePrompt(null);
      return;
    }
    const state = useAppStore.getState();
    if (state.customer) {
      setGroupModePick(mode);
      return;
    }
    if (state.autoEditSummary != null && hasManualEdits(state.importedVideos)) setModePrompt(mode);
    else applyMode(mode);
  };

  const assign = (customer: Customer) => {
    const { scope, clipPaths } = groupAssignScope(group, allGroups);
    if (scope === "group") props.onAssignGroupCustomer(clipPaths, customer);
    else props.onAssignCustomer(customer);
    if (groupModePick) useAppStore.getState().setCustomerFilmingMode(customer.id, groupModePick);
  };
  const assignTyped = () => {
    if (name.trim() === "") return;
    assign(manualCustomer(name, email));
  };
  const onEnter = (event: KeyboardEvent) => {
    if (event.key === "Enter") assignTyped();
  };

  const afterSourceChange = (result: SourceChangeResult | null) => {
    if (result === "manual-hold" && !useAppStore.getState().customer) setSourcePrompt(true);
  };
  const recut = () => {
    setSourcePrompt(false);
    const state = useAppStore.getState();
    if (state.selectedTrack) state.autoEdit({ reason: "recutPrompt", replaceHandTrims: true });
  };

  const moveTargets = allGroups.filter((other) => other.customer).map((other) => other.customer!);
  const clipCard = (clip: ImportedClip) => (
    <ClipCard
      key={clip.path}
      video={clip}
      compact
      isLoading={props.isLoading}
      formatFileSize={props.formatFileSize}
      formatDuration={props.formatDuration}
      onSelect={() => props.onSelectVideo(clip)}
      onTypeChange={(type) => props.onTypeChange(clip.path, type)}
      onToggleInclude={() => props.onToggleInclude(clip.path)}
      showCameraSource={shownMode === "combi"}
      onCameraSourceChange={(source) => afterSourceChange(setClipCameraSource(clip.path, source))}
      showMoveTo
      moveTargets={moveTargets}
      currentCustomerId={null}
      onMoveClip={(customer) => props.onMoveClip(clip.path, customer)}
    />
  );
  const cardSections = cardsFromBatches(group.videos);

  return (
    <section className={css("customer-group-card")} aria-label="Imported Videos">
      <div className={css("group-header")}>
        <button
          type="button"
          className={css("group-collapse")}
          title={expanded ? "Collapse clips" : "Expand clips"}
          aria-label={expanded ? "Collapse customer clips" : "Expand customer clips"}
          onClick={() => setExpanded(!expanded)}
        >
          {expanded ? <ChevronDown size={16} /> : <ChevronRight size={16} />}
        </button>
        <AlertTriangle className={css("colour-orange")} size={18} aria-hidden />
        <div className={css("group-title")}>
          <h3 className={css("colour-orange")}>Imported Videos</h3>
          <div>{group.videos.length} video{plural(group.videos.length)} • Enter customer name to continue</div>
          {lookupFailure && (
            <div className={css("colour-red")}>QR detected but customer lookup failed: {lookupFailure.customer_error}</div>
          )}
        </div>
        <div className={css("group-modes")}>
          <div role="group" aria-label="Filming mode" className={css("segmented")}>
            {FILMING_MODES.map((option) => (
              <button
                key={option.mode}
                type="button"
                title={option.tooltip}
                aria-pressed={shownMode === option.mode}
                className={css(shownMode === option.mode ? "segment segment-on" : "segment")}
                onClick={() => pressMode(option.mode)}
              >
                {option.label}
              </button>
            ))}
          </div>
          {modePrompt ? (
            <div className={css("group-prompt")}>
              Re-run auto-edit? Manual trims will be lost.
              <button type="button" onClick={() => applyMode(modePrompt)}>Re-run</button>
              <button type="button" onClick={() => setModePrompt(null)}>Keep</button>
            </div>
          ) : sourcePrompt ? (
            <div className={css("group-prompt")}>
              Source saved — re-cut to apply? Manual trims will be lost.
              <button type="button" onClick={recut}>Re-cut</button>
              <button type="button" onClick={() => setSourcePrompt(false)}>Keep</button>
            </div>
          ) : shownMode === "combi" && (
            <div className={css("colour-cyan")}>Both cameras — handicam exit + outside jump stitched</div>
          )}
        </div>
      </div>
      <div className={css("group-assign")}>
        <input
          ref={nameField}
          aria-label="Customer Name *"
          placeholder="Alex Morgan"
          value={name}
          onChange={(event) => setName(event.target.value)}
          onKeyDown={onEnter}
        />
        <input
          aria-label="Email (optional)"
          placeholder="alex@example.com"
          type="email"
          value={email}
          onChange={(event) => setEmail(event.target.value)}
          onKeyDown={onEnter}
        />
        <button type="button" disabled={name.trim() === ""} onClick={assignTyped}>Assign</button>
        {props.availableCustomers.length > 0 && (
          <label className={css("group-manifest")}>
            Or from today's manifest:
            <select
              value=""
              onChange={(event) => {
                const chosen = props.availableCustomers.find((customer) => customer.id === event.target.value);
                if (chosen) assign(chosen);
              }}
            >
              <option value="" disabled>Select customer...</option>
              {props.availableCustomers.map((customer) => (
                <option key={customer.id} value={customer.id}>{customer.name} ({customer.email})</option>
              ))}
            </select>
          </label>
        )}
      </div>
      {expanded && (cardSections.length <= 1
        ? <div className={css("clip-grid")}>{group.videos.map(clipCard)}</div>
        : cardSections.map((card) => (
          <div key={card.cardNumber} className={css("card-section")}>
            <div className={css("card-section-header")}>
              <span>
                Card {card.cardNumber} · {(card.batchId && labels[card.batchId]) || `${card.clips.length} clip${plural(card.clips.length)}`}
              </span>
              <div role="group" aria-label={`Card ${card.cardNumber} camera`} className={css("segmented")}>
                {SECTION_SOURCES.map((source) => (
                  <button
                    key={source}
                    type="button"
                    title={`Mark every clip on this card as ${SOURCE_WORDS[source]}`}
                    aria-pressed={card.cameraSource === source}
                    onClick={() => card.batchId && afterSourceChange(setBatchCameraSource(card.batchId, source))}
                  >
                    {cameraSourceLabels[source]}
                  </button>
                ))}
              </div>
            </div>
            <div className={css("clip-grid")}>{card.clips.map(clipCard)}</div>
          </div>
        )))}
    </section>
  );
}
