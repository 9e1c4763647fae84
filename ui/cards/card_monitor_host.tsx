// Runs the card monitor while the signed-in layout is shown, and asks the
// operator before formatting is switched on. The dialog is placed on the
// page itself, so it shows whichever view hides the import panel.
import { useEffect } from "react";
import { createPortal } from "react-dom";
import { useStore } from "../core/store_kit";
import type { CardIngest } from "./card_ingest";
import { cardIngest } from "./card_ingest_run";
import { activeCardMonitor, startCardMonitor, stopCardMonitor, type CardMonitorOptions } from "./card_monitor";
import { cardStore } from "./card_state";
import { FormatConfirmDialog } from "./format_confirm_dialog";

export function CardMonitorHost({ ingest = cardIngest, pickFolder }: {
  ingest?: CardIngest;
  pickFolder?: CardMonitorOptions["pickFolder"];
}) {
  useEffect(() => {
    const monitor = startCardMonitor({ ingest, pickFolder });
    return () => stopCardMonitor(monitor);
  }, [ingest, pickFolder]);

  const asking = useStore(cardStore, (state) => state.formatConfirmOpen);
  const backupWithFolder = useStore(cardStore, (state) => state.backupEnabled && !!state.backupRoot);
  if (!asking) return null;
  return createPortal(
    <FormatConfirmDialog
      backupWithFolder={backupWithFolder}
      onCancel={() => activeCardMonitor()?.cancelFormatConfirm()}
      onConfirm={() => activeCardMonitor()?.confirmFormat()}
    />,
    document.body,
  );
}
