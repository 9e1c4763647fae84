// The engine's messages: standard output only, one whole line each, never
// interleaved with another thread's line. libav's own log is routed here too,
// at error level, so codec chatter never reaches the terminal or stderr.
#pragma once

#include <string>
#include <string_view>

namespace sorvane::engine {

// Writes text plus a newline to standard output as one unit.
void print_line(std::string_view text);

// Routes libav's log (errors only) through print_line; idempotent.
void route_libav_log();

// A failure's line: prefix and cause printed as one line, and the cause kept
// as the calling thread's reason for the entry point it is in, which the
// core takes with native_take_failure_text to tell the operator why.
void report_failure(std::string_view prefix, std::string_view cause);

// Keeps `cause` as the calling thread's reason without printing a line, for
// the refusals whose lines are fixed as none.
void note_failure(std::string_view cause);

// Forgets the calling thread's reason; every entry point starts with this.
void forget_failure();

// The calling thread's reason, emptied; empty when none was reported.
std::string take_failure();

}  // namespace sorvane::engine
