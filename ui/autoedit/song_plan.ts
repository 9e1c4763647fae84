// Which songs play and from when: song switches asked for by the template,
// repeated tiles that cover a long video, and a restart that puts a track's
// drop on the exit.
import type { EditTemplate } from "./edit_templates";
import { editTimeStarts, type PlanClip } from "./edit_time";

export interface SongPlan {
  music_paths: string[];
  music_switch_secs: number[];
  count: number;
}

export interface TrackLength {
  path: string;
  duration: number;
}

export interface MusicGapResult {
  musicStartOffset: number;
  gap: number;
  music_paths?: string[];
  music_switch_secs?: number[];
}

export const DEFAULT_LEAD_CLIPS = 1;
export const MUSIC_COVERAGE_MARGIN_SECS = 2;
export const MAX_EXTRA_TILES = 64;
export const MUSIC_GAP_THRESHOLD_SECS = 0.5;

const plan = (music_paths: string[], music_switch_secs: number[]): SongPlan =>
  ({ music_paths, music_switch_secs, count: music_paths.length });
const singleSong = (path: string | undefined): SongPlan => (path === undefined ? plan([], []) : plan([path], [0]));
const isLeadCount = (value: unknown): value is number =>
  typeof value === "number" && Number.isInteger(value) && value >= 0;

interface JumpGroup {
  start: number;
  firstIndex: number;
  source: PlanClip["camera_source"];
}

function jumpGroups(clips: readonly PlanClip[], starts: number[]): JumpGroup[] {
  const groups: JumpGroup[] = [];
  clips.forEach((clip, index) => {
    if (clip.video_type !== "skydive") return;
    const previous = clips[index - 1];
    if (previous?.video_type === "skydive" && previous.camera_source === clip.camera_source) return;
    groups.push({ start: starts[index], firstIndex: index, source: clip.camera_source });
  });
  return groups;
}

function skydiveMusicFor(template: EditTemplate, source: PlanClip["camera_source"]): string {
  const skydives = template.segments.filter((segment) => segment.slot === "skydive");
  const segment = skydives.find((s) => s.source === source) ??
    skydives.find((s) => s.source === undefined || s.source === "any");
  return segment?.music ?? "continue";
}

export function planMusicSongs(
  template: EditTemplate, clips: readonly PlanClip[], firstPath: string,
  otherPaths: readonly string[] = [], leadClipsOverride: number | null = null,
): SongPlan {
  const onExit = template.segments.some((s) => s.slot === "skydive" && s.music === "new_song_on_exit");
  const beforeExitSegment = template.segments.find((s) => s.music === "new_song_before_exit");
  if (!onExit && !beforeExitSegment) return singleSong(firstPath);

  const starts = editTimeStarts(clips);
  const groups = jumpGroups(clips, starts);
  const switches: number[] = [];
  if (beforeExitSegment && groups.length > 0) {
    const lead = isLeadCount(leadClipsOverride) ? leadClipsOverride
      : isLeadCount(beforeExitSegment.switch_lead_clips) ? beforeExitSegment.switch_lead_clips
      : DEFAULT_LEAD_CLIPS;
    const at = starts[Math.max(0, groups[0].firstIndex - lead)];
    if (at > 0) switches.push(at);
  }
  for (const group of groups.slice(1)) {
    if (beforeExitSegment && skydiveMusicFor(template, group.source) === "continue") continue;
    switches.push(group.start);
  }
  if (switches.length === 0) return singleSong(firstPath);
  return plan([firstPath, ...switches.map((_, k) => otherPaths[k] ?? firstPath)], [0, ...switches]);
}

/** Songs that cover `total` seconds: the first track from `startOffset`, then the others in turn. */
export function fillMusicTail(total: number, tracks: readonly TrackLength[], startOffset: number): SongPlan {
  const usable = tracks.filter((track) => track.path && track.duration > 0);
  const single = singleSong(usable[0]?.path);
  if (usable.length === 0 || !(total > 0)) return single;

  let covered = usable[0].duration - startOffset;
  if (covered >= total - MUSIC_COVERAGE_MARGIN_SECS) return single;
  const rotation = usable.length > 1 ? usable.slice(1) : usable;
  const paths = [usable[0].path];
  const switches = [0];
  for (let tiles = 0; covered < total - MUSIC_COVERAGE_MARGIN_SECS && tiles < MAX_EXTRA_TILES; tiles++) {
    const track = rotation[tiles % rotation.length];
    paths.push(track.path);
    switches.push(covered);
    covered += track.duration;
  }
  return paths.length < 2 ? single : plan(paths, switches);
}

/** A plan of several songs whose last song would run out before the video ends gets more tiles. */
export function extendLastSong(songs: SongPlan, total: number, tracks: readonly TrackLength[]): SongPlan {
  const last = songs.music_paths.length - 1;
  if (last < 1 || !(total > 0)) return songs;
  const lastPath = songs.music_paths[last];
  const lastTrack = tracks.find((track) => track.path === lastPath);
  if (!lastTrack || !(lastTrack.duration > 0)) return songs;

  const lastStart = songs.music_switch_secs[last];
  const others = tracks.filter((track) => track !== lastTrack);
  const tail = fillMusicTail(total - lastStart, [lastTrack, ...others], 0);
  if (tail.count < 2) return songs;
  return plan(
    [...songs.music_paths, ...tail.music_paths.slice(1)],
    [...songs.music_switch_secs, ...tail.music_switch_secs.slice(1).map((at) => at + lastStart)],
  );
}

/** Lines the track's drop up with the exit (both in output time). */
export function planMusicGap(
  exit: number, dropTime: number, path: string, trackDuration: number, total: number,
  threshold: number = MUSIC_GAP_THRESHOLD_SECS,
): MusicGapResult {
  const gap = exit - dropTime;
  if (!Number.isFinite(gap)) return { musicStartOffset: 0, gap: 0 };
  if (gap <= threshold) return { musicStartOffset: Math.max(0, dropTime - exit), gap };

  // The song plays from its start, then starts over at the gap so its drop lands on the exit.
  const music_paths = [path, path];
  const music_switch_secs = [0, gap];
  if (trackDuration > 0 && total > 0) {
    let start = gap + trackDuration;
    for (let tiles = 0; start < total - MUSIC_COVERAGE_MARGIN_SECS && tiles < MAX_EXTRA_TILES; tiles++) {
      music_paths.push(path);
      music_switch_secs.push(start);
      start += trackDuration;
    }
  }
  return { musicStartOffset: 0, gap, music_paths, music_switch_secs };
}
