// The fake core's default answer to every command the interface invokes:
// plausible records built from the arguments and the fake's data.
import type {
  CopiedMediaFile, Customer, DetectionResult, InstallationInfo, QrScanResult, RenderJob, VideoInfo,
} from "../backend_records";
import { baseName } from "../clip_helpers";
import type { CommandName } from "../command_call";
import { BRANCHED_ERRORS } from "./branched_errors";
import type { CommandArgs, FakeBackend, FakeHandler } from "./fake_backend";

export const FAKE_APP_DATA = "/home/operator/.local/share/video.sorvane.desktop";

const text = (args: CommandArgs, key: string) => String(args[key] ?? "");
const STORAGE = "https://media.sorvane.test";

function customerById(backend: FakeBackend, id: string): Customer | undefined {
  return backend.customers.find((customer) => customer.id === id);
}

function replaceCustomer(backend: FakeBackend, id: string, changes: Partial<Customer>): Customer {
  const current = customerById(backend, id);
  if (!current) throw "Customer not found";
  const updated = { ...current, ...changes };
  backend.customers = backend.customers.map((customer) => (customer.id === id ? updated : customer));
  return updated;
}

function copyFiles(args: CommandArgs, backend: FakeBackend): CopiedMediaFile[] {
  const files = args.files as string[];
  const destination = text(args, "destinationDir");
  const jobId = args.copyJobId as string | undefined;
  const sizes = files.map((path) => {
    if (!backend.files.has(path)) throw `Source file does not exist: ${path}`;
    return backend.files.get(path)!;
  });
  const total = sizes.reduce((sum, size) => sum + size, 0);
  let copied = 0;
  return files.map((source, index) => {
    const copy: CopiedMediaFile = {
      source_path: source,
      path: `${destination}/${baseName(source)}`,
      filename: baseName(source),
      source_size_bytes: sizes[index],
      size_bytes: sizes[index],
      verified: true,
      mtime_preserved: true,
    };
    backend.files.set(copy.path, copy.size_bytes);
    copied += sizes[index];
    if (jobId !== undefined) {
      backend.emitCopyProgress({
        job_id: jobId,
        progress: total > 0 ? (copied / total) * 100 : 100,
        copied_bytes: copied,
        total_bytes: total,
        file_index: index + 1,
        total_files: files.length,
        current_file: copy.filename,
        bytes_per_second: 100 * 1024 * 1024,
      });
      backend.emitCopyFileComplete({ job_id: jobId, file: copy });
    }
    return copy;
  });
}

function videoInfo(path: string): VideoInfo {
  return {
    id: crypto.randomUUID(), path, filename: baseName(path), duration: 60, width: 1920, height: 1080, fps: 29.97,
    created_at: "2026-06-01T10:00:00", qr_code: null, customer_id: null, customer_name: null,
  };
}

function noQr(framesScanned: number, status: string): QrScanResult {
  return {
    found: false, qr_code: null, customer_id: null, frame_time: null, confidence: 0,
    frames_scanned: framesScanned, scan_status: status,
  };
}

const NO_TELEMETRY: DetectionResult = {
  detection_method: "none", exit_time: null, deploy_time: null, exit_confidence: 0, deploy_confidence: 0,
  suggested_trim_out: null, camera_opening_time: null, freefall_gyro_avg: null, freefall_accel_floor: null,
  freefall_drogue_impulse: false,
};

const INSTALLATION: InstallationInfo = {
  current_exe_path: "/home/operator/Applications/Sorvane.app/bin/sorvane",
  app_bundle_path: "/home/operator/Applications/Sorvane.app",
  is_running_from_dmg: false,
  is_installed_in_applications: true,
};

