// The render queue screen on a seeded store and a fixed clock, used as the
// operator uses it.
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { RenderQueueItem } from "../queue/render_queue_item";
import { useAppStore } from "../core/app_store";
import { deliveryStateLabel } from "../delivery/delivery_failure";
import { groupHistoryByDay, historyDayLabel, queueSections } from "./queue_sections";
import { RenderQueueView } from "./render_queue_view";
import { at, customer, mount, queueItem } from "./testing/queue_items";

const deliveryStates = new Map<string, string>();
vi.mock("../delivery/send_render", async (original) => ({
  ...(await original<typeof import("../delivery/send_render")>()),
  lastDeliveryState: (id: string) => deliveryStates.get(id),
}));

// The store's own Send steps, kept before each case replaces them with spies.
const { requestSendRender, cancelSendCheck } = useAppStore.getState();
const sendSteps = { requestSendRender, cancelSendCheck };

let ui: Awaited<ReturnType<typeof mount>>;
const actions = () => useAppStore.getState() as unknown as Record<string, ReturnType<typeof vi.fn>>;

async function seed(renderQueue: RenderQueueItem[], more: Record<string, unknown> = {}) {
  await act(async () => useAppStore.setState({ renderQueue, ...more }));
}
const headings = () => [...ui.host.querySelectorAll(".queue-section-header h3")].map((h) => h.textContent);
const row = (item: RenderQueueItem) => ui.host.querySelector(`[data-render="${item.id}"]`)!;
const rowButtons = (item: RenderQueueItem) => ui.buttonNames(row(item).querySelector(".queue-row-buttons")!);
const emailInput = () => ui.host.querySelector<HTMLInputElement>('input[type="email"]');

beforeEach(async () => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(new Date(2026, 11, 17, 23, 59));
  deliveryStates.clear();
  useAppStore.setState({
    renderQueue: [], activeRender: null, importedVideos: [], video: null, isBatchProcessing: false, batchProgress: null, selectedCustomerId: null,
    setView: vi.fn(), sendAllReady: vi.fn(async () => {}), requestSendRender: vi.fn(), cancelRender: vi.fn(),
    retryRender: vi.fn(), archiveRender: vi.fn(), removeFromQueue: vi.fn(), editRender: vi.fn(),
  });
  ui = await mount(<RenderQueueView />);
});

afterEach(() => {
  ui.unmount();
  vi.useRealTimers();
});

