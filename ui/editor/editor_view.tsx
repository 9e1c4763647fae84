// The screen on which the operator checks and corrects one customer's cut:
// the clips by card, the player, the settings column, the trim timeline and
// the key hints. Nearly all of its data lives in the application store.
import { useEffect, useMemo, useRef, useState } from "react";
import { hasManualEdits } from "../autoedit/manual_edit_stamps";
import { useAppStore } from "../core/app_store";
import type { MusicTrack } from "../core/backend_records";
import { isIncluded, pickEditorClip } from "../core/clip_helpers";
import { ClipList } from "./clip_list";
import { editorKeyAction, keysRest } from "./editor_keys";
import { editorPlatform } from "./editor_platform";
import { EditorPlayer } from "./editor_player";
import {
  autoRunKey, editorCards, hintEntries, renderAllowed as allowsRender, renderExtrasFor, scopeClips, swapCameraSources,
} from "./editor_rules";
import { EditorSidePanel } from "./editor_side_panel";
import { MusicPicker } from "./music_picker";
import { TrimTimeline } from "./trim_timeline";
import { useEditorPlayer, type EditorPlayer as EditorPlayerControl } from "./use_editor_player";
import { scopedClasses } from "../views/scoped_classes";
import stylesheet from "./editor.module.css";

const css = scopedClasses(stylesheet);

export const FULLSCREEN_POLL_MS = 1000;

function queueArgument() {
  const id = useAppStore.getState().selectedCustomerId;
  return id ? { customerId: id, keepImportState: true } : undefined;
}

async function toggleFullscreen() {
  try {
    const next = !(await editorPlatform.isFullscreen());
    await editorPlatform.setFullscreen(next);
    useAppStore.getState().setIsFullscreen(next);
  } catch {
    // The next poll brings the state back in line.
  }
}

/** The first cut when none exists, and the re-cut after a track change; once per customer, clip set and track. */
function useAutomaticRun(scope: ReturnType<typeof scopeClips>) {
  const selectedTrack = useAppStore((s) => s.selectedTrack);
  const summary = useAppStore((s) => s.autoEditSummary);
  const selectedCustomerId = useAppStore((s) => s.selectedCustomerId);
  const lastRun = useRef<string | null>(null);
  useEffect(() => {
    if (summary != null) {
      lastRun.current = null;
      return;
    }
    if (scope.length === 0 || !scope.some((clip) => clip.video_type === "skydive")) return;
    // A run that leaves no summary (no track at all) may still change the clips; it must not start itself again.
    const key = autoRunKey(selectedCustomerId, scope, selectedTrack?.id);
    if (lastRun.current === key) return;
    lastRun.current = key;
    const store = useAppStore.getState();
    store.autoEdit(selectedCustomerId ? { customerId: selectedCustomerId, reason: "editorAutoRun" } : { reason: "editorAutoRun" });
  }, [scope, selectedTrack, summary, selectedCustomerId]);
}

/** Once per customer selection, the jump clip replaces a first clip the operator did not pick. */
function useJumpClipChoice(scope: ReturnType<typeof scopeClips>) {
  const selectedCustomerId = useAppStore((s) => s.selectedCustomerId);
  const picked = useAppStore((s) => s.userPickedEditorClip);
  const videoPath = useAppStore((s) => s.video?.path);
  const switched = useRef<{ customer: string | null; done: boolean }>({ customer: selectedCustomerId, done: false });
  if (switched.current.customer !== selectedCustomerId) switched.current = { customer: selectedCustomerId, done: false };
  useEffect(() => {
    if (picked || switched.current.done || !videoPath || !scope.some((clip) => clip.video_type)) return;
    const best = pickEditorClip(scope);
    if (!best || best.path === videoPath || best.video_type !== "skydive") return;
    switched.current.done = true;
    void useAppStore.getState().loadVideo(best.path, best.customer, best.video_type);
  }, [picked, videoPath, scope, selectedCustomerId]);
}

// The playhead changes every display frame while playing; only the timeline follows it.
function EditorTimeline({ duration, onSeek }: { duration: number; onSeek: EditorPlayerControl["seekTo"] }) {
  const currentTime = useAppStore((s) => s.currentTime);
  return <TrimTimeline duration={duration} currentTime={currentTime} onSeek={onSeek} />;
}

