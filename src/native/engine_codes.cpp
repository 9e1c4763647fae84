/*
 * Maps an engine operation and its failure code to an error text. table picks the operation's
 * texts, engine_error_text chooses between a fixed text and the pattern that carries the number,
 * and engine_failure_text adds the engine's own reason. The same code can mean different things
 * for different operations, so a code is only readable together with its operation.
 */
#include "native/engine_codes.h"

#include <fmt/format.h>

#include <array>
#include <memory>
#include <string_view>

#include "common/path_text.h"
#include "sorvane_engine.h"

namespace sorvane::native {
namespace {

// Fixed texts for the codes -1 to -6 (empty: none), then the text for
// every other code, with {} for the code.
struct CodeTable {
  // Code -1 is at index 0 and -6 at index 5, so the order of the texts is the meaning of the
  // codes.
  std::array<std::string_view, 6> fixed;
  std::string_view other;
};

// The sequence renders share their first texts; the cancellation text must
// keep the word "cancelled", by which a cancelled render job is told apart.
constexpr std::string_view kNoVideoTrack = "Failed to create composition video track";
constexpr std::string_view kInsertFailed = "Failed to insert clip into composition";
constexpr std::string_view kNoSession = "Failed to create export session";
constexpr std::string_view kMusicNotLoaded = "Failed to load music file";
constexpr std::string_view kCancelled = "Export cancelled";

// The tables are built on the first call and live until the program ends, so the returned
// reference stays valid.
const CodeTable& table(EngineOperation operation) {
  static const CodeTable kExport{
      {"Composition error", kNoSession, "Export failed", kCancelled, "", ""},
      "Unknown export error: {}"};
  static const CodeTable kSequence{
      {kNoVideoTrack, kInsertFailed, kNoSession, "Sequence export failed", kCancelled, ""},
      "Unknown sequence render error: {}"};
  // The music text takes the third place and moves the later ones down: a missing export session
  // is -4 here but -3 in kSequence, and cancellation is -6 instead of -5.
  static const CodeTable kWithMusic{
      {kNoVideoTrack, kInsertFailed, kMusicNotLoaded, kNoSession, "Sequence export failed",
       kCancelled},
      "Unknown sequence render error: {}"};
  static const CodeTable kBranded{
      {kNoVideoTrack, kInsertFailed, kMusicNotLoaded, kNoSession, "Branded export failed",
       kCancelled},
      "Unknown branded render error: {}"};
  // Empty braces leave all six fixed texts empty, so every code gets the numbered text.
  static const CodeTable kVerticalReel{{}, "Vertical reel export failed with code: {}"};
  static const CodeTable kVerticalSequence{{}, "Vertical sequence export failed with code: {}"};
  static const CodeTable kThumbnail{
      {"Failed to generate thumbnail", "Failed to save thumbnail image", "", "", "", ""},
      "Unknown thumbnail error: {}"};
  static const CodeTable kFilmstrip{{}, "Filmstrip generation failed with code: {}"};
  static const CodeTable kQrImage{
      {"Failed to load image for QR detection", "QR code too long for buffer",
       "QR detection failed", "", "", ""},
      "Unknown QR detection error: {}"};
  static const CodeTable kQrVideo{{}, "QR detection in video failed: {}"};
  switch (operation) {
    case EngineOperation::export_video: return kExport;
    case EngineOperation::render_sequence: return kSequence;
    case EngineOperation::render_sequence_with_music: return kWithMusic;
    case EngineOperation::render_sequence_branded: return kBranded;
    case EngineOperation::render_vertical_reel: return kVerticalReel;
    case EngineOperation::render_vertical_sequence: return kVerticalSequence;
    case EngineOperation::generate_thumbnail: return kThumbnail;
    case EngineOperation::generate_filmstrip: return kFilmstrip;
    case EngineOperation::detect_qr_in_image: return kQrImage;
    case EngineOperation::detect_qr_in_video: return kQrVideo;
  }
  // Reached only by a value outside the enumerators, as each of them returns above.
  return kExport;
}

}  // namespace

std::string engine_error_text(EngineOperation operation, int32_t code) {
  const CodeTable& codes = table(operation);
  // Keeps the index within the array; a code such as -7 or 3 goes straight to the numbered text.
  if (code <= -1 && code >= -6) {
    const std::string_view fixed = codes.fixed[static_cast<size_t>(-code - 1)];
    if (!fixed.empty()) return std::string(fixed);
  }
  // The pattern is chosen at run time, so fmt cannot check it while compiling; each one must be a
  // valid format for a single integer.
  return fmt::format(fmt::runtime(codes.other), code);
}

std::string engine_failure_text(EngineOperation operation, int32_t code) {
  std::string text = engine_error_text(operation, code);
  // Owns the text taken from the engine and hands it back through native_free_string, which is not
  // called for a null pointer.
  const std::unique_ptr<char, void (*)(char*)> reason(native_take_failure_text(), native_free_string);
  // An empty reason counts as none, so the text never ends in a bare ": ".
  if (reason && *reason.get() != '\0') text += ": " + common::utf8_lossy(reason.get());
  return text;
}

}  // namespace sorvane::native
