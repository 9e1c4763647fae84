// The delivery posters drawn by the interface's own code on Chromium's
// canvas, judged by the colours of sampled pixels: the frame covers the
// poster (centred, the overhang cropped); the e-mail poster adds the white
// play circle with its shadow, the dark triangle, and the duration badge with
// its light text 18 px inside each end.
//
//   node delivery_posters.test.mjs
//
// Exits 77 (skipped) only when chromium or playwright-core is not installed.
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath } from "node:url";
import assert from "node:assert/strict";
import { openChromium, privateHome, requireChromium } from "./page_session.mjs";

const uiDir = fileURLToPath(new URL("../../ui/", import.meta.url));
const chromium = await requireChromium();

async function postersBundle() {
  const esbuild = createRequire(path.join(uiDir, "package.json"))("esbuild");
  const result = await esbuild.build({
    stdin: {
      contents: `import { composeDeliveryPosters } from "./queue/delivery_posters";
                 globalThis.composeDeliveryPosters = composeDeliveryPosters;`,
      resolveDir: uiDir,
      loader: "ts",
    },
    bundle: true,
    format: "iife",
    write: false,
  });
  return result.outputFiles[0].text;
}

const GREEN = [0, 192, 0];
const RED = [192, 0, 0];
const BLUE = [0, 0, 192];
const WHITE = [255, 255, 255];
const TRIANGLE = [0x0a, 0x0e, 0x1a];
// rgba(10, 14, 26, 0.82) over the blue of the frame.
const BADGE_ON_BLUE = [10 * 0.82, 14 * 0.82, 26 * 0.82 + 192 * 0.18];

function assertColour(actual, expected, what, tolerance = 14) {
  const off = actual.slice(0, 3).some((value, i) => Math.abs(value - expected[i]) > tolerance);
  assert.ok(!off, `${what}: got rgb(${actual.slice(0, 3)}), expected about rgb(${expected.map(Math.round)})`);
}

