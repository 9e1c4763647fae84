// The editor's right column: the customer, the filming mode, the music, the
// export extras with the stills, and "Add to Queue".
import { useEffect, useMemo, useState } from "react";
import { hasManualEdits } from "../autoedit/manual_edit_stamps";
import { useAppStore } from "../core/app_store";
import type { FilmingMode } from "../workflow/imported_clip";
import { photoOwnerOf, photosOfCustomer, selectionWithChoice } from "../workflow/photo_owners";
import { FILMING_MODES, hundredthsTime, modeDescription, modeLabel, plainTime, type RenderExtrasView } from "./editor_rules";
import { StillsPicker } from "./stills_picker";
import { scopedClasses } from "../views/scoped_classes";
import stylesheet from "./editor.module.css";

const css = scopedClasses(stylesheet);

export interface SidePanelProps {
  scopeCustomerId: string | null;
  renderAllowed: boolean;
  extras: RenderExtrasView;
  onOpenMusic(): void;
  onAddToQueue(): void;
}

function applyMode(mode: FilmingMode, scopeCustomerId: string | null) {
  const store = useAppStore.getState();
  if (scopeCustomerId) {
    store.setCustomerFilmingMode(scopeCustomerId, mode);
    store.autoEdit({ customerId: scopeCustomerId, reason: "sourceChange", replaceHandTrims: true });
  } else {
    store.setFilmingMode(mode);
    store.autoEdit({ reason: "sourceChange", replaceHandTrims: true });
  }
}

function SourceSection({ scopeCustomerId }: { scopeCustomerId: string | null }) {
  const filmingMode = useAppStore((s) => s.filmingMode);
  const hasOwnMode = useAppStore((s) => !!scopeCustomerId && scopeCustomerId in s.filmingModeByCustomer);
  const selectedCustomerId = useAppStore((s) => s.selectedCustomerId);
  const [pending, setPending] = useState<FilmingMode | null>(null);
  useEffect(() => setPending(null), [selectedCustomerId]);

  const choose = (mode: FilmingMode) => {
    if (mode === filmingMode) {
      setPending(null);
      return;
    }
    const state = useAppStore.getState();
    if (state.autoEditSummary != null && hasManualEdits(state.importedVideos, scopeCustomerId)) {
      setPending(mode);
      return;
    }
    setPending(null);
    applyMode(mode, scopeCustomerId);
  };

  return (
    <section className={css("side-section")}>
      <h3>Source</h3>
      <span className={css("mode-chip")}>{hasOwnMode ? "Set" : "Default"} → {modeLabel(filmingMode)}</span>
      <div className={css("mode-buttons")}>
        {FILMING_MODES.map(({ mode, label, description }) => (
          <button key={mode} type="button" title={description} aria-pressed={mode === filmingMode}
            className={css(mode === filmingMode ? "active" : mode === pending ? "pending" : undefined)} onClick={() => choose(mode)}>
            {label}
          </button>
        ))}
      </div>
      <p className={css("mode-description")}>{modeDescription(filmingMode)}</p>
      {pending && (
        <div className={css("prompt")}>
          <p>Re-cutting as {modeLabel(pending)} rebuilds the edit and discards your manual trims.</p>
          <button type="button" onClick={() => {
            setPending(null);
            applyMode(pending, scopeCustomerId);
          }}>Re-cut</button>
          <button type="button" onClick={() => setPending(null)}>Keep trims</button>
        </div>
      )}
    </section>
  );
}

function ExtraToggle({ label, detail, on, disabled, onToggle }:
  { label: string; detail: string; on: boolean; disabled: boolean; onToggle(): void }) {
  return (
    <button type="button" role="switch" aria-checked={on} aria-label={label} disabled={disabled}
      className={css(`extra-toggle${on ? " on" : ""}`)} onClick={onToggle}>
      <span className={css("extra-label")}>{label}</span>
      <span className={css("extra-detail")}>{detail}</span>
    </button>
  );
}

export function EditorSidePanel({ scopeCustomerId, renderAllowed, extras, onOpenMusic, onAddToQueue }: SidePanelProps) {
  const customer = useAppStore((s) => s.customer);
  const selectedTrack = useAppStore((s) => s.selectedTrack);
  const musicSync = useAppStore((s) => s.musicSync as { drop_lands_at?: number } | null);
  const isQueueing = useAppStore((s) => s.isQueueingRender);
  const allPhotos = useAppStore((s) => s.importedPhotos);
  const clips = useAppStore((s) => s.importedVideos);
  const photoSelection = useAppStore((s) => s.importedPhotoSelection);
  const hadSeveralCustomers = useAppStore((s) => s.importHadMultiCustomers);
  // Only this customer's own photos are offered: another customer's never ship with this edit.
  const photos = useMemo(
    () => photosOfCustomer(allPhotos, clips, photoOwnerOf(clips, scopeCustomerId ?? customer?.id),
      hadSeveralCustomers),
    [allPhotos, clips, scopeCustomerId, customer?.id, hadSeveralCustomers],
  );
  const realPhotos = photos.length > 0;
  const toggle = (key: keyof RenderExtrasView) => {
    if (scopeCustomerId) useAppStore.getState().setRenderExtras(scopeCustomerId, { [key]: !extras[key] });
  };

  return (
    <aside className={css("editor-side")} aria-label="Edit settings">
      <section className={css("side-section")}>
        <h3>Customer</h3>
        {customer ? (
          <>
            <p className={css("customer-name")}>{customer.name}</p>
            <p className={css("customer-email")}>{customer.email}</p>
          </>
        ) : <p className={css("customer-none")}>No customer matched</p>}
      </section>
      <SourceSection scopeCustomerId={scopeCustomerId} />
      <section className={css("side-section")}>
        <h3>Music</h3>
        {selectedTrack ? (
          <>
            <p className={css("track-summary")}>{selectedTrack.name} <span>{plainTime(selectedTrack.duration)}</span></p>
            {musicSync && typeof musicSync.drop_lands_at === "number" && (
              <p className={css("drop-summary")}>Drop: {hundredthsTime(musicSync.drop_lands_at)} in the edit</p>
            )}
            <button type="button" onClick={onOpenMusic}>Change</button>
          </>
        ) : <button type="button" onClick={onOpenMusic}>Select Music</button>}
      </section>
      <section className={css("side-section")}>
        <h3>Export &amp; Extras</h3>
        <ExtraToggle label="9:16 vertical export" detail="Reels / TikTok cut alongside 16:9" on={extras.vertical}
          disabled={!scopeCustomerId} onToggle={() => toggle("vertical")} />
        <ExtraToggle label="GoPro stills"
          detail={realPhotos ? "Card has real photos — they ship instead" : "Pulled from the footage on export"}
          on={extras.stills} disabled={!scopeCustomerId} onToggle={() => toggle("stills")} />
        {realPhotos && (
          <StillsPicker
            key={`${scopeCustomerId ?? ""}:${photos.length}`}
            photos={photos}
            initialSelected={(photoSelection ?? photos).filter((path) => photos.includes(path))}
            onSelectionChange={(paths) => {
              const state = useAppStore.getState();
              state.setImportedPhotoSelection(
                selectionWithChoice(state.importedPhotos, state.importedPhotoSelection, photos, paths));
            }}
          />
        )}
      </section>
      <button type="button" className={css("add-to-queue")} disabled={isQueueing || !renderAllowed}
        title={renderAllowed ? "Renders in background" : "Copy into Sorvane must finish before rendering"}
        onClick={onAddToQueue}>
        {isQueueing ? "Queueing..." : "Add to Queue"}
      </button>
    </aside>
  );
}
