import { describe, expect, it } from "vitest";
import * as commands from "./commands";
import { flog, logToBackend, logToConsoleAndBackend } from "./logging";
import { fakeBackend } from "./testing/fake_backend";
import { BRANCHED_ERRORS } from "./testing/branched_errors";

type Wrapper = (...args: never[]) => Promise<unknown>;

// wrapper, positional arguments, command, the argument object it must send
const SENT: [string, unknown[], string, Record<string, unknown>][] = [
  ["getHarnessAutoCombi", [], "get_harness_auto_combi", {}],
  ["getInstallationInfo", [], "get_installation_info", {}],
  ["installCurrentAppToApplications", [], "install_current_app_to_applications", {}],
  ["openInstalledAppAndExit", ["/Applications/Sorvane.app"], "open_installed_app_and_exit", { appPath: "/Applications/Sorvane.app" }],
  ["renderSequence", [{ clips: [{ path: "/a.mp4", trim_in: 0, trim_out: 1 }], output_path: "/o.mp4", quality: "Final" }],
    "render_sequence", { options: { clips: [{ path: "/a.mp4", trim_in: 0, trim_out: 1 }], output_path: "/o.mp4", quality: "Final" } }],
  ["getRenderProgress", [], "get_render_progress", {}],
  ["cancelRender", [], "cancel_render", {}],
  ["renderVerticalSequence", [{ clips: [], output_path: "/v.mp4" }], "render_vertical_sequence", { options: { clips: [], output_path: "/v.mp4" } }],
  ["detectRemovableDrives", [], "detect_removable_drives", {}],
  ["scanSdCardForMedia", ["/media/op/CARD"], "scan_sd_card_for_media", { drivePath: "/media/op/CARD" }],
  ["scanDirectoryForMedia", ["/home/op/clips"], "scan_directory_for_media", { path: "/home/op/clips" }],
  ["copyFilesToDirectory", [["/c/1.mp4"], "/dest", "job-1"], "copy_files_to_directory", { files: ["/c/1.mp4"], destinationDir: "/dest", copyJobId: "job-1" }],
  ["formatRemovableDrive", ["/media/op/CARD", "GOPRO"], "format_removable_drive", { drivePath: "/media/op/CARD", volumeName: "GOPRO" }],
  ["ejectRemovableDrive", ["/media/op/CARD"], "eject_removable_drive", { drivePath: "/media/op/CARD" }],
  ["checkFileExists", ["/x.mp4"], "check_file_exists", { filePath: "/x.mp4" }],
  ["deleteFile", ["/x.gpmf"], "delete_file", { path: "/x.gpmf" }],
  ["readImageBase64", ["/p.jpg"], "read_image_base64", { path: "/p.jpg" }],
  ["saveBase64Image", ["/p.jpg", "AAAA"], "save_base64_image", { path: "/p.jpg", data: "AAAA" }],
  ["extractFrame", ["/v.mp4", 12.5, "/f.jpg"], "extract_frame", { videoPath: "/v.mp4", timestamp: 12.5, outputPath: "/f.jpg" }],
  ["getVideoThumbnail", ["/v.mp4", "/t.jpg"], "get_video_thumbnail", { videoPath: "/v.mp4", outputPath: "/t.jpg" }],
  ["extractHeroStills", ["/v.mp4", "/stills", [1, 2]], "extract_hero_stills", { videoPath: "/v.mp4", outputDir: "/stills", timestamps: [1, 2] }],
  ["generateFilmstrip", ["/v.mp4", "/fs", 12, 61.5], "generate_filmstrip", { videoPath: "/v.mp4", outputDir: "/fs", frameCount: 12, duration: 61.5 }],
  ["getVideoMetadata", ["/v.mp4"], "get_video_metadata", { path: "/v.mp4" }],
  ["scanVideoForQr", ["/v.mp4", 20], "scan_video_for_qr", { videoPath: "/v.mp4", scanDuration: 20 }],
  ["decodeQrFromFrame", ["/p.jpg"], "decode_qr_from_frame", { imagePath: "/p.jpg" }],
  ["detectSkydiveMoments", ["/v.mp4"], "detect_skydive_moments", { videoPath: "/v.mp4" }],
  ["detectCanopySpeech", ["/v.mp4"], "detect_canopy_speech", { videoPath: "/v.mp4" }],
  ["exportGpmfTrack", ["/v.mp4"], "export_gpmf_track", { videoPath: "/v.mp4" }],
  ["fetchCustomerByQr", ["QR-1", "tok"], "fetch_customer_by_qr", { qrCode: "QR-1", authToken: "tok" }],
  ["fetchCustomersToday", ["tok", "2026-06-01"], "fetch_customers_today", { authToken: "tok", jumpDate: "2026-06-01" }],
  ["createCustomer", ["Ann", "ann@x.io", "tok", "2026-06-01"], "create_customer", { name: "Ann", email: "ann@x.io", authToken: "tok", jumpDate: "2026-06-01" }],
  ["updateCustomerContact", ["c1", "ann@x.io", "tok"], "update_customer_contact", { customerId: "c1", email: "ann@x.io", authToken: "tok" }],
  ["updateCustomerStatus", ["c1", "editing", "tok"], "update_customer_status", { customerId: "c1", status: "editing", authToken: "tok" }],
  ["fetchMusicTracks", ["tok"], "fetch_music_tracks", { authToken: "tok" }],
  ["importMusicFile", ["/m/song.mp3"], "import_music_file", { sourcePath: "/m/song.mp3" }],
  ["scanLocalMusic", [], "scan_local_music", {}],
  ["downloadDzIntro", ["https://dz/i.mp4"], "download_dz_intro", { introUrl: "https://dz/i.mp4" }],
  ["downloadDzOutro", ["https://dz/o.mp4"], "download_dz_outro", { outroUrl: "https://dz/o.mp4" }],
  ["downloadDzLogo", ["https://dz/l.png"], "download_dz_logo", { logoUrl: "https://dz/l.png" }],
  ["saveEditSession", [{ customer_id: "c1" }, "tok"], "save_edit_session", { data: { customer_id: "c1" }, authToken: "tok" }],
  ["loadEditSession", ["c1", "tok"], "load_edit_session", { customerId: "c1", authToken: "tok" }],
  ["createRenderJob", [{ customer_id: "c1" }, "tok"], "create_render_job", { data: { customer_id: "c1" }, authToken: "tok" }],
  ["sendSupportReport", ["It froze", true, "Op", "Ann", "tok", ["/s.png"]], "send_support_report",
    { description: "It froze", includeLogs: true, userName: "Op", customerName: "Ann", authToken: "tok", screenshotPaths: ["/s.png"] }],
  ["uploadVideo", ["c1", "/r.mp4", "tok", "p1"], "upload_video", { customerId: "c1", videoPath: "/r.mp4", authToken: "tok", progressId: "p1" }],
  ["getUploadProgress", ["p1"], "get_upload_progress", { progressId: "p1" }],
  ["uploadPhotosBatch", ["c1", ["/a.jpg"], "tok", false], "upload_photos_batch", { customerId: "c1", photoPaths: ["/a.jpg"], authToken: "tok", photosPurchasedUpfront: false }],
  ["uploadThumbnail", ["c1", "/poster.jpg", "poster", "tok"], "upload_thumbnail", { customerId: "c1", imagePath: "/poster.jpg", variant: "poster", authToken: "tok" }],
  ["markVideoComplete", ["c1", "https://v", "tok", "https://s", true, "https://t", "https://e"], "mark_video_complete",
    { customerId: "c1", videoUrl: "https://v", authToken: "tok", socialVideoUrl: "https://s", forceNotify: true, thumbnailUrl: "https://t", emailThumbnailUrl: "https://e" }],
  ["createCorpusCandidate", [{ clip: "x" }, "tok"], "create_corpus_candidate", { data: { clip: "x" }, authToken: "tok" }],
  ["uploadCorpusTelemetry", ["https://up", "/tmp/g.gpmf"], "upload_corpus_telemetry", { uploadUrl: "https://up", filePath: "/tmp/g.gpmf" }],
  ["completeCorpusCandidate", ["cand-1", "tok"], "complete_corpus_candidate", { candidateId: "cand-1", authToken: "tok" }],
];

