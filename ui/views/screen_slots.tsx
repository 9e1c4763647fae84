// The screens the layout places, each filled in by its own part of the
// interface; until then they hold only their place.
import type { ReactNode } from "react";
import { useAppStore } from "../core/app_store";
import { EditorView } from "../editor/editor_view";
import { ImportPanel as ImportScreen } from "../import/import_panel";
import { RenderQueueView } from "../queueview/render_queue_view";
import { SelectedBookingCard } from "../sidebar/booking_qr_card";
import { DaySidebar as CustomerDaySidebar } from "../sidebar/day_sidebar";

function Slot({ name, children }: { name: string; children?: ReactNode }) {
  return <section className={`slot slot-${name}`} data-screen={name}>{children}</section>;
}

export { AppHeader as Header } from "../shell/app_header";
export const DaySidebar = () => (
  <Slot name="sidebar"><CustomerDaySidebar onImportMore={() => useAppStore.getState().setView("import")} /></Slot>
);
export const ImportPanel = () => <Slot name="import"><ImportScreen /></Slot>;
export const EditorScreen = () => <Slot name="editor"><EditorView /></Slot>;
export const RenderQueueScreen = () => <Slot name="queue"><RenderQueueView /></Slot>;
export const BookingQrCard = () => <Slot name="booking"><SelectedBookingCard /></Slot>;
export { UpdateBanner as InstallBanner } from "../shell/update_banner";
export { PhotoReviewDialog } from "../queueview/photo_review_dialog";