describe("render queue: header and sections", () => {
  it("an empty queue shows zero counts, the empty panel and no section", async () => {
    expect(ui.text()).toContain("0 pending • 0 ready to send");
    expect(ui.text()).not.toContain("uploading");
    expect(ui.text()).toContain("Nothing in the queue yet");
    expect(ui.text()).toContain("Add an edit to the queue — it renders here, then you choose when to send.");
    expect(headings()).toEqual([]);
    await ui.click("Back to workspace", ui.host.querySelector(".queue-empty")!);
    expect(actions().setView).toHaveBeenLastCalledWith("import");
    await act(async () => useAppStore.setState({ video: { path: "/a.mp4" } as never }));
    await ui.click("Back to workspace", ui.host.querySelector(".queue-header")!);
    expect(actions().setView).toHaveBeenLastCalledWith("edit");
  });

  it("sorts items into sections, and midnight moves yesterday's deliveries and unsent work", async () => {
    const sentToday = queueItem({ status: "Complete", sent_at: at(22), created_at: at(20), customer: customer("Ann") });
    const ready = queueItem({ status: "Complete", created_at: at(21) });
    const queued = queueItem({ status: "Queued", created_at: at(23) });
    const uploading = queueItem({ status: "Uploading", created_at: at(21), progress: 30 });
    const sentEarlier = queueItem({ status: "Complete", sent_at: at(10, 0, -1), created_at: at(9, 0, -1) });
    const archivedToday = queueItem({ status: "Complete", sent_at: at(11), archived_at: at(12), created_at: at(9) });
    const cancelled = queueItem({ status: "Cancelled", created_at: at(8) });
    const failed = queueItem({ status: "Failed", created_at: at(8), error: "Render failed: disk full" });
    await seed([sentToday, ready, queued, uploading, sentEarlier, archivedToday, cancelled, failed]);

    expect(ui.text()).toContain("1 pending • 1 ready to send • 1 uploading");
    expect(headings()).toEqual(["Ready to Send (2)", "Queued (1)", "Delivered Today (1)", "Failed (2)", "History (2)"]);
    expect(ui.text()).not.toContain("unsent from previous days");
    expect(ui.buttonNames().filter((name) => name.includes("delivered"))).toEqual(["Today — 1 delivered", "Yesterday — 1 delivered"]);
    expect(row(failed).textContent).toContain("Render failed: disk full");

    // An archived item of today is under History "Today" and cannot be archived again.
    await ui.click("Today — 1 delivered");
    expect(rowButtons(archivedToday)).not.toContain("Archive");
    expect(row(sentEarlier)).toBeNull();
    await ui.click("Yesterday — 1 delivered");
    expect(rowButtons(sentEarlier)).toContain("Archive");
    await ui.click("Archive", row(sentEarlier));
    expect(actions().archiveRender).toHaveBeenCalledWith(sentEarlier.id);

    vi.setSystemTime(new Date(2026, 11, 18, 0, 1));
    await seed([...useAppStore.getState().renderQueue]);
    expect(headings()).toEqual(["Ready to Send (2)", "Queued (1)", "Failed (2)", "History (3)"]);
    // Every item not delivered and queued before today counts, whatever its status.
    expect(ui.text()).toContain("5 unsent from previous days");
  });

  it("Delivered Today lists each customer once, with their latest video; the earlier one goes to the history", async () => {
    const noah = customer("Noah");
    const first = queueItem({ status: "Complete", sent_at: at(11), created_at: at(10), customer: noah });
    const second = queueItem({ status: "Complete", sent_at: at(15), created_at: at(14), customer: noah });
    const ann = queueItem({ status: "Complete", sent_at: at(12), created_at: at(11), customer: customer("Ann") });
    await seed([first, second, ann]);
    expect(headings()).toEqual(["Delivered Today (2)", "History (1)"]);
    const delivered = ui.host.querySelector(".queue-section")!;
    expect([...delivered.querySelectorAll("[data-render]")].map((shown) => shown.getAttribute("data-render"))).toEqual([second.id, ann.id]);
    await ui.click("Today — 1 delivered");
    expect(row(first)).not.toBeNull();
  });

  it("marks the rows of the customer picked in the day list", async () => {
    const bo = customer("Bo");
    const ready = queueItem({ status: "Complete", created_at: at(21), customer: bo });
    const other = queueItem({ status: "Complete", created_at: at(21), customer: customer("Cy") });
    await seed([ready, other], { selectedCustomerId: bo.id });
    expect(row(ready).getAttribute("aria-current")).toBe("true");
    expect(row(other).getAttribute("aria-current")).toBeNull();
  });

  it("the row of the item being rendered shows progress, then its completion stage", async () => {
    const item = queueItem({ status: "Processing", progress: 40, customer: customer("Bo") });
    await seed([item], { activeRender: { ...item } });
    expect(headings()[0]).toBe("Currently Rendering");
    const active = ui.host.querySelector(".queue-row-active")!;
    expect(active.textContent).toContain("40% complete");
    await seed([{ ...item, completion_stage: "Extracting stills…" }]);
    expect(ui.host.querySelector(".queue-row-active")!.textContent).toContain("Extracting stills…");
    await ui.click("Cancel", ui.host.querySelector(".queue-row-active")!);
    expect(actions().cancelRender).toHaveBeenCalledWith(item.id);
  });
});

