// The reactions that follow store changes, registered once in a fixed order.
// One subscriber runs them; a change a reaction makes is queued and runs
// them all again afterwards with the store's fresh state, instead of the
// nested, stale notification the state library would give.
import { useAppStore, type AppState } from "./app_store";
import { authStore } from "./auth_store";
import { filmingModeFor, defaultFilmingMode } from "./dropzone_settings";
import { switchDropzoneIfNeeded } from "./dropzone_switch";
import { queuePersistence } from "../queue/queue_persistence";

export type StoreReaction = (state: AppState, previous: AppState) => void;

/** Keeps the chosen filming mode with the customer it was chosen for. */
export const syncFilmingMode: StoreReaction = (state, previous) => {
  const customerId = state.customer?.id;
  const customerChanged = customerId !== previous.customer?.id;
  if (!customerId || (!customerChanged && state.filmingModeByCustomer === previous.filmingModeByCustomer)) return;
  const modes = state.filmingModeByCustomer;
  if (customerChanged && !previous.customer && !Object.hasOwn(modes, customerId) &&
      state.filmingMode !== defaultFilmingMode()) {
    // A mode chosen before any customer was picked goes with the first one.
    useAppStore.setState({ filmingModeByCustomer: { ...modes, [customerId]: state.filmingMode } });
    return;
  }
  const mode = filmingModeFor(customerId, modes);
  if (mode !== state.filmingMode) useAppStore.setState({ filmingMode: mode });
};

export interface LaterReactions {
  queuePersistence?: StoreReaction;
  editSessionAutoSave?: StoreReaction;
}

/** Registers the reactions, in their order; returns a function that removes them. */
export function startStoreReactions(later: LaterReactions = {}): () => void {
  const reactions = [later.queuePersistence ?? queuePersistence, later.editSessionAutoSave, syncFilmingMode]
    .filter((reaction): reaction is StoreReaction => reaction !== undefined);
  const waiting: AppState[] = [];
  let running = false;

  const stopApp = useAppStore.subscribe((_state, previous) => {
    waiting.push(previous);
    if (running) return;
    running = true;
    try {
      while (waiting.length > 0) {
        const before = waiting.shift()!;
        for (const reaction of reactions) reaction(useAppStore.getState(), before);
      }
    } finally {
      running = false;
    }
  });
  const stopAuth = authStore.subscribe((auth) => switchDropzoneIfNeeded(auth, (changes) => useAppStore.setState(changes)));
  return () => {
    stopApp();
    stopAuth();
  };
}
