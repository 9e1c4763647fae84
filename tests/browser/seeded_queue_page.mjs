// A signed-in page of the real core whose render queue is in web storage
// before the interface's store reads it: the runner and the delivery start on
// their own after the automation sign-in.
import { openSignedInPage } from "./page_session.mjs";

export const QUEUE_KEY = "sorvane_render_queue";

/**
 * Starts `serverProgram serverArgs` against `service` with `queue` stored and
 * opens its page; resolves with the server, the browser context and page,
 * what the page logs and throws, and a reader of one stored item.
 */
export async function openSeededQueuePage({ queue, ...programs }) {
  const opened = await openSignedInPage({
    ...programs,
    // Seeded once: a reload keeps what the interface wrote since.
    beforeLoad: (page, context) => context.addInitScript(({ key, text }) => {
      if (!sessionStorage.getItem("queue-seeded")) {
        localStorage.setItem(key, text);
        sessionStorage.setItem("queue-seeded", "1");
      }
    }, { key: QUEUE_KEY, text: JSON.stringify(queue) }),
  });
  const storedItem = async (id) =>
    JSON.parse(await opened.page.evaluate((key) => localStorage.getItem(key), QUEUE_KEY) ?? "[]").find((entry) => entry.id === id);
  return { ...opened, storedItem };
}

/** A rendered item of `customer` waiting to be sent, with `fields` over the defaults. */
export function completedItem({ id, customer, output_path, clips, ...fields }) {
  const now = new Date().toISOString();
  return {
    id, customer, source_clips: clips, clips, duck_intro: false, filming_mode: "handcam", canopy_start_secs: null,
    canopy_end_secs: null, ending_style: "fade_black", clip_transitions: [{ kind: "cut", duration_secs: 0 }],
    replay_clip_index: -1, replay_at_secs: 0, replay_slomo_secs: 0, replay_speed: 0.5, slomo_style: 0, output_path,
    status: "Complete", progress: 100, created_at: now, completed_at: now, social_enabled: false, stills_enabled: false,
    ...fields,
  };
}
