// Today's counts for the screens outside the day sidebar, worked out from
// the same entries, customer states and card facts the sidebar shows.
import { useMemo } from "react";
import { cardCounts, type CardCounts } from "../cards/card_fact";
import { useDayCards } from "../cards/use_day_cards";
import { useAppStore } from "../core/app_store";
import { localDateString } from "../core/local_date";
import { dayCounts, sidebarEntries, type DayCounts } from "./day_entries";

export interface TodayCounts {
  customers: DayCounts;
  cards: CardCounts;
}

export function useTodayCounts(): TodayCounts {
  const importedVideos = useAppStore((state) => state.importedVideos);
  const dayManifest = useAppStore((state) => state.dayManifest);
  const renderQueue = useAppStore((state) => state.renderQueue);
  const importBatchId = useAppStore((state) => state.importBatchId);
  const cards = useDayCards();
  return useMemo(() => {
    const today = localDateString(new Date());
    const groups = useAppStore.getState().getVideoGroups();
    const { entries } = sidebarEntries({ groups, dayManifest, renderQueue, importBatchId, pickedDay: today, today });
    return { customers: dayCounts(entries, dayManifest.length, renderQueue), cards: cardCounts(cards) };
  }, [importedVideos, dayManifest, renderQueue, importBatchId, cards]);
}
