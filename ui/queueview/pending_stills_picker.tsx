// STAND-IN for the editor's stills picker until it is in place (the queue
// row hosts it): a summary card that opens a grid of the photos, reporting
// the selection in photo order after every change. Replace the import in
// queue_row.tsx with the editor's picker and delete this file.
import { Image, X } from "lucide-react";
import { useState } from "react";
import { inPhotoOrder, PhotoGrid, toggled } from "./photo_grid";

export function StillsPicker({ photos, initialSelected, onSelectionChange }: {
  photos: string[];
  initialSelected?: string[];
  onSelectionChange(paths: string[]): void;
}) {
  const [selected, setSelected] = useState(() => new Set(initialSelected ?? photos));
  const [open, setOpen] = useState(false);
  if (photos.length === 0) return null;
  const count = inPhotoOrder(photos, selected).length;
  const summary = `${count}/${photos.length} selected`;
  const change = (next: Set<string>) => {
    setSelected(next);
    onSelectionChange(inPhotoOrder(photos, next));
  };
  return (
    <div className="stills-picker">
      <Image aria-hidden />
      <span>Stills</span>
      <span className={count === 0 ? "text-amber" : ""} title={summary}>{summary}</span>
      <button type="button" onClick={() => setOpen(true)}>Open stills</button>
      {open && (
        <div className="overlay" onClick={(event) => event.target === event.currentTarget && setOpen(false)}>
          <div className="overlay-panel overlay-wide" role="dialog" aria-modal="true" aria-label="Review stills">
            <header className="overlay-header">
              <h2>Stills</h2>
              <span>{count}/{photos.length} selected for customer delivery</span>
              <button type="button" onClick={() => change(new Set(photos))}>Select all</button>
              <span>|</span>
              <button type="button" onClick={() => change(new Set())}>Deselect all</button>
              <button type="button" title="Close" aria-label="Close" onClick={() => setOpen(false)}><X aria-hidden /></button>
            </header>
            <PhotoGrid photos={photos} selected={selected} onToggle={(path) => change(toggled(selected, path))} />
            <footer className="overlay-footer">
              {count === 0
                ? <span className="text-amber">No stills selected. Only the video will be uploaded.</span>
                : <span>Selected stills will upload with the video.</span>}
              <button type="button" onClick={() => setOpen(false)}>Done</button>
            </footer>
          </div>
        </div>
      )}
    </div>
  );
}
