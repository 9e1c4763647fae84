// Sharing a corrected jump's telemetry after a delivery: the threshold, the
// dropzone's setting, the candidate record, the stamp before the upload and
// the sidecar that is always deleted.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeBackend } from "../core/testing/fake_backend";
import { useAppStore } from "../core/app_store";
import { cameraPositionFor, pickCorrectedJumpClip, shareCorrectionTelemetry } from "./correction_telemetry";
import { resetDelivery } from "./send_render";
import { ANN, app, itemOf, jumpClip, rendered, settle, signIn, withQueue } from "./testing/delivery_fixture";

const SIDECAR = "/tmp/sorvane/sorvane-telemetry-exports/gpmf_1_1_1.gpmf";
const telemetryCommands = () => fakeBackend.calls.map((call) => call.command)
  .filter((name) => /gpmf|corpus|delete_file/.test(name));

const moved = (finalExit: number, more = {}) =>
  rendered("r1", ANN, { source_clips: [jumpClip({ detected_exit_time: 42, exit_time: finalExit, ...more })], import_source: " GoPro " });

const share = (item = itemOf("r1")) => shareCorrectionTelemetry(item, useAppStore.setState, useAppStore.getState);

beforeEach(() => {
  vi.useFakeTimers();
  for (const channel of ["log", "warn"] as const) vi.spyOn(console, channel).mockImplementation(() => {});
  signIn({ share_detection_telemetry: true });
});
afterEach(() => {
  resetDelivery();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("which clip is shared", () => {
  it.each([
    ["a 1.2 s correction is not shared", { exit_time: 43.2 }, null],
    ["a 2.0 s correction is", { exit_time: 44 }, 2],
    ["the opening counts too", { exit_time: 42, deploy_time: 80, detected_deploy_time: 77 }, 3],
    ["an exit never detected is never shared", { detected_exit_time: undefined, exit_time: 50 }, null],
    ["an excluded clip is not looked at", { exit_time: 50, included: false }, null],
  ])("%s", (_, change, delta) => {
    const item = rendered("r1", ANN, { source_clips: [jumpClip({ detected_exit_time: 42, ...change })] });
    expect(pickCorrectedJumpClip(item, true)?.delta ?? null).toBe(delta);
    expect(pickCorrectedJumpClip(item, false)).toBeNull();
  });

  it("reports the camera from the clip, else the customer's filming mode; combi has none", () => {
    expect(cameraPositionFor(jumpClip({ camera_source: "handcam" }), "outside")).toBe("handicam");
    expect(cameraPositionFor(jumpClip(), "outside")).toBe("outside");
    expect(cameraPositionFor(jumpClip(), "combi")).toBeNull();
  });
});

describe("sharing", () => {
  it("exports, registers the candidate, stamps the item, uploads, confirms and deletes the sidecar", async () => {
    withQueue(moved(44, { duration: 58.5, detected_exit_confidence: 0.8, detected_deploy_time: 90, deploy_time: 90 }));
    await share();
    expect(telemetryCommands()).toEqual([
      "export_gpmf_track", "create_corpus_candidate", "upload_corpus_telemetry", "complete_corpus_candidate", "delete_file",
    ]);
    expect(fakeBackend.callsOf("create_corpus_candidate")[0]).toEqual({
      data: {
        clip_duration: 58.5, camera_make: "GoPro", camera_position: "handicam", detection_algorithm_version: "gpmf-sensor-v2",
        detected: { exit_time: 42, deploy_time: 90, exit_confidence: 0.8 }, final: { exit_time: 44, deploy_time: 90 },
        telemetry_bytes: 4096,
      },
      authToken: "token-1",
    });
    expect(fakeBackend.callsOf("upload_corpus_telemetry")[0]).toEqual({ uploadUrl: "https://media.sorvane.test/corpus/candidate-1", filePath: SIDECAR });
    expect(fakeBackend.callsOf("delete_file")).toEqual([{ path: SIDECAR }]);
    expect(itemOf("r1").telemetry_shared_at).toBeDefined();

    // Once per item.
    fakeBackend.calls = [];
    await share();
    expect(telemetryCommands()).toEqual([]);
  });

  it.each([
    ["absent", {}],
    ["off", { share_detection_telemetry: false }],
    ["null", { share_detection_telemetry: null }],
  ])("sends no command at all when the dropzone's setting is %s", async (_, dropzone) => {
    signIn(dropzone);
    withQueue(moved(50));
    await share();
    expect(telemetryCommands()).toEqual([]);
  });

  it("a failed upload keeps the stamp and still deletes the sidecar", async () => {
    withQueue(moved(44));
    fakeBackend.fail("upload_corpus_telemetry", "Telemetry upload failed with status 503 Service Unavailable");
    await share();
    expect(itemOf("r1").telemetry_shared_at).toBeDefined();
    expect(fakeBackend.callsOf("complete_corpus_candidate")).toEqual([]);
    expect(fakeBackend.callsOf("delete_file")).toEqual([{ path: SIDECAR }]);
  });

  it("a failed export contacts the service not at all and sets no stamp", async () => {
    withQueue(moved(44));
    fakeBackend.fail("export_gpmf_track", "No GPMF telemetry track found");
    await share();
    expect(telemetryCommands()).toEqual(["export_gpmf_track"]);
    expect(itemOf("r1").telemetry_shared_at).toBeUndefined();
  });

  it("runs after a successful send, from the item as it was when the send began", async () => {
    withQueue(moved(44));
    expect(await app().sendRender("r1")).toBe(true);
    await settle();
    expect(fakeBackend.callsOf("create_corpus_candidate")).toHaveLength(1);
    expect(itemOf("r1").telemetry_shared_at).toBeDefined();
  });
});
