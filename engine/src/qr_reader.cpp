#include "qr_reader.h"

#include <algorithm>

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include "utf8_text.h"

namespace sorvane::engine {
namespace {

// A reduced picture keeps at least this many pixels on its shorter side:
// a code filmed up close for the camera stays many pixels a module there.
constexpr int kReducedShortSide = 720;
constexpr int kLargestReduction = 4;

ZXing::ImageView view_of(const LumaImage& image) {
  return ZXing::ImageView(image.pixels, image.width, image.height,
                          image.rgb ? ZXing::ImageFormat::RGB : ZXing::ImageFormat::Lum,
                          image.row_stride, image.pixel_stride);
}

ZXing::DecodeHints qr_hints() {
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  hints.setTryHarder(true);
  hints.setMaxNumberOfSymbols(1);
  return hints;
}

std::string payload_of(const ZXing::Result& result) {
  // Codes made today carry UTF-8 without saying so, and ZXing's guess of
  // the character set can take short UTF-8 texts for another one. Bytes
  // that are valid UTF-8 are taken as such unless the code names its set.
  const ZXing::ByteArray& bytes = result.bytes();
  std::string raw(bytes.begin(), bytes.end());
  if (!result.hasECI() && is_valid_utf8(raw)) return raw;
  return result.text();
}

int reduction_of(int width, int height) {
  int factor = 1;
  while (factor < kLargestReduction && std::min(width, height) / (factor * 2) >= kReducedShortSide)
    factor *= 2;
  return factor;
}

}  // namespace

std::optional<std::string> read_qr_payload(const LumaImage& image) {
  const ZXing::Result result = ZXing::ReadBarcode(view_of(image), qr_hints());
  if (!result.isValid()) return std::nullopt;
  return payload_of(result);
}

std::optional<std::string> read_qr_payload_reduced_first(const LumaImage& image) {
  const int factor = reduction_of(image.width, image.height);
  if (factor == 1) return read_qr_payload(image);
  ZXing::DecodeHints hints = qr_hints();
  // Symbols found but not decoded come back as errors: the sign that the
  // whole picture may hold a code the reduced one lost detail of.
  hints.setReturnErrors(true);
  hints.setMaxNumberOfSymbols(4);
  bool code_like = false;
  for (const ZXing::Result& result : ZXing::ReadBarcodes(view_of(image).subsampled(factor), hints)) {
    if (result.isValid()) return payload_of(result);
    if (result.format() != ZXing::BarcodeFormat::None) code_like = true;
  }
  if (!code_like) return std::nullopt;
  return read_qr_payload(image);
}

}  // namespace sorvane::engine
