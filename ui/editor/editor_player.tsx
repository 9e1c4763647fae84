// The player area: the clip's video, its spinner and error cover, the thin
// progress bar over the trim and the transport row.
import { Maximize, Minimize, Pause, Play, RotateCcw, RotateCw, Volume2, VolumeX } from "lucide-react";
import { useEffect, useState } from "react";
import { useAppStore } from "../core/app_store";
import { hundredthsTime, trimProgress } from "./editor_rules";
import { editorPlatform } from "./editor_platform";
import type { EditorPlayer as PlayerControl } from "./use_editor_player";
import { scopedClasses } from "../views/scoped_classes";
import stylesheet from "./editor.module.css";

const css = scopedClasses(stylesheet);

const MEDIA_ERRORS: Record<number, string> = {
  1: "Loading was aborted.",
  2: "Network error occurred.",
  3: "Decoding error. Try restarting the app.",
  4: "Format not supported.",
};

export function playerErrorText(error: { code?: number; message?: string } | null | undefined): string {
  if (!error) return "Failed to load video.";
  const detail = (error.code !== undefined && MEDIA_ERRORS[error.code]) || error.message || "Unknown error.";
  return `Failed to load video.\n${detail}`;
}

export interface EditorPlayerProps {
  control: PlayerControl;
  muted: boolean;
  onToggleMute(): void;
  onToggleFullscreen(): void;
}

export function EditorPlayer({ control, muted, onToggleMute, onToggleFullscreen }: EditorPlayerProps) {
  const video = useAppStore((s) => s.video);
  const markers = useAppStore((s) => s.markers);
  const currentTime = useAppStore((s) => s.currentTime);
  const isPlaying = useAppStore((s) => s.isPlaying);
  const isFullscreen = useAppStore((s) => s.isFullscreen);
  const [source, setSource] = useState("");
  const [loaded, setLoaded] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const path = video?.path;

  useEffect(() => {
    setError(null);
    setLoaded(false);
    if (!path) {
      setSource("");
      return;
    }
    try {
      setSource(editorPlatform.assetUrl(path));
    } catch (failure) {
      console.error("Video load error:", failure);
      setSource("");
      setError(`Failed to load video: ${failure instanceof Error ? failure.message : String(failure)}`);
    }
  }, [path]);

  const retry = () => {
    setError(null);
    setLoaded(false);
    const state = useAppStore.getState();
    if (!state.video) return;
    // The same clip keeps its source, so the player is asked to fetch it again.
    void state.loadVideo(state.video.path, state.customer ?? undefined, state.videoType)
      .then(() => control.videoRef.current?.load());
  };

  const { trim_in: trimIn, trim_out: trimOut } = markers;
  const seekBar = (event: React.MouseEvent<HTMLDivElement>) => {
    const rect = event.currentTarget.getBoundingClientRect();
    const f = rect.width > 0 ? Math.min(1, Math.max(0, (event.clientX - rect.left) / rect.width)) : 0;
    control.seekTo(trimIn + f * (trimOut - trimIn));
  };

  return (
    <div className={css("editor-player")}>
      <div className={css("player-frame")}>
        <video
          ref={control.videoRef}
          src={source || undefined}
          muted={muted}
          preload="auto"
          playsInline
          aria-label="Clip player"
          onLoadedMetadata={() => control.seekTo(useAppStore.getState().markers.trim_in, { clampToTrim: false, forceFrame: true })}
          onLoadedData={() => {
            setLoaded(true);
            setError(null);
          }}
          onCanPlay={() => setLoaded(true)}
          onEnded={() => useAppStore.getState().setIsPlaying(false)}
          onSeeking={(event) => control.publish(event.currentTarget.currentTime)}
          onSeeked={(event) => control.publish(event.currentTarget.currentTime)}
          onError={(event) => {
            const mediaError = event.currentTarget.error;
            console.error("Video error:", mediaError);
            setError(playerErrorText(mediaError));
          }}
        />
        {source && !loaded && !error && <div className={css("player-spinner")} role="status" aria-label="Loading video" />}
        {error && (
          <div className={css("player-error")} role="alert">
            <strong>Video Error</strong>
            <p className={css("player-error-text")}>{error}</p>
            <div className={css("player-error-actions")}>
              <button type="button" onClick={retry}>Retry</button>
              <button type="button" onClick={() => useAppStore.getState().setView("import")}>Back to Import</button>
            </div>
          </div>
        )}
      </div>
      <div className={css("player-progress")} role="progressbar" aria-label="Position in trim"
        aria-valuenow={Math.round(trimProgress(currentTime, trimIn, trimOut))} onClick={seekBar}>
        <div className={css("player-progress-fill")} style={{ width: `${trimProgress(currentTime, trimIn, trimOut)}%` }} />
      </div>
      <div className={css("transport")}>
        <span className={css("transport-time")}>
          <span data-testid="current-time">{hundredthsTime(currentTime)}</span> / {hundredthsTime(video?.duration ?? 0)}
        </span>
        <div className={css("transport-buttons")}>
          <button type="button" title="Back 5 seconds" aria-label="Back 5 seconds" onClick={control.skipBackward}><RotateCcw /></button>
          <button type="button" className={css("transport-play")} title={isPlaying ? "Pause" : "Play"}
            aria-label={isPlaying ? "Pause" : "Play"} onClick={control.togglePlay}>
            {isPlaying ? <Pause /> : <Play />}
          </button>
          <button type="button" title="Forward 5 seconds" aria-label="Forward 5 seconds" onClick={control.skipForward}><RotateCw /></button>
          <button type="button" title={muted ? "Unmute" : "Mute"} aria-label={muted ? "Unmute" : "Mute"} onClick={onToggleMute}>
            {muted ? <VolumeX /> : <Volume2 />}
          </button>
          <button type="button" title={isFullscreen ? "Exit fullscreen" : "Fullscreen"} aria-label={isFullscreen ? "Exit fullscreen" : "Fullscreen"}
            className={css(isFullscreen ? "active" : undefined)} onClick={onToggleFullscreen}>
            {isFullscreen ? <Minimize /> : <Maximize />}
          </button>
        </div>
      </div>
    </div>
  );
}
