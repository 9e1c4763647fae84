// One thin wrapper per backend command the interface uses: positional
// parameters become the command's argument keys in a fixed order, and the
// result or error text is handed back untouched. Logging wrappers live in
// logging.ts.
import { callCommand } from "./command_call";
import type {
  CanopySpeechResult, CopiedMediaFile, CorpusCandidate, Customer, DetectionResult, FileExistsResult,
  GpmfExportResult, ImportedMusicFile, InstallationInfo, MarkVideoCompleteResult, MusicTrack,
  QrScanResult, RemovableDrive, RenderJob, RenderJobData, RenderProgressInfo, RenderSequenceOptions,
  ScanResult, SupportReportResult, UploadProgressInfo, UploadResult, VerticalSequenceOptions, VideoInfo,
} from "./backend_records";

type Token = string | undefined;

// Application shell

/** "handcam", "outside" or null; a failed request also reads as null. */
export async function getHarnessAutoCombi(): Promise<"handcam" | "outside" | null> {
  try {
    return await callCommand("get_harness_auto_combi");
  } catch {
    return null;
  }
}
export const getInstallationInfo = () => callCommand<InstallationInfo>("get_installation_info");
export const installCurrentAppToApplications = () => callCommand<string>("install_current_app_to_applications");
export const openInstalledAppAndExit = (appPath: string) =>
  callCommand<null>("open_installed_app_and_exit", { appPath });

// Render jobs

export const renderSequence = (options: RenderSequenceOptions) => callCommand<RenderJob>("render_sequence", { options });
export const getRenderProgress = () => callCommand<RenderProgressInfo>("get_render_progress");
export const cancelRender = () => callCommand<true>("cancel_render");
export const renderVerticalSequence = (options: VerticalSequenceOptions) =>
  callCommand<string>("render_vertical_sequence", { options });

// Card ingest, files and frames

export const detectRemovableDrives = () => callCommand<RemovableDrive[]>("detect_removable_drives");
export const scanSdCardForMedia = (drivePath: string) => callCommand<ScanResult>("scan_sd_card_for_media", { drivePath });
export const scanDirectoryForMedia = (path: string) => callCommand<ScanResult>("scan_directory_for_media", { path });
/** With `includeCardFiles`, the card's other files (RAW photos, sound, ...) are copied too, beside the media, unreported. */
export const copyFilesToDirectory = (files: string[], destinationDir: string, copyJobId?: string, includeCardFiles?: boolean) =>
  callCommand<CopiedMediaFile[]>("copy_files_to_directory", { files, destinationDir, copyJobId, includeCardFiles });
export const formatRemovableDrive = (drivePath: string, volumeName: string) =>
  callCommand<null>("format_removable_drive", { drivePath, volumeName });
export const ejectRemovableDrive = (drivePath: string) => callCommand<null>("eject_removable_drive", { drivePath });
export const checkFileExists = (filePath: string) => callCommand<FileExistsResult>("check_file_exists", { filePath });
export const deleteFile = (path: string) => callCommand<null>("delete_file", { path });
export const readImageBase64 = (path: string) => callCommand<string>("read_image_base64", { path });
export const saveBase64Image = (path: string, data: string) => callCommand<string>("save_base64_image", { path, data });
export const extractFrame = (videoPath: string, timestamp: number, outputPath: string) =>
  callCommand<string>("extract_frame", { videoPath, timestamp, outputPath });
export const getVideoThumbnail = (videoPath: string, outputPath: string) =>
  callCommand<string>("get_video_thumbnail", { videoPath, outputPath });
export const extractHeroStills = (videoPath: string, outputDir: string, timestamps: number[]) =>
  callCommand<string[]>("extract_hero_stills", { videoPath, outputDir, timestamps });
export const generateFilmstrip = (videoPath: string, outputDir: string, frameCount: number, duration: number) =>
  callCommand<string[]>("generate_filmstrip", { videoPath, outputDir, frameCount, duration });
export const getVideoMetadata = (path: string) => callCommand<VideoInfo>("get_video_metadata", { path });
export const scanVideoForQr = (videoPath: string, scanDuration?: number) =>
  callCommand<QrScanResult>("scan_video_for_qr", { videoPath, scanDuration });
export const decodeQrFromFrame = (imagePath: string) => callCommand<QrScanResult>("decode_qr_from_frame", { imagePath });

// Jump analysis

