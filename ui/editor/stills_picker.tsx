// The stills summary card and its full-window grid. It holds only the
// selection; the host stores what it reports, always in the order of `photos`.
import { Check, Image as ImageIcon, X } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { editorPlatform } from "./editor_platform";
import { useEscapeClose } from "../views/popover_close";
import { scopedClasses } from "../views/scoped_classes";
import stylesheet from "./editor.module.css";

const css = scopedClasses(stylesheet);

export interface StillsPickerProps {
  photos: string[];
  initialSelected?: string[];
  onSelectionChange(paths: string[]): void;
}

const EAGER_TILES = 12;

function Tile({ path, index, selected, onFlip }: { path: string; index: number; selected: boolean; onFlip(): void }) {
  const name = path.slice(path.lastIndexOf("/") + 1);
  const tile = useRef<HTMLButtonElement>(null);
  const [visible, setVisible] = useState(index < EAGER_TILES);
  // Tiles past the first dozen load their image once scrolled into view.
  useEffect(() => {
    if (visible || !tile.current || typeof IntersectionObserver === "undefined") {
      if (!visible && typeof IntersectionObserver === "undefined") setVisible(true);
      return;
    }
    const observer = new IntersectionObserver((entries) => {
      if (entries.some((entry) => entry.isIntersecting)) setVisible(true);
    });
    observer.observe(tile.current);
    return () => observer.disconnect();
  }, [visible]);
  return (
    <button ref={tile} type="button" className={css(`still-tile${selected ? " selected" : ""}`)} title={name}
      aria-pressed={selected} aria-label={name} onClick={onFlip}>
      {visible && <img src={editorPlatform.assetUrl(path)} alt="" />}
      <span className={css("still-name")}>{name}</span>
      {selected && <span className={css("still-tick")}><Check /></span>}
    </button>
  );
}

export function StillsPicker({ photos, initialSelected, onSelectionChange }: StillsPickerProps) {
  const [selected, setSelected] = useState<Set<string>>(() => new Set(initialSelected ?? photos));
  const [open, setOpen] = useState(false);
  useEscapeClose(open, () => setOpen(false));
  if (photos.length === 0) return null;

  const count = photos.filter((photo) => selected.has(photo)).length;
  const report = (next: Set<string>) => {
    setSelected(next);
    onSelectionChange(photos.filter((photo) => next.has(photo)));
  };
  const flip = (photo: string) => {
    const next = new Set(selected);
    if (next.has(photo)) next.delete(photo);
    else next.add(photo);
    report(next);
  };
  const summary = `${count}/${photos.length} selected`;

  return (
    <div className={css("stills-card")}>
      <ImageIcon className={css("stills-icon")} aria-hidden />
      <span className={css("stills-title")}>Stills</span>
      <span className={css(count === 0 ? "stills-count none" : "stills-count")} title={summary}>{summary}</span>
      <button type="button" onClick={() => setOpen(true)}>Open stills</button>
      {open && createPortal(
        <div className={css("stills-backdrop")} onClick={(event) => event.target === event.currentTarget && setOpen(false)}>
          <div className={css("stills-grid-dialog")} role="dialog" aria-modal="true" aria-label="Review stills">
            <header>
              <h2>Stills</h2>
              <span>{count}/{photos.length} selected for customer delivery</span>
              <button type="button" onClick={() => report(new Set(photos))}>Select all</button>
              <span aria-hidden>|</span>
              <button type="button" onClick={() => report(new Set())}>Deselect all</button>
              <button type="button" title="Close" aria-label="Close" onClick={() => setOpen(false)}><X /></button>
            </header>
            <div className={css("stills-grid")}>
              {photos.map((photo, index) => (
                <Tile key={photo} path={photo} index={index} selected={selected.has(photo)} onFlip={() => flip(photo)} />
              ))}
            </div>
            <footer>
              {count === 0
                ? <span className={css("stills-none")}>No stills selected. Only the video will be uploaded.</span>
                : <span>Selected stills will upload with the video.</span>}
              <button type="button" onClick={() => setOpen(false)}>Done</button>
            </footer>
          </div>
        </div>,
        document.body,
      )}
    </div>
  );
}
