// The editor's left column: the clips of the scope by card, with the jump
// suggestion and, for two cards, the camera swap.
import { Fragment } from "react";
import type { ImportCard } from "../cards/import_grouping";
import { useAppStore } from "../core/app_store";
import { isIncluded } from "../core/clip_helpers";
import type { FilmingMode, ImportedClip } from "../workflow/imported_clip";
import {
  cameraBadge, cardHeader, CLIP_TYPES, clipTypeOf, hundredthsTime, jumpSuggestion, jumpSuggestionText, TYPE_BUTTONS,
} from "./editor_rules";
import { editorPlatform } from "./editor_platform";
import { scopedClasses } from "../views/scoped_classes";
import stylesheet from "./editor.module.css";

const css = scopedClasses(stylesheet);

export interface ClipListProps {
  scope: ImportedClip[];
  cards: ImportCard[];
  filmingMode: FilmingMode;
  onSwapCameras(): void;
}

function ClipButton({ clip, filmingMode, current }: { clip: ImportedClip; filmingMode: FilmingMode; current: boolean }) {
  const type = clipTypeOf(clip);
  const included = isIncluded(clip);
  const badge = cameraBadge(clip, filmingMode);
  const name = clip.filename ?? clip.path.slice(clip.path.lastIndexOf("/") + 1);
  const open = () => {
    const state = useAppStore.getState();
    state.setUserPickedEditorClip(true);
    void state.loadVideo(clip.path, clip.customer, clip.video_type);
  };
  return (
    <div className={css(`clip-item${current ? " current" : ""}${included ? "" : " excluded"}`)} data-clip={clip.path}>
      <button type="button" className={css("clip-open")} aria-label={`Open ${name}`} onClick={open}>
        {clip.thumbnail_path
          ? <img className={css("clip-thumb")} src={editorPlatform.assetUrl(clip.thumbnail_path)} alt="" />
          : <span className={css("clip-thumb empty")} />}
        <span className={css(`clip-type-badge type-${CLIP_TYPES[type].colour}`)} title={CLIP_TYPES[type].label} />
        {clip.duration !== undefined && <span className={css("clip-duration")}>{hundredthsTime(clip.duration)}</span>}
        <span className={css("clip-name")}>{name}</span>
        {badge && <span className={css("camera-badge")}>{badge}</span>}
        <span className={css("clip-type-label")}>{CLIP_TYPES[type].label}</span>
      </button>
      <span
        role="checkbox"
        tabIndex={0}
        aria-checked={included}
        aria-label={`Include ${name}`}
        className={css("clip-include")}
        title={included ? "Included — click to exclude" : "Excluded — click to include"}
        onClick={() => useAppStore.getState().toggleClipIncluded(clip.path)}
        onKeyDown={(event) => {
          if (event.key === "Enter") useAppStore.getState().toggleClipIncluded(clip.path);
        }}
      />
      <div className={css("clip-type-buttons")}>
        {TYPE_BUTTONS.map((role) => (
          <button
            key={role}
            type="button"
            title={CLIP_TYPES[role].label}
            aria-label={`${CLIP_TYPES[role].label}: ${name}`}
            aria-pressed={type === role}
            className={css(type === role ? "active" : undefined)}
            onClick={() => useAppStore.getState().updateVideoType(clip.path, role)}
          >
            {CLIP_TYPES[role].label.slice(0, 1)}
          </button>
        ))}
      </div>
    </div>
  );
}

export function ClipList({ scope, cards, filmingMode, onSwapCameras }: ClipListProps) {
  const currentPath = useAppStore((s) => s.video?.path);
  const suggested = jumpSuggestion(scope);
  return (
    <aside className={css("editor-clips")} aria-label="Clips">
      <h2>Clips · {scope.filter(isIncluded).length} / {scope.length}</h2>
      {suggested && (
        <div className={css("jump-suggestion")}>
          <p>{jumpSuggestionText(suggested)}</p>
          <button type="button" onClick={() => useAppStore.getState().updateVideoType(suggested.path, "skydive")}>
            Mark as skydive
          </button>
        </div>
      )}
      {cards.map((card, index) => (
        <Fragment key={card.batchId ?? `card-${card.cardNumber}`}>
          <section className={css("clip-card")}>
            <h3>{cardHeader(card, cards.length, filmingMode)}</h3>
            {card.clips.map((clip) => (
              <ClipButton key={clip.path} clip={clip} filmingMode={filmingMode} current={clip.path === currentPath} />
            ))}
          </section>
          {cards.length === 2 && index === 0 && (
            <button type="button" className={css("swap-cameras")} title="Swap which collection is which camera" onClick={onSwapCameras}>
              Swap cameras
            </button>
          )}
        </Fragment>
      ))}
    </aside>
  );
}
