// Hands the memory an export freed back to the system.
#pragma once

namespace sorvane::engine {

// An export frees hundreds of MiB of pictures, encoder state and buffers,
// allocated from many threads. The allocator keeps what was freed in the
// middle of its per-thread heaps, so without this the process's resident
// memory stays at its largest export and creeps up with every further one.
void return_freed_memory() noexcept;

}  // namespace sorvane::engine