describe("render queue: sending", () => {
  const ready = (name: string, email: string, fields: Partial<RenderQueueItem> = {}) =>
    queueItem({ status: "Complete", customer: customer(name, email), completed_at: at(10, 5), ...fields });

  it("offers Send All from two sendable items, and shows a running batch's progress", async () => {
    const first = ready("Ann", "ann@dz.test");
    const noAddress = ready("Bo", "");
    await seed([first, noAddress]);
    expect(ui.button("Send All")).toBeUndefined();
    const second = ready("Cy", "cy@dz.test");
    await seed([first, noAddress, second]);
    await ui.click("Send All");
    expect(actions().sendAllReady).toHaveBeenCalledTimes(1);
    await seed([first, noAddress, second], { isBatchProcessing: true, batchProgress: { current: 1, total: 2, currentName: "Cy" } });
    expect(ui.button("Sending 1/2")?.disabled).toBe(true);
    await seed([first, noAddress, second], { batchProgress: null });
    expect(ui.button("Sending ...")?.disabled).toBe(true);
  });

  it("without an address: Upload and + Email, then Uploaded once the video is up", async () => {
    const item = ready("Bo", "");
    await seed([item]);
    expect(row(item).textContent).toContain("0 clips • No email");
    expect(rowButtons(item)).toEqual(["Preview", "Edit", "Upload", "+ Email"]);
    await ui.click("Upload", row(item));
    expect(actions().requestSendRender).toHaveBeenCalledWith(item.id, undefined);

    await seed([{ ...item, uploaded_video_url: "https://cdn.test/v.mp4" }]);
    expect(rowButtons(item)).toEqual(["Preview", "Edit", "Uploaded", "+ Email"]);
    expect(ui.button("Uploaded", row(item))?.disabled).toBe(true);
  });

  it("counts the clips the operator chose, not the rendered pieces and the dropzone's intro and outro", async () => {
    const piece = (path: string, fields = {}) => ({ path, trim_in: 0, trim_out: 5, duration: 5, order: 0, ...fields });
    const jump = piece("/jump.mp4", { video_type: "skydive" });
    const landing = piece("/landing.mp4", { video_type: "landing" });
    const left = piece("/left-out.mp4", { included: false });
    const intro = piece("/branding/intro.mp4", { video_type: "intro" });
    const outro = piece("/branding/outro.mp4", { video_type: "outro" });
    const item = ready("Bo", "", {
      source_clips: [jump, landing, left],
      clips: [intro, jump, { ...jump, trim_in: 6, trim_out: 9 }, landing, outro],
    });
    await seed([item]);
    expect(row(item).textContent).toContain("2 clips • No email");
  });

  it("the e-mail editor hides the send buttons, sends the typed address, and Cancel forgets it", async () => {
    const item = ready("Bo", "", { clips: [{ path: "/a.mp4", trim_in: 0, trim_out: 5, duration: 5, order: 0 }] });
    await seed([item]);
    expect(row(item).textContent).toContain("1 clip • No email");
    await ui.click("+ Email", row(item));
    expect(rowButtons(item)).toEqual(["Preview", "Edit"]);
    const editor = ui.host.querySelector(".queue-email-editor")!;
    await ui.type(emailInput()!, "bo@dz");
    expect(ui.button("Send", editor)?.disabled).toBe(true);
    await ui.type(emailInput()!, "bo@dz.test");
    await ui.click("Send", editor);
    expect(actions().requestSendRender).toHaveBeenLastCalledWith(item.id, "bo@dz.test");

    await ui.click("Cancel", editor);
    expect(emailInput()).toBeNull();
    expect(rowButtons(item)).toEqual(["Preview", "Edit", "Upload", "+ Email"]);
    await ui.click("+ Email", row(item));
    expect(emailInput()!.value).toBe("");
  });

  it("the pencil edits the address on file and the edited address is what is sent", async () => {
    const item = ready("Ann", "ann@dz.test");
    await seed([item]);
    expect(ui.button("Send", row(item))?.title).toBe("Send to ann@dz.test");
    await ui.click("Send", row(item));
    expect(actions().requestSendRender).toHaveBeenLastCalledWith(item.id, undefined);

    await ui.click("Edit email before sending", row(item));
    expect(emailInput()!.value).toBe("ann@dz.test");
    await ui.type(emailInput()!, "ann.lee@dz.test");
    await ui.click("Send", ui.host.querySelector(".queue-email-editor")!);
    expect(actions().requestSendRender).toHaveBeenLastCalledWith(item.id, "ann.lee@dz.test");
    await ui.click("Cancel", ui.host.querySelector(".queue-email-editor")!);
    expect(rowButtons(item)).toContain("Send");
  });

  it("an invalid address on file keeps Send disabled with its reason", async () => {
    const item = ready("Ann", "ann@dz");
    await seed([item]);
    const send = ui.button("Send", row(item))!;
    expect([send.disabled, send.title]).toEqual([true, "Invalid email address"]);
  });

  it("shows the delivery label of the item's last send in this run only", async () => {
    const items = ["notification_queued", "notification_queued_force", "already_delivered", "uploaded_no_contact", "other"]
      .map((state, index) => {
        const item = ready(`N${index}`, "", { sent_at: at(9), uploaded_video_url: "u" });
        deliveryStates.set(item.id, state);
        return item;
      });
    const notSentThisRun = ready("Zed", "", { sent_at: at(9) });
    await seed([...items, notSentThisRun]);
    const labels = [...items, notSentThisRun].map((item) => row(item).querySelector(".queue-row-label")?.textContent ?? null);
    expect(labels).toEqual([
      "Email queued for delivery", "Email queued for delivery", "Customer already received this video",
      "Uploaded — no email on file yet", null, null,
    ]);
  });
});