export const detectSkydiveMoments = (videoPath: string) =>
  callCommand<DetectionResult>("detect_skydive_moments", { videoPath });
export const detectCanopySpeech = (videoPath: string) =>
  callCommand<CanopySpeechResult>("detect_canopy_speech", { videoPath });
export const exportGpmfTrack = (videoPath: string) => callCommand<GpmfExportResult>("export_gpmf_track", { videoPath });

// Service client

export const fetchCustomerByQr = (qrCode: string, authToken?: Token) =>
  callCommand<Customer>("fetch_customer_by_qr", { qrCode, authToken });
export const fetchCustomersToday = (authToken: Token, jumpDate?: string) =>
  callCommand<Customer[]>("fetch_customers_today", { authToken, jumpDate });
export const createCustomer = (name: string, email: string | undefined, authToken: Token, jumpDate: string) =>
  callCommand<Customer>("create_customer", { name, email, authToken, jumpDate });
export const updateCustomerContact = (customerId: string, email: string, authToken: Token) =>
  callCommand<Customer>("update_customer_contact", { customerId, email, authToken });
export const updateCustomerStatus = (customerId: string, status: string, authToken: Token) =>
  callCommand<Customer>("update_customer_status", { customerId, status, authToken });
export const fetchMusicTracks = (authToken: Token) => callCommand<MusicTrack[]>("fetch_music_tracks", { authToken });
export const importMusicFile = (sourcePath: string) => callCommand<ImportedMusicFile>("import_music_file", { sourcePath });
export const scanLocalMusic = () => callCommand<ImportedMusicFile[]>("scan_local_music");
export const downloadDzIntro = (introUrl: string) => callCommand<string>("download_dz_intro", { introUrl });
export const downloadDzOutro = (outroUrl: string) => callCommand<string>("download_dz_outro", { outroUrl });
export const downloadDzLogo = (logoUrl: string) => callCommand<string>("download_dz_logo", { logoUrl });
export const saveEditSession = (data: object, authToken: Token) =>
  callCommand<unknown>("save_edit_session", { data, authToken });
export const loadEditSession = (customerId: string, authToken: Token) =>
  callCommand<Record<string, unknown> | null>("load_edit_session", { customerId, authToken });
export const createRenderJob = (data: RenderJobData, authToken: Token) =>
  callCommand<unknown>("create_render_job", { data, authToken });
export const sendSupportReport = (
  description: string,
  includeLogs: boolean,
  userName?: string,
  customerName?: string,
  authToken?: Token,
  screenshotPaths?: string[],
) =>
  callCommand<SupportReportResult>("send_support_report", {
    description, includeLogs, userName, customerName, authToken, screenshotPaths,
  });

// Uploads and delivery

export const uploadVideo = (customerId: string, videoPath: string, authToken: Token, progressId?: string) =>
  callCommand<UploadResult>("upload_video", { customerId, videoPath, authToken, progressId });
export const getUploadProgress = (progressId: string) =>
  callCommand<UploadProgressInfo>("get_upload_progress", { progressId });
export const uploadPhotosBatch = (
  customerId: string, photoPaths: string[], authToken: Token, photosPurchasedUpfront: boolean,
) => callCommand<string[]>("upload_photos_batch", { customerId, photoPaths, authToken, photosPurchasedUpfront });
export const uploadThumbnail = (customerId: string, imagePath: string, variant: "poster" | "email", authToken: Token) =>
  callCommand<UploadResult>("upload_thumbnail", { customerId, imagePath, variant, authToken });
export const markVideoComplete = (
  customerId: string,
  videoUrl: string,
  authToken: Token,
  socialVideoUrl: string | undefined,
  forceNotify: boolean,
  thumbnailUrl?: string,
  emailThumbnailUrl?: string,
) =>
  callCommand<MarkVideoCompleteResult>("mark_video_complete", {
    customerId, videoUrl, authToken, socialVideoUrl, forceNotify, thumbnailUrl, emailThumbnailUrl,
  });
export const createCorpusCandidate = (data: object, authToken: Token) =>
  callCommand<CorpusCandidate>("create_corpus_candidate", { data, authToken });
export const uploadCorpusTelemetry = (uploadUrl: string, filePath: string) =>
  callCommand<null>("upload_corpus_telemetry", { uploadUrl, filePath });
export const completeCorpusCandidate = (candidateId: string, authToken: Token) =>
  callCommand<null>("complete_corpus_candidate", { candidateId, authToken });
