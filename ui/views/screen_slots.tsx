// The screens the layout places, each filled in by its own part of the
// interface; until then they hold only their place.
import type { ReactNode } from "react";
import { ImportPanel as ImportScreen } from "../import/import_panel";

function Slot({ name, children }: { name: string; children?: ReactNode }) {
  return <section className={`slot slot-${name}`} data-screen={name}>{children}</section>;
}

export const Header = () => <header className="app-header" data-screen="header"><img src="/sorvane-logo.png" alt="Sorvane" width={28} height={28} /><span className="text-gradient">SORVANE</span></header>;
export const DaySidebar = () => <Slot name="sidebar" />;
export const ImportPanel = () => <Slot name="import"><ImportScreen /></Slot>;
export const EditorScreen = () => <Slot name="editor" />;
export const RenderQueueScreen = () => <Slot name="queue" />;
export const BookingQrCard = () => <Slot name="booking" />;
export const InstallBanner = () => null;
export const PhotoReviewDialog = () => null;
