// What the operator is told before a Send goes out: that the customer was
// e-mailed already and when, and that the video holds a clip too short to
// be meant. Either one stops the send until the operator answers.
import { MIN_CLIP_SECS } from "../editor/timeline_rules";
import { renderSourceClips, type RenderQueueItem } from "../queue/render_queue_item";
import { earlierEmailOf, SEND_AGAIN_BUTTON, SEND_AGAIN_TITLE, sendAgainQuestion } from "./redelivery";

const clipLength = (clip: { trim_in: number; trim_out: number }) => clip.trim_out - clip.trim_in;

/** The warning of a render holding a clip shorter than the editor allows, or null. */
export function shortClipWarning(item: Pick<RenderQueueItem, "source_clips" | "clips">): string | null {
  const short = renderSourceClips(item).filter((clip) => clip.included !== false && clipLength(clip) < MIN_CLIP_SECS - 1e-9);
  if (short.length === 0) return null;
  const shortest = Math.max(0, Math.min(...short.map(clipLength))).toFixed(1);
  const what = short.length === 1 ? `A clip of this video is only ${shortest} s long` : `${short.length} clips of this video are under ${MIN_CLIP_SECS} s (the shortest ${shortest} s)`;
  return `${what} — check it with Preview or Edit before sending.`;
}

export const shortClipsHeldText = (count: number) =>
  `${count} ${count === 1 ? "render holds" : "renders hold"} a clip under ${MIN_CLIP_SECS} s — check ${count === 1 ? "it" : "them"} ` +
  "and press Send on the row.";

export interface SendCheck {
  title: string;
  lines: string[];
  confirm: string;
}

/** What to ask before the operator's Send of `item`, or null when it may go out at once. */
export function sendCheck(item: RenderQueueItem, queue: readonly RenderQueueItem[], now: Date = new Date()): SendCheck | null {
  const earlier = earlierEmailOf(item, queue);
  const short = shortClipWarning(item);
  if (!earlier && !short) return null;
  const lines = [earlier && sendAgainQuestion(item.customer?.name, earlier, now), short].filter((line): line is string => !!line);
  return earlier
    ? { title: SEND_AGAIN_TITLE, lines, confirm: SEND_AGAIN_BUTTON }
    : { title: "Send this video?", lines, confirm: "Send anyway" };
}
