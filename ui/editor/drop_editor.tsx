// The open track's bar under the track grid: play it, scrub it, and set its
// beat drop at the playhead.
import { Pause, Play } from "lucide-react";
import type { MusicTrack } from "../core/backend_records";
import { fractionAt, previewStart, toTenth, trackBars } from "./music_rules";
import { scopedClasses } from "../views/scoped_classes";
import stylesheet from "./editor.module.css";

const css = scopedClasses(stylesheet);

export interface DropEditorProps {
  track: MusicTrack;
  isLocal: boolean;
  isPlaying: boolean;
  playbackTime: number;
  onPlayFrom(track: MusicTrack, t: number): void;
  onSeek(track: MusicTrack, t: number): void;
  onStop(): void;
  onSetDropAndSelect(t: number): void;
  formatDuration(seconds: number): string;
}

export function DropEditor(props: DropEditorProps) {
  const { track, isPlaying, playbackTime, formatDuration } = props;
  const duration = track.duration;
  const play = () => {
    if (isPlaying) props.onStop();
    else props.onPlayFrom(track, playbackTime > 0 ? playbackTime : previewStart(track));
  };
  const pressBar = (event: React.MouseEvent<HTMLDivElement>) => {
    const bar = event.currentTarget;
    const timeAt = (x: number) => fractionAt(x, bar.getBoundingClientRect()) * duration;
    const t = timeAt(event.clientX);
    if (isPlaying) props.onSeek(track, t);
    else props.onPlayFrom(track, t);
    const move = (e: MouseEvent) => props.onSeek(track, timeAt(e.clientX));
    const up = () => {
      window.removeEventListener("mousemove", move);
      window.removeEventListener("mouseup", up);
    };
    window.addEventListener("mousemove", move);
    window.addEventListener("mouseup", up);
  };
  const at = (t: number) => `${duration > 0 ? (t / duration) * 100 : 0}%`;
  return (
    <div className={css("drop-editor")} aria-label="Drop editor">
      <div className={css("drop-editor-head")}>
        <button type="button" aria-label={isPlaying ? "Stop preview" : "Play preview"} onClick={play}>
          {isPlaying ? <Pause /> : <Play />}
        </button>
        <span className={css("drop-editor-name")}>{track.name}</span>
        <span className={css("drop-editor-time")}>{formatDuration(playbackTime)}</span>
        <button type="button" className={css(isPlaying ? "set-drop pulsing" : "set-drop")} disabled={playbackTime <= 0}
          onClick={() => props.onSetDropAndSelect(toTenth(playbackTime))}>
          Set Drop at {formatDuration(playbackTime)} &amp; Use
        </button>
      </div>
      <div className={css("track-bar")} role="group" aria-label="Track position" onMouseDown={pressBar}>
        {trackBars(track.drop_time, duration, playbackTime, 25).map((bar, i) => (
          <span key={i} className={css(`bar ${bar.kind}`)} style={{ height: `${bar.height}%` }} />
        ))}
        {track.drop_time > 0 && <span className={css("drop-line")} style={{ left: at(track.drop_time) }} />}
        {playbackTime > 0 && <span className={css(isPlaying ? "playhead bright" : "playhead")} style={{ left: at(playbackTime) }} />}
        <span className={css("bar-start")}>0:00</span>
        <span className={css("bar-end")}>{formatDuration(duration)}</span>
      </div>
      <p className={css("drop-hint")}>
        <kbd>Space</kbd> play/pause · <kbd>←</kbd> <kbd>→</kbd> seek 1s · <kbd>↵</kbd> set drop &amp; use
      </p>
      {!props.isLocal && (
        <p className={css("drop-note")}>A drop set on this track applies until the track list reloads.</p>
      )}
    </div>
  );
}
