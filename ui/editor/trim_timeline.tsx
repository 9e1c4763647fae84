// The strip under the player: the clip as a filmstrip, the playhead, and the
// markers of the clip's type, dragged along the strip or set at the playhead.
// The markers belong to the store; a drag changes them once, at release.
import { useEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from "react";
import { useAppStore } from "../core/app_store";
import { generateFilmstrip } from "../core/commands";
import { plainTime } from "./editor_rules";
import { editorPlatform } from "./editor_platform";
import { frameClock } from "./frame_clock";
import {
  filmstripFolderName, filmstripFrameCount, markersOfType, markerTime, placeholderBars, rulerTicks, stripPercent,
  timeUnderMouse, type MarkerKey, type MarkerSpec,
} from "./timeline_rules";
import { scopedClasses } from "../views/scoped_classes";
import stylesheet from "./editor.module.css";

const css = scopedClasses(stylesheet);

export interface SeekOptions {
  clampToTrim?: boolean;
  forceFrame?: boolean;
}

export interface TrimTimelineProps {
  duration: number;
  currentTime: number;
  onSeek(seconds: number, options?: SeekOptions): void;
}

/** The filmstrip of the clip at `path`; an answer for an older clip, or after closing, is dropped. */
function useFilmstrip(path: string | undefined, duration: number) {
  const [frames, setFrames] = useState<string[]>([]);
  const [generating, setGenerating] = useState(false);
  useEffect(() => {
    if (!path || !(duration > 0)) return;
    let live = true;
    setGenerating(true);
    void (async () => {
      try {
        const folder = await editorPlatform.join(await editorPlatform.appDataDir(), "filmstrips", filmstripFolderName(path));
        const images = await generateFilmstrip(path, folder, filmstripFrameCount(duration), duration);
        if (live) setFrames(images.map((image) => editorPlatform.assetUrl(image)));
      } catch (error) {
        console.error("Filmstrip generation failed:", error);
      } finally {
        if (live) setGenerating(false);
      }
    })();
    return () => {
      live = false;
    };
  }, [path, duration]);
  return { frames, generating };
}

interface Gesture {
  move(event: MouseEvent): void;
  up(event: MouseEvent): void;
}

export function TrimTimeline({ duration, currentTime, onSeek }: TrimTimelineProps) {
  const markers = useAppStore((s) => s.markers);
  const videoType = useAppStore((s) => s.videoType);
  const path = useAppStore((s) => s.video?.path);
  const { frames, generating } = useFilmstrip(path, duration);
  const [dragKey, setDragKey] = useState<MarkerKey | null>(null);
  const [liveTime, setLiveTime] = useState<number | null>(null);
  const strip = useRef<HTMLDivElement>(null);
  const gesture = useRef<{ stop(): void } | null>(null);
  const seekRef = useRef(onSeek);
  seekRef.current = onSeek;

  useEffect(() => () => gesture.current?.stop(), []);

  const timeAt = (clientX: number) => {
    const rect = strip.current?.getBoundingClientRect();
    return timeUnderMouse(clientX, { left: rect?.left ?? 0, width: rect?.width ?? 0 }, duration);
  };

  // Page-wide listeners for one scrub or drag, with at most one seek per display frame.
  const follow = (onFrame: (x: number) => void, onUp: (x: number, moved: boolean) => void) => {
    gesture.current?.stop();
    let pending: number | null = null;
    let lastX = 0;
    let moved = false;
    const handlers: Gesture = {
      move: (event) => {
        moved = true;
        lastX = event.clientX;
        if (pending === null) {
          pending = frameClock.request(() => {
            pending = null;
            onFrame(lastX);
          });
        }
      },
      up: (event) => {
        stop();
        onUp(event.clientX, moved);
      },
    };
    const stop = () => {
      if (pending !== null) frameClock.cancel(pending);
      pending = null;
      window.removeEventListener("mousemove", handlers.move);
      window.removeEventListener("mouseup", handlers.up);
      gesture.current = null;
    };
    window.addEventListener("mousemove", handlers.move);
    window.addEventListener("mouseup", handlers.up);
    gesture.current = { stop };
  };

  const startScrub = (event: ReactMouseEvent) => {
    if (dragKey !== null || event.button !== 0) return;
    const store = useAppStore.getState();
    const wasPlaying = store.isPlaying;
    if (wasPlaying) store.setIsPlaying(false);
    const options = { clampToTrim: true, forceFrame: true };
    seekRef.current(timeAt(event.clientX), options);
    follow(
      (x) => seekRef.current(timeAt(x), options),
      (x) => {
        seekRef.current(timeAt(x), options);
        if (wasPlaying) useAppStore.getState().setIsPlaying(true);
      },
    );
  };

  const shownTime = (key: MarkerKey) => (dragKey === key && liveTime !== null ? liveTime : markerTime(markers, key));

  const startDrag = (event: ReactMouseEvent, spec: MarkerSpec) => {
    event.stopPropagation();
    if (event.button !== 0) return;
    const options = { clampToTrim: false, forceFrame: true };
    seekRef.current(markerTime(useAppStore.getState().markers, spec.key), options);
    setDragKey(spec.key);
    follow(
      (x) => {
        const t = timeAt(x);
        setLiveTime(t);
        seekRef.current(t, options);
      },
      (x, moved) => {
        if (moved) {
          const t = timeAt(x);
          useAppStore.getState().setMarkers({ [spec.key]: t });
          seekRef.current(t, options);
        }
        setLiveTime(null);
        setDragKey(null);
      },
    );
  };

  const specs = markersOfType(videoType);
  const inAt = stripPercent(shownTime("trim_in"), duration);
  const outAt = stripPercent(shownTime("trim_out"), duration);
  const ticks = rulerTicks(duration);

  return (
    <div className={css("trim-timeline")}>
      <div className={css("timeline-buttons")}>
        {specs.map((spec) => (
          <button
            key={spec.key}
            type="button"
            className={css(`marker-button marker-${spec.colour}`)}
            title={`Set ${spec.label} at current playhead position`}
            onClick={() => useAppStore.getState().setMarkers({ [spec.key]: useAppStore.getState().currentTime })}
          >
            <span className={css("marker-icon")} aria-hidden>{spec.edge ? "▍" : "◆"}</span>
            {spec.label} <span className={css("marker-time")}>{plainTime(shownTime(spec.key))}</span>
          </button>
        ))}
        <span className={css("timeline-playhead-time")}>{plainTime(currentTime)}</span>
      </div>
      <div ref={strip} className={css("timeline-strip")} role="group" aria-label="Timeline" onMouseDown={startScrub}>
        <div className={css("timeline-background")}>
          {frames.length > 0 ? (
            frames.map((frame, i) => <img key={`${i}-${frame}`} className={css("timeline-frame")} src={frame} alt="" draggable={false} />)
          ) : generating ? (
            <div className={css("timeline-generating")}><span className={css("spin-dot")} aria-hidden />Generating preview...</div>
          ) : (
            <div className={css("timeline-placeholder")} data-testid="timeline-placeholder">
              {placeholderBars(markers.trim_in, markers.trim_out, duration).map((bar, i) => (
                <span key={i} className={css(bar.highlighted ? "bar lit" : "bar")} style={{ height: `${bar.height}%` }} />
              ))}
            </div>
          )}
        </div>
        <div className={css("timeline-shade")} style={{ left: 0, width: `${Math.max(0, inAt)}%` }} />
        <div className={css("timeline-shade")} style={{ left: `${outAt}%`, right: 0 }} />
        <div className={css("timeline-window")} style={{ left: `${inAt}%`, width: `${Math.max(0, outAt - inAt)}%` }} />
        {specs.map((spec) => (
          <div
            key={spec.key}
            role="slider"
            aria-label={`${spec.label} marker`}
            aria-valuemin={0}
            aria-valuemax={duration}
            aria-valuenow={shownTime(spec.key)}
            className={css(`marker-handle marker-${spec.colour}${spec.edge ? " edge" : ""}${dragKey === spec.key ? " dragging" : ""}`)}
            style={{ left: `${stripPercent(shownTime(spec.key), duration)}%` }}
            onMouseDown={(event) => startDrag(event, spec)}
          >
            <span className={css("marker-line")} />
            <span className={css("marker-tab")}>{spec.label}</span>
            {spec.edge && <span className={css("marker-grip")} />}
          </div>
        ))}
        <div className={css("timeline-playhead")} style={{ left: `${stripPercent(currentTime, duration)}%` }} aria-hidden />
      </div>
      <div className={css("timeline-ruler")} aria-hidden>
        {ticks.map((tick) => (
          <span
            key={tick.time}
            className={css(tick.major ? "tick major" : "tick")}
            style={{ left: `${stripPercent(tick.time, duration)}%` }}
          >
            {tick.major ? plainTime(tick.time) : null}
          </span>
        ))}
      </div>
    </div>
  );
}
