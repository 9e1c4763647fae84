// The booking card draws the customer's code so that a reader gets the same
// text back: the canvas is painted into a pixel buffer, framed by the card's
// white margin and decoded.
import jsQR from "jsqr";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { customer, mount } from "../queueview/testing/queue_items";
import { BookingQrCard } from "./booking_qr_card";
import { QR_PIXELS, qrMatrix } from "./qr_drawing";

// A 2D context that paints whole-pixel rectangles into RGBA bytes, as a canvas would.
class PixelContext {
  readonly data = new Uint8ClampedArray(QR_PIXELS * QR_PIXELS * 4);
  fillStyle = "#000000";
  fillRect(x: number, y: number, width: number, height: number) {
    const rgb = [1, 3, 5].map((at) => parseInt(this.fillStyle.slice(at, at + 2), 16));
    this.paint(x, y, width, height, [...rgb, 255]);
  }
  clearRect(x: number, y: number, width: number, height: number) {
    this.paint(x, y, width, height, [0, 0, 0, 0]);
  }
  private paint(x: number, y: number, width: number, height: number, rgba: number[]) {
    for (let row = y; row < y + height; row += 1) {
      for (let column = x; column < x + width; column += 1) this.data.set(rgba, (row * QR_PIXELS + column) * 4);
    }
  }
}

let contexts: PixelContext[];
let ui: Awaited<ReturnType<typeof mount>>;

beforeEach(() => {
  contexts = [];
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockImplementation(function getContext() {
    const context = new PixelContext();
    contexts.push(context);
    return context as never;
  });
});

afterEach(() => {
  ui?.unmount();
  vi.restoreAllMocks();
});

/** The white square as a phone sees it: the canvas inside the card's margin. */
function squareImage(context: PixelContext, margin: number) {
  const side = QR_PIXELS + 2 * margin;
  const image = new Uint8ClampedArray(side * side * 4).fill(255);
  for (let row = 0; row < QR_PIXELS; row += 1) {
    image.set(context.data.subarray(row * QR_PIXELS * 4, (row + 1) * QR_PIXELS * 4), ((row + margin) * side + margin) * 4);
  }
  return { image, side };
}

function readBack() {
  const margin = Number(ui.host.querySelector<HTMLElement>(".qr-square")!.dataset.quietZone);
  const { image, side } = squareImage(contexts.at(-1)!, margin);
  return { text: jsQR(image, side, side)?.data, margin };
}

describe("booking QR card", () => {
  it("draws the booking's code dark on white so that it reads back, within a margin of 4 modules", async () => {
    ui = await mount(<BookingQrCard customer={customer("Ann Lee", "", { qr_code: "SVN-7K2Q9", jump_time: "11:45" })} />);
    const { text, margin } = readBack();
    expect(text).toBe("SVN-7K2Q9");
    expect(margin).toBeGreaterThanOrEqual((4 * QR_PIXELS) / qrMatrix("SVN-7K2Q9")!.size);
    const colours = new Set<string>();
    const pixels = contexts.at(-1)!.data;
    for (let at = 0; at < pixels.length; at += 4) colours.add([...pixels.subarray(at, at + 4)].join(","));
    expect([...colours].sort()).toEqual(["10,14,21,255", "255,255,255,255"]);
    expect(ui.text()).toContain("Camera flyer · scan before jump");
    expect(ui.text()).toContain("SVN-7K2Q9Ann LeeJump 11:45");
    expect(ui.text()).toContain("Film this code before the jump — footage from the card then matches to Ann Lee automatically on import.");
  });

  it("draws again when the code changes", async () => {
    const ann = customer("Ann Lee", "", { qr_code: "SVN-1" });
    ui = await mount(<BookingQrCard customer={ann} />);
    await ui.rerender(<BookingQrCard customer={{ ...ann, qr_code: "https://dz.test/c/00042?src=flyer" }} />);
    expect(readBack().text).toBe("https://dz.test/c/00042?src=flyer");
  });

  it("a booking without a code says so and shows no code text", async () => {
    ui = await mount(<BookingQrCard customer={customer("Bo", "", { qr_code: "" })} />);
    expect(ui.host.querySelector("canvas")).toBeNull();
    expect(ui.text()).toContain("No QR assigned to this booking");
    expect(ui.host.querySelector("code")).toBeNull();
    expect(ui.text()).toContain("Jump today");
  });

  it("a code no symbol can hold leaves the square empty", async () => {
    ui = await mount(<BookingQrCard customer={customer("Cy", "", { qr_code: "x".repeat(4000) })} />);
    expect(contexts.at(-1)!.data.every((byte) => byte === 0)).toBe(true);
  });

  it("uses the smallest symbol that holds the text at level M", () => {
    expect(qrMatrix("SVN-7K2Q9")!.size).toBe(21);
    // 21 alphanumeric characters exceed version 1 at level M (20), not version 2 (38).
    expect(qrMatrix("SVN-7K2Q9-ABCDEFGHIJK")!.size).toBe(25);
  });
});
