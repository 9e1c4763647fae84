// The import form of the music picker: a music file picked through the
// platform's dialog is copied into the music folder, listened to, given a
// name and a drop, and saved as a local track.
import { Pause, Play, Upload } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import type { MusicTrack } from "../core/backend_records";
import { importMusicFile } from "../core/commands";
import { editorPlatform } from "./editor_platform";
import { fractionAt, newLocalTrack, toTenth, trackBars, trackNameFromFile } from "./music_rules";
import { scopedClasses } from "../views/scoped_classes";
import stylesheet from "./editor.module.css";

const css = scopedClasses(stylesheet);

export interface AddLocalTrackFormProps {
  onSave(track: MusicTrack): void;
  onCancel(): void;
  formatDuration(seconds: number): string;
  /** The clock of the new track's id; tests fix it. */
  now?: () => number;
}

interface Imported {
  path: string;
  filename: string;
  duration: number;
}

export function AddLocalTrackForm({ onSave, onCancel, formatDuration, now = Date.now }: AddLocalTrackFormProps) {
  const player = useRef<HTMLAudioElement>(null);
  const bar = useRef<HTMLDivElement>(null);
  const [importing, setImporting] = useState(false);
  const [file, setFile] = useState<Imported | null>(null);
  const [name, setName] = useState("");
  const [drop, setDrop] = useState(0);
  const [playing, setPlaying] = useState(false);
  const [playback, setPlayback] = useState(0);
  const dragging = useRef(false);

  useEffect(() => () => player.current?.pause(), []);

  const choose = async () => {
    let picked: string | null;
    try {
      picked = await editorPlatform.openFile("Select Music File", "Audio", ["mp3", "m4a", "wav", "aac"]);
    } catch (error) {
      console.error("Failed to import music file:", error);
      return;
    }
    if (!picked) return;
    setImporting(true);
    try {
      const imported = await importMusicFile(picked);
      setFile(imported);
      setName(trackNameFromFile(imported.filename));
    } catch (error) {
      console.error("Failed to import music file:", error);
    } finally {
      setImporting(false);
    }
  };

  if (!file) {
    return (
      <div className={css("add-track-form")}>
        <button type="button" className={css("choose-file")} disabled={importing} onClick={() => void choose()}>
          <Upload aria-hidden /> {importing ? "Importing..." : "Choose an audio file"}
        </button>
        <p>MP3, M4A, WAV, AAC</p>
      </div>
    );
  }

  const duration = file.duration;
  const at = (t: number) => `${duration > 0 ? (t / duration) * 100 : 0}%`;
  const togglePlay = () => {
    const audio = player.current;
    if (!audio) return;
    if (playing) audio.pause();
    else void Promise.resolve().then(() => audio.play()).catch(() => setPlaying(false));
  };
  const clickBar = (event: React.MouseEvent<HTMLDivElement>) => {
    if (dragging.current || !player.current) return;
    player.current.currentTime = fractionAt(event.clientX, event.currentTarget.getBoundingClientRect()) * duration;
    if (!playing) togglePlay();
  };
  const grabDrop = (event: React.MouseEvent) => {
    event.stopPropagation();
    event.preventDefault();
    dragging.current = true;
    const move = (e: MouseEvent) => {
      const rect = bar.current?.getBoundingClientRect() ?? { left: 0, width: 0 };
      setDrop(toTenth(fractionAt(e.clientX, rect) * duration));
    };
    const up = () => {
      window.removeEventListener("mousemove", move);
      window.removeEventListener("mouseup", up);
      // The click that ends the drag must not also seek the bar.
      setTimeout(() => { dragging.current = false; }, 0);
    };
    window.addEventListener("mousemove", move);
    window.addEventListener("mouseup", up);
  };
  const ready = name.trim() !== "" && drop > 0;

  return (
    <div className={css("add-track-form")}>
      <audio
        ref={player}
        src={editorPlatform.assetUrl(file.path)}
        preload="auto"
        onPlay={() => setPlaying(true)}
        onPause={() => setPlaying(false)}
        onEnded={() => setPlaying(false)}
        onTimeUpdate={(event) => setPlayback(event.currentTarget.currentTime)}
      />
      <label className={css("form-field")}>
        Track Name
        <input type="text" value={name} onChange={(event) => setName(event.target.value)} />
      </label>
      <div className={css("form-player")}>
        <button type="button" aria-label={playing ? "Pause" : "Play"} onClick={togglePlay}>{playing ? <Pause /> : <Play />}</button>
        <span className={css("form-file")}>{file.filename}</span>
        <span className={css("form-duration")}>{formatDuration(duration)}</span>
      </div>
      <div ref={bar} className={css("track-bar")} role="group" aria-label="Track position" onClick={clickBar}>
        {trackBars(drop, duration, playback, 30).map((b, i) => (
          <span key={i} className={css(`bar ${b.kind}`)} style={{ height: `${b.height}%` }} />
        ))}
        <span className={css("playhead")} style={{ left: at(playback) }} />
        {drop > 0 && (
          <span className={css("drop-handle")} role="slider" aria-label="Drop marker" aria-valuenow={drop}
            aria-valuemin={0} aria-valuemax={duration} style={{ left: at(drop) }}
            onMouseDown={grabDrop} onClick={(event) => event.stopPropagation()}>⚡</span>
        )}
        <span className={css("bar-start")}>0:00</span>
        <span className={css("bar-end")}>{formatDuration(duration)}</span>
      </div>
      <div className={css("form-times")}>
        <span>{formatDuration(playback)}</span>
        {drop > 0 && <span>Drop: {formatDuration(drop)}</span>}
        <button type="button" onClick={() => setDrop(toTenth(playback))}>Set Drop at {formatDuration(playback)}</button>
      </div>
      <p className={css("form-help")}>Play the track, click &quot;Set Drop&quot; at the beat drop, or drag the ⚡ marker.</p>
      <div className={css("form-actions")}>
        <button type="button" onClick={onCancel}>Cancel</button>
        <button type="button" disabled={!ready}
          onClick={() => onSave(newLocalTrack({ name, path: file.path, duration, drop }, now()))}>
          {drop > 0 ? "Save & Use" : "Set the drop first"}
        </button>
      </div>
    </div>
  );
}
