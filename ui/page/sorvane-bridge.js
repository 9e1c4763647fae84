// The page's only way to reach the application core: commands, events and
// local media, all on the page's own origin.

/**
 * Runs a backend command. Resolves with its result; rejects with its error
 * text (a plain string), the way every caller shows and compares it.
 */
export async function invoke(name, args = {}) {
  let response;
  try {
    response = await fetch(`/ipc/${encodeURIComponent(name)}`, {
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
