// The screens the layout places, each filled in by its own part of the
// interface; until then they hold only their place.
import type { ReactNode } from "react";
import { CardMonitorHost } from "../cards/card_monitor_host";
import { EditorView } from "../editor/editor_view";

function Slot({ name, children }: { name: string; children?: ReactNode }) {
  return <section className={`slot slot-${name}`} data-screen={name}>{children}</section>;
}

export { AppHeader as Header } from "../shell/app_header";
export const DaySidebar = () => <Slot name="sidebar" />;
export const ImportPanel = () => <Slot name="import"><CardMonitorHost /></Slot>;
export const EditorScreen = () => <Slot name="editor"><EditorView /></Slot>;
export const RenderQueueScreen = () => <Slot name="queue" />;
export const BookingQrCard = () => <Slot name="booking" />;
export { UpdateBanner as InstallBanner } from "../shell/update_banner";
export const PhotoReviewDialog = () => null;
