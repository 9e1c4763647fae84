#pragma once
// The content hash (XXH3-128) a verified copy takes of each file, and reading
// a file back from its medium to check it.
#include <xxhash.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/expected.h"

namespace sorvane::video {

class ContentHasher {
 public:
  ContentHasher();
  void add(const void* data, std::size_t size);
  XXH128_hash_t digest() const { return XXH3_128bits_digest(state_.get()); }

 private:
  struct Free {
    void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
  };
  std::unique_ptr<XXH3_state_t, Free> state_;
};

// 32 lowercase hex digits, most significant first (as xxh128sum prints).
std::string content_hash_hex(XXH128_hash_t hash);

struct ReadBack {
  std::uint64_t bytes = 0;
  XXH128_hash_t hash{};
};

// How a read-back reaches the medium. Both drop the file's cached pages
// first. Through the cache, the kernel reads ahead of the reader and the
// pages stay cached afterwards; direct (O_DIRECT, where the file system
// takes it, else through the cache) costs no page-cache work and reads the
// device for every chunk, but keeps only one chunk in flight.
enum class ReadBackPath { kThroughCache, kDirect };

// Reads the open file `fd` from its start to its end and hashes it. Its
// cached pages are dropped first, so the bytes come from the medium, not
// from what was written a moment ago. `on_chunk` is told the bytes read so
// far. The errno of a failed read. The descriptor's flags are as they were
// when it returns.
common::Expected<ReadBack, int> read_back_from_medium(int fd,
                                                      const std::function<void(std::uint64_t)>& on_chunk = {},
                                                      ReadBackPath path = ReadBackPath::kThroughCache);

}  // namespace sorvane::video
