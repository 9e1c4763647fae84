// The editor walked in the page itself, shared by the Chromium test and the
// WebKitGTK window test: the body of an async function that reads `args`
// ({ clip, wav, duration }) and returns what it saw. It throws with the step
// that did not happen. The clip enters the page's store (offered to
// automation runs) through the store's own import and load actions; the
// music file through the host's open dialog, answered by the test controls.
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
// The player's state, for a failure to name.
const playerState = () => {
  const video = document.querySelector('video[aria-label="Clip player"]');
  return video ? ` (player at ${video.currentTime} s, paused ${video.paused}, ready ${video.readyState}, ` +
    `error ${video.error?.code ?? "none"}, playing in the store ${window.sorvaneStore?.getState().isPlaying})` : "";
};
async function until(what, check, ms = 20000) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}${playerState()}`);
    await pause(25);
  }
}
const button = (name) => [...document.querySelectorAll("button")].find((b) =>
  b.textContent.trim() === name || b.getAttribute("aria-label") === name);
// The editor's stylesheet module names the classes it styles after its file (`editor_`);
// a class it does not style keeps its plain name.
const editorPart = (name) => `.editor_${name}`;
const key = (init) => window.dispatchEvent(new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init }));
const mouse = (target, type, clientX) =>
  target.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true, clientX, clientY: 10, button: 0 }));

// A platform call of the test controls, sent as the page sends its own.
async function presetDialogAnswer(answer) {
  const id = `editor${Date.now()}`;
  const stream = new EventSource(`/events?page=${id}`);
  try {
    await new Promise((resolve) => stream.addEventListener("open", resolve, { once: true }));
    const answered = new Promise((resolve) => stream.addEventListener("message", (message) => {
      const { event, payload } = JSON.parse(message.data);
      if (event === "ipc-answer" && payload.call === "1") resolve(payload);
    }));
    const reply = await fetch("/platform/test.preset_dialog_answer", {
      method: "POST", body: JSON.stringify({ answer }), headers: { "X-Sorvane-Page": id, "X-Sorvane-Call": "1" },
    });
    if (reply.status !== 202) throw new Error(`the dialog answer was refused: ${await reply.text()}`);
    const { resolved, value } = await answered;
    if (!resolved) throw new Error(`the dialog answer was refused: ${JSON.stringify(value)}`);
  } finally {
    stream.close();
  }
}

const useAppStore = await until("the page's store", () => window.sorvaneStore);
const store = () => useAppStore.getState();
const seen = {};
// A clip copied from a card whose copy is not verified yet.
store().setImportedVideos([{
  path: args.clip, filename: "jump.mp4", duration: args.duration, video_type: "background", included: true, order: 0,
  original_path: "/cards/GOPRO/DCIM/100GOPRO/GX010001.MP4", safe_copy_verified: false,
}]);
await store().loadVideo(args.clip, undefined, "background");
const video = await until("the editor's player", () => document.querySelector('video[aria-label="Clip player"]'));
await until("the clip's first frames", () => video.readyState >= 2);
store().setMarkers({ trim_in: 2, trim_out: 4 });

const queue = button("Add to Queue");
seen.queueWhileCopying = { disabled: queue.disabled, title: queue.title };

// Plays, reaches OUT and goes on from IN; muted by its key first, since a
// test machine has no sound device to play the clip's sound on.
key({ key: "m" });
await frame();
seen.mutedByKey = video.muted;
button("Play").click();
await until("playback near OUT", () => video.currentTime > 3.6, 20000);
seen.playing = store().isPlaying;
await until("the loop back to IN", () => video.currentTime >= 2 && video.currentTime < 3, 20000);
seen.loopedTo = video.currentTime;
key({ key: " ", code: "Space" });
await until("the pause", () => video.paused && !store().isPlaying);

// Arrows step one frame; Shift+Left stops at IN.
store().setCurrentTime(3);
key({ key: "ArrowRight" });
seen.afterRight = store().currentTime;
key({ key: "ArrowLeft" });
key({ key: "ArrowLeft" });
seen.afterLeftLeft = store().currentTime;
key({ key: "ArrowLeft", shiftKey: true });
seen.afterShiftLeft = store().currentTime;
await frame();
seen.playerAfterKeys = video.currentTime;

// Dragging IN along the strip to 1 s.
const strip = document.querySelector('[aria-label="Timeline"]').getBoundingClientRect();
const xAt = (t) => strip.left + (strip.width * t) / args.duration;
const handle = document.querySelector('[aria-label="IN marker"]');
mouse(handle, "mousedown", xAt(2));
mouse(window, "mousemove", xAt(1.5));
await frame();
seen.markersDuringDrag = store().markers.trim_in;
mouse(window, "mousemove", xAt(1));
await frame();
mouse(window, "mouseup", xAt(1));
seen.trimInAfterDrag = store().markers.trim_in;
await frame();
seen.handleLeft = handle.style.left;

// A local WAV imported through the dialog becomes the selected track.
button("Select Music").click();
await until("the music picker", () => document.querySelector('[role="dialog"][aria-label="Select Music"]'));
// A track of the service's list previews: the core made its file for the
// list, and the page may load it (muted: no sound device here).
const serviceRow = await until("the service's tracks", () => document.querySelector(editorPart("track-row")));
const preview = document.querySelector('[role="dialog"][aria-label="Select Music"] audio');
preview.muted = true;
serviceRow.querySelector('button[aria-label="Preview from just before the drop"]').click();
await until("the service track's preview to load", () =>
  preview.error || document.querySelector('[role="alert"]') || (preview.readyState >= 2 && !preview.paused));
seen.servicePreview = {
  error: preview.error?.code ?? null, alert: document.querySelector('[role="alert"]')?.textContent ?? null,
  playing: !preview.paused, source: preview.currentSrc.startsWith(location.origin + "/asset/"),
};
serviceRow.querySelector('button[aria-label="Pause preview"]')?.click();
[...document.querySelectorAll("button")].find((b) => b.textContent.includes("Import Track")).click();
await presetDialogAnswer(args.wav);
(await until("the file button", () => [...document.querySelectorAll("button")].find((b) => b.textContent.includes("Choose an audio file")))).click();
const name = await until("the imported track's form", () => document.querySelector(`${editorPart("add-track-form")} input[type="text"]`), 30000);
seen.trackName = name.value;
const bar = document.querySelector(`${editorPart("add-track-form")} [aria-label="Track position"]`).getBoundingClientRect();
const setDrop = await until("a playback position", () => {
  mouse(document.querySelector(`${editorPart("add-track-form")} [aria-label="Track position"]`), "click", bar.left + bar.width / 2);
  return [...document.querySelectorAll("button")].find((b) => /^Set Drop at (?!0:00)/.test(b.textContent.trim()));
}, 20000);
setDrop.click();
(await until("Save & Use", () => { const b = button("Save & Use"); return b && !b.disabled && b; })).click();
await until("the picker to close", () => !document.querySelector('[role="dialog"]'));
const track = store().selectedTrack;
seen.selectedTrack = track && { id: track.id, name: track.name, file_url: track.file_url, drop_time: track.drop_time };
seen.musicShown = document.querySelector(".track-summary")?.textContent ?? null;

// The copy verified: the clip may be queued now.
useAppStore.setState((state) => ({
  importedVideos: state.importedVideos.map((clip) => ({ ...clip, safe_copy_verified: true })),
}));
await until("Add to Queue enabled", () => !button("Add to Queue").disabled);
seen.queueAfterCopy = { disabled: button("Add to Queue").disabled, title: button("Add to Queue").title };
return seen;
