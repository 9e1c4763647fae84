// Esc closes the dialogs as it closes menus: the one opened last, and nothing
// under it, through the one mechanism every dialog uses.
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "../core/app_store";
import type { MusicTrack } from "../core/backend_records";
import { MusicPicker } from "../editor/music_picker";
import { StillsPicker } from "../editor/stills_picker";
import { installMediaStub } from "../editor/testing/media_stub";
import { PhotoReviewDialog } from "../queueview/photo_review_dialog";
import { RenderQueueView } from "../queueview/render_queue_view";
import { customer, queueItem } from "../queueview/testing/queue_items";
import { SupportReportDialog, type SupportDialogServices } from "../shell/support_report_dialog";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const TRACK: MusicTrack = {
  id: "local_mine", name: "Mine", file_url: "/music/mine.mp3", duration: 120, intro_end: 0, buildup_start: 0,
  drop_time: 45, outro_start: 100,
};
const supportServices: SupportDialogServices = {
  send: async () => ({ status: "sent", path: null, error: null }),
  pickImages: async () => null,
  canPickImages: async () => true,
  checkScreenshots: async () => [],
  authToken: () => undefined,
};

// A dialog's host: open until the dialog asks to close.
const useOpen = () => useState(true);

// Pressed where the operator's focus is, as the browser sends it.
const pressEscape = () => act(async () => {
  fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });
});
const dialogNamed = (name: string) => screen.queryByRole("dialog", { name });

beforeAll(installMediaStub);
beforeEach(() => {
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("Esc on a dialog", () => {
  it.each([
    ["Preview", async (): Promise<string> => {
      const item = queueItem({ status: "Complete", output_path: "/renders/ann.mp4", customer: customer("Ann Lee") });
      useAppStore.setState({ renderQueue: [item], activeRender: null });
      render(<RenderQueueView />);
      await act(async () => within(document.querySelector(`[data-render="${item.id}"]`) as HTMLElement)
        .getByRole("button", { name: "Preview" }).click());
      return "Preview: Ann Lee";
    }],
    ["Stills", async (): Promise<string> => {
      render(<StillsPicker photos={["/p/a.jpg"]} onSelectionChange={() => {}} />);
      await act(async () => screen.getByRole("button", { name: "Open stills" }).click());
      return "Review stills";
    }],
    ["Select Music", async (): Promise<string> => {
      function Host() {
        const [open, setOpen] = useOpen();
        return open ? <MusicPicker onClose={() => setOpen(false)} /> : null;
      }
      useAppStore.setState({ musicTracks: [TRACK], localMusicTracks: [TRACK] });
      render(<Host />);
      return "Select Music";
    }],
    ["Report an Issue", async (): Promise<string> => {
      function Host() {
        const [open, setOpen] = useOpen();
        return open ? <SupportReportDialog onClose={() => setOpen(false)} services={supportServices} /> : null;
      }
      await act(async () => { render(<Host />); });
      return "Report an Issue";
    }],
    ["Review photos", async (): Promise<string> => {
      const item = queueItem({ status: "Complete", imported_photos: ["/p/a.jpg"], selected_photos: ["/p/a.jpg"] });
      useAppStore.setState({
        renderQueue: [item], photoReviewRenderId: item.id,
        cancelPhotoReview: () => useAppStore.setState({ photoReviewRenderId: null }),
      });
      render(<PhotoReviewDialog />);
      return "Review photos before sending";
    }],
  ] as const)("closes %s", async (_, open) => {
    const name = await open();
    expect(dialogNamed(name)).not.toBeNull();
    const behind = vi.fn();
    window.addEventListener("keydown", behind);
    try {
      await pressEscape();
      expect(dialogNamed(name)).toBeNull();
      // The page's own keys (the editor's) never see the Esc that closed it.
      expect(behind).not.toHaveBeenCalled();
    } finally {
      window.removeEventListener("keydown", behind);
    }
  });

  it("closes only what opened last: the remove question before the music dialog", async () => {
    const onClose = vi.fn();
    useAppStore.setState({ musicTracks: [TRACK], localMusicTracks: [TRACK] });
    render(<MusicPicker onClose={onClose} />);
    await act(async () => screen.getByRole("button", { name: "Remove track" }).click());
    expect(screen.queryByRole("alertdialog", { name: "Remove track?" })).not.toBeNull();
    await pressEscape();
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(onClose).not.toHaveBeenCalled();
    await pressEscape();
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
