// The photo review before a manual send, on a seeded store.
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { authStore } from "../core/auth_store";
import type { RenderQueueItem } from "../queue/render_queue_item";
import { useAppStore } from "../core/app_store";
import { PhotoReviewDialog } from "./photo_review_dialog";
import { customer, mount, queueItem } from "./testing/queue_items";

let ui: Awaited<ReturnType<typeof mount>>;
const confirm = vi.fn(async () => true);
const cancel = vi.fn();
const photos = ["/p/a.jpg", "/p/b.jpg", "/p/c.jpg"];

const signIn = (photoPrice: number | null | undefined) =>
  authStore.setState({ user: { email: "op@dz.test", dropzone: { photo_price_cents: photoPrice } }, isAuthenticated: true });

async function review(item: RenderQueueItem) {
  await act(async () => useAppStore.setState({ renderQueue: [item], photoReviewRenderId: item.id }));
}
const dialog = () => ui.host.querySelector('[role="dialog"][aria-label="Review photos before sending"]');
const tickBox = () => ui.host.querySelector<HTMLInputElement>('input[type="checkbox"]');

beforeEach(async () => {
  confirm.mockClear();
  cancel.mockClear();
  signIn(null);
  useAppStore.setState({ renderQueue: [], photoReviewRenderId: null, confirmPhotoReviewSend: confirm, cancelPhotoReview: cancel });
  ui = await mount(<PhotoReviewDialog />);
});

afterEach(() => ui.unmount());

describe("photo review", () => {
  it("opens only for an item with photos, starting from its stored selection", async () => {
    expect(dialog()).toBeNull();
    await review(queueItem({ status: "Complete" }));
    expect(dialog()).toBeNull();
    await review(queueItem({ status: "Complete", customer: customer("Ann"), imported_photos: photos, selected_photos: ["/p/b.jpg"] }));
    expect(dialog()).not.toBeNull();
    expect(ui.text()).toContain("Before sending to Ann — 1 of 3 selected");
    expect(ui.text()).toContain("1 of 3 photos will be sent with the video.");
    expect([...ui.host.querySelectorAll(".photo-tile")].map((tile) => tile.getAttribute("aria-pressed")))
      .toEqual(["false", "true", "false"]);
  });

  it("sends the photos in stored order whatever the order of clicks", async () => {
    await review(queueItem({ status: "Complete", imported_photos: photos, selected_photos: [] }));
    expect(ui.text()).toContain("Before sending — 0 of 3 selected");
    await ui.click("c.jpg");
    await ui.click("a.jpg");
    await ui.click("Send to customer");
    expect(confirm).toHaveBeenCalledWith(["/p/a.jpg", "/p/c.jpg"], false);
  });

  it("with photo sales off shows no tick box and passes the stored purchased value", async () => {
    await review(queueItem({ status: "Complete", imported_photos: photos, photos_purchased_upfront: true }));
    expect(ui.text()).toContain("3 of 3 selected");
    expect(tickBox()).toBeNull();
    await ui.click("Send to customer");
    expect(confirm).toHaveBeenCalledWith(photos, true);
  });

  it("a price of 0 turns photo sales on; an empty selection hides the box, keeps its value and still sends", async () => {
    signIn(0);
    await review(queueItem({ status: "Complete", selected_photos: photos }));
    expect(tickBox()).not.toBeNull();
    await act(async () => tickBox()!.click());
    await ui.click("Deselect all");
    expect(tickBox()).toBeNull();
    expect(ui.text()).toContain("No photos selected — only the video will be sent.");
    await ui.click("Send to customer");
    expect(confirm).toHaveBeenCalledWith([], true);
  });

  it("Back and a click outside send nothing; reopening starts again from the stored values", async () => {
    const item = queueItem({ status: "Complete", imported_photos: photos });
    await review(item);
    await ui.click("Deselect all");
    await ui.click("Back");
    await ui.clickOn(ui.host.querySelector(".overlay")!);
    expect(cancel).toHaveBeenCalledTimes(2);
    expect(confirm).not.toHaveBeenCalled();

    await act(async () => useAppStore.setState({ photoReviewRenderId: null }));
    expect(dialog()).toBeNull();
    await review(item);
    expect(ui.text()).toContain("3 of 3 selected");
    await ui.click("Select all");
    await ui.click("Send to customer");
    expect(confirm).toHaveBeenCalledWith(photos, false);
  });
});