// Unset positional arguments leave their keys out; the rest keep their order.
const UNSET: [string, unknown[], string, Record<string, unknown>][] = [
  ["copyFilesToDirectory", [["/c/1.mp4"], "/dest"], "copy_files_to_directory", { files: ["/c/1.mp4"], destinationDir: "/dest" }],
  ["fetchCustomerByQr", ["QR-1", undefined], "fetch_customer_by_qr", { qrCode: "QR-1" }],
  ["fetchCustomersToday", [undefined, undefined], "fetch_customers_today", {}],
  ["createCustomer", ["Ann", undefined, "tok", "2026-06-01"], "create_customer", { name: "Ann", authToken: "tok", jumpDate: "2026-06-01" }],
  ["sendSupportReport", ["It froze", false], "send_support_report", { description: "It froze", includeLogs: false }],
  ["sendSupportReport", ["It froze", false, undefined, "Ann", undefined, []], "send_support_report",
    { description: "It froze", includeLogs: false, customerName: "Ann", screenshotPaths: [] }],
  ["uploadVideo", ["c1", "/r.mp4", undefined], "upload_video", { customerId: "c1", videoPath: "/r.mp4" }],
  ["markVideoComplete", ["c1", "https://v", "tok", undefined, false], "mark_video_complete",
    { customerId: "c1", videoUrl: "https://v", authToken: "tok", forceNotify: false }],
];

