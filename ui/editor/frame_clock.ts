// Display-frame requests, behind one object so tests can step frames by hand.
export interface FrameClock {
  request(callback: () => void): number;
  cancel(id: number): void;
}

export const frameClock: FrameClock = {
  request: (callback) => window.requestAnimationFrame(() => callback()),
  cancel: (id) => window.cancelAnimationFrame(id),
};
