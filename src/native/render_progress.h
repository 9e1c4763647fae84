#pragma once
// The engine's progress of the running render, in percent. Written by the
// engine through progress_callback (on the rendering thread and on the
// export's completion thread) and read by pollers on other threads.
#include <atomic>
#include <cstdint>

namespace sorvane::native {

// Process-wide; every render operation sets it to 0 right before its engine
// call. All renders share it, the vertical ones included.
inline std::atomic<uint32_t> RENDER_PROGRESS{0};

// fraction x 100 in single precision, truncated toward zero and saturated to
// the counter's range: negative or NaN gives 0. No clamp to 100 and no
// ordering with the previous value: the last report wins.
uint32_t progress_percent(float fraction);

// Handed to every render entry point; stores progress_percent(fraction).
void progress_callback(float fraction);

}  // namespace sorvane::native
