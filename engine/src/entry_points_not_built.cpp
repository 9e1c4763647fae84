// Entry points whose work is not built yet. Each links, says so in one line
// and answers its generic failure, so callers see a clean refusal.
#include "c_boundary.h"
#include "sorvane_engine.h"

using namespace sorvane::engine;

namespace {

template <class Answer>
Answer not_built(const char* entry_point, Answer failure) {
  return guarded(entry_point, failure, [&] {
    print_line(std::string(entry_point) + ": not built yet");
    return failure;
  });
}

}  // namespace

extern "C" {

int32_t native_render_vertical_reel(const char*, double, double, const char*, double, const char*,
                                    native_progress_callback) {
  return not_built(__func__, int32_t{-5});
}

int32_t native_render_vertical_sequence(const char* const*, const double*, const double*,
                                        const double*, int32_t, const char*, double, const char*,
                                        native_progress_callback) {
  return not_built(__func__, int32_t{-6});
}

}  // extern "C"
