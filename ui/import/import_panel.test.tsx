// The import panel and its parts with a seeded store, as the operator sees
// and uses them.
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "../core/app_store";
import type { RemovableDrive } from "../core/backend_records";
import { fakeBackend } from "../core/testing/fake_backend";
import { fakeFileDialog } from "../core/testing/fake_bridge";
import { completedIngestKey } from "../cards/card_rules";
import { cardStore } from "../cards/card_state";
import { FINGERPRINTS_V3_KEY } from "../cards/card_storage";
import type { CardRow } from "../cards/card_types";
import { videoGroups } from "../workflow/customer_groups";
import type { ImportedClip } from "../workflow/imported_clip";
import { ClipCard } from "./clip_card";
import { CustomerGroupCard, type CustomerGroupCardProps } from "./customer_group_card";
import { ImportPanel } from "./import_panel";
import { durationText, fileSizeText } from "./import_values";
import { ANA, BEN, clip, copiedRow, customer, putRows, TRACK } from "./testing/import_seed";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const CARD = "/media/op/CARD2";
const drive = (changes: Partial<RemovableDrive> = {}): RemovableDrive => ({
  path: CARD, name: "CARD2", is_camera_card: true, video_count: 1, photo_count: 0, media_bytes: 2048, ...changes,
});