describe("render queue: failed items, editing again and preview", () => {
  it("a Cancelled item offers Dismiss only, behind a confirmation", async () => {
    const item = queueItem({ status: "Cancelled" });
    await seed([item]);
    expect(headings()).toEqual(["Failed (1)"]);
    expect(rowButtons(item)).toEqual(["Dismiss"]);
    await ui.click("Dismiss", row(item));
    expect(ui.text()).toContain("Dismiss this render?");
    await ui.clickOn(ui.host.querySelector(".overlay")!);
    expect(ui.text()).not.toContain("Dismiss this render?");
    await ui.click("Dismiss", row(item));
    await ui.click("Dismiss", ui.host.querySelector('[role="dialog"]')!);
    expect(actions().removeFromQueue).toHaveBeenCalledWith(item.id);
    expect(ui.host.querySelector('[role="dialog"]')).toBeNull();
  });

  it("a Failed item can be retried", async () => {
    const item = queueItem({ status: "Failed" });
    await seed([item]);
    expect(rowButtons(item)).toEqual(["Retry", "Dismiss"]);
    await ui.click("Retry", row(item));
    expect(actions().retryRender).toHaveBeenCalledWith(item.id);
  });

  it("editing asks before replacing an import and goes straight to the editor without one", async () => {
    const item = queueItem({ status: "Complete", sent_at: at(9) });
    await seed([item]);
    await ui.click("Edit", row(item));
    expect(actions().editRender).toHaveBeenCalledWith(item.id);

    actions().editRender.mockClear();
    await seed([item], { importedVideos: [{ path: "/x.mp4" }] });
    await ui.click("Edit", row(item));
    expect(ui.text()).toContain("You currently have 1 video imported.");
    await ui.click("Cancel", ui.host.querySelector('[role="dialog"]')!);
    expect(actions().editRender).not.toHaveBeenCalled();
    await seed([item], { importedVideos: [{ path: "/x.mp4" }, { path: "/y.mp4" }] });
    await ui.click("Edit", row(item));
    expect(ui.text()).toContain("You currently have 2 videos imported.");
    await ui.click("Replace & Edit");
    expect(actions().editRender).toHaveBeenCalledWith(item.id);
  });

  it("previews the rendered file under the customer's name", async () => {
    const item = queueItem({ status: "Complete", output_path: "/renders/Ann Lee.mp4", customer: customer("Ann Lee") });
    await seed([item]);
    await ui.click("Preview", row(item));
    expect(ui.text()).toContain("Preview: Ann Lee");
    expect(ui.host.querySelector("video")!.getAttribute("src")).toBe("/asset/%2Frenders%2FAnn%20Lee.mp4");
    await ui.click("Close");
    expect(ui.host.querySelector("video")).toBeNull();
  });

  // Chromium on Linux plays an HEVC file's sound but shows no picture.
  const loadWithoutPicture = async (video: HTMLVideoElement, how: "sound only" | "error") => {
    video.pause = vi.fn();
    await act(async () => {
      if (how === "error") video.dispatchEvent(new Event("error"));
      else video.dispatchEvent(new Event("loadedmetadata"));
    });
    return video.pause;
  };

  it("says why the picture cannot show and offers the 9:16 reel instead", async () => {
    const item = queueItem({
      status: "Complete", output_path: "/renders/Ann Lee.mp4", social_output_path: "/renders/ann_social.mp4",
      customer: customer("Ann Lee"),
    });
    await seed([item]);
    await ui.click("Preview", row(item));
    const pause = await loadWithoutPicture(ui.host.querySelector("video")!, "sound only");
    expect(pause).toHaveBeenCalled();
    expect(ui.host.querySelector("video")).toBeNull();
    expect(ui.host.querySelector('[role="status"] p')!.textContent).toBe(
      "This browser cannot show the picture of this video: it is encoded in HEVC (H.265), which this browser does " +
      "not decode. The video itself is fine and is delivered as it is. To watch it, open it in Sorvane's window or in " +
      "a video player: /renders/Ann Lee.mp4");
    await ui.click("Play the 9:16 reel");
    expect(ui.host.querySelector("video")!.getAttribute("src")).toBe("/asset/%2Frenders%2Fann_social.mp4");
    expect(ui.text()).toContain("The 9:16 reel, in place of the video this browser cannot show.");
  });

  it("keeps a video whose picture shows, and offers no reel that does not exist", async () => {
    const item = queueItem({ status: "Complete", output_path: "/renders/b.mp4", customer: customer("Bo") });
    await seed([item]);
    await ui.click("Preview", row(item));
    const video = ui.host.querySelector("video")!;
    Object.defineProperty(video, "videoWidth", { configurable: true, value: 1920 });
    await act(async () => video.dispatchEvent(new Event("loadedmetadata")));
    expect(ui.host.querySelector("video")).toBe(video);
    await loadWithoutPicture(video, "error");
    expect(ui.host.querySelector('[role="status"]')!.textContent).toContain("/renders/b.mp4");
    expect(ui.buttonNames(ui.host.querySelector('[role="status"]')!)).toEqual([]);
  });

  it("the stills strip stores the row's selection and forgets photos uploaded for an older one", async () => {
    const item = queueItem({
      status: "Complete", imported_photos: ["/p/1.jpg", "/p/2.jpg"], selected_photos: ["/p/1.jpg", "/p/2.jpg"],
      uploaded_photos_at: at(9),
    });
    await seed([item]);
    await ui.click("Open stills");
    // The grid is a dialog over the whole window, placed on the page's body.
    await ui.click("1.jpg", document.body);
    const stored = useAppStore.getState().renderQueue[0];
    expect(stored.selected_photos).toEqual(["/p/2.jpg"]);
    expect(stored.uploaded_photos_at).toBeUndefined();
  });
});

