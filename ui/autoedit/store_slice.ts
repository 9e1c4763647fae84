// How a concern of the application store supplies its keys and actions:
// it gets the store's own set and get, typed for the whole state.
import type { AppState } from "../core/app_store";

export type StoreSet = (partial: Partial<AppState> | ((state: AppState) => Partial<AppState>)) => void;
export type StoreGet = () => AppState;