const home = privateHome("sorvane-posters-");
let context;
try {
  let page;
  ({ context, page } = await openChromium(chromium, home.home));
  const problems = [];
  page.on("pageerror", (error) => problems.push(String(error)));
  await page.setContent("<!doctype html><html><body></body></html>");
  await page.addScriptTag({ content: await postersBundle() });

  const result = await page.evaluate(async ({ green, red, blue }) => {
    // A square frame: a green band on top, red below it, and a blue strip on the right.
    const frame = document.createElement("canvas");
    frame.width = 400;
    frame.height = 400;
    const g = frame.getContext("2d");
    const fill = (rgb, x, y, w, h) => {
      g.fillStyle = `rgb(${rgb})`;
      g.fillRect(x, y, w, h);
    };
    fill(green, 0, 0, 400, 100);
    fill(red, 0, 100, 300, 300);
    fill(blue, 300, 100, 100, 300);
    const frameJpeg = frame.toDataURL("image/jpeg", 0.95).split(",")[1];
    const { poster, emailPoster } = await globalThis.composeDeliveryPosters(frameJpeg, 75.9);

    const pixels = async (base64) => {
      const bitmap = await createImageBitmap(await (await fetch(`data:image/jpeg;base64,${base64}`)).blob());
      const canvas = document.createElement("canvas");
      canvas.width = bitmap.width;
      canvas.height = bitmap.height;
      const context = canvas.getContext("2d");
      context.drawImage(bitmap, 0, 0);
      const data = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
      return { width: bitmap.width, height: bitmap.height, at: (x, y) => Array.from(data.slice((y * bitmap.width + x) * 4, (y * bitmap.width + x) * 4 + 3)) };
    };
    const plain = await pixels(poster);
    const email = await pixels(emailPoster);
    const points = {
      topBand: [100, 15], leftBelow: [100, 300], rightBelow: [980, 300],
      circle: [640, 280], circleLeft: [575, 360], triangle: [640, 360], shadow: [538, 360], badgeEnd: [1248, 670],
    };
    const sampled = (image) => Object.fromEntries(Object.entries(points).map(([name, [x, y]]) => [name, image.at(x, y)]));

    // The badge along its middle row: where it starts, and where its light text lies.
    const isBright = (rgb) => rgb.every((value) => value > 180);
    const isBadge = (rgb) => rgb[2] < 110 && rgb[0] < 60;
    let badgeLeft = -1;
    for (let x = 900; x < 1280 && badgeLeft < 0; x += 1) if (isBadge(email.at(x, 660))) badgeLeft = x;
    const bright = [];
    for (let y = 644; y < 696; y += 1) {
      for (let x = Math.max(badgeLeft, 0); x < 1256; x += 1) if (isBright(email.at(x, y))) bright.push([x, y]);
    }
    const plainBright = [];
    for (let y = 644; y < 696; y += 1) for (let x = 1000; x < 1256; x += 1) if (isBright(plain.at(x, y))) plainBright.push(x);
    return {
      sizes: [plain.width, plain.height, email.width, email.height],
      plain: sampled(plain),
      email: sampled(email),
      badgeLeft,
      textLeft: Math.min(...bright.map(([x]) => x)),
      textRight: Math.max(...bright.map(([x]) => x)),
      textMiddle: (Math.min(...bright.map(([, y]) => y)) + Math.max(...bright.map(([, y]) => y))) / 2,
      brightCount: bright.length,
      plainBrightCount: plainBright.length,
      prefix: [poster.slice(0, 4), emailPoster.slice(0, 4)],
    };
  }, { green: GREEN, red: RED, blue: BLUE });
  console.log(JSON.stringify(result));

  assert.deepEqual(result.sizes, [1280, 720, 1280, 720], "both posters are 1280 × 720");
  assert.deepEqual(result.prefix, ["/9j/", "/9j/"], "both are base64 JPEG without a data-address prefix");

  // The 400 × 400 frame is scaled by 3.2 to cover the width, its top and
  // bottom 280 px cropped: only the last 12 rows of the green band show.
  for (const image of [result.plain, result.email]) {
    assertColour(image.topBand, GREEN, "the top of the frame, cropped to the band's end");
    assertColour(image.leftBelow, RED, "the frame's red part");
    assertColour(image.rightBelow, BLUE, "the frame's blue strip, 3.2 times as wide");
  }
  assertColour(result.plain.circle, RED, "the plain poster has no play symbol", 20);
  assertColour(result.plain.triangle, RED, "the plain poster has no triangle", 20);
  assertColour(result.plain.badgeEnd, BLUE, "the plain poster has no badge");
  assert.equal(result.plainBrightCount, 0, "the plain poster has no badge text");

  assertColour(result.email.circle, WHITE, "the play circle, above the triangle");
  assertColour(result.email.circleLeft, WHITE, "the play circle, left of the triangle");
  assertColour(result.email.triangle, TRIANGLE, "the triangle at the centre");
  assert.ok(result.email.shadow[0] < result.plain.shadow[0] - 8,
    `the circle's shadow darkens the frame just outside it (${result.email.shadow} vs ${result.plain.shadow})`);
  assertColour(result.email.badgeEnd, BADGE_ON_BLUE, "the badge's translucent fill over the frame");

  // Badge width = text width + 36, 24 px from the right: the text starts and
  // ends about 18 px inside the badge (glyph side bearings aside), centred on its 52 px line.
  assert.ok(result.brightCount > 40, `the badge text "1:15" is drawn (${result.brightCount} light pixels)`);
  const leftInset = result.textLeft - result.badgeLeft;
  const rightInset = 1256 - result.textRight;
  assert.ok(leftInset >= 16 && leftInset <= 24, `text starts ${leftInset} px inside the badge`);
  assert.ok(rightInset >= 15 && rightInset <= 26, `text ends ${rightInset} px inside the badge`);
  assert.ok(Math.abs(result.textMiddle - 671) <= 6, `text centred on its line (middle row ${result.textMiddle})`);
  assert.deepEqual(problems, []);
} finally {
  await context?.close();
  home.remove();
}
console.log("delivery poster browser test passed");
