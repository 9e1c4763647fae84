// The fake core's controls, as later tests of the render runner, the
// delivery and the card ingest drive them.
import { describe, expect, it } from "vitest";
import { listen } from "../bridge";
import {
  cancelRender, copyFilesToDirectory, getRenderProgress, getUploadProgress, renderSequence,
  updateCustomerContact, uploadVideo,
} from "../commands";
import type { MediaCopyFileComplete, MediaCopyProgress } from "../backend_records";
import { BRANCHED_ERRORS } from "./branched_errors";
import { deferred, fakeBackend } from "./fake_backend";

const OPTIONS = { clips: [{ path: "/c/jump.mp4", trim_in: 0, trim_out: 30 }], output_path: "/r/out.mp4", quality: "Final" as const };

describe("fake core", () => {
  it("runs one render at a time with progress the test drives", async () => {
    const job = await renderSequence(OPTIONS);
    expect(await getRenderProgress()).toMatchObject({ render_id: job.id, status: "Processing", progress: 0 });
    await expect(renderSequence(OPTIONS)).rejects.toBe(BRANCHED_ERRORS.renderAlreadyInProgress);

    fakeBackend.setRenderProgress(42);
    expect(await getRenderProgress()).toMatchObject({ progress: 42, status: "Processing" });
    fakeBackend.completeRender();
    expect(await getRenderProgress()).toMatchObject({ progress: 100, status: "Complete" });

    const next = await renderSequence(OPTIONS);
    expect(next.id).not.toBe(job.id);
    await cancelRender();
    expect(await getRenderProgress()).toMatchObject({ status: "Cancelled", progress: 0, error: "Render cancellation requested" });
  });

  it("reports upload progress per id, zeros for an unknown one", async () => {
    fakeBackend.setUploadProgress("send-c1", 5 * 1048576, 20 * 1048576, [1, 4]);
    expect(await getUploadProgress("send-c1")).toEqual({
      bytes_uploaded: 5242880, bytes_total: 20971520, percent: 25, parts_completed: 1, parts_total: 4,
    });
    expect(await getUploadProgress("send-c2")).toEqual({ bytes_uploaded: 0, bytes_total: 0, percent: 0 });
    expect((await getUploadProgress("__global__")).percent).toBe(25);
  });

  it("holds an upload until the test releases it", async () => {
    const release = deferred<unknown>();
    fakeBackend.answer("upload_video", () => release.promise);
    let settled = false;
    const upload = uploadVideo("c1", "/r/out.mp4", "tok", "p1").then(() => (settled = true));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(settled).toBe(false);
    release.resolve({ success: true, video_url: "https://v" });
    await upload;
    expect(settled).toBe(true);
  });

  it("emits copy events per file for a copy job", async () => {
    fakeBackend.files.set("/card/DCIM/a.mp4", 300);
    fakeBackend.files.set("/card/DCIM/b.mp4", 100);
    const progress: MediaCopyProgress[] = [];
    const done: MediaCopyFileComplete[] = [];
    const stop = await listen<MediaCopyProgress>("media-copy-progress", (e) => progress.push(e.payload));
    await listen<MediaCopyFileComplete>("media-copy-file-complete", (e) => done.push(e.payload));

    const copies = await copyFilesToDirectory(["/card/DCIM/a.mp4", "/card/DCIM/b.mp4"], "/imports/x", "job-7");
    expect(copies.map((copy) => [copy.path, copy.verified, copy.size_bytes])).toEqual([
      ["/imports/x/a.mp4", true, 300], ["/imports/x/b.mp4", true, 100],
    ]);
    expect(progress.map((p) => [p.job_id, p.file_index, p.progress])).toEqual([["job-7", 1, 75], ["job-7", 2, 100]]);
    expect(done.map((d) => d.file.source_path)).toEqual(["/card/DCIM/a.mp4", "/card/DCIM/b.mp4"]);

    stop();
    await copyFilesToDirectory(["/card/DCIM/a.mp4"], "/imports/y");
    expect(progress).toHaveLength(2); // unlistened, and no job id: no events
    await expect(copyFilesToDirectory(["/card/DCIM/gone.mp4"], "/imports/x", "job-8"))
      .rejects.toBe("Source file does not exist: /card/DCIM/gone.mp4");
  });

  it("answers an unknown customer's contact update with the 404 text", async () => {
    await expect(updateCustomerContact("c-404", "a@b.co", "tok")).rejects.toBe(
      BRANCHED_ERRORS.customerUnknownToService("c-404"));
    expect(BRANCHED_ERRORS.customerUnknownToService("c-404")).toContain("404");
  });
});
