// The page's only way to reach the application core: commands, events,
// local media and the platform services of its window, all on the page's
// own origin.

/**
 * Runs a backend command. Resolves with its result; rejects with its error
 * text (a plain string), the way every caller shows and compares it.
 */
export function invoke(name, args = {}) {
  return post(`/ipc/${encodeURIComponent(name)}`, name, args);
}

async function post(path, name, args) {
  let response;
  try {
    response = await fetch(path, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(args ?? {}),
      credentials: "same-origin",
      cache: "no-store",
    });
  } catch (error) {
    throw `The application did not answer ${name}: ${error?.message ?? error}`;
  }
  if (response.status === 200) return response.json();
  if (response.status === 400) throw await response.json();
  throw `The application refused ${name} (HTTP ${response.status})`;
}

let source = null;
let opened = null;
const handlers = new Map(); // event name -> Set of handlers

function eventStream() {
  if (!source) {
    source = new EventSource("/events");
    opened = new Promise((resolve) => source.addEventListener("open", () => resolve(), { once: true }));
  }
  return opened;
}

function deliver(message) {
  const payload = JSON.parse(message.data);
  for (const handler of handlers.get(message.type) ?? []) {
    try {
      handler({ event: message.type, payload });
    } catch (error) {
      console.error(`[bridge] handler of ${message.type} failed`, error);
    }
  }
}

/**
 * Calls `handler({event, payload})` for every `event` the core emits from
 * now on. Resolves, once the stream is open, with a function that stops it.
 */
export async function listen(event, handler) {
  const opening = eventStream();
  if (!handlers.has(event)) {
    handlers.set(event, new Set());
    source.addEventListener(event, deliver);
  }
  handlers.get(event).add(handler);
  await opening;
  return () => unlisten(event, handler);
}

/** Stops calling `handler` for `event`. */
export function unlisten(event, handler) {
  const set = handlers.get(event);
  if (!set) return;
  set.delete(handler);
  if (set.size === 0) {
    handlers.delete(event);
    source?.removeEventListener(event, deliver);
  }
}

/** The URL under which the page loads the local file at `path`. */
export function assetUrl(path) {
  return `/asset/${encodeURIComponent(path)}`;
}

// A platform operation of the window; rejects with its error text.
function operation(name, args = {}) {
  return post(`/platform/${encodeURIComponent(name)}`, name, args);
}

const UPDATE_PROGRESS = "updater-download-progress";
// How long a finished install waits for its last progress events, which
// travel on the event stream rather than with the answer.
const LAST_EVENTS_GRACE_MS = 2000;

function offeredUpdate(offer) {
  return {
    version: offer.version,
    date: offer.date,
    body: offer.body,
    /**
     * Downloads, verifies and installs the update. `onEvent` receives
     * {event: "Started", data: {contentLength}}, {event: "Progress", data:
     * {chunkLength}} and {event: "Finished"}.
     */
    async downloadAndInstall(onEvent) {
      let finished;
      const finishedSeen = new Promise((resolve) => { finished = resolve; });
      const stop = await listen(UPDATE_PROGRESS, ({ payload }) => {
        if (payload?.id !== offer.id) return;
        if (payload.event === "Finished") finished();
        try {
          onEvent?.({ event: payload.event, data: payload.data ?? undefined });
        } catch (error) {
          console.error("[bridge] update progress handler failed", error);
        }
      });
      try {
        await operation("updater.download_and_install", { id: offer.id });
        await Promise.race([finishedSeen, new Promise((resolve) => setTimeout(resolve, LAST_EVENTS_GRACE_MS))]);
      } finally {
        stop();
      }
    },
  };
}

/**
 * The platform services the interface uses. Every function returns a
 * Promise that rejects with the error text.
 */
export const platform = {
  app: {
    getVersion: () => operation("app.version"),
    appDataDir: () => operation("path.app_data_dir"),
  },
  path: {
    join: (...parts) => operation("path.join", { parts }),
  },
  window: {
    isFullscreen: () => operation("window.is_fullscreen"),
    setFullscreen: (fullscreen) => operation("window.set_fullscreen", { fullscreen: Boolean(fullscreen) }),
  },
  dialog: {
    /** Resolves to a path, a list of paths (`multiple`), or null when cancelled. */
    open: (options = {}) => operation("dialog.open", { options }),
  },
  opener: {
    openUrl: (url) => operation("opener.open_url", { url: String(url) }),
  },
  process: {
    relaunch: () => operation("process.restart"),
  },
  credentials: {
    /** Resolves with the stored value, or null when there is none. */
    get: (key) => operation("credentials.get", { key }),
    set: (key, value) => operation("credentials.set", { key, value }),
    remove: (key) => operation("credentials.remove", { key }),
  },
  updater: {
    /** Resolves with null, or {version, date, body, downloadAndInstall(onEvent)}. */
    async check() {
      const offer = await operation("updater.check");
      return offer ? offeredUpdate(offer) : null;
    },
  },
};
