#include "qr_reader.h"

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include "utf8_text.h"

namespace sorvane::engine {

std::optional<std::string> read_qr_payload(const LumaImage& image) {
  const ZXing::ImageView view(image.pixels, image.width, image.height,
                              image.rgb ? ZXing::ImageFormat::RGB : ZXing::ImageFormat::Lum,
                              image.row_stride, image.pixel_stride);
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  hints.setTryHarder(true);
  hints.setMaxNumberOfSymbols(1);
  const ZXing::Result result = ZXing::ReadBarcode(view, hints);
  if (!result.isValid()) return std::nullopt;
  // Codes made today carry UTF-8 without saying so, and ZXing's guess of
  // the character set can take short UTF-8 texts for another one. Bytes
  // that are valid UTF-8 are taken as such unless the code names its set.
  const ZXing::ByteArray& bytes = result.bytes();
  std::string raw(bytes.begin(), bytes.end());
  if (!result.hasECI() && is_valid_utf8(raw)) return raw;
  return result.text();
}

}  // namespace sorvane::engine
