/*
 * Turns libav error codes into readable text and joins it to the failed action, so callers pass on
 * one complete message.
 */
#include "status.h"

extern "C" {
#include <libavutil/error.h>
}

namespace sorvane::engine {

std::string av_error_text(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

Status av_failure(std::string_view action, int code) {
  std::string message(action);
  message += ": ";
  message += av_error_text(code);
  return Status::failure(std::move(message));
}

}  // namespace sorvane::engine
