// The support report dialog as the operator uses it, with a fake core.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { SupportReportResult } from "../core/backend_records";
import { SupportReportDialog, type ScreenshotCheck, type SupportDialogServices } from "./support_report_dialog";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let host: HTMLElement;
let closed: number;
let sent: unknown[][];

interface Fakes {
  answer?: SupportReportResult | (() => Promise<SupportReportResult>);
  picks?: (string | string[] | null | Error)[];
  token?: string;
  refused?: Record<string, string>;
  /** A browser without Sorvane's window: no file dialog. */
  noWindow?: boolean;
}

function services(fakes: Fakes): SupportDialogServices {
  const picks = [...(fakes.picks ?? [])];
  return {
    send: async (...args) => {
      sent.push(args);
      const answer = fakes.answer ?? { status: "sent", path: null, error: null };
      return typeof answer === "function" ? answer() : answer;
    },
    pickImages: async () => {
      const pick = picks.shift() ?? null;
      if (pick instanceof Error) throw pick;
      return pick;
    },
    canPickImages: async () => !fakes.noWindow,
    checkScreenshots: async (paths) => paths.map((path): ScreenshotCheck =>
      ({ path, attachable: !fakes.refused?.[path], reason: fakes.refused?.[path] ?? null })),
    authToken: () => fakes.token,
  };
}

async function open(fakes: Fakes = {}) {
  await act(async () => root.render(
    <SupportReportDialog onClose={() => { closed += 1; }} userName="Mia" customerName="Ann Lee" services={services(fakes)} />));
}

const ui = {
  text: () => host.textContent ?? "",
  button: (name: string) => [...host.querySelectorAll("button")].find((b) =>
    b.textContent?.trim() === name || b.getAttribute("aria-label") === name),
  async click(name: string) {
    const button = ui.button(name);
    if (!button) throw new Error(`no button "${name}" in: ${ui.text()}`);
    await act(async () => button.click());
  },
  async describe(text: string) {
    const box = host.querySelector("textarea")!;
    const setValue = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!;
    await act(async () => {
      setValue.call(box, text);
      box.dispatchEvent(new Event("input", { bubbles: true }));
    });
  },
  shots: () => [...host.querySelectorAll(".dialog-shots li .shot-name")].map((item) => item.textContent),
  sendButton: () => ui.button("Send Report") ?? ui.button("Retry"),
};

beforeEach(() => {
  closed = 0;
  sent = [];
  vi.spyOn(console, "error").mockImplementation(() => {});
  host = document.body.appendChild(document.createElement("div"));
  root = createRoot(host);
});

afterEach(() => {
  act(() => root.unmount());
  host.remove();
  vi.restoreAllMocks();
});

