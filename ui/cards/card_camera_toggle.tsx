// Which camera a copied card is taken as when it is combined into the
// current edit; the batch already loaded becomes the other camera.
import type { CameraSource } from "../workflow/imported_clip";
import { cameraSourceLabels, otherCameraSource } from "./import_grouping";

const ORDER: CameraSource[] = ["outside", "handcam"];

export function CardCameraToggle({ combineCardSource, onSelect }: {
  combineCardSource: CameraSource;
  onSelect: (source: CameraSource) => void;
}) {
  return (
    <div className="card-camera-toggle">
      <span>This card is:</span>
      <div role="group" aria-label="Card camera" className="segmented">
        {ORDER.map((source) => (
          <button
            key={source}
            type="button"
            aria-pressed={combineCardSource === source}
            className={combineCardSource === source ? "segment segment-on" : "segment"}
            onClick={() => onSelect(source)}
          >
            {cameraSourceLabels[source]}
          </button>
        ))}
      </div>
      <span>current batch becomes {cameraSourceLabels[otherCameraSource(combineCardSource)].toLowerCase()}</span>
    </div>
  );
}
