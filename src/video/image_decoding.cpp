/*
 * Picks a format from the leading bytes, then tests the picture by decoding it completely and
 * dropping the pixels. Both decoders keep the same order: read the size from the header, hold it
 * against the pixel limit, and only then decode. For the end of the data, the JPEG path requires
 * the last two bytes to be the end marker, while the PNG path compares what its reader consumed
 * with the length given. An empty answer accepts the bytes; a text says why they are refused.
 */
#include "video/image_decoding.h"

#include <cairo.h>
#include <turbojpeg.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace sorvane::video {
namespace {

constexpr std::array<std::uint8_t, 3> kJpegSignature{0xFF, 0xD8, 0xFF};
constexpr std::array<std::uint8_t, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool starts_with(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> signature) {
  return bytes.size() >= signature.size() && std::equal(signature.begin(), signature.end(), bytes.begin());
}

struct TurboJpegDeleter {
  void operator()(void* handle) const { tjDestroy(handle); }
};
struct CairoSurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};

// Divided rather than multiplied: a PNG header's sizes reach 2^32 - 1 each,
// whose product does not fit the type.
bool size_allowed(std::int64_t width, std::int64_t height) {
  // The width is tested for zero before it divides. At a width of 4096 the quotient is 4096, so
  // 4096 x 4096 passes and 4096 x 4097 does not.
  return width > 0 && height > 0 && width <= kMaxDecodedPixels && height <= kMaxDecodedPixels / width;
}

std::optional<std::string> jpeg_refusal(std::span<const std::uint8_t> bytes) {
  // A JPEG ends at its end-of-image marker; the decoder would stop there and
  // never look at what follows.
  if (bytes.size() < 4 || bytes[bytes.size() - 2] != 0xFF || bytes[bytes.size() - 1] != 0xD9) {
    return "the JPEG data does not end at the end of its picture";
  }
  const std::unique_ptr<void, TurboJpegDeleter> decoder(tjInitDecompress());
  if (!decoder) return "the JPEG decoder could not be started";
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  auto* data = const_cast<unsigned char*>(bytes.data());
  const auto size = static_cast<unsigned long>(bytes.size());
  if (tjDecompressHeader3(decoder.get(), data, size, &width, &height, &subsampling, &colorspace) != 0) {
    return std::string("the data is not a JPEG picture: ") + tjGetErrorStr2(decoder.get());
  }
  if (!size_allowed(width, height)) return "the JPEG picture is larger than any poster or still";
  // One byte per pixel: gray output with a pitch equal to the width has no row padding, so 1280 x
  // 720 takes 921,600 bytes.
  std::vector<unsigned char> gray(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  // A warning (a truncated or corrupt stream) refuses too: the picture is
  // not whole.
  if (tjDecompress2(decoder.get(), data, size, gray.data(), width, width, height, TJPF_GRAY, 0) != 0) {
    return std::string("the JPEG data does not decode whole: ") + tjGetErrorStr2(decoder.get());
  }
  return std::nullopt;
}

struct PngSource {
  std::span<const std::uint8_t> bytes;
  std::size_t read = 0;
};

// Cairo asks for the next `length` bytes on each call; `read` carries the position from one call
// to the next.
cairo_status_t read_png_bytes(void* closure, unsigned char* into, unsigned int length) {
  auto* source = static_cast<PngSource*>(closure);
  // `read` grows only after this check, so it never passes the size and the subtraction cannot
  // wrap. Data that runs out becomes an error status on the surface.
  if (source->bytes.size() - source->read < length) return CAIRO_STATUS_READ_ERROR;
  std::copy_n(source->bytes.begin() + static_cast<std::ptrdiff_t>(source->read), length, into);
  source->read += length;
  return CAIRO_STATUS_SUCCESS;
}

std::optional<std::string> png_refusal(std::span<const std::uint8_t> bytes) {
  // The size first, from the header chunk: width and height big-endian at 16.
  if (bytes.size() < 24) return "the PNG data is too short to hold a picture";
  // Each byte is widened to 64 bits before its shift, so a first byte of 0x80 or more stays
  // positive. The bytes 00 00 05 00 give 1280.
  const auto at = [&](std::size_t offset) {
    return (std::int64_t{bytes[offset]} << 24) | (std::int64_t{bytes[offset + 1]} << 16) |
           (std::int64_t{bytes[offset + 2]} << 8) | std::int64_t{bytes[offset + 3]};
  };
  if (!size_allowed(at(16), at(20))) return "the PNG picture is larger than any poster or still";
  PngSource source{bytes};
  const std::unique_ptr<cairo_surface_t, CairoSurfaceDeleter> surface(
      cairo_image_surface_create_from_png_stream(&read_png_bytes, &source));
  // Cairo answers a failed load with an error surface rather than null, so the status is what
  // tells success.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    return std::string("the PNG data does not decode whole: ") + cairo_status_to_string(cairo_surface_status(surface.get()));
  }
  // The reader stops after the end chunk; anything behind it is no picture.
  if (source.read != bytes.size()) return "the PNG data goes on after the end of its picture";
  return std::nullopt;
}

}  // namespace

std::optional<ImageFormat> claimed_image_format(std::span<const std::uint8_t> bytes) {
  if (starts_with(bytes, kJpegSignature)) return ImageFormat::kJpeg;
  if (starts_with(bytes, kPngSignature)) return ImageFormat::kPng;
  return std::nullopt;
}

std::optional<std::string> whole_image_refusal(std::span<const std::uint8_t> bytes, ImageFormat format) {
  // Every format but JPEG goes to the PNG decoder; a new enumerator needs its own branch here.
  return format == ImageFormat::kJpeg ? jpeg_refusal(bytes) : png_refusal(bytes);
}

}  // namespace sorvane::video