describe("support report dialog", () => {
  it("keeps Send disabled for a blank description and sends it trimmed with the form's values", async () => {
    await open({ token: "tok" });
    expect(document.activeElement).toBe(host.querySelector("textarea"));
    await ui.describe("   \n ");
    expect(ui.sendButton()?.disabled).toBe(true);
    await ui.describe("  Exit not found on clip 3  ");
    await act(async () => host.querySelector<HTMLInputElement>('input[type="checkbox"]')!.click());
    await ui.click("Send Report");
    expect(sent).toEqual([["Exit not found on clip 3", false, "Mia", "Ann Lee", "tok", undefined]]);
  });

  it.each<[string, SupportReportResult | (() => Promise<SupportReportResult>), string[], string[]]>([
    ["sent", { status: "sent", path: null, error: null }, ["Report Sent", "Your report reached the team"], ["Saved to:"]],
    ["saved locally with a path", { status: "saved_locally", path: "/home/op/.local/share/com.sorvane.desktop/support_reports/report_20261217_093005.txt", error: "Server error (503 Service Unavailable)" },
      ["Couldn't Reach the Server", "it has not reached the team", "Saved to:", "report_20261217_093005.txt"], []],
    ["saved locally without a path", { status: "saved_locally", path: null, error: "Network error: refused" },
      ["Couldn't Reach the Server"], ["Saved to:"]],
    ["failed with an error", { status: "failed", path: null, error: "Session expired while trying to send support report. Sign in again, then retry." },
      ["Session expired while trying to send support report. Sign in again, then retry.", "Retry"], ["Report Sent"]],
    ["failed without an error", { status: "failed", path: null, error: null },
      ["Could not send the report. Please try again.", "Retry"], ["Report Sent"]],
    ["rejected", () => Promise.reject("invalid args `includeLogs` for command `send_support_report`"),
      ["invalid args `includeLogs`", "Retry"], ["Report Sent"]],
  ])("a %s answer", async (_, answer, shown, absent) => {
    await open({ answer });
    await ui.describe("It froze");
    await ui.click("Send Report");
    for (const text of shown) expect(ui.text()).toContain(text);
    for (const text of absent) expect(ui.text()).not.toContain(text);
  });

  it("after a failure sends again with Retry, screenshots still listed", async () => {
    let calls = 0;
    await open({
      picks: [["/home/op/Pictures/a.png"]],
      answer: async () => (++calls === 1 ? { status: "failed", path: null, error: "Server said no" } : { status: "sent", path: null, error: null }),
    });
    await ui.describe("It froze");
    await ui.click("Attach a screenshot (optional)");
    await ui.click("Send Report");
    expect(ui.shots()).toEqual(["a.png"]);
    await ui.click("Retry");
    expect(sent.map((args) => args[5])).toEqual([["/home/op/Pictures/a.png"], ["/home/op/Pictures/a.png"]]);
    expect(ui.text()).toContain("Report Sent");
    await ui.click("Back to Work");
    expect(closed).toBe(1);
  });

  it("attaches four of six picked images, ignores one already listed, and frees a place on Remove", async () => {
    const six = ["a", "b", "c", "d", "e", "f"].map((name) => `/home/op/Pictures/${name}.png`);
    await open({ picks: [["/home/op/Pictures/a.png"], six, ["C:\\shots\\g.png"]] });
    await ui.click("Attach a screenshot (optional)");
    await ui.click("Add screenshot (1/4)");
    expect(ui.shots()).toEqual(["a.png", "b.png", "c.png", "d.png"]);
    expect(ui.button("Add screenshot (4/4)")?.disabled).toBe(true);
    await ui.click("Remove");
    await ui.click("Add screenshot (3/4)");
    expect(ui.shots()).toEqual(["b.png", "c.png", "d.png", "g.png"]);
  });

  it("without a file dialog shows the screenshot button unavailable and why, and still sends", async () => {
    await open({ noWindow: true, picks: [["/home/op/Pictures/a.png"]] });
    expect(ui.button("Attach a screenshot (optional)")?.disabled).toBe(true);
    expect(ui.text()).toContain(
      "Screenshots can be attached in Sorvane's own window only. In this browser, describe what you see in the message.");
    await ui.click("Attach a screenshot (optional)");
    expect(ui.shots()).toEqual([]);
    expect(ui.text()).not.toContain("window to show a file dialog");
  });

  it("marks a screenshot the report will not carry before anything is sent", async () => {
    await open({ picks: [["/tmp/x/big.png", "/home/op/Pictures/ok.png"]], refused: { "/tmp/x/big.png": "it is empty or over 8 MB" } });
    await ui.click("Attach a screenshot (optional)");
    const rows = [...host.querySelectorAll(".dialog-shots li")].map((row) => row.textContent);
    expect(rows).toEqual(["big.pngwon't be attached: it is empty or over 8 MB", "ok.png"]);
    expect(sent).toEqual([]);
  });

  it("closes by Cancel, the close button and the backdrop, not by a click on the panel", async () => {
    await open();
    await act(async () => host.querySelector<HTMLElement>(".dialog-panel")!.click());
    expect(closed).toBe(0);
    await ui.click("Cancel");
    await ui.click("Close");
    await act(async () => host.querySelector<HTMLElement>(".dialog-backdrop")!.click());
    expect(closed).toBe(3);
  });

  it("without a sign-in sends no token, and a picker failure changes nothing", async () => {
    await open({ picks: [new Error("portal gone")] });
    await ui.click("Attach a screenshot (optional)");
    expect(ui.shots()).toEqual([]);
    expect(console.error).toHaveBeenCalledWith("Screenshot picker error:", new Error("portal gone"));
    await ui.describe("It froze");
    await ui.click("Send Report");
    expect(sent[0][4]).toBeUndefined();
    expect(sent[0][5]).toBeUndefined();
  });
});
