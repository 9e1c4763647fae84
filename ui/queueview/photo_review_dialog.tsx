// The last look before a manual send of a render with photos: which photos
// go with the video and, when the dropzone sells photos, whether the jumper
// already paid for them. Open while the store names an item with photos.
import { useState } from "react";
import { authStore } from "../core/auth_store";
import { useStore } from "../core/store_kit";
import type { RenderQueueItem } from "../queue/render_queue_item";
import { inPhotoOrder, PhotoGrid, toggled } from "./photo_grid";
import { useAppStore } from "../core/app_store";
import { useEscapeClose } from "../views/popover_close";
import { itemPhotos } from "./queue_sections";
import "./queueview.css";

const PURCHASED_HINT =
  "Tick when the jumper already paid for the photos at the dropzone. Left unticked, the delivered page offers the photos for purchase at your configured photo price.";

/** Photo sales are on when the dropzone has a photo price; 0 is a price too. */
export const photoSalesOn = (price: unknown): boolean => typeof price === "number";

export function PhotoReviewDialog() {
  const renderId = useAppStore((s) => s.photoReviewRenderId);
  const item = useAppStore((s) => (renderId ? s.renderQueue.find((entry) => entry.id === renderId) : undefined));
  if (!renderId || !item || itemPhotos(item).candidates.length === 0) return null;
  // Keyed by the id so each opening starts again from the item's stored values.
  return <PhotoReview key={renderId} item={item} />;
}

function PhotoReview({ item }: { item: RenderQueueItem }) {
  const confirm = useAppStore((s) => s.confirmPhotoReviewSend);
  const cancel = useAppStore((s) => s.cancelPhotoReview);
  useEscapeClose(true, cancel);
  const salesOn = useStore(authStore, (s) => photoSalesOn(s.user?.dropzone?.photo_price_cents));
  const [start] = useState(() => itemPhotos(item));
  const candidates = start.candidates;
  const [selected, setSelected] = useState(() => new Set(start.selected));
  const [purchased, setPurchased] = useState(item.photos_purchased_upfront ?? false);
  const chosen = inPhotoOrder(candidates, selected);
  const name = item.customer?.name;
  const counts = `${chosen.length} of ${candidates.length} selected`;
  return (
    <div className="overlay overlay-top" onClick={(event) => event.target === event.currentTarget && cancel()}>
      <div className="overlay-panel overlay-wide" role="dialog" aria-modal="true" aria-label="Review photos before sending">
        <header className="overlay-header">
          <div>
            <h2>Review photos</h2>
            <p>{name ? `Before sending to ${name} — ${counts}` : `Before sending — ${counts}`}</p>
          </div>
          <div className="overlay-header-actions">
            <button type="button" onClick={() => setSelected(new Set(candidates))}>Select all</button>
            <button type="button" onClick={() => setSelected(new Set())}>Deselect all</button>
          </div>
        </header>
        <PhotoGrid photos={candidates} selected={selected} onToggle={(path) => setSelected(toggled(selected, path))} />
        <footer className="overlay-footer">
          <div className="photo-review-note">
            {chosen.length === 0
              ? <span className="text-amber">No photos selected — only the video will be sent.</span>
              : <span>{chosen.length} of {candidates.length} photos will be sent with the video.</span>}
            {salesOn && chosen.length > 0 && (
              <label title={PURCHASED_HINT}>
                <input type="checkbox" checked={purchased} onChange={(event) => setPurchased(event.target.checked)} />
                Photos purchased upfront
              </label>
            )}
          </div>
          <div className="overlay-footer-actions">
            <button type="button" onClick={() => cancel()}>Back</button>
            <button type="button" className="btn-gradient" onClick={() => void confirm(chosen, purchased)}>Send to customer</button>
          </div>
        </footer>
      </div>
    </div>
  );
}
