// A stand-in for the media elements jsdom leaves unimplemented: position,
// paused state, readiness, and play/pause/load that only record. Also a
// frame clock stepped by hand.
import { vi } from "vitest";
import { frameClock } from "../frame_clock";

interface MediaState {
  currentTime: number;
  paused: boolean;
  readyState: number;
  refusePlay: boolean;
  seeks: number[];
}

const states = new WeakMap<HTMLMediaElement, MediaState>();
export function media(element: HTMLMediaElement): MediaState {
  let state = states.get(element);
  if (!state) {
    state = { currentTime: 0, paused: true, readyState: 4, refusePlay: false, seeks: [] };
    states.set(element, state);
  }
  return state;
}

export function installMediaStub(): void {
  const proto = HTMLMediaElement.prototype;
  Object.defineProperty(proto, "currentTime", {
    configurable: true,
    get(this: HTMLMediaElement) { return media(this).currentTime; },
    set(this: HTMLMediaElement, t: number) {
      media(this).currentTime = t;
      media(this).seeks.push(t);
    },
  });
  Object.defineProperty(proto, "paused", { configurable: true, get(this: HTMLMediaElement) { return media(this).paused; } });
  Object.defineProperty(proto, "readyState", { configurable: true, get(this: HTMLMediaElement) { return media(this).readyState; } });
  proto.play = vi.fn(function (this: HTMLMediaElement) {
    if (media(this).refusePlay) return Promise.reject(new Error("NotAllowedError"));
    media(this).paused = false;
    return Promise.resolve();
  });
  proto.pause = vi.fn(function (this: HTMLMediaElement) { media(this).paused = true; });
  proto.load = vi.fn();
}

/** Display frames run only when the test says so. */
export function manualFrames() {
  let queue = new Map<number, () => void>();
  let next = 1;
  vi.spyOn(frameClock, "request").mockImplementation((callback) => {
    const id = next++;
    queue.set(id, callback);
    return id;
  });
  vi.spyOn(frameClock, "cancel").mockImplementation((id) => { queue.delete(id); });
  return {
    pending: () => queue.size,
    /** Runs the frame callbacks waiting now (not the ones they ask for). */
    step() {
      const due = queue;
      queue = new Map();
      for (const callback of due.values()) callback();
    },
  };
}
