// Queue items and a mounted component for the queue view's tests, built from
// the few fields each case cares about.
import { act, type ReactNode } from "react";
import { createRoot, type Root } from "react-dom/client";
import type { Customer } from "../../core/backend_records";
import type { RenderQueueItem } from "../../queue/render_queue_item";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

/** A local time stamp of 17 December 2026 (or `day` days later), as the item stores it. */
export const at = (hour: number, minute = 0, day = 0): string => new Date(2026, 11, 17 + day, hour, minute).toISOString();

export const customer = (name: string, email = "", fields: Partial<Customer> = {}): Customer => ({
  id: `c-${name.toLowerCase().replace(/\s+/g, "-")}`, name, email, jump_date: "2026-12-17", qr_code: "", video_status: "pending",
  ...fields,
});

let serial = 0;
export function queueItem(fields: Partial<RenderQueueItem> = {}): RenderQueueItem {
  serial += 1;
  return {
    id: `render_${serial}`, source_clips: [], clips: [], duck_intro: false, filming_mode: "handcam",
    canopy_start_secs: null, canopy_end_secs: null, ending_style: "fade_black", clip_transitions: [],
    replay_clip_index: -1, replay_at_secs: 0, replay_slomo_secs: 0, replay_speed: 0.5, slomo_style: 0,
    output_path: `/renders/${serial}.mp4`, status: "Queued", progress: 0, created_at: at(9),
    social_enabled: false, stills_enabled: false,
    ...fields,
  };
}

/** A component mounted in the document, with steps that read like the operator's. */
export async function mount(element: ReactNode) {
  const host = document.body.appendChild(document.createElement("div"));
  const root: Root = createRoot(host);
  await act(async () => root.render(element));
  const buttons = (scope: ParentNode = host) => [...scope.querySelectorAll("button")];
  const named = (name: string) => (button: HTMLButtonElement) =>
    button.textContent?.trim() === name || button.getAttribute("aria-label") === name || button.title === name;
  const ui = {
    host,
    text: () => host.textContent ?? "",
    button: (name: string, scope?: ParentNode) => buttons(scope).find(named(name)),
    buttonNames: (scope?: ParentNode) => buttons(scope).map((button) => button.textContent?.trim() ?? ""),
    async click(name: string, scope?: ParentNode) {
      const button = ui.button(name, scope);
      if (!button) throw new Error(`no button "${name}" in: ${ui.text()}`);
      await act(async () => button.click());
    },
    async clickOn(element: Element) {
      await act(async () => (element as HTMLElement).click());
    },
    async type(input: HTMLInputElement, value: string) {
      const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
      await act(async () => {
        setter.call(input, value);
        input.dispatchEvent(new Event("input", { bubbles: true }));
      });
    },
    async rerender(next: ReactNode) {
      await act(async () => root.render(next));
    },
    unmount() {
      act(() => root.unmount());
      host.remove();
    },
  };
  return ui;
}
