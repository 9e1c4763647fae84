/*
 * Looks at a picture file's first bytes and sends it to one of three decoders, each of which ends
 * in a LumaImage that owns its pixels. JPEG and HEIF go through their own libraries; everything
 * else is opened as a libav clip, whose first frame is handed to luma_of. Each route compares the
 * stated dimensions with the limits before its own decoding step. Errors travel back as a Status
 * in the Result.
 */
#include "image_loader.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "input_file.h"
#include "source_clip.h"
#include "stream_decoder.h"

namespace sorvane::engine {
namespace {

// A compressed photo larger than this is not a photo.
constexpr std::streamoff kMaxImageFileBytes = 512LL * 1024 * 1024;

// The two limits work apart: 12000x12000 passes on its sides but fails on its 144 million pixels.
// With both sides checked first, the product is at most 2^30.
bool size_allowed(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
         width * height <= kMaxImagePixels;
}

Status too_large(const std::string& path, int64_t width, int64_t height) {
  return Status::failure(path + " is " + std::to_string(width) + "x" + std::to_string(height) +
                         " pixels, beyond the limit of the QR reader");
}

Result<std::vector<uint8_t>> read_file(const std::string& path) {
  // Opened at the end, so that tellg gives the size before anything is allocated; it gives -1 on
  // failure.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return Status::failure("Cannot open " + path);
  const std::streamoff size = in.tellg();
  if (size < 0 || size > kMaxImageFileBytes) return Status::failure("Cannot read " + path);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return Status::failure("Cannot read " + path);
  return bytes;
}

// Reads the whole file into memory, since turbojpeg works on a complete buffer, then takes the
// header first and the pixels only once the size is accepted.
Result<LumaImage> load_jpeg(const std::string& path) {
  auto file = read_file(path);
  if (!file.is_ok()) return file.status();
  const std::vector<uint8_t>& bytes = file.value();
  TurboJpegPtr decoder(tjInitDecompress());
  if (!decoder) return Status::failure("Cannot start the JPEG decoder");
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(decoder.get(), bytes.data(), bytes.size(), &width, &height, &subsampling,
                          &colorspace) != 0)
    return Status::failure("Cannot read " + path + ": " + tjGetErrorStr2(decoder.get()));
  if (!size_allowed(width, height)) return too_large(path, width, height);
  LumaImage image;
  // One byte a pixel without row padding, which is why the width also serves as the stride. The
  // cast makes the product a size_t rather than an int.
  image.buffer.resize(static_cast<size_t>(width) * height);
  // turbojpeg also returns non-zero for warnings, such as a file cut short; the picture is then
  // kept as far as it was decoded, and only a fatal error fails.
  if (tjDecompress2(decoder.get(), bytes.data(), bytes.size(), image.buffer.data(), width, width,
                    height, TJPF_GRAY, 0) != 0 &&
      tjGetErrorCode(decoder.get()) == TJERR_FATAL)
    return Status::failure("Cannot decode " + path + ": " + tjGetErrorStr2(decoder.get()));
  image.pixels = image.buffer.data();
  image.width = width;
  image.height = height;
  image.row_stride = width;
  return image;
}

Status heif_failure(const std::string& action, const heif_error& error) {
  return Status::failure(action + ": " + (error.message ? error.message : "unknown error"));
}

// Decodes the primary image to interleaved RGB and passes that on without a grey conversion; `rgb`
// and the pixel stride of 3 tell the reader so.
Result<LumaImage> load_heif(const std::string& path) {
  HeifContextPtr context(heif_context_alloc());
  if (!context) return Status::failure("Cannot start the HEIF reader");
  heif_error error = heif_context_read_from_file(context.get(), path.c_str(), nullptr);
  if (error.code != heif_error_Ok) return heif_failure("Cannot read " + path, error);
  heif_image_handle* primary = nullptr;
  error = heif_context_get_primary_image_handle(context.get(), &primary);
  // Owned before the error is looked at, so both outcomes release it.
  HeifHandlePtr handle(primary);
  if (error.code != heif_error_Ok) return heif_failure("Cannot read " + path, error);
  const int width = heif_image_handle_get_width(handle.get());
  const int height = heif_image_handle_get_height(handle.get());
  if (!size_allowed(width, height)) return too_large(path, width, height);
  heif_image* decoded = nullptr;
  error = heif_decode_image(handle.get(), &decoded, heif_colorspace_RGB,
                            heif_chroma_interleaved_RGB, nullptr);
  LumaImage image;
  // The image takes ownership before the checks, so each return below frees the decoded picture.
  // `pixels` points into it and stays valid as long as `heif` does.
  image.heif.reset(decoded);
  if (error.code != heif_error_Ok) return heif_failure("Cannot decode " + path, error);
  int stride = 0;
  image.pixels = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
  if (image.pixels == nullptr) return Status::failure("Cannot decode " + path);
  image.width = heif_image_get_width(decoded, heif_channel_interleaved);
  image.height = heif_image_get_height(decoded, heif_channel_interleaved);
  // Rows may be padded, so the stride can be larger than three times the width.
  image.row_stride = stride;
  image.pixel_stride = 3;
  image.rgb = true;
  return image;
}

}  // namespace

