// The editor's player control: `seekTo` with its clamps and one re-seek when
// paused, the loop inside the trim while playing, play and pause following
// the store, and the skips. The player element is the one `videoRef` holds.
import { useCallback, useEffect, useRef } from "react";
import { useAppStore } from "../core/app_store";
import { seekTarget, type TrimWindow } from "./editor_rules";
import { frameClock } from "./frame_clock";
import type { SeekOptions } from "./trim_timeline";

const PUBLISH_STEP = 0.01;
const RESEEK_TOLERANCE = 0.05;

export function useEditorPlayer() {
  const videoRef = useRef<HTMLVideoElement | null>(null);
  const markers = useAppStore((s) => s.markers);
  const duration = useAppStore((s) => s.video?.duration ?? 0);
  const isPlaying = useAppStore((s) => s.isPlaying);
  const trim = useRef<TrimWindow>({ trimIn: markers.trim_in, trimOut: markers.trim_out, duration });
  trim.current = { trimIn: markers.trim_in, trimOut: markers.trim_out, duration };
  const reseek = useRef<number | null>(null);
  const lastPublished = useRef<number | null>(null);

  const publish = useCallback((t: number) => {
    lastPublished.current = t;
    useAppStore.getState().setCurrentTime(t);
  }, []);

  const seekTo = useCallback((t: number, options: SeekOptions = {}) => {
    const target = seekTarget(t, trim.current, options.clampToTrim !== false);
    if (target === null) return;
    const player = videoRef.current;
    if (player) {
      if (player.readyState === 0 && player.getAttribute("src")) player.load();
      player.currentTime = target;
      if (player.paused && options.forceFrame !== false) {
        if (reseek.current !== null) frameClock.cancel(reseek.current);
        reseek.current = frameClock.request(() => {
          reseek.current = null;
          // Some decoders settle a paused seek on a nearby frame; ask once more.
          if (videoRef.current === player && Math.abs(player.currentTime - target) > RESEEK_TOLERANCE) {
            player.currentTime = target;
          }
        });
      }
    }
    publish(target);
  }, [publish]);

  const togglePlay = useCallback(() => {
    const { isPlaying: playing, markers: m, setIsPlaying } = useAppStore.getState();
    const player = videoRef.current;
    if (!playing && player && (player.currentTime >= m.trim_out || player.currentTime < m.trim_in)) {
      player.currentTime = m.trim_in;
      publish(m.trim_in);
    }
    setIsPlaying(!playing);
  }, [publish]);

  const skipBackward = useCallback(() => {
    const { markers: m, currentTime } = useAppStore.getState();
    seekTo(Math.max(m.trim_in, currentTime - 5));
  }, [seekTo]);

  const skipForward = useCallback(() => {
    const { markers: m, currentTime } = useAppStore.getState();
    seekTo(Math.min(m.trim_out, currentTime + 5));
  }, [seekTo]);

  // Play state follows the store; a refused start turns it back off.
  useEffect(() => {
    const player = videoRef.current;
    if (!player) return;
    if (isPlaying) {
      Promise.resolve()
        .then(() => player.play())
        .catch(() => useAppStore.getState().setIsPlaying(false));
    } else {
      player.pause();
    }
  }, [isPlaying]);

  // While playing: loop from OUT back to IN, and publish the position once per frame when it moved.
  useEffect(() => {
    if (!isPlaying) return;
    const { trim_in: trimIn, trim_out: trimOut } = markers;
    let id = 0;
    const step = () => {
      const player = videoRef.current;
      if (player) {
        if (player.currentTime >= trimOut) {
          player.currentTime = trimIn;
          publish(trimIn);
        } else if (lastPublished.current === null || Math.abs(player.currentTime - lastPublished.current) > PUBLISH_STEP) {
          publish(player.currentTime);
        }
      }
      id = frameClock.request(step);
    };
    id = frameClock.request(step);
    return () => frameClock.cancel(id);
  }, [isPlaying, markers.trim_in, markers.trim_out, publish]);

  useEffect(() => () => {
    if (reseek.current !== null) frameClock.cancel(reseek.current);
  }, []);

  return { videoRef, seekTo, togglePlay, skipBackward, skipForward, publish };
}

export type EditorPlayer = ReturnType<typeof useEditorPlayer>;