export function EditorView() {
  const importedVideos = useAppStore((s) => s.importedVideos);
  const selectedCustomerId = useAppStore((s) => s.selectedCustomerId);
  const customerId = useAppStore((s) => s.customer?.id ?? null);
  const filmingMode = useAppStore((s) => s.filmingMode);
  const extrasByCustomer = useAppStore((s) => s.renderExtrasByCustomer);
  const videoType = useAppStore((s) => s.videoType);
  const duration = useAppStore((s) => s.video?.duration ?? 0);
  const [muted, setMuted] = useState(false);
  const [musicOpen, setMusicOpen] = useState(false);
  const [swapWarning, setSwapWarning] = useState(false);
  const [pendingTrack, setPendingTrack] = useState<MusicTrack | null>(null);
  const player = useEditorPlayer();

  const scope = useMemo(() => scopeClips(importedVideos, selectedCustomerId), [importedVideos, selectedCustomerId]);
  const included = useMemo(() => scope.filter(isIncluded), [scope]);
  const cards = useMemo(() => editorCards(scope), [scope]);
  const renderAllowed = allowsRender(included);
  const scopeCustomerId = selectedCustomerId ?? customerId;
  const extras = renderExtrasFor(extrasByCustomer, scopeCustomerId);

  useAutomaticRun(scope);
  useJumpClipChoice(scope);

  const live = useRef({ renderAllowed, muted, player });
  live.current = { renderAllowed, muted, player };

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (keysRest(document)) return;
      const state = useAppStore.getState();
      const action = editorKeyAction(event, {
        currentTime: state.currentTime, videoType: state.videoType, renderAllowed: live.current.renderAllowed,
      });
      if (!action) return;
      event.preventDefault();
      const control = live.current.player;
      switch (action.kind) {
        case "togglePlay": return control.togglePlay();
        case "seek": return control.seekTo(action.to);
        case "skipBackward": return control.skipBackward();
        case "skipForward": return control.skipForward();
        case "markers": return state.setMarkers(action.partial);
        case "mute": return setMuted((on) => !on);
        case "fullscreen": return void toggleFullscreen();
        case "undo": return state.undoMarkers();
        case "redo": return state.redoMarkers();
        case "queue": return void state.queueRender(queueArgument());
        case "none": return;
      }
    };
    window.addEventListener("keydown", onKey);
    const poll = setInterval(() => {
      editorPlatform.isFullscreen().then((on) => useAppStore.getState().setIsFullscreen(on), () => {});
    }, FULLSCREEN_POLL_MS);
    return () => {
      window.removeEventListener("keydown", onKey);
      clearInterval(poll);
    };
  }, []);

  const swap = () => {
    setSwapWarning(false);
    const state = useAppStore.getState();
    const next = swapCameraSources(state.importedVideos, editorCards(scopeClips(state.importedVideos, state.selectedCustomerId)),
      scopeCustomerId);
    if (!next) return;
    useAppStore.setState({ importedVideos: next });
    state.autoEdit({ ...(scopeCustomerId ? { customerId: scopeCustomerId } : {}), reason: "swapCollections", replaceHandTrims: true });
  };
  const askSwap = () => {
    const state = useAppStore.getState();
    if (state.autoEditSummary != null && hasManualEdits(state.importedVideos, scopeCustomerId)) setSwapWarning(true);
    else swap();
  };

  // A new track re-cuts the edit to its drop; trims made by hand are not thrown away unasked.
  const chooseTrack = (track: MusicTrack) => {
    const state = useAppStore.getState();
    // The loaded clip's trims are the editor's markers until it is left.
    const open = state.video?.path;
    const clips = state.importedVideos.map((clip) => (clip.path === open
      ? { ...clip, trim_in: state.markers.trim_in, trim_out: state.markers.trim_out } : clip));
    if (track.id !== state.selectedTrack?.id && state.autoEditSummary != null && hasManualEdits(clips, scopeCustomerId)) {
      setPendingTrack(track);
    } else {
      state.selectTrack(track);
    }
  };
  const settleTrack = (recut: boolean) => {
    const state = useAppStore.getState();
    if (pendingTrack) state.selectTrack(pendingTrack, { keepCut: !recut });
    // The operator chose the automatic cut: it runs now, in place of their trims.
    if (pendingTrack && recut) {
      const id = state.selectedCustomerId;
      state.autoEdit({ ...(id ? { customerId: id } : {}), reason: "trackRecut", replaceHandTrims: true });
    }
    setPendingTrack(null);
  };

  const addToQueue = () => {
    const state = useAppStore.getState();
    if (state.video) state.updateClipTrim(state.video.path, state.markers.trim_in, state.markers.trim_out);
    void state.queueRender(queueArgument());
  };

  return (
    <div className={css("editor-view")}>
      <div className={css("editor-columns")}>
        <div className={css("editor-left")}>
          <ClipList scope={scope} cards={cards} filmingMode={filmingMode} onSwapCameras={askSwap} />
          {swapWarning && (
            <div className={css("prompt swap-warning")}>
              <p>Swapping re-cuts the edit and discards manual trims.</p>
              <button type="button" onClick={swap}>Swap &amp; re-cut</button>
              <button type="button" onClick={() => setSwapWarning(false)}>Keep</button>
            </div>
          )}
        </div>
        <EditorPlayer control={player} muted={muted} onToggleMute={() => setMuted((on) => !on)}
          onToggleFullscreen={() => void toggleFullscreen()} />
        <EditorSidePanel scopeCustomerId={scopeCustomerId} renderAllowed={renderAllowed} extras={extras}
          onOpenMusic={() => setMusicOpen(true)} onAddToQueue={addToQueue} />
      </div>
      {pendingTrack && (
        <div className={css("prompt track-warning")}>
          <p>Re-cutting to {pendingTrack.name} rebuilds the edit and discards your manual trims.</p>
          <button type="button" onClick={() => settleTrack(true)}>Re-cut</button>
          <button type="button" onClick={() => settleTrack(false)}>Keep trims</button>
        </div>
      )}
      <EditorTimeline duration={duration} onSeek={player.seekTo} />
      <div className={css("hint-bar")} aria-label="Keyboard hints">
        {hintEntries(videoType).map((entry, i) => (
          <span key={i} className={css("hint")}>
            {i > 0 && <span className={css("hint-sep")}>| </span>}
            {entry.keys.map((key, k) => (
              <span key={key}><kbd>{key}</kbd> {entry.labels[k]} </span>
            ))}
          </span>
        ))}
      </div>
      {musicOpen && <MusicPicker onClose={() => setMusicOpen(false)} onChoose={chooseTrack} />}
    </div>
  );
}
