// A grid of photo tiles to pick from: one 4:3 tile per path, a tick on the
// selected ones, the others dimmed. The first tiles load at once and the rest
// as they scroll into view, so a card of hundreds of photos opens quickly.
import { Check } from "lucide-react";
import { assetUrl } from "../core/bridge";
import { baseName } from "../core/clip_helpers";

export const EAGER_TILES = 12;

/** The chosen paths in the order of `photos`, whatever the order they were picked in. */
export const inPhotoOrder = (photos: readonly string[], chosen: ReadonlySet<string>): string[] =>
  photos.filter((path) => chosen.has(path));

export function PhotoGrid({ photos, selected, onToggle }: {
  photos: readonly string[];
  selected: ReadonlySet<string>;
  onToggle(path: string): void;
}) {
  return (
    <div className="photo-grid">
      {photos.map((path, index) => {
        const name = baseName(path);
        const on = selected.has(path);
        return (
          <button
            key={path} type="button" className={`photo-tile${on ? " photo-tile-on" : ""}`} title={name}
            aria-pressed={on} aria-label={name} onClick={() => onToggle(path)}
          >
            <img src={assetUrl(path)} alt="" loading={index < EAGER_TILES ? "eager" : "lazy"} />
            <span className="photo-tile-name">{name}</span>
            {on && <span className="photo-tile-check"><Check aria-hidden /></span>}
          </button>
        );
      })}
    </div>
  );
}

/** The set with `path` flipped. */
export function toggled(set: ReadonlySet<string>, path: string): Set<string> {
  const next = new Set(set);
  if (next.has(path)) next.delete(path);
  else next.add(path);
  return next;
}