const wrapper = (name: string) => (commands as unknown as Record<string, Wrapper>)[name];

describe("command wrappers", () => {
  it.each([...SENT, ...UNSET])("%s sends %s exactly", async (name, args, command, sent) => {
    fakeBackend.answer(command as never, "answer");
    await wrapper(name)(...(args as never[]));
    expect(fakeBackend.calls).toHaveLength(1);
    expect(fakeBackend.calls[0].command).toBe(command);
    // toEqual ignores key order; the key list does not.
    expect(Object.keys(fakeBackend.calls[0].args)).toEqual(Object.keys(sent));
    expect(fakeBackend.calls[0].args).toEqual(sent);
  });

  it("covers every exported wrapper", () => {
    const tabled = new Set(SENT.map(([name]) => name));
    expect(Object.keys(commands).filter((name) => !tabled.has(name))).toEqual([]);
  });

  it.each(SENT.filter(([name]) => name !== "getHarnessAutoCombi"))(
    "%s hands back the result and the error text untouched", async (name, args, command) => {
      const result = { nested: [1, { deep: "value" }] };
      fakeBackend.answer(command as never, result);
      await expect(wrapper(name)(...(args as never[]))).resolves.toBe(result);

      fakeBackend.fail(command as never, BRANCHED_ERRORS.renderAlreadyInProgress);
      await expect(wrapper(name)(...(args as never[]))).rejects.toBe(BRANCHED_ERRORS.renderAlreadyInProgress);
    });

  it("answers null for the camera mode when its command fails", async () => {
    fakeBackend.fail("get_harness_auto_combi", "bridge gone");
    await expect(commands.getHarnessAutoCombi()).resolves.toBeNull();
    fakeBackend.answer("get_harness_auto_combi", "outside");
    await expect(commands.getHarnessAutoCombi()).resolves.toBe("outside");
  });
});

describe("log forwarding", () => {
  it("sends level then message, info by default, without waiting", async () => {
    flog("imported 3 clips");
    flog("card gone", "warn");
    logToBackend("render failed", "error");
    expect(fakeBackend.callsOf("log_frontend")).toEqual([
      { level: "info", message: "imported 3 clips" },
      { level: "warn", message: "card gone" },
      { level: "error", message: "render failed" },
    ]);
    expect(Object.keys(fakeBackend.callsOf("log_frontend")[0])).toEqual(["level", "message"]);
  });

  it("never reports a failure to its caller", async () => {
    fakeBackend.fail("log_frontend", "log file is read-only");
    expect(() => flog("x")).not.toThrow();
    expect(() => logToBackend("x", "warn")).not.toThrow();
    fakeBackend.invoke = () => {
      throw new Error("no bridge");
    };
    expect(() => flog("x")).not.toThrow();
    // A rejection left unhandled would fail the run; let any surface first.
    await new Promise((resolve) => setTimeout(resolve, 0));
  });

  it("copies console lines to the log at info", () => {
    const lines: unknown[] = [];
    const original = console.log;
    console.log = (line: unknown) => lines.push(line);
    try {
      logToConsoleAndBackend("[AutoEdit] 4 clips");
    } finally {
      console.log = original;
    }
    expect(lines).toEqual(["[AutoEdit] 4 clips"]);
    expect(fakeBackend.callsOf("log_frontend")).toEqual([{ level: "info", message: "[AutoEdit] 4 clips" }]);
  });
});