export const cannedAnswers: Record<CommandName, FakeHandler> = {
  log_frontend: () => null,
  get_harness_auth: () => null,
  get_harness_auto_combi: () => null,
  get_installation_info: () => ({ ...INSTALLATION }),
  install_current_app_to_applications: () => "/Applications/Sorvane.app",
  open_installed_app_and_exit: () => null,

  render_sequence: (args, backend): RenderJob => {
    const options = args.options as { clips: { path: string }[]; output_path: string };
    if (!options?.clips?.length) throw "No clips to render";
    const id = backend.startRender();
    return {
      id, video_path: options.clips[0].path, output_path: options.output_path, progress: 0,
      status: "Processing", started_at: new Date().toISOString(), error: null,
    };
  },
  get_render_progress: (_, backend) => ({ ...backend.render }),
  cancel_render: (_, backend) => {
    backend.cancelRender();
    return true;
  },
  render_vertical_sequence: (args) => (args.options as { output_path: string }).output_path,

  detect_removable_drives: (_, backend) => backend.drives,
  scan_sd_card_for_media: () => ({ videos: [], photos: [] }),
  scan_directory_for_media: () => ({ videos: [], photos: [] }),
  copy_files_to_directory: copyFiles,
  format_removable_drive: () => null,
  eject_removable_drive: () => null,
  check_file_exists: (args, backend) => {
    const size = backend.files.get(text(args, "filePath"));
    return [size !== undefined, size ?? 0];
  },
  delete_file: (args, backend) => {
    backend.files.delete(text(args, "path"));
    return null;
  },
  read_image_base64: () => "/9j/4AAQSkZJRgABAQAAAQABAAD/2Q==",
  save_base64_image: (args) => text(args, "path"),
  extract_frame: (args) => text(args, "outputPath"),
  get_video_thumbnail: (args) => text(args, "outputPath"),
  extract_hero_stills: (args) =>
    (args.timestamps as number[]).map((_, index) => `${text(args, "outputDir")}/still_${index}.jpg`),
  generate_filmstrip: (args) =>
    Array.from({ length: Number(args.frameCount) }, (_, index) =>
      `${text(args, "outputDir")}/frame_${String(index).padStart(4, "0")}.jpg`),
  get_video_metadata: (args) => videoInfo(text(args, "path")),
  scan_video_for_qr: () => noQr(8, "Scanned 8 frames - no QR code detected"),
  decode_qr_from_frame: () => noQr(1, "No QR code found in image"),

  detect_skydive_moments: () => ({ ...NO_TELEMETRY }),
  detect_canopy_speech: () => ({
    speech_windows: [], noise_floor: 0, samples_analyzed: 0, audio_present: false, detection_method: "no_audio",
  }),
  export_gpmf_track: () => ({ path: "/tmp/sorvane/sorvane-telemetry-exports/gpmf_1_1_1.gpmf", size_bytes: 4096 }),

  fetch_customer_by_qr: (args, backend) => {
    const code = text(args, "qrCode").trim();
    const found = backend.customers.find((customer) => customer.qr_code.trim() === code);
    if (!found) throw "Customer not found";
    return found;
  },
  fetch_customers_today: (_, backend) => backend.customers,
  create_customer: (args, backend) => {
    const customer: Customer = {
      id: `customer-${backend.customers.length + 1}`, name: text(args, "name"), email: text(args, "email"),
      jump_date: text(args, "jumpDate"), qr_code: "", video_status: "pending",
    };
    backend.customers = [...backend.customers, customer];
    return customer;
  },
  update_customer_contact: (args, backend) => {
    const id = text(args, "customerId");
    if (!text(args, "email")) throw "No contact fields to update";
    if (!customerById(backend, id)) throw BRANCHED_ERRORS.customerUnknownToService(id);
    return replaceCustomer(backend, id, { email: text(args, "email") });
  },
  update_customer_status: (args, backend) =>
    replaceCustomer(backend, text(args, "customerId"), { video_status: text(args, "status") }),
  fetch_music_tracks: (_, backend) => backend.musicTracks,
  import_music_file: (args) => {
    const filename = baseName(text(args, "sourcePath"));
    return { path: `${FAKE_APP_DATA}/music/${filename}`, filename, duration: 0 };
  },
  scan_local_music: () => [],
  download_dz_intro: () => `${FAKE_APP_DATA}/intros/intro_00112233445566aa.mp4`,
  download_dz_outro: () => `${FAKE_APP_DATA}/outros/outro_00112233445566aa.mp4`,
  download_dz_logo: () => `${FAKE_APP_DATA}/logos/dz_logo.png`,
  save_edit_session: (args, backend) => {
    const data = args.data as { customer_id?: string };
    if (data?.customer_id) backend.editSessions.set(data.customer_id, data);
    return data;
  },
  load_edit_session: (args, backend) => backend.editSessions.get(text(args, "customerId")) ?? null,
  create_render_job: (args) => ({ id: crypto.randomUUID(), ...(args.data as object) }),
  send_support_report: () => ({ status: "sent", path: null, error: null }),
  check_support_screenshots: (args) =>
    ((args?.screenshotPaths as string[] | undefined) ?? []).map((path) => ({ path, attachable: true, reason: null })),

  upload_video: (args, backend) => {
    backend.setUploadProgress(text(args, "progressId"), 1, 1);
    return { success: true, video_url: `${STORAGE}/videos/${text(args, "customerId")}.mp4` };
  },
  get_upload_progress: (args, backend) => backend.uploadProgress(text(args, "progressId")),
  upload_photos_batch: (args) =>
    (args.photoPaths as string[]).map((path) => `${STORAGE}/photos/${text(args, "customerId")}/${baseName(path)}`),
  upload_thumbnail: (args) => ({
    success: true, video_url: `${STORAGE}/thumbnails/${text(args, "customerId")}_${text(args, "variant")}.jpg`,
  }),
  mark_video_complete: (args, backend) => {
    const id = text(args, "customerId");
    const customer = customerById(backend, id)
      ? replaceCustomer(backend, id, { video_status: "delivered", video_url: text(args, "videoUrl") })
      : { id, name: "", email: "", jump_date: "", qr_code: "", video_status: "delivered" };
    return {
      customer, notification_enqueued: true, delivery_state: "notification_queued", retryable: false,
      delivery_error: null,
    };
  },
  create_corpus_candidate: () => ({ id: "candidate-1", upload_url: `${STORAGE}/corpus/candidate-1` }),
  upload_corpus_telemetry: () => null,
  complete_corpus_candidate: () => null,
};