describe("render queue: pure rules", () => {
  it("labels history days and orders them newest first", () => {
    const now = new Date(2026, 11, 17, 0, 30);
    expect(historyDayLabel("2026-12-17", now)).toBe("Today");
    expect(historyDayLabel("2026-12-16", now)).toBe("Yesterday");
    expect(historyDayLabel("2026-12-14", now)).toBe(
      new Date(2026, 11, 14, 12).toLocaleDateString(undefined, { weekday: "short", day: "numeric", month: "short" }));
    const a = queueItem({ status: "Complete", sent_at: at(9, 0, -3) });
    const b = queueItem({ status: "Complete", sent_at: at(9) });
    const c = queueItem({ status: "Complete", sent_at: at(8, 0, -3) });
    const d = queueItem({ status: "Complete", created_at: at(7, 0, -1) });
    expect(groupHistoryByDay([a, b, c, d]).map(({ day, items }) => [day, items.map((item) => item.id)]))
      .toEqual([["2026-12-17", [b.id]], ["2026-12-16", [d.id]], ["2026-12-14", [a.id, c.id]]]);
  });

  it("knows only the four delivery states", () => {
    expect(deliveryStateLabel("toString")).toBeUndefined();
    expect(deliveryStateLabel(undefined)).toBeUndefined();
  });

  it("counts sendable items by a valid customer address", () => {
    const item = (email: string) => queueItem({ status: "Complete", customer: customer("X", email) });
    const sections = queueSections([item("a@b.co"), item("a@b"), item("a b@c.de"), item("")]);
    expect([sections.ready.length, sections.sendable.length]).toEqual([4, 1]);
  });
});

describe("render queue: a second video and a too short clip", () => {
  it("marks the row of a customer e-mailed already, and Send asks first naming the time; Cancel sends nothing", async () => {
    const noah = customer("Noah", "noah@dz.test");
    const first = queueItem({ status: "Complete", customer: noah, sent_at: at(14, 32), created_at: at(14) });
    const second = queueItem({ status: "Complete", customer: noah, created_at: at(15) });
    const emailed = new Date(at(14, 32)).toLocaleTimeString(undefined, { hour: "2-digit", minute: "2-digit" });
    useAppStore.setState({ ...sendSteps, sendCheckRenderId: null });
    await seed([first, second]);
    expect(row(second).textContent).toContain(`Second video — delivered ${emailed}`);
    expect(row(first).textContent).not.toContain("Second video");

    await ui.click("Send", row(second));
    const dialog = ui.host.querySelector('[role="dialog"]')!;
    expect(dialog.getAttribute("aria-label")).toBe("Send a second video?");
    expect(dialog.textContent).toContain(`Noah was e-mailed a video at ${emailed}. Sending this one e-mails them a second time.`);
    expect(ui.buttonNames(dialog)).toEqual(["Cancel", "Send again"]);
    await ui.click("Cancel", dialog);
    expect(ui.host.querySelector('[role="dialog"]')).toBeNull();
    expect(useAppStore.getState().renderQueue.find((item) => item.id === second.id)?.status).toBe("Complete");
  });

  it("warns on the row of a render holding a clip under a second", async () => {
    const clip = { path: "/a.mp4", trim_in: 12, trim_out: 12.1, duration: 60, order: 0, included: true };
    const flash = queueItem({ status: "Complete", customer: customer("Ava", "ava@dz.test"), source_clips: [clip], clips: [clip] });
    await seed([flash]);
    expect(row(flash).textContent).toContain("A clip of this video is only 0.1 s long — check it with Preview or Edit before sending.");
  });
});
