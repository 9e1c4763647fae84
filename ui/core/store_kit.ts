// The state library, imported only here so the rest of the interface
// depends on one small surface of it.
export { create } from "zustand";
export type { StoreApi, UseBoundStore } from "zustand";
export { createStore } from "zustand/vanilla";
export { useStore } from "zustand";
export { createJSONStorage, persist } from "zustand/middleware";
