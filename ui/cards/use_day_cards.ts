// The day's cards for a screen, each with its fact, re-read as the cards,
// the import or the queue change.
import { useMemo } from "react";
import { useAppStore } from "../core/app_store";
import { useStore } from "../core/store_kit";
import { dayCards, type DayCard } from "./card_fact";
import { cardStore } from "./card_state";

export function useDayCards(): DayCard[] {
  const cardRows = useStore(cardStore, (state) => state.cardRows);
  const detectedDrives = useStore(cardStore, (state) => state.detectedDrives);
  const importedVideos = useAppStore((state) => state.importedVideos);
  const importedPhotos = useAppStore((state) => state.importedPhotos);
  const renderQueue = useAppStore((state) => state.renderQueue);
  return useMemo(() => dayCards({
    cardRows, detectedDrives, importedVideos, importedPhotos,
    queuedClips: renderQueue.flatMap((item) => item.source_clips ?? []),
  }), [cardRows, detectedDrives, importedVideos, importedPhotos, renderQueue]);
}
