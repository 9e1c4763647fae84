/*
 * Asks glibc to release free heap pages; elsewhere does nothing.
 */
#include "freed_memory.h"

#include <malloc.h>

namespace sorvane::engine {

void return_freed_memory() noexcept {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

}  // namespace sorvane::engine
