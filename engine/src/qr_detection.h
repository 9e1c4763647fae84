// QR codes in a photo or in one frame of a video, with the entry points'
// codes and the caller's buffer rule: the payload and its NUL are written
// only when they fit with a byte to spare (bytes + 1 < capacity); otherwise
// the buffer is left untouched.
#pragma once

#include <cstdint>

namespace sorvane::engine {

// >0 copied, the payload's length in user-perceived characters; 0 no code or
// an empty payload; -1 the image did not load; -2 too long; -3 reader failed.
int32_t detect_qr_in_image(const char* image_path, char* buffer, int32_t capacity);

// >0 copied, the payload's length in UTF-8 bytes; 0 none; -2 too long;
// -1 no frame within 0.5 s of the time, or the reader failed.
int32_t detect_qr_in_video_frame(const char* video_path, char* buffer, int32_t capacity,
                                 double time_seconds);

// detect_qr_in_video_frame for each of `times` in turn, with the file opened
// and decoded once, forward, and the pictures read on other threads while
// the next ones decode. Reading stops at the first time whose code was
// copied (>0): codes[i] gets the per-frame answer for each time up to that
// one, and the answer is how many were written (time_count when none hit;
// 0 without times).
// The buffer holds that time's payload; lines are printed in time order.
int32_t scan_video_for_qr(const char* video_path, const double* times, int32_t time_count,
                          char* buffer, int32_t capacity, int32_t* codes);

}  // namespace sorvane::engine
