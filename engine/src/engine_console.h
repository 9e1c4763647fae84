// The engine's messages: standard output only, one whole line each, never
// interleaved with another thread's line. libav's own log is routed here too,
// at error level, so codec chatter never reaches the terminal or stderr.
#pragma once

#include <string_view>

namespace sorvane::engine {

// Writes text plus a newline to standard output as one unit.
void print_line(std::string_view text);

// Routes libav's log (errors only) through print_line; idempotent.
void route_libav_log();

}  // namespace sorvane::engine
