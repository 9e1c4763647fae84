// Reading a copy back from its medium: every length, through the cache and
// past it, hashes as the bytes do, and the descriptor comes back as it went.
#include "video/content_hash.h"

#include <fcntl.h>
#include <unistd.h>
#include <xxhash.h>

#include <gtest/gtest.h>

#include <string>

#include "card_sandbox.h"
#include "card_tree.h"
#include "video/unique_fd.h"

namespace sorvane::video {
namespace {

constexpr std::size_t kMiB = 1024 * 1024;

TEST(ReadBack, HashesEveryLengthOnBothPaths) {
  testing::CardSandbox sandbox;
  // Lengths around the block and the chunk: a direct read ends short, and
  // the read after it starts off a block boundary.
  const std::size_t sizes[] = {0, 1, 4095, 4096, 4097, kMiB, kMiB + 1, 3 * kMiB + 4097};
  for (const ReadBackPath path : {ReadBackPath::kThroughCache, ReadBackPath::kDirect}) {
    for (const std::size_t size : sizes) {
      SCOPED_TRACE("size " + std::to_string(size) + (path == ReadBackPath::kDirect ? ", direct" : ", cached"));
      const auto file = testing::write_patterned_file(sandbox.home() / ("f" + std::to_string(size)), size, 7);
      const std::string bytes = testing::read_file(file);
      const UniqueFd fd(::open(file.c_str(), O_RDWR | O_CLOEXEC));
      ASSERT_TRUE(fd);
      const int flags = ::fcntl(fd.get(), F_GETFL);
      std::uint64_t last_told = 0;
      const auto read = read_back_from_medium(fd.get(), [&](std::uint64_t bytes_read) { last_told = bytes_read; },
                                              path);
      ASSERT_TRUE(read.has_value());
      EXPECT_EQ(read->bytes, size);
      EXPECT_EQ(last_told, size);
      EXPECT_TRUE(XXH128_isEqual(read->hash, XXH3_128bits(bytes.data(), bytes.size())));
      EXPECT_EQ(::fcntl(fd.get(), F_GETFL), flags);
    }
  }
}

// A copy changed after it was written (here through the cache, not yet on
// the medium) reads back changed on both paths: a direct read writes the
// changed pages out before it reads the medium.
TEST(ReadBack, SeesAChangeMadeThroughTheCache) {
  testing::CardSandbox sandbox;
  const auto file = testing::write_patterned_file(sandbox.home() / "copy", 2 * kMiB + 10, 3);
  const std::string bytes = testing::read_file(file);
  const XXH128_hash_t written = XXH3_128bits(bytes.data(), bytes.size());
  for (const ReadBackPath path : {ReadBackPath::kThroughCache, ReadBackPath::kDirect}) {
    const UniqueFd fd(::open(file.c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_TRUE(fd);
    ASSERT_EQ(::fsync(fd.get()), 0);
    char byte = 0;
    ASSERT_EQ(::pread(fd.get(), &byte, 1, kMiB + 5), 1);
    byte = static_cast<char>(byte ^ 0x40);
    ASSERT_EQ(::pwrite(fd.get(), &byte, 1, kMiB + 5), 1);
    const auto read = read_back_from_medium(fd.get(), {}, path);
    ASSERT_TRUE(read.has_value());
    EXPECT_FALSE(XXH128_isEqual(read->hash, written));
    // Back as it was for the other path.
    byte = static_cast<char>(byte ^ 0x40);
    ASSERT_EQ(::pwrite(fd.get(), &byte, 1, kMiB + 5), 1);
  }
}

}  // namespace
}  // namespace sorvane::video
