/*
 * The media engine's entry points: the only interface between the core and
 * the engine. The core's bridge and the engine both compile against this
 * header; argument order is the core's and must not change.
 *
 * Conventions:
 *  - Texts are NUL-terminated UTF-8, owned by the caller for the call only.
 *    A null text pointer means "absent" where an argument is optional.
 *  - Arrays are a pointer to the first element plus the call's count.
 *  - Codes: 0 success, negative failure (see each function).
 *  - Texts returned by the engine are released with native_free_string.
 *  - The progress callback gets the fraction done (0..1), may be null, and
 *    is called about every 0.1 s while the export runs (not necessarily on
 *    the calling thread) and once with 1.0 on success before the call
 *    returns; nothing follows the return.
 *  - No C++ exception crosses this boundary.
 */
#ifndef SORVANE_ENGINE_H
#define SORVANE_ENGINE_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*native_progress_callback)(float fraction);

/* No media lasts this long (about 31 years): a time or length in seconds
 * beyond it, either way, lies past the end of any clip and is refused. */
#define NATIVE_LONGEST_MEDIA_SECONDS 1e9

/* 0 written, -1 composition, -2 export session, -3 export failed,
 * -4 cancelled, -5 other end state. */
int32_t native_export_video(const char* input_path, const char* output_path,
                            double start_seconds, double duration_seconds,
                            bool use_hevc, native_progress_callback progress);

/* 0 written, -1 no video track, -2 a clip range could not be inserted,
 * -3 export session, -4 export failed, -5 cancelled, -6 other end state. */
int32_t native_render_sequence(const char* const* clip_paths, const double* clip_starts,
                               const double* clip_durations, int32_t clip_count,
                               const char* output_path, bool use_hevc,
                               native_progress_callback progress);

/* 0 written, -1 no video track, -2 a clip range could not be inserted,
 * -3 music not loaded, -4 export session, -5 export failed, -6 cancelled,
 * -7 other end state. */
int32_t native_render_sequence_with_music(
    const char* const* clip_paths,      /* 1 */
    const double* clip_starts,          /* 2 */
    const double* clip_durations,       /* 3 */
    int32_t clip_count,                 /* 4 */
    int32_t intro_clip_count,           /* 5 */
    int32_t outro_clip_count,           /* 6 */
    const char* music_path,             /* 7 */
    double music_start_offset,          /* 8 */
    double music_fade_out_at,           /* 9 */
    const char* output_path,            /* 10 */
    bool use_hevc,                      /* 11 */
    native_progress_callback progress,  /* 12 */
    double canopy_duck_start,           /* 13: -1 with 14 = no duck window */
    double canopy_duck_end,             /* 14 */
    int32_t ending_style,               /* 15: 0 fade, 1 fade + swell, 2 hard end */
    const char* const* song_paths,      /* 16: or null */
    const double* song_switch_times,    /* 17: or null */
    int32_t song_count,                 /* 18: 0 = single music bed */
    const int32_t* transition_kinds,    /* 19: or null; 1 fade into clip, 0 cut */
    const double* transition_durations, /* 20: or null */
    int32_t replay_clip_index,          /* 21: negative = no replay */
    double replay_position,             /* 22 */
    double slow_motion_length,          /* 23 */
    double slow_motion_speed,           /* 24 */
    bool duck_intro,                    /* 25 */
    int32_t slow_motion_style);         /* 26: 0 after, 1 inline, 2 inline repeated */

/* Codes as native_render_sequence_with_music. */
int32_t native_render_sequence_branded(
    const char* const* clip_paths,      /* 1 */
    const double* clip_starts,          /* 2 */
    const double* clip_durations,       /* 3 */
    int32_t clip_count,                 /* 4 */
    int32_t intro_clip_count,           /* 5 */
    int32_t outro_clip_count,           /* 6 */
    const char* music_path,             /* 7 */
    double music_start_offset,          /* 8 */
    double music_fade_out_at,           /* 9 */
    const char* output_path,            /* 10 */
    bool use_hevc,                      /* 11 */
    const char* logo_path,              /* 12: or null */
    const char* customer_name,          /* 13: or null */
    const char* dropzone_name,          /* 14: or null */
    const char* jump_date,              /* 15: or null */
    const double* reserved,             /* 16: the core passes 0.0; not read */
    native_progress_callback progress,  /* 17 */
    double canopy_duck_start,           /* 18 */
    double canopy_duck_end,             /* 19 */
    int32_t ending_style,               /* 20 */
    const char* const* song_paths,      /* 21 */
    const double* song_switch_times,    /* 22 */
    int32_t song_count,                 /* 23 */
    const int32_t* transition_kinds,    /* 24 */
    const double* transition_durations, /* 25 */
    int32_t replay_clip_index,          /* 26 */
    double replay_position,             /* 27 */
    double slow_motion_length,          /* 28 */
    double slow_motion_speed,           /* 29 */
    bool duck_intro,                    /* 30 */
    int32_t slow_motion_style);         /* 31 */