// Feeds the video stream's packets to the decoder until one picture comes out, then drains the
// decoder if none did. The pixel limit goes to the opening of the clip and of the decoder as well
// as to the check between them.
Result<FramePtr> decode_image_picture(const std::string& path) {
  auto clip = SourceClip::open(path, {}, kMaxImagePixels);
  if (!clip.is_ok()) return clip.status();
  const AVStream* stream = clip.value()->video();
  if (stream == nullptr) return Status::failure(path + " holds no picture");
  if (!size_allowed(stream->codecpar->width, stream->codecpar->height))
    return too_large(path, stream->codecpar->width, stream->codecpar->height);
  auto decoder = StreamDecoder::open(stream, path, kMaxImagePixels);
  if (!decoder.is_ok()) return decoder.status();
  FramePtr picture;
  // One packet can yield several frames, so those after the first are ignored without an error.
  // Moving the reference copies no pixels.
  auto keep_first = [&](AVFrame* frame) {
    if (picture) return Status::ok();
    picture = make_frame();
    if (!picture) return Status::failure("Cannot allocate a picture");
    av_frame_move_ref(picture.get(), frame);
    return Status::ok();
  };
  PacketPtr packet = make_packet();
  if (!packet) return Status::failure("Cannot allocate a packet");
  while (!picture) {
    const int read = av_read_frame(clip.value()->format(), packet.get());
    // The end of the file and a read error both end the loop; whether a picture can still be had
    // is settled by the drain below.
    if (read < 0) break;
    Status decoded = Status::ok();
    if (packet->stream_index == stream->index) decoded = decoder.value().decode(packet.get(), keep_first);
    // Done for packets of other streams too, and before the error return, so the packet is empty
    // for the next read.
    av_packet_unref(packet.get());
    if (!decoded.is_ok()) return decoded;
  }
  if (!picture) {
    // A decoder may hold its frames back until it is told that the input has ended; a
    // single-picture file may give its picture only here.
    if (Status drained = decoder.value().decode(nullptr, keep_first); !drained.is_ok()) return drained;
  }
  if (!picture) return Status::failure("Cannot decode a picture of " + path);
  return picture;
}

namespace {

Result<LumaImage> load_with_libav(const std::string& path) {
  auto picture = decode_image_picture(path);
  if (!picture.is_ok()) return picture.status();
  return luma_of(std::move(picture.value()));
}

enum class ImageKind { jpeg, heif, other };

ImageKind sniff(const std::string& path) {
  uint8_t head[32] = {};
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(head), sizeof head);
  // A file shorter than the buffer sets the stream's fail state, so the byte count decides. One
  // that is empty or cannot be opened gives 0 and counts as other.
  const auto got = static_cast<int>(in.gcount());
  if (got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return ImageKind::jpeg;
  // Twelve bytes reach to the end of the major brand in the ftyp box. Brands libheif does not
  // fully support go to libav instead.
  if (got >= 12 && heif_check_filetype(head, got) == heif_filetype_yes_supported) return ImageKind::heif;
  return ImageKind::other;
}

}  // namespace

Result<LumaImage> load_image_luma(const std::string& path) {
  // Comes before sniff, whose plain open would wait on a named pipe.
  if (Status file = check_input_file(path); !file.is_ok()) return file;
  switch (sniff(path)) {
    case ImageKind::jpeg: return load_jpeg(path);
    case ImageKind::heif: return load_heif(path);
    case ImageKind::other: break;
  }
  return load_with_libav(path);
}

}  // namespace sorvane::engine
