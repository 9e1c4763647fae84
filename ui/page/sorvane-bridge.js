// The page's only way to reach the application core: commands, events,
// local media and the platform services of its window, all on the page's
// own origin.

// Calls never hold a request open: the request only hands the call over
// (and is acknowledged at once); the answer comes on the page's one event
// stream. A browser has only a handful of connections per origin, and the
// polls must not wait behind minutes-long copies, scans and uploads.

// This page load's id: the core sends our answers to our stream alone, and a
// reloaded page is a new page.
const PAGE = randomId();
const ANSWER_EVENT = "ipc-answer";
const GAP_EVENT = "stream-gap";
const CALLS_EVENT = "stream-calls";
const REGISTERED_HEADER = "X-Sorvane-Registered";
const RECONNECT_MS = 1000;

let nextCall = 1;
// call id -> { name, resolve, reject, registered }; `registered` is the
// core's registration number, known once the call was acknowledged.
const calls = new Map();
// What the current stream opened with: the calls still running then, and
// the registration number from which on calls are not yet counted.
let roster = null;

function randomId() {
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
}

/**
 * Runs a backend command. Resolves with its result; rejects with its error
 * text (a plain string), the way every caller shows and compares it.
 */
export function invoke(name, args = {}) {
  return call(`/ipc/${encodeURIComponent(name)}`, name, args);
}

function call(path, name, args) {
  const id = String(nextCall++);
  return new Promise((resolve, reject) => {
    const pending = { name, resolve, reject, registered: null };
    calls.set(id, pending);
    eventStream();
    const refuse = (text) => {
      if (calls.delete(id)) reject(text);
    };
    fetch(path, {
      method: "POST",
      headers: { "Content-Type": "application/json", "X-Sorvane-Page": PAGE, "X-Sorvane-Call": id },
      body: JSON.stringify(args ?? {}),
      credentials: "same-origin",
      cache: "no-store",
    }).then(
      async (response) => {
        if (response.status === 202) {
          const registered = Number(response.headers?.get(REGISTERED_HEADER) ?? NaN);
          if (Number.isSafeInteger(registered)) pending.registered = registered;
          return settleLost(id);
        }
        if (response.status === 400) refuse(await response.json());
        else refuse(`The application refused ${name} (HTTP ${response.status})`);
      },
      (error) => refuse(`The application did not answer ${name}: ${error?.message ?? error}`),
    );
  });
}

function settle(pending, resolved, value) {
  if (resolved) pending.resolve(value);
  else pending.reject(value);
}

function answer({ call: id, resolved, value, parcel }) {
  const pending = calls.get(id);
  if (!pending) return; // a call of ours the page stopped waiting for
  calls.delete(id);
  if (parcel === undefined) return settle(pending, resolved, value);
  // Too large for the stream: the core keeps it for one fetch.
  const failed = (cause) => pending.reject(`The answer to ${pending.name} could not be fetched: ${cause}; try again`);
  fetch(`/answers/${encodeURIComponent(parcel)}?${new URLSearchParams({ page: PAGE })}`, {
    credentials: "same-origin",
    cache: "no-store",
  }).then(
    async (response) => {
      if (response.status !== 200) return failed(`HTTP ${response.status}`);
      const full = await response.json();
      settle(pending, full.resolved, full.value);
    },
    (error) => failed(error?.message ?? String(error)),
  );
}

function lostText(pending) {
  return `The answer to ${pending.name} was lost while the page was not connected; try again`;
}

// A call the core counted in the current stream's roster that was neither
// running then nor answered in what the stream replayed will never be
// answered.
function settleLost(id) {
  const pending = calls.get(id);
  if (!pending || !roster || pending.registered === null) return;
  if (pending.registered >= roster.through || roster.running.has(id)) return;
  calls.delete(id);
  pending.reject(lostText(pending));
}

function rosterArrived({ running, through }) {
  roster = { running: new Set(running), through };
  for (const id of [...calls.keys()]) settleLost(id);
}

// The core is another run: none of our calls will be answered.
function gap({ restarted }) {
  if (!restarted) return;
  lastEventId = null;
  for (const [id, pending] of calls) {
    calls.delete(id);
    pending.reject(lostText(pending));
  }
}

let source = null;
let opened = null;
let lastEventId = null;
const handlers = new Map(); // event name -> Set of handlers

function eventStream() {
  if (!source) connect();
  return opened;
}

function connect() {
  const query = new URLSearchParams({ page: PAGE });
  if (lastEventId !== null) query.set("last", lastEventId);
  source = new EventSource(`/events?${query}`);
  roster = null;
  const current = source;
  opened = new Promise((resolve) => current.addEventListener("open", () => resolve(), { once: true }));
  current.addEventListener("message", receive);
  current.addEventListener("error", () => {
    // The browser reconnects by itself (with the last id) unless the answer
    // was not a stream; then we open a new one that resumes where we were.
    if (current.readyState !== EventSource.CLOSED || source !== current) return;
    setTimeout(() => {
      if (source === current) connect();
    }, RECONNECT_MS);
  });
}

function receive(message) {
  const { event, payload } = JSON.parse(message.data);
  // The stream's own notes have no id; the browser hands them the last id
  // it saw, so they are never taken for a repeat.
  if (event === GAP_EVENT) return gap(payload);
  if (event === CALLS_EVENT) return rosterArrived(payload);
  if (message.lastEventId) {
    const id = Number(message.lastEventId);
    // A replay never repeats what we saw, but a resumed stream may overlap.
    if (lastEventId !== null && id <= Number(lastEventId)) return;
    lastEventId = message.lastEventId;
  }
  if (event === ANSWER_EVENT) return answer(payload);
  for (const handler of handlers.get(event) ?? []) {
    try {
      handler({ event, payload });
    } catch (error) {
      console.error(`[bridge] handler of ${event} failed`, error);
    }
  }
}

/**
 * Calls `handler({event, payload})` for every `event` the core emits from
 * now on. Resolves, once the stream is open, with a function that stops it.
 */
export async function listen(event, handler) {
  const opening = eventStream();
  if (!handlers.has(event)) handlers.set(event, new Set());
  handlers.get(event).add(handler);
  await opening;
  return () => unlisten(event, handler);
}

/** Stops calling `handler` for `event`. */
export function unlisten(event, handler) {
  const set = handlers.get(event);
  if (!set) return;
  set.delete(handler);
  if (set.size === 0) handlers.delete(event);
}

/** The URL under which the page loads the local file at `path`. */
export function assetUrl(path) {
  return `/asset/${encodeURIComponent(path)}`;
}

// A platform operation of the window; rejects with its error text.
function operation(name, args = {}) {
  return call(`/platform/${encodeURIComponent(name)}`, name, args);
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
    /** Resolves to whether a file dialog can be shown (false in a browser without Sorvane's window). */
    available: () => operation("dialog.available"),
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