/* 1080x1920 H.264 reel of one clip range. 0 written, non-zero failure
 * (-5 the export did not complete, cancellation included). */
int32_t native_render_vertical_reel(const char* input_path, double trim_start,
                                    double trim_duration, const char* music_path,
                                    double music_offset, const char* output_path,
                                    native_progress_callback progress);

/* 1080x1920 H.264 reel of clip ranges. 0 written, non-zero failure
 * (-6 export failed, -7 cancelled, -8 other end state). */
int32_t native_render_vertical_sequence(const char* const* clip_paths,
                                        const double* clip_starts,
                                        const double* clip_durations,
                                        const double* crop_centres, int32_t clip_count,
                                        const char* music_path, double music_start_offset,
                                        const char* output_path,
                                        native_progress_callback progress);

/* Cancels the export that is running now; true when one was running. */
bool native_cancel_export(void);

/* JSON object {duration, has_video, width, height, fps}, or null.
 * Release with native_free_string. */
char* native_get_video_metadata_json(const char* path);

/* Duration in seconds; negative on failure. */
double native_get_video_duration(const char* path);

/* 0 written, -1 frame not taken or not written, -2 not encoded. */
int32_t native_generate_thumbnail(const char* video_path, const char* output_path,
                                  double time_seconds, int32_t max_size);

/* Writes frame_NNNN.jpg for the requested indices; returns frames written,
 * or -1 when the file has no positive duration. */
int32_t native_generate_filmstrip(const char* video_path, const char* output_dir,
                                  int32_t frame_count, int32_t max_size);

/* >0 payload length in characters (copied with its NUL), 0 none,
 * -1 image not loaded, -2 payload too long, -3 detection failed. */
int32_t native_detect_qr(const char* image_path, char* out_buffer, int32_t buffer_size);

/* >0 payload length in bytes, 0 none, -2 too long, -1 frame or detection failed. */
int32_t native_detect_qr_in_video(const char* video_path, char* out_buffer,
                                  int32_t buffer_size, double time_seconds);

/* native_detect_qr_in_video for each of the times in turn, the file read
 * once: codes[i] gets that answer for times[i], up to and including the
 * first time whose code is > 0 (its payload in out_buffer). Returns how
 * many codes were written: time_count when no time has a code; -1 when
 * the scan itself failed and none was written. */
int32_t native_scan_video_for_qr(const char* video_path, const double* times,
                                 int32_t time_count, char* out_buffer, int32_t buffer_size,
                                 int32_t* codes);

/* JSON array [{timestamp, rms_energy}] per 0.1 s window, "[]" or null.
 * Release with native_free_string. */
char* native_analyze_audio_energy(const char* path, double start_seconds,
                                  double length_seconds);

/* As native_analyze_audio_energy after a band-pass of low..high Hz. */
char* native_analyze_audio_band_energy(const char* path, double start_seconds,
                                       double length_seconds, double low_cutoff_hz,
                                       double high_cutoff_hz);

/* Per-frame picture features as JSON, or null. Not called by the core. */
char* native_analyze_video_frames(const char* path, double interval_seconds,
                                  double start_seconds, double length_seconds);

/* Accelerometer averages over 0.1 s windows as JSON, or null. Not called by
 * the core. */
char* native_extract_gpmf_accel(const char* path);

/* Why the calling thread's last entry point failed, in the engine's words
 * (for example that the output is one of the inputs), or null when it gave
 * no reason; the reason is emptied. Release with native_free_string. */
char* native_take_failure_text(void);

/* Releases a text returned by the engine; null is ignored. */
void native_free_string(char* text);

#ifdef __cplusplus
}
#endif

#endif /* SORVANE_ENGINE_H */
