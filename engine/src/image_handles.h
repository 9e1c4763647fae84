// One owner per turbojpeg and libheif object, as av_handles.h does for libav.
#pragma once

#include <memory>

#include <libheif/heif.h>
#include <turbojpeg.h>

namespace sorvane::engine {

// A turbojpeg handle is a plain void pointer, and tjDestroy takes compressors and decompressors
// alike.
struct TurboJpegDeleter {
  void operator()(void* handle) const { tjDestroy(handle); }
};
// For buffers turbojpeg allocated itself, which have to go back through its own tjFree.
struct TurboJpegBufferDeleter {
  void operator()(unsigned char* buffer) const { tjFree(buffer); }
};
struct HeifContextDeleter {
  void operator()(heif_context* c) const { heif_context_free(c); }
};
// The handle is a separate object from its context and needs its own release.
struct HeifHandleDeleter {
  void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
// Frees the decoded planes too, so plane pointers must not outlive the owner.
struct HeifImageDeleter {
  void operator()(heif_image* i) const { heif_image_release(i); }
};

using TurboJpegPtr = std::unique_ptr<void, TurboJpegDeleter>;
using TurboJpegBufferPtr = std::unique_ptr<unsigned char, TurboJpegBufferDeleter>;
using HeifContextPtr = std::unique_ptr<heif_context, HeifContextDeleter>;
using HeifHandlePtr = std::unique_ptr<heif_image_handle, HeifHandleDeleter>;
using HeifImagePtr = std::unique_ptr<heif_image, HeifImageDeleter>;

}  // namespace sorvane::engine
