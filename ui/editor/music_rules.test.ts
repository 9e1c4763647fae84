// The music picker's pure rules.
import { describe, expect, it } from "vitest";
import { newLocalTrack, previewStart, previewUrl, toTenth, trackBars, trackNameFromFile } from "./music_rules";

describe("music rules", () => {
  it("previews from 5 s before the drop, never before 0", () => {
    expect(previewStart({ drop_time: 45 })).toBe(40);
    expect(previewStart({ drop_time: 3 })).toBe(0);
  });

  it("stores a drop to the nearest tenth", () => {
    expect(toTenth(63.27)).toBe(63.3);
    expect(toTenth(40.04)).toBe(40);
  });

  it.each([
    [90, 40, 25, 70],
    [90, 70, 55, 100],
    [200, 10, 0, 180],
  ])("a %s s track with the drop at %s gets build-up %s and outro %s", (duration, drop, buildup, outro) => {
    expect(newLocalTrack({ name: "Mine", path: "/m/mine.wav", duration, drop }, 1700000000000)).toEqual({
      id: "local_1700000000000", name: "Mine", file_url: "/m/mine.wav", duration,
      intro_end: 0, buildup_start: buildup, drop_time: drop, outro_start: outro,
    });
  });

  it("plays service addresses directly and local paths through the asset address", () => {
    const asset = (path: string) => `/asset/${encodeURIComponent(path)}`;
    expect(previewUrl("https://cdn.example.test/t.mp3?sig=1", asset)).toBe("https://cdn.example.test/t.mp3?sig=1");
    expect(previewUrl("/home/op/music/a.mp3", asset)).toBe("/asset/%2Fhome%2Fop%2Fmusic%2Fa.mp3");
    expect(previewUrl("http://plain.example.test/t.mp3", asset)).toBe("");
    expect(previewUrl("music/a.mp3", asset)).toBe("");
  });

  it("names a track after its file without the last extension", () => {
    expect(trackNameFromFile("My Song.final.mp3")).toBe("My Song.final");
    expect(trackNameFromFile("README")).toBe("README");
  });

  it("marks the drop bar, then the played bars", () => {
    const bars = trackBars(30, 60, 12, 25);
    expect(bars[30].kind).toBe("drop");
    expect(bars[29].kind).toBe("drop");
    expect(bars[12].kind).toBe("played");
    expect(bars[13].kind).toBe("plain");
    expect(bars[0].height).toBe(25 + 11);
    expect(trackBars(0, 60, 0, 30).every((bar) => bar.kind === "plain")).toBe(true);
  });
});
