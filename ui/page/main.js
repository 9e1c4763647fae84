// The minimal page: shows that commands, events and local media reach it.
import { assetUrl, invoke, listen } from "/sorvane-bridge.js";

const show = (id, text) => {
  document.getElementById(id).textContent = text;
};

async function answerOf(name, args) {
  try {
    return JSON.stringify(await invoke(name, args));
  } catch (error) {
    return `rejected: ${error}`;
  }
}

for (const event of ["media-copy-progress", "media-copy-file-complete"]) {
  listen(event, ({ payload }) => show("last-event", `${event} ${JSON.stringify(payload)}`));
}

show("log-answer", await answerOf("log_frontend", { level: "info", message: "page loaded" }));
show("log-path", await answerOf("get_log_file_path"));

document.getElementById("play-form").addEventListener("submit", (e) => {
  e.preventDefault();
  const player = document.getElementById("player");
  player.src = assetUrl(document.getElementById("video-path").value);
  player.play().catch((error) => console.warn("[page] cannot play", error));
});
