#pragma once
// The error texts of the engine's failure codes, one table per operation.
#include <cstdint>
#include <string>

namespace sorvane::native {

enum class EngineOperation {
  export_video,
  render_sequence,
  render_sequence_with_music,
  render_sequence_branded,
  render_vertical_reel,
  render_vertical_sequence,
  generate_thumbnail,
  generate_filmstrip,
  detect_qr_in_image,
  detect_qr_in_video,
};

// The text for a failure `code` of `operation` (any code but success); codes
// without a fixed text get the operation's text that carries the code.
std::string engine_error_text(EngineOperation operation, int32_t code);

// As engine_error_text, followed by ": " and the reason the engine gave for
// the failure of the calling thread's last engine call, when it gave one.
// Call right after the failed call, on its thread; takes the reason.
std::string engine_failure_text(EngineOperation operation, int32_t code);

}  // namespace sorvane::native
