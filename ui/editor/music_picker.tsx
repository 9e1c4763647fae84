// The dialog in which the operator picks the edit's music, previews tracks,
// marks a track's beat drop and imports music files. The library belongs to
// the store; the dialog owns one hidden preview player.
import { Music, Pause, Play, Plus, Trash2, X, Zap } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { useAppStore } from "../core/app_store";
import type { MusicTrack } from "../core/backend_records";
import { AddLocalTrackForm } from "./add_local_track_form";
import { DropEditor } from "./drop_editor";
import { plainTime } from "./editor_rules";
import { editorPlatform } from "./editor_platform";
import styles from "./music_picker.module.css";
import { previewStart, previewUrl, toTenth, unplayableText } from "./music_rules";
import { NO_FILE_DIALOG_TEXTS, useFileDialogAvailable } from "../shell/file_dialog_availability";
import { useEscapeClose } from "../views/popover_close";
import { scopedClasses } from "../views/scoped_classes";
import stylesheet from "./editor.module.css";

const css = scopedClasses(stylesheet);

export interface MusicPickerProps {
  onClose(): void;
  /** Takes the chosen track; by default it becomes the selected track at once. */
  onChoose?(track: MusicTrack): void;
}

interface TrackRowProps {
  track: MusicTrack;
  isLocal: boolean;
  isSelected: boolean;
  isActive: boolean;
  onOpen(): void;
  onPlay(): void;
  onRemove(): void;
  onSelect(): void;
}

function TrackRow({ track, isLocal, isSelected, isActive, onOpen, onPlay, onRemove, onSelect }: TrackRowProps) {
  const inner = (action: () => void) => (event: React.MouseEvent) => {
    event.stopPropagation();
    action();
  };
  return (
    <div className={css(`track-row${isSelected ? " selected" : ""}`)} title="Open in preview" data-track={track.id}
      onClick={onOpen}>
      <button type="button" aria-label={isActive ? "Pause preview" : "Preview from just before the drop"}
        title={isActive ? "Pause preview" : "Preview from just before the drop"} onClick={inner(onPlay)}>
        {isActive ? <Pause /> : <Play />}
      </button>
      <span className={css("track-name")}>{track.name}</span>
      {isLocal && <span className={css("local-badge")}>LOCAL</span>}
      <span className={css("track-times")}>
        {plainTime(track.duration)} • <Zap className={css(track.drop_time > 0 ? "drop-icon set" : "drop-icon")} aria-hidden />
        {plainTime(track.drop_time)}
      </span>
      {isLocal && (
        <button type="button" title="Remove track" aria-label="Remove track" onClick={inner(onRemove)}><Trash2 /></button>
      )}
      <button type="button" className={css("track-select")} onClick={inner(onSelect)}>{isSelected ? "Selected" : "Select"}</button>
    </div>
  );
}

