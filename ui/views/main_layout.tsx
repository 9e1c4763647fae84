// The signed-in layout: the day sidebar and one main screen beside it.
import { useEffect, useRef } from "react";
import { useAppStore } from "../core/app_store";
import { autoSelection, chooseMainScreen } from "./screen_choice";
import { BookingQrCard, DaySidebar, EditorScreen, ImportPanel, RenderQueueScreen } from "./screen_slots";

export const DAY_MANIFEST_PERIOD_MS = 30_000;

function useDayManifestReload(): void {
  useEffect(() => {
    const load = () => void useAppStore.getState().loadDayManifest();
    load();
    const timer = setInterval(load, DAY_MANIFEST_PERIOD_MS);
    window.addEventListener("focus", load);
    return () => {
      clearInterval(timer);
      window.removeEventListener("focus", load);
    };
  }, []);
}

// A new import of one customer selects that customer, once per batch.
function useAutoSelection(): void {
  const view = useAppStore((state) => state.view);
  const isProcessing = useAppStore((state) => state.isProcessing);
  const selectedCustomerId = useAppStore((state) => state.selectedCustomerId);
  const importedVideos = useAppStore((state) => state.importedVideos);
  const importBatchId = useAppStore((state) => state.importBatchId);
  const handled = useRef(importBatchId);
  useEffect(() => {
    const state = useAppStore.getState();
    const outcome = autoSelection(state, handled.current, state.getVideoGroups);
    if (!outcome) return;
    handled.current = outcome.handled;
    if (outcome.select) state.selectCustomer(outcome.select);
  }, [view, isProcessing, selectedCustomerId, importedVideos, importBatchId]);
}

// In the editor, the first clips arriving for the selected customer open it.
function useReopenOnArrival(): void {
  const view = useAppStore((state) => state.view);
  const selectedCustomerId = useAppStore((state) => state.selectedCustomerId);
  const clipCount = useAppStore((state) =>
    state.importedVideos.filter((clip) => clip.customer?.id === state.selectedCustomerId).length);
  const seen = useRef<{ id: string | null; count: number } | null>(null);
  useEffect(() => {
    if (view !== "edit") {
      seen.current = null;
      return;
    }
    const before = seen.current;
    seen.current = { id: selectedCustomerId, count: clipCount };
    if (before && selectedCustomerId && before.id === selectedCustomerId && before.count === 0 && clipCount > 0) {
      useAppStore.getState().selectCustomer(selectedCustomerId);
    }
  }, [view, selectedCustomerId, clipCount]);
}

export function MainLayout() {
  useDayManifestReload();
  useAutoSelection();
  useReopenOnArrival();
  const screen = useAppStore(chooseMainScreen);
  return (
    <div className="main-layout">
      <DaySidebar />
      <div className="main-screen">
        {screen === "queue" && <RenderQueueScreen />}
        {screen === "booking" && <BookingQrCard />}
        {screen === "editor" && <EditorScreen />}
        {/* Always mounted: its drive poll and copy listeners run in every view. */}
        <div hidden={screen !== "import"}>
          <ImportPanel />
        </div>
      </div>
    </div>
  );
}
