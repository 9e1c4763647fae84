// The two delivery posters, drawn on a canvas of the web view from one frame
// of the video: the plain 1280 × 720 poster, and the e-mail poster with a
// play symbol and the video's length. Kept free of the store and the core so
// a test page can run it alone.
import { durationBadgeText } from "./completion_timing";

export const POSTER_WIDTH = 1280;
export const POSTER_HEIGHT = 720;
export const POSTER_JPEG_QUALITY = 0.9;

export const NO_CONTEXT_TEXT = "Canvas 2D context unavailable";
export const NO_IMAGE_DATA_TEXT = "Canvas produced no image data";

const PLAY_DIAMETER = 0.15 * POSTER_WIDTH;
const PLAY_SHADOW = "rgba(0, 0, 0, 0.35)";
const PLAY_SHADOW_BLUR = 24;
const PLAY_TRIANGLE = "#0A0E1A";
const BADGE_FILL = "rgba(10, 14, 26, 0.82)";
const BADGE_TEXT = "#F5F8FF";
const BADGE_HEIGHT = 52;
const BADGE_PADDING = 18;
const BADGE_MARGIN = 24;
// The platform's interface font first, then what Linux desktops ship.
const BADGE_FONT = '600 30px system-ui, -apple-system, "Segoe UI", Cantarell, "Noto Sans", "DejaVu Sans", sans-serif';

export interface DeliveryPosters {
  /** The plain poster, base64 JPEG without the data-address prefix. */
  poster: string;
  /** The e-mail poster, base64 JPEG without the data-address prefix. */
  emailPoster: string;
}

function base64Bytes(text: string): Uint8Array<ArrayBuffer> {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

function newPoster(): { canvas: HTMLCanvasElement; context: CanvasRenderingContext2D } {
  const canvas = document.createElement("canvas");
  canvas.width = POSTER_WIDTH;
  canvas.height = POSTER_HEIGHT;
  const context = canvas.getContext("2d");
  if (!context) throw new Error(NO_CONTEXT_TEXT);
  return { canvas, context };
}

/** The frame scaled to cover the poster, centred, its overhang cropped. */
function drawCovered(context: CanvasRenderingContext2D, frame: ImageBitmap): void {
  const scale = Math.max(POSTER_WIDTH / frame.width, POSTER_HEIGHT / frame.height);
  const width = frame.width * scale;
  const height = frame.height * scale;
  context.drawImage(frame, (POSTER_WIDTH - width) / 2, (POSTER_HEIGHT - height) / 2, width, height);
}

function drawPlaySymbol(context: CanvasRenderingContext2D): void {
  const x = POSTER_WIDTH / 2;
  const y = POSTER_HEIGHT / 2;
  const r = PLAY_DIAMETER / 2;
  context.save();
  context.shadowColor = PLAY_SHADOW;
  context.shadowBlur = PLAY_SHADOW_BLUR;
  context.fillStyle = "#FFFFFF";
  context.beginPath();
  context.arc(x, y, r, 0, Math.PI * 2);
  context.fill();
  context.restore();

  context.fillStyle = PLAY_TRIANGLE;
  context.beginPath();
  context.moveTo(x - 0.24 * r, y - 0.36 * r);
  context.lineTo(x + 0.38 * r, y);
  context.lineTo(x - 0.24 * r, y + 0.36 * r);
  context.closePath();
  context.fill();
}

function roundedRect(context: CanvasRenderingContext2D, left: number, top: number, width: number, height: number, radius: number) {
  context.beginPath();
  context.moveTo(left + radius, top);
  context.arcTo(left + width, top, left + width, top + height, radius);
  context.arcTo(left + width, top + height, left, top + height, radius);
  context.arcTo(left, top + height, left, top, radius);
  context.arcTo(left, top, left + width, top, radius);
  context.closePath();
}

function drawDurationBadge(context: CanvasRenderingContext2D, seconds: number): void {
  const text = durationBadgeText(seconds);
  context.font = BADGE_FONT;
  context.textBaseline = "middle";
  const width = Math.ceil(context.measureText(text).width) + 2 * BADGE_PADDING;
  const left = POSTER_WIDTH - BADGE_MARGIN - width;
  const top = POSTER_HEIGHT - BADGE_MARGIN - BADGE_HEIGHT;
  context.fillStyle = BADGE_FILL;
  roundedRect(context, left, top, width, BADGE_HEIGHT, Math.min(10, width / 2, BADGE_HEIGHT / 2));
  context.fill();
  context.fillStyle = BADGE_TEXT;
  context.fillText(text, left + BADGE_PADDING, top + BADGE_HEIGHT / 2 + 1);
}

function jpegBase64(canvas: HTMLCanvasElement): string {
  const address = canvas.toDataURL("image/jpeg", POSTER_JPEG_QUALITY);
  const comma = address.indexOf(",");
  const data = comma < 0 ? "" : address.slice(comma + 1);
  if (!address.startsWith("data:image/jpeg") || data === "") throw new Error(NO_IMAGE_DATA_TEXT);
  return data;
}

/** The two posters of a frame (base64 JPEG) of a video `durationSeconds` long. */
export async function composeDeliveryPosters(frameBase64: string, durationSeconds: number): Promise<DeliveryPosters> {
  const frame = await createImageBitmap(new Blob([base64Bytes(frameBase64)], { type: "image/jpeg" }));
  try {
    const plain = newPoster();
    drawCovered(plain.context, frame);
    const email = newPoster();
    drawCovered(email.context, frame);
    drawPlaySymbol(email.context);
    drawDurationBadge(email.context, durationSeconds);
    return { poster: jpegBase64(plain.canvas), emailPoster: jpegBase64(email.canvas) };
  } finally {
    frame.close();
  }
}
