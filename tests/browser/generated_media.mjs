// Footage made when a browser test runs: a clip that films a booking's QR
// code, a scripted jump with telemetry, and a camera card of such clips
// staged beside the volumes root and moved in whole, the way a mount
// appears (no drive poll sees half a card).
import { existsSync, mkdirSync, renameSync } from "node:fs";
import path from "node:path";
import { jumpClip as worldJumpClip, qrClip as worldQrClip } from "../../tools/fixtures/card_world.mjs";

/** Exits 77 (skipped) when a tool the footage needs is not installed. */
export function requireMediaTools() {
  for (const tool of ["/usr/bin/ffmpeg", "/usr/bin/qrencode"]) {
    if (!existsSync(tool)) {
      console.log(`${tool} is not installed; skipping`);
      process.exit(77);
    }
  }
}

// The clips are the card world's own (tools/fixtures/card_world.mjs).
/** A clip of `seconds` with `code` as a QR code in the picture. */
export const qrClip = (file, code, seconds = 3) => worldQrClip(file, code, { seconds });

/** A small scripted jump (plane, freefall, canopy) with its telemetry. */
export const jumpClip = (fixtureProgram, file) => worldJumpClip(fixtureProgram, file);

/**
 * A camera card `name` in `stagingRoot` whose DCIM folder holds the QR clip
 * of `code` (GX010001.MP4, `qrSeconds` long) and a jump (GX010002.MP4). `insert(volumes)`
 * moves it under the volumes root; resolves with the card's path.
 */
export function stagedCard(stagingRoot, name, fixtureProgram, code, qrSeconds = 3) {
  const staging = path.join(stagingRoot, name);
  const clips = path.join(staging, "DCIM", "100GOPRO");
  mkdirSync(clips, { recursive: true });
  qrClip(path.join(stagingRoot, `${name}-GX010001.MP4`), code, qrSeconds);
  renameSync(path.join(stagingRoot, `${name}-GX010001.MP4`), path.join(clips, "GX010001.MP4"));
  jumpClip(fixtureProgram, path.join(clips, "GX010002.MP4"));
  return {
    staging,
    clips,
    insert(volumes) {
      const cardPath = path.join(volumes, name);
      renameSync(staging, cardPath);
      return cardPath;
    },
  };
}