export function MusicPicker({ onClose, onChoose }: MusicPickerProps) {
  const choose = (track: MusicTrack) => (onChoose ? onChoose(track) : useAppStore.getState().selectTrack(track));
  const musicTracks = useAppStore((s) => s.musicTracks);
  const localTracks = useAppStore((s) => s.localMusicTracks);
  const selectedTrack = useAppStore((s) => s.selectedTrack);
  const randomMode = useAppStore((s) => s.randomMusicMode);
  const [importMode, setImportMode] = useState(false);
  // Unknown until the host answers: the import stays usable meanwhile.
  const canImport = useFileDialogAvailable() !== false;
  const [activeId, setActiveId] = useState<string | null>(null);
  const [playbackTime, setPlaybackTime] = useState(0);
  const [openId, setOpenId] = useState<string | null>(null);
  const [pendingRemoval, setPendingRemoval] = useState<MusicTrack | null>(null);
  // Why the last track asked for cannot play; none while it can.
  const [playError, setPlayError] = useState<string | null>(null);
  const player = useRef<HTMLAudioElement>(null);
  const loadedId = useRef<string | null>(null);
  const loadedName = useRef("");

  const isLocal = (id: string) => localTracks.some((track) => track.id === id);
  const openTrack = musicTracks.find((track) => track.id === openId) ?? null;

  const pause = () => player.current?.pause();
  const close = () => {
    pause();
    onClose();
  };
  useEscapeClose(true, close);
  useEscapeClose(pendingRemoval !== null, () => setPendingRemoval(null));

  const load = (track: MusicTrack) => {
    const audio = player.current;
    if (!audio) return null;
    if (loadedId.current !== track.id) {
      loadedId.current = track.id;
      loadedName.current = track.name;
      const url = previewUrl(track.file_url, editorPlatform.assetUrl);
      setPlayError(url ? null : unplayableText(track.name, false));
      if (url) audio.src = url;
      else audio.removeAttribute("src");
    }
    return audio.getAttribute("src") ? audio : null;
  };

  const cannotPlay = () => {
    setActiveId(null);
    setPlayError(unplayableText(loadedName.current, true));
  };

  const open = (track: MusicTrack) => {
    setOpenId(track.id);
    if (activeId === track.id) return;
    const a = previewStart(track);
    const audio = load(track);
    if (audio) {
      audio.pause();
      audio.currentTime = a;
    }
    setActiveId(null);
    setPlaybackTime(a);
  };

  const playFrom = useCallback((track: MusicTrack, t: number) => {
    setOpenId(track.id);
    const audio = load(track);
    if (!audio) {
      setActiveId(null);
      return;
    }
    audio.currentTime = t;
    void Promise.resolve().then(() => audio.play()).catch((failure: unknown) => {
      // A source replaced while starting aborts the start; that is no fault of the track.
      if (failure instanceof DOMException && failure.name === "AbortError") return setActiveId(null);
      cannotPlay();
    });
    setActiveId(track.id);
    setPlaybackTime(t);
  }, []);

  const seek = useCallback((track: MusicTrack, t: number) => {
    const audio = activeId === track.id ? player.current : load(track);
    if (activeId !== track.id) setActiveId(track.id);
    if (audio) audio.currentTime = t;
    setPlaybackTime(t);
  }, [activeId]);

  const stop = useCallback(() => {
    pause();
    setActiveId(null);
  }, []);

  const select = (track: MusicTrack) => {
    pause();
    choose(track);
    onClose();
  };

  const setDropAndSelect = useCallback((t: number) => {
    if (!openTrack) return;
    const next = { ...openTrack, drop_time: toTenth(t) };
    const store = useAppStore.getState();
    store.updateLocalTrack(next);
    pause();
    choose(next);
    onClose();
  }, [openTrack, onClose, onChoose]);

  const remove = () => {
    if (!pendingRemoval) return;
    if (pendingRemoval.id === openId) {
      stop();
      setOpenId(null);
    }
    useAppStore.getState().removeLocalTrack(pendingRemoval.id);
    setPendingRemoval(null);
  };

  // The list's keys, ahead of everything else on the page (the editor's shortcuts included).
  useEffect(() => {
    if (importMode) return;
    const onKey = (event: KeyboardEvent) => {
      const focus = document.activeElement;
      if (focus instanceof HTMLInputElement || focus instanceof HTMLTextAreaElement) return;
      if (pendingRemoval || !openTrack) return;
      const active = activeId === openTrack.id;
      if (event.code === "Space") {
        if (active) stop();
        else playFrom(openTrack, playbackTime > 0 ? playbackTime : previewStart(openTrack));
      } else if (event.key === "ArrowLeft" || event.key === "ArrowRight") {
        const step = event.key === "ArrowLeft" ? -1 : 1;
        seek(openTrack, Math.min(openTrack.duration, Math.max(0, playbackTime + step)));
      } else if (event.key === "Enter") {
        if (playbackTime > 0) setDropAndSelect(playbackTime);
      } else {
        return;
      }
      event.preventDefault();
      event.stopImmediatePropagation();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [importMode, pendingRemoval, openTrack, activeId, playbackTime, playFrom, seek, stop, setDropAndSelect]);

  const saveNew = (track: MusicTrack) => {
    const store = useAppStore.getState();
    store.addLocalTrack(track);
    pause();
    choose(track);
    onClose();
  };

  return createPortal(
    <div className={css("music-backdrop")} onClick={(event) => event.target === event.currentTarget && close()}>
      <div className={css("music-dialog")} role="dialog" aria-modal="true" aria-label={importMode ? "Import Track" : "Select Music"}>
        <header>
          <Music aria-hidden />
          <div>
            <h2>{importMode ? "Import Track" : "Select Music"}</h2>
            <p>{importMode ? "Add a local music file" : "Pick a track and set the beat drop"}</p>
          </div>
          <button type="button" aria-label="Close" onClick={close}><X /></button>
        </header>
        {importMode ? (
          <AddLocalTrackForm onSave={saveNew} onCancel={() => setImportMode(false)} formatDuration={plainTime} />
        ) : (
          <>
            <audio
              ref={player}
              preload="auto"
              onTimeUpdate={(event) => {
                if (!event.currentTarget.paused) setPlaybackTime(event.currentTarget.currentTime);
              }}
              onEnded={() => setActiveId(null)}
              onError={() => {
                if (loadedId.current !== null && player.current?.getAttribute("src")) cannotPlay();
              }}
            />
            {playError && <p className={styles.playError} role="alert">{playError}</p>}
            <div className={css("music-top")}>
              <div className={css("import-choice")}>
                <button type="button" className={css("import-tile")} disabled={!canImport} onClick={() => setImportMode(true)}>
                  <Plus aria-hidden />
                  <span className={css("import-tile-text")}>
                    <strong>Import Track</strong>
                    <small>Add a local MP3/M4A file</small>
                  </span>
                </button>
                {!canImport && <p className={css("import-unavailable")}>{NO_FILE_DIALOG_TEXTS.musicImport}</p>}
              </div>
              <label className={css("random-row")}>
                <input type="checkbox" checked={randomMode}
                  onChange={(event) => useAppStore.getState().setRandomMusicMode(event.target.checked)} />
                <span>Pick a random track for each edit</span>
                <span className={css("random-line")}>
                  {randomMode ? "On — each new edit picks at random from this list" : "Off — each new edit re-uses your last selected track"}
                </span>
              </label>
            </div>
            {musicTracks.length === 0 ? (
              <div className={css("no-tracks")}>
                <p>No music tracks available</p>
                {canImport && <p>Click &quot;Import Track&quot; to add one</p>}
              </div>
            ) : (
              <div className={css("track-grid")}>
                {musicTracks.map((track) => (
                  <TrackRow
                    key={track.id}
                    track={track}
                    isLocal={isLocal(track.id)}
                    isSelected={selectedTrack?.id === track.id}
                    isActive={activeId === track.id}
                    onOpen={() => open(track)}
                    onPlay={() => (activeId === track.id ? stop() : playFrom(track, previewStart(track)))}
                    onRemove={() => setPendingRemoval(track)}
                    onSelect={() => select(track)}
                  />
                ))}
              </div>
            )}
            {openTrack && (
              <DropEditor
                track={openTrack}
                isLocal={isLocal(openTrack.id)}
                isPlaying={activeId === openTrack.id}
                playbackTime={playbackTime}
                onPlayFrom={playFrom}
                onSeek={seek}
                onStop={stop}
                onSetDropAndSelect={setDropAndSelect}
                formatDuration={plainTime}
              />
            )}
            <footer>
              <button type="button" onClick={close}>Cancel</button>
            </footer>
          </>
        )}
      </div>
      {pendingRemoval && (
        <div className={css("music-backdrop confirm")} onClick={(event) => event.target === event.currentTarget && setPendingRemoval(null)}>
          <div className={css("confirm-dialog")} role="alertdialog" aria-modal="true" aria-label="Remove track?">
            <h3>Remove track?</h3>
            <p>&quot;{pendingRemoval.name}&quot; will be removed from your local library.</p>
            <button type="button" onClick={() => setPendingRemoval(null)}>Cancel</button>
            <button type="button" onClick={remove}>Remove</button>
          </div>
        </div>
      )}
    </div>,
    document.body,
  );
}