beforeEach(() => {
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "log").mockImplementation(() => {});
  useAppStore.setState({ processAllVideos: vi.fn(async () => {}) });
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function renderClip(video: ImportedClip) {
  render(<ClipCard video={video} formatFileSize={fileSizeText} formatDuration={durationText} onTypeChange={() => {}} compact />);
}

describe("clip card", () => {
  it("shows the exit at 0:00 with its confidence, and the order badge beside it", () => {
    renderClip(clip("a.MP4", { detection_status: "complete", exit_time: 0, exit_confidence: 0.5, order: 2, included: true }));
    const exit = screen.getByText("Exit: 0:00");
    expect(exit.getAttribute("title")).toBe("Confidence: 50%");
    expect(screen.getByLabelText("Order in the cut").textContent).toBe("3");
  });

  it.each([
    ["confidence of exactly 0.3", { detection_status: "complete", exit_time: 12, exit_confidence: 0.3 }],
    ["a detection that did not complete", { detection_status: "failed", exit_time: 12, exit_confidence: 0.9 }],
  ] as const)("shows no exit mark for %s", (_, changes) => {
    renderClip(clip("a.MP4", changes));
    expect(screen.queryByText(/^Exit:/)).toBeNull();
  });

  it("a clip without a type reads Background, and a jump without telemetry asks", () => {
    renderClip(clip("a.MP4", { needs_review: true }));
    expect(screen.getByText("Background", { selector: ".clip-type-badge" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Background" }).getAttribute("aria-pressed")).toBe("true");
    expect(screen.getByText("No telemetry — is this the jump? Tap Skydive below")).toBeTruthy();
  });

  it("a control pressed on the card never opens the clip", () => {
    const onSelect = vi.fn();
    const onToggleInclude = vi.fn();
    render(<ClipCard video={clip("a.MP4")} onSelect={onSelect} onToggleInclude={onToggleInclude} formatFileSize={fileSizeText} formatDuration={durationText} />);
    fireEvent.click(screen.getByRole("button", { name: "Exclude from render" }));
    expect([onToggleInclude.mock.calls.length, onSelect.mock.calls.length]).toEqual([1, 0]);
    fireEvent.click(screen.getByRole("button", { name: "Open a.MP4" }));
    expect(onSelect).toHaveBeenCalledTimes(1);
  });
});

function renderGroup(clips: ImportedClip[], changes: Partial<CustomerGroupCardProps> = {}) {
  const groups = videoGroups(clips);
  const props: CustomerGroupCardProps = {
    group: groups.find((group) => !group.customer)!, allGroups: groups, onSelectVideo: vi.fn(), onTypeChange: vi.fn(),
    onToggleInclude: vi.fn(), onMoveClip: vi.fn(), availableCustomers: [], onAssignCustomer: vi.fn(),
    onAssignGroupCustomer: vi.fn(), isLoading: false, formatFileSize: fileSizeText, formatDuration: durationText, ...changes,
  };
  render(<CustomerGroupCard {...props} />);
  return props;
}

describe("customer group card", () => {
  it("keeps Assign disabled for a blank name, and Enter does nothing", () => {
    const props = renderGroup([clip("a.MP4")]);
    const name = screen.getByLabelText("Customer Name *");
    expect(document.activeElement).toBe(name);
    fireEvent.change(name, { target: { value: "   " } });
    expect((screen.getByRole("button", { name: "Assign" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.keyDown(name, { key: "Enter" });
    expect(props.onAssignCustomer).not.toHaveBeenCalled();
    expect(props.onAssignGroupCustomer).not.toHaveBeenCalled();
  });

  it.each([
    ["one customer group: every loaded clip", [clip("x.MP4", { customer: ANA })], "all"],
    ["two customer groups: only this group", [clip("x.MP4", { customer: ANA }), clip("y.MP4", { customer: BEN })], "group"],
  ] as const)("assigning with %s", (_, others, scope) => {
    const props = renderGroup([...others, clip("a.MP4"), clip("b.MP4")]);
    fireEvent.change(screen.getByLabelText("Customer Name *"), { target: { value: "  Mia Chen " } });
    fireEvent.change(screen.getByLabelText("Email (optional)"), { target: { value: "mia@example.com " } });
    fireEvent.keyDown(screen.getByLabelText("Email (optional)"), { key: "Enter" });
    const typed = { name: "Mia Chen", email: "mia@example.com", qr_code: "", video_status: "editing", id: expect.stringMatching(/^manual_\d+$/) };
    if (scope === "all") {
      expect(props.onAssignCustomer).toHaveBeenCalledWith(expect.objectContaining(typed));
      expect(props.onAssignGroupCustomer).not.toHaveBeenCalled();
    } else {
      expect(props.onAssignGroupCustomer).toHaveBeenCalledWith(["/footage/a.MP4", "/footage/b.MP4"], expect.objectContaining(typed));
      expect(props.onAssignCustomer).not.toHaveBeenCalled();
    }
  });

  it("a card section whose clips have different cameras has no camera pressed", () => {
    renderGroup([
      clip("a.MP4", { import_batch: "b1", camera_source: "outside" }), clip("b.MP4", { import_batch: "b1", camera_source: "handcam" }),
      clip("c.MP4", { import_batch: "b2", camera_source: "handcam" }),
    ]);
    fireEvent.click(screen.getByRole("button", { name: "Expand customer clips" }));
    const first = within(screen.getByRole("group", { name: "Card 1 camera" })).getAllByRole("button");
    expect(first.map((button) => button.getAttribute("aria-pressed"))).toEqual(["false", "false"]);
    const second = within(screen.getByRole("group", { name: "Card 2 camera" })).getAllByRole("button");
    expect(second.map((button) => [button.textContent, button.getAttribute("aria-pressed")])).toEqual([["Outside", "false"], ["Handicam", "true"]]);
    expect(screen.getByText("Card 1 · 2 clips")).toBeTruthy();
    expect(screen.getByText("Card 2 · 1 clip")).toBeTruthy();
  });

  it("a mode picked while another customer is edited goes with the assignment", () => {
    useAppStore.setState({ customer: BEN, filmingMode: "handcam" });
    const setCustomerFilmingMode = vi.fn();
    const setFilmingMode = vi.fn();
    useAppStore.setState({ setCustomerFilmingMode, setFilmingMode });
    const props = renderGroup([clip("a.MP4")]);
    fireEvent.click(screen.getByRole("button", { name: "Both" }));
    expect(screen.getByRole("button", { name: "Both" }).getAttribute("aria-pressed")).toBe("true");
    expect(setFilmingMode).not.toHaveBeenCalled();
    fireEvent.change(screen.getByLabelText("Customer Name *"), { target: { value: "Mia" } });
    fireEvent.click(screen.getByRole("button", { name: "Assign" }));
    const assigned = vi.mocked(props.onAssignCustomer).mock.calls[0][0];
    expect(setCustomerFilmingMode).toHaveBeenCalledWith(assigned.id, "combi");
  });
});

/** The panel mounted, with the card state seeded after the monitor started. */
async function renderPanel(seed: () => void = () => {}) {
  await act(async () => {
    render(<ImportPanel />);
    // The monitor's first poll and setting answer before the test seeds the cards.
    for (let i = 0; i < 20; i += 1) await Promise.resolve();
  });
  await act(async () => {
    seed();
    for (let i = 0; i < 20; i += 1) await Promise.resolve();
  });
}

/** The card's row, with the automatic append already past it (it stays for the operator). */
function putHeldRow(row: CardRow) {
  cardStore.setState((state) => ({ autoAppendTried: [...state.autoAppendTried, completedIngestKey(row.drivePath, row.ingestToken)] }));
  putRows(row);
}

const summaryShown = () => screen.queryByText(/included in render$/) !== null;

describe("import panel", () => {
  it("with nothing loaded invites a card or Import, with the day's counts", async () => {
    useAppStore.setState({ dayManifest: [ANA, BEN] });
    await renderPanel();
    expect(screen.getByText("Ready to edit")).toBeTruthy();
    expect(screen.getByText(/Insert a camera card — or use/).textContent).toBe(
      "Insert a camera card — or use Import to load a folder or individual clips.");
    expect(screen.getByText("2 customers booked today")).toBeTruthy();
    expect(screen.getByText("0/2 matched")).toBeTruthy();
    expect(screen.getByText("0 cards in the day")).toBeTruthy();
  });

  it("in a browser without Sorvane's window invites only a card, never a folder import", async () => {
    fakeFileDialog.available = false;
    try {
      await renderPanel();
      expect(await screen.findByText("Insert a camera card — it is detected and imported by itself.")).toBeTruthy();
      expect(screen.queryByText(/load a folder/)).toBeNull();
    } finally {
      fakeFileDialog.available = true;
    }
  });

  it("with only photos loaded names them and the selected customer", async () => {
    useAppStore.setState({ importedPhotos: ["/p/1.JPG", "/p/2.JPG"], customer: ANA });
    await renderPanel();
    expect(screen.getByText("2 photos loaded for Ana Lima — import the video card to build their edit")).toBeTruthy();
    expect(screen.queryByText(/included in render/)).toBeNull();
  });

  it("with every clip assigned shows the ready screen, offering each matched customer, and no summary", async () => {
    const selectCustomer = vi.fn();
    useAppStore.setState({
      importedVideos: [clip("a.MP4", { customer: ANA }), clip("b.MP4", { customer: BEN })], importSource: "CARD1", selectCustomer,
    });
    await renderPanel();
    expect(screen.getByText("Ready to edit")).toBeTruthy();
    // A folder import brings no card; its clips are counted beside the cards.
    expect(screen.getByText("0 cards in the day")).toBeTruthy();
    expect(screen.getByText("2 clips imported")).toBeTruthy();
    expect(summaryShown()).toBe(false);
    expect(screen.queryByText("Imported Videos")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: `Open ${BEN.name}` }));
    expect(selectCustomer).toHaveBeenCalledWith(BEN.id);
  });

  it("the strip shows each card once, what it is, and only the actions that do something", async () => {
    const cards = ["CARD1", "CARD2", "CARD3"].map((name) => drive({ path: `/media/op/${name}`, name }));
    fakeBackend.drives = cards;
    const inDay = copiedRow("/media/op/CARD1", "CARD1");
    const waiting = copiedRow("/media/op/CARD3", "CARD3");
    useAppStore.setState({ importedVideos: [{ ...inDay.videos![0], customer: ANA }] });
    await renderPanel(() => {
      putHeldRow(inDay);
      putRows(copiedRow("/media/op/CARD2", "CARD2", { status: "copying", safeToRemove: false }));
      putHeldRow(waiting);
      cardStore.setState({ detectedDrives: cards });
    });
    const card = (name: string) => screen.getByRole("group", { name });
    const actionsOf = (name: string) => within(card(name)).queryAllByRole("button").map((button) => button.getAttribute("aria-label"));
    expect(["CARD1", "CARD2", "CARD3"].map((name) => [card(name).textContent, actionsOf(name)])).toEqual([
      ["CARD1: In the day · safe to pullEject", ["Eject CARD1"]],
      ["CARD2: Copying into Sorvane", []],
      ["CARD3: Safe to pullOpenEject", ["Open CARD3", "Eject CARD3"]],
    ]);
    // CARD3's clips go to the queue with their customer's item: nothing is left to open.
    act(() => useAppStore.setState({ renderQueue: [{ id: "r1", source_clips: [{ path: waiting.videos![0].path }] } as never] }));
    expect([card("CARD3").textContent, actionsOf("CARD3")]).toEqual(["CARD3: In the day · safe to pullEject", ["Eject CARD3"]]);
    // Ejecting, a card offers no second eject.
    act(() => putRows({ ...inDay, ejecting: true }));
    expect(actionsOf("CARD1")).toEqual([]);
  });

  it("the start screen offers a copy not in the day and says so of one that is", async () => {
    const cards = ["CARD1", "CARD2"].map((name) => drive({ path: `/media/op/${name}`, name }));
    fakeBackend.drives = cards;
    const queued = copiedRow("/media/op/CARD1", "CARD1");
    useAppStore.setState({ renderQueue: [{ id: "r1", source_clips: [{ path: queued.videos![0].path }] } as never] });
    await renderPanel(() => {
      putHeldRow(queued);
      putHeldRow(copiedRow("/media/op/CARD2", "CARD2"));
      cardStore.setState({ detectedDrives: cards });
    });
    expect(screen.getByRole("group", { name: "CARD1" }).textContent).toBe("CARD1: In the day · safe to pull");
    expect(within(screen.getByRole("group", { name: "CARD1" })).queryAllByRole("button")).toEqual([]);
    expect(screen.getByRole("button", { name: "Open CARD2 safe copy" })).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Open CARD1 safe copy" })).toBeNull();
  });

  it("says a card is detected only while one waits to be copied, and counts the cards in the day", async () => {
    const cards = ["CARD1", "CARD2"].map((name) => drive({ path: `/media/op/${name}`, name }));
    fakeBackend.drives = cards;
    const first = copiedRow("/media/op/CARD1", "CARD1");
    const second = copiedRow("/media/op/CARD2", "CARD2");
    // Both cards' customers were rendered and delivered: their clips are in the queue, the import is empty.
    useAppStore.setState({
      dayManifest: [ANA, BEN],
      renderQueue: [first, second].map((row, index) => ({
        id: `r${index}`, status: "Complete", sent_at: "2026-06-01T12:00:00Z", customer: [ANA, BEN][index],
        source_clips: [{ path: row.videos![0].path }],
      }) as never),
    });
    await renderPanel(() => {
      putHeldRow(first);
      putHeldRow(second);
      cardStore.setState({ detectedDrives: cards });
    });
    expect(screen.queryByText("Camera SD card detected! Import videos to get started.")).toBeNull();
    expect(screen.getByText(/Insert a camera card — or use/)).toBeTruthy();
    expect(screen.getByText("2/2 matched")).toBeTruthy();
    expect(screen.getByText("2 cards in the day")).toBeTruthy();
    // A third card goes in, one this machine copied on another day (so no copy starts by itself): now one waits to be copied.
    const third = drive({ path: "/media/op/CARD3", name: "CARD3" });
    localStorage.setItem(FINGERPRINTS_V3_KEY, JSON.stringify({ [third.path]: ["CARD3:1v:0p:2048b"] }));
    act(() => cardStore.setState({ detectedDrives: [...cards, third] }));
    expect(screen.getByText("Camera SD card detected! Import videos to get started.")).toBeTruthy();
    expect(screen.getByRole("button", { name: /^Import from CARD3/ })).toBeTruthy();
  });

  it("an active card hides the source line, the summary and the group card", async () => {
    useAppStore.setState({ importedVideos: [clip("a.MP4")], importSource: "CARD1 (copying)" });
    await renderPanel(() => putRows(copiedRow(CARD, "CARD2", { status: "copying" })));
    expect(summaryShown()).toBe(false);
    expect(screen.queryByText(/Imported from:/)).toBeNull();
    expect(screen.queryByText("Imported Videos")).toBeNull();
    act(() => putHeldRow({ ...cardStore.getState().cardRows[CARD], status: "ready" }));
    expect(summaryShown()).toBe(true);
    expect(screen.getByText("Imported from: CARD1 (copying)")).toBeTruthy();
    expect(screen.getByText("Imported Videos")).toBeTruthy();
  });

  it("a customer without a track: Add to Queue is offered and the render is blocked on the music", async () => {
    useAppStore.setState({ importedVideos: [clip("a.MP4", { video_type: "skydive" }), clip("b.MP4")], customer: ANA });
    await renderPanel();
    expect(screen.getByText("2 videos • Ana Lima")).toBeTruthy();
    expect((screen.getByRole("button", { name: "Add to Queue" }) as HTMLButtonElement).disabled).toBe(false);
    const render = screen.getByRole("button", { name: "Auto-Edit & Render" }) as HTMLButtonElement;
    expect(render.disabled).toBe(true);
    expect(render.parentElement!.getAttribute("title")).toBe("Choose a music track");
    expect(screen.getByText("Choose a music track", { selector: ".chip" })).toBeTruthy();
    act(() => useAppStore.setState({ selectedTrack: TRACK }));
    expect(screen.queryByRole("button", { name: "Add to Queue" })).toBeNull();
    expect((screen.getByRole("button", { name: "Auto-Edit & Render" }) as HTMLButtonElement).disabled).toBe(false);
  });

  it("the second-card banner: the re-run waits for a track, and Dismiss hides it", async () => {
    const autoEdit = vi.fn();
    useAppStore.setState({ importedVideos: [clip("a.MP4", { customer: ANA })], customer: ANA, autoEdit });
    await renderPanel(() => cardStore.setState({ secondCardBanner: true }));
    expect(screen.getByText("Second card added — re-run auto-edit to stitch both cameras")).toBeTruthy();
    const rerun = screen.getByRole("button", { name: "Re-run Auto-Edit" }) as HTMLButtonElement;
    expect([rerun.disabled, rerun.parentElement!.getAttribute("title")]).toEqual([true, "Choose a music track first"]);
    act(() => useAppStore.setState({ selectedTrack: TRACK }));
    fireEvent.click(screen.getByRole("button", { name: "Re-run Auto-Edit" }));
    expect(autoEdit).toHaveBeenCalledWith({ reason: "operatorRecut", replaceHandTrims: true });
    fireEvent.click(screen.getByRole("button", { name: "Dismiss" }));
    expect(screen.queryByText("Second card added — re-run auto-edit to stitch both cameras")).toBeNull();
  });

  it("publishes the folder and file import while mounted", async () => {
    await renderPanel();
    expect(Object.keys(useAppStore.getState().importActions ?? {}).sort()).toEqual(["selectFiles", "selectFolder"]);
    cleanup();
    expect(useAppStore.getState().importActions).toBeNull();
  });

  it("the import choice: Cancel leaves the import untouched", async () => {
    useAppStore.setState({ importedVideos: [clip("a.MP4")], importSource: "CARD1 safe copy" });
    await renderPanel();
    act(() => (useAppStore.getState().importActions as { selectFolder(): void }).selectFolder());
    const dialog = screen.getByRole("dialog", { name: "Replace current import?" });
    expect(within(dialog).getByText("1 video currently loaded from CARD1 safe copy")).toBeTruthy();
    fireEvent.click(within(dialog).getByRole("button", { name: "Cancel" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(useAppStore.getState().importedVideos).toHaveLength(1);
  });
});

describe("copied-card dialog", () => {
  const buttonsOf = (dialog: HTMLElement) =>
    within(dialog).getAllByRole("button").map((button) => [button.textContent, (button as HTMLButtonElement).disabled]);

  async function openDialogFor(row: CardRow) {
    await renderPanel(() => {
      putHeldRow(row);
      cardStore.setState({ pendingCard: row });
    });
    return screen.getByRole("dialog");
  }

  it("for a card of another customer never offers a combine", async () => {
    useAppStore.setState({ importedVideos: [clip("a.MP4", { customer: ANA })], customer: ANA });
    const dialog = await openDialogFor(copiedRow(CARD, "CARD2", { customerId: BEN.id, customerName: BEN.name }));
    expect(within(dialog).getByRole("heading").textContent).toBe("Add copied card to current day?");
    expect(within(dialog).getByText("This card's QR matched Ben Okafor, not Ana Lima — combining is only offered for Ana Lima's cards.")).toBeTruthy();
    expect(buttonsOf(dialog)).toEqual([["Cancel", false], ["Replace instead", false], ["Add to Current Day", false]]);
  });

  it("while a pass runs, every action but Cancel is disabled and the note shows", async () => {
    useAppStore.setState({ importedVideos: [clip("a.MP4", { customer: ANA })], customer: ANA, isProcessing: true });
    const dialog = await openDialogFor(copiedRow(CARD, "CARD2", { customerId: ANA.id, customerName: ANA.name }));
    expect(within(dialog).getByRole("heading").textContent).toBe("Second card for Ana Lima");
    expect(within(dialog).getByText("Still analyzing the previous card — combining unlocks when it finishes.")).toBeTruthy();
    expect(buttonsOf(dialog).filter(([text]) => !["Outside", "Handicam"].includes(String(text)))).toEqual([
      ["Cancel", false], ["Replace instead", true], ["Combine as Both", true],
    ]);
  });

  it("follows the card's row: a probe answering after the dialog opened makes it the second card", async () => {
    useAppStore.setState({ importedVideos: [clip("a.MP4", { customer: ANA })], customer: ANA });
    const row = copiedRow(CARD, "CARD2");
    const dialog = await openDialogFor(row);
    expect(within(dialog).getByRole("heading").textContent).toBe("Add copied card to current day?");
    act(() => putRows({ ...row, customerId: ANA.id, customerName: ANA.name }));
    expect(within(screen.getByRole("dialog")).getByRole("heading").textContent).toBe("Second card for Ana Lima");
    // Another ingest of the drive took the row: the dialog stays with the card it asked about.
    act(() => putRows({ ...row, ingestToken: `${CARD}@2_zzzzzz`, customerId: undefined, status: "copying" }));
    expect(within(screen.getByRole("dialog")).getByRole("heading").textContent).toBe("Add copied card to current day?");
  });

  it("without a QR offers the combine only after the operator asks for it", async () => {
    const typed = customer("manual_7", "Mia Chen");
    useAppStore.setState({ importedVideos: [clip("a.MP4", { customer: typed })], customer: typed });
    const dialog = await openDialogFor(copiedRow(CARD, "CARD2"));
    fireEvent.click(within(dialog).getByRole("button", { name: "Combine with Mia Chen instead…" }));
    expect(within(dialog).getByText(/^No customer QR was found on this card\./)).toBeTruthy();
    expect(within(dialog).getByRole("button", { name: "Yes, combine with Mia Chen" })).toBeTruthy();
    fireEvent.click(screen.getByRole("dialog").parentElement!);
    expect(cardStore.getState().pendingCard).toBeNull();
  });
});
