// One clip of the import: its picture with the marks that matter (included,
// QR, type, detected exit, a jump without telemetry, its place in the cut)
// and the buttons that sort it.
import { Check, FileVideo, Play, X } from "lucide-react";
import { useState } from "react";
import type { Customer } from "../core/backend_records";
import { assetUrl } from "../core/bridge";
import { cameraSourceLabels } from "../cards/import_grouping";
import type { CameraSource, ClipRole, ImportedClip } from "../workflow/imported_clip";
import { MoveToMenu } from "./move_to_menu";
import { scopedClasses } from "../views/scoped_classes";
import stylesheet from "./import_panel.module.css";

const css = scopedClasses(stylesheet);

export const CLIP_TYPE_BUTTONS: { type: ClipRole; label: string }[] = [
  { type: "interview", label: "Interview" },
  { type: "skydive", label: "Skydive" },
  { type: "landing", label: "Landing" },
  { type: "background", label: "Background" },
];

const TYPE_COLOURS: Partial<Record<ClipRole, string>> = {
  interview: "purple", skydive: "orange", landing: "cyan", landing_interview: "cyan", background: "grey",
  canopy: "teal", intro: "blue", outro: "blue",
};

const CAMERA_SOURCES: { source: CameraSource; who: string }[] = [
  { source: "handcam", who: "instructor handicam" },
  { source: "outside", who: "outside camera flyer" },
];

export const typeColour = (type: ClipRole | undefined) => TYPE_COLOURS[type ?? "background"];
const typeLabel = (type: string) => type.charAt(0).toUpperCase() + type.slice(1);
const clockText = (seconds: number) => `${Math.floor(seconds / 60)}:${String(Math.floor(seconds % 60)).padStart(2, "0")}`;
const NO_TELEMETRY = "No telemetry — is this the jump? Tap Skydive below";

/** The exit mark is shown only for a finished detection that is sure enough. */
export const showsExitMark = (clip: ImportedClip) =>
  clip.detection_status === "complete" && typeof clip.exit_time === "number"
  && typeof clip.exit_confidence === "number" && clip.exit_confidence > 0.3;

export interface ClipCardProps {
  video: ImportedClip;
  onSelect?: () => void;
  onTypeChange?: (type: ClipRole) => void;
  onToggleInclude?: () => void;
  isLoading?: boolean;
  formatFileSize: (bytes: number | undefined) => string;
  formatDuration: (seconds: number | undefined) => string;
  compact?: boolean;
  showCameraSource?: boolean;
  onCameraSourceChange?: (source: CameraSource) => void;
  showMoveTo?: boolean;
  moveTargets?: Customer[];
  currentCustomerId?: string | null;
  onMoveClip?: (customer: Customer) => void;
}

export function ClipCard(props: ClipCardProps) {
  const { video, isLoading, formatFileSize, formatDuration } = props;
  const [pictureFailed, setPictureFailed] = useState(false);
  const [hovered, setHovered] = useState(false);
  const included = video.included !== false;
  const type = video.video_type ?? "background";
  const qr = video.qr_result;
  const exitMark = showsExitMark(video);
  const reviewMark = !!video.needs_review && type !== "skydive";
  const orderBadge = typeof video.order === "number" && included && !video.exit_time && !video.needs_review;
  const stop = (action?: () => void) => (event: { stopPropagation(): void }) => {
    event.stopPropagation();
    action?.();
  };

  return (
    <div
      className={css(`clip-card${props.compact ? " clip-card-compact" : ""}${included ? "" : " clip-card-excluded"}`)}
      data-clip={video.path}
    >
      <div
        className={css("clip-thumb")}
        role="button"
        aria-label={`Open ${video.filename ?? video.path}`}
        onClick={() => {
          if (!isLoading) props.onSelect?.();
        }}
        onMouseEnter={() => setHovered(true)}
        onMouseLeave={() => setHovered(false)}
      >
        {video.thumbnail_path && !pictureFailed
          ? <img src={assetUrl(video.thumbnail_path)} alt="" onError={() => setPictureFailed(true)} />
          : !video.thumbnail_path && <FileVideo className={css("clip-thumb-placeholder")} aria-hidden />}
        <div className={css("clip-marks-top-left")}>
          {props.onToggleInclude && (
            <button
              type="button"
              className={css(`clip-include ${included ? "clip-include-on" : "clip-include-off"}`)}
              aria-label={included ? "Exclude from render" : "Include in render"}
              aria-pressed={included}
              onClick={stop(props.onToggleInclude)}
            >
              {included ? <Check size={12} /> : <X size={12} />}
            </button>
          )}
          {qr?.found
            ? <span className={css("clip-qr")} title={qr.scan_status || "QR code detected"}>QR</span>
            : qr && qr.frames_scanned > 0 && (
              <span className={css("clip-qr-scanned")} title={qr.scan_status || `Scanned ${qr.frames_scanned} frames`}>
                {qr.frames_scanned}f
              </span>
            )}
        </div>
        <span className={css(`clip-type-badge colour-${typeColour(type) ?? "none"}`)}>{typeLabel(type)}</span>
        <div className={css("clip-marks-bottom-left")}>
          {exitMark && (
            <span className={css("clip-exit")} title={`Confidence: ${Math.round((video.exit_confidence ?? 0) * 100)}%`}>
              Exit: {clockText(video.exit_time ?? 0)}
            </span>
          )}
          {reviewMark && <span className={css("clip-review")} title={NO_TELEMETRY}>{NO_TELEMETRY}</span>}
          {orderBadge && <span className={css("clip-order")} aria-label="Order in the cut">{(video.order ?? 0) + 1}</span>}
        </div>
        <span className={css("clip-duration")}>{formatDuration(video.duration)}</span>
        {hovered && <Play className={css("clip-play")} size={20} aria-hidden />}
      </div>
      <div className={css("clip-info")}>
        <div className={css("clip-name")}>{video.filename}</div>
        {props.onTypeChange && (
          <div className={css("clip-types")} role="group" aria-label="Clip type">
            {CLIP_TYPE_BUTTONS.map((button) => (
              <button
                key={button.type}
                type="button"
                aria-pressed={type === button.type}
                className={css(type === button.type ? `pressed colour-${typeColour(button.type)}` : undefined)}
                onClick={stop(() => props.onTypeChange?.(button.type))}
              >
                {button.label}
              </button>
            ))}
          </div>
        )}
        {props.showCameraSource && (
          <div className={css("clip-sources")} role="group" aria-label="Camera">
            {CAMERA_SOURCES.map(({ source, who }) => (
              <button
                key={source}
                type="button"
                title={`This clip was shot by the ${who}`}
                aria-pressed={video.camera_source === source}
                disabled={!props.onCameraSourceChange}
                onClick={stop(() => props.onCameraSourceChange?.(source))}
              >
                {cameraSourceLabels[source]}
              </button>
            ))}
          </div>
        )}
        {props.showMoveTo && props.onMoveClip && (
          <MoveToMenu targets={props.moveTargets ?? []} currentCustomerId={props.currentCustomerId} onMove={props.onMoveClip} />
        )}
        <div className={css("clip-footer")}>
          {formatDuration(video.duration)} • {formatFileSize(video.size_bytes)}
        </div>
      </div>
    </div>
  );
}
