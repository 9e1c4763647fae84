// The booking's code as a QR symbol: error correction M in the smallest
// version that holds the text, drawn module by module on whole pixels so the
// edges stay sharp at any module count.
import { create } from "qrcode";

export const QR_PIXELS = 176;
export const QR_DARK = "#0a0e15";
export const QR_LIGHT = "#ffffff";
/** The white border readers need around a symbol, in modules. */
export const QUIET_ZONE_MODULES = 4;

export interface QrMatrix {
  size: number;
  isDark(row: number, column: number): boolean;
}

/** The symbol of `text`, or null when the text cannot be encoded (too long for any version). */
export function qrMatrix(text: string): QrMatrix | null {
  try {
    const { modules } = create(text, { errorCorrectionLevel: "M" });
    return { size: modules.size, isDark: (row, column) => modules.get(row, column) === 1 };
  } catch {
    return null;
  }
}

/** The white margin, in pixels, that gives a symbol drawn at `pixels` its quiet zone. */
export const quietZonePixels = (size: number, pixels = QR_PIXELS): number => Math.ceil((QUIET_ZONE_MODULES * pixels) / size);

type Painter = Pick<CanvasRenderingContext2D, "fillRect"> & { fillStyle: CanvasRenderingContext2D["fillStyle"] };

/** Paints the symbol edge to edge over `pixels` × `pixels`, light first, then each dark module. */
export function drawQr(context: Painter, matrix: QrMatrix, pixels = QR_PIXELS): void {
  const edge = (index: number) => Math.round((index * pixels) / matrix.size);
  context.fillStyle = QR_LIGHT;
  context.fillRect(0, 0, pixels, pixels);
  context.fillStyle = QR_DARK;
  for (let row = 0; row < matrix.size; row += 1) {
    for (let column = 0; column < matrix.size; column += 1) {
      if (!matrix.isDark(row, column)) continue;
      const x = edge(column);
      const y = edge(row);
      context.fillRect(x, y, edge(column + 1) - x, edge(row + 1) - y);
    }
  }
}
