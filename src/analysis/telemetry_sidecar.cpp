/*
 * Extracts the telemetry track of a video into a small file of its own and proves the copy by
 * reading it back. The source's ftyp and moov are loaded, a track is chosen by peeking at its
 * first usable chunk, and the chunk offsets inside the loaded moov are patched before any output
 * exists. The parts are then written in the order those offsets assume. NewFile deletes the output
 * on every exit until keep() is called, which happens only after verification succeeds.
 */
#include "analysis/telemetry_sidecar.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "analysis/big_endian.h"
#include "analysis/position_streams.h"
#include "analysis/gpmf_extraction.h"
#include "analysis/gpmf_trak_candidates.h"
#include "analysis/read_only_file.h"
#include "analysis/top_level_boxes.h"

namespace sorvane::analysis {

namespace {

constexpr FourCc kDevc = fourcc("DEVC");
constexpr std::uint64_t kMdatHeaderBytes = 8;
constexpr std::uint64_t k32BitLimit = 1ULL << 32;

template <typename T>
using Outcome = common::Expected<T, std::string>;

common::Unexpected<std::string> failure(std::string text) { return common::unexpected(std::move(text)); }

std::string errno_text(int code) { return std::strerror(code); }

// The sum can wrap when a damaged table holds a huge offset; a wrapped end is smaller than the
// offset, so the first comparison rejects it. A chunk ending exactly at the file length is inside.
bool inside_file(const ChunkPlan& chunk, std::uint64_t file_length) {
  const std::uint64_t end = chunk.offset + chunk.size;
  return end >= chunk.offset && end <= file_length;
}

// A whole top-level box (header included) read into memory.
struct LoadedBox {
  std::vector<std::uint8_t> bytes;
  // Parsing has to start after the header, which takes 8 or 16 bytes, while the bytes are written
  // out with the header in place.
  std::size_t header_len = 8;
};

// The size limit for one box type, with the error texts for exceeding it and for finding no such
// box.
struct BoxLimits {
  std::uint64_t max_bytes;
  const char* too_large;
  std::string missing;
};

// There are two levels of failure: the search itself can fail, or it can succeed and find no box,
// which gives the caller's `missing` text. The size is compared with the limit before the read, so
// a huge declared size never leads to an allocation.
Outcome<LoadedBox> load_box(const ReadOnlyFile& file, std::uint64_t file_length, FourCc type,
                            const BoxLimits& limits) {
  auto found = find_top_level_box(file, file_length, type);
  if (!found.ok()) return failure(std::move(found.error));
  if (!*found.value) return failure(limits.missing);
  const BoxLocation& box = **found.value;
  if (box.size > limits.max_bytes) return failure(limits.too_large);
  auto bytes = read_exact_at(file, box.offset, static_cast<std::size_t>(box.size));
  if (!bytes.ok()) return failure(std::move(bytes.error));
  return LoadedBox{std::move(*bytes.value), box.header_len};
}

Outcome<LoadedBox> load_moov(const ReadOnlyFile& file, std::uint64_t file_length,
                             std::string missing) {
  return load_box(file, file_length, fourcc("moov"),
                  {kMaxSidecarMoovBytes, "moov box too large (>100MB)", std::move(missing)});
}

// The track's in-file chunks of non-zero size, concatenated; nothing when
// they would exceed kMaxGpmfBytes (a track that large is not telemetry).
Outcome<std::optional<std::vector<std::uint8_t>>> concat_track(const ReadOnlyFile& file,
                                                               std::uint64_t file_length,
                                                               const std::vector<ChunkPlan>& plan) {
  std::uint64_t total = 0;
  for (const ChunkPlan& chunk : plan) {
    if (chunk.size > 0 && inside_file(chunk, file_length)) total += chunk.size;
    // Testing after each chunk stops the sum long before it could wrap and comes before the buffer
    // is allocated. The empty optional is not an error: the caller goes on to the next candidate
    // track.
    if (total > kMaxGpmfBytes) return std::optional<std::vector<std::uint8_t>>();
  }
  std::vector<std::uint8_t> bytes(total);
  std::size_t filled = 0;
  for (const ChunkPlan& chunk : plan) {
    // This must skip exactly the chunks the sizing loop left out; otherwise `filled` would run
    // past the buffer or leave zero bytes at its end.
    if (chunk.size == 0 || !inside_file(chunk, file_length)) continue;
    const auto size = static_cast<std::size_t>(chunk.size);
    if (auto error = read_exact_into(file, chunk.offset, bytes.data() + filled, size); !error.empty()) {
      return failure(std::move(error));
    }
    filled += size;
  }
  return std::optional(std::move(bytes));
}

std::vector<ChunkPlan> plan_of(const GpmfTrakTables& tables) {
  return plan_gpmf_chunks(tables.sample_sizes, tables.chunk_offsets, tables.stsc_pairs);
}

// The chosen GPMF track: the first candidate whose first readable chunk
// begins with `DEVC`.
struct ChosenTrack {
  // Borrowed from the candidate list, which must outlive this object and stay unchanged.
  const GpmfTrakTables* tables = nullptr;
  std::vector<ChunkPlan> plan;
};

Outcome<std::optional<ChosenTrack>> choose_gpmf_track(const ReadOnlyFile& file, std::uint64_t file_length,
                                                      const std::vector<GpmfTrakTables>& candidates) {
  for (const GpmfTrakTables& tables : candidates) {
    std::vector<ChunkPlan> plan = plan_of(tables);
    const ChunkPlan* first = nullptr;
    for (const ChunkPlan& chunk : plan) {
      // The comparison below needs four bytes, so shorter chunks are passed over, as are those
      // reaching beyond the file.
      if (chunk.size > 3 && inside_file(chunk, file_length)) {
        first = &chunk;
        break;
      }
    }
    if (first == nullptr) continue;
    std::array<std::uint8_t, 4> head{};
    // A failed read ends the whole search, whereas a track without a usable chunk or with another
    // prefix only moves it to the next candidate.
    if (auto error = read_exact_into(file, first->offset, head.data(), head.size()); !error.empty()) {
      return failure(std::move(error));
    }
    if (starts_with_fourcc(head, kDevc)) return std::optional(ChosenTrack{&tables, std::move(plan)});
  }
  return std::optional<ChosenTrack>();
}

// Overwrites `width` bytes in place, most significant first: the value 300 with width 4 becomes 0,
// 0, 1, 44. The caller must have checked that pos + width fits, since nothing is tested here.
void put_big_endian(std::vector<std::uint8_t>& bytes, std::size_t pos, std::uint64_t value,
                    std::uint8_t width) {
  for (std::uint8_t i = 0; i < width; ++i) {
    bytes[pos + i] = static_cast<std::uint8_t>(value >> (8 * (width - 1 - i)));
  }
}

// Points the chosen track's chunk-offset entries at the sidecar's `mdat`.
std::optional<std::string> rewrite_chunk_offsets(std::vector<std::uint8_t>& moov,
                                                 const ChosenTrack& track, std::uint64_t data_start) {
  const std::uint8_t width = track.tables->offset_width;
  // Chunks lie back to back in the new file, so each entry is the start plus all earlier sizes.
  // With a start of 1000 and sizes 300, 0 and 200 the entries become 1000, 1300 and 1300; an empty
  // chunk still uses up a table entry.
  std::uint64_t offset = data_start;
  for (std::size_t k = 0; k < track.plan.size(); ++k) {
    // A 4-byte entry would silently lose the upper bits of a larger offset.
    if (width == 4 && offset >= k32BitLimit) return "sidecar too large for 32-bit chunk offsets";
    const std::uint64_t pos = track.tables->offsets_table_pos + std::uint64_t{k} * width;
    // Comparing the remaining length, rather than pos + width, cannot overflow; the first test
    // keeps the subtraction from wrapping.
    if (pos > moov.size() || moov.size() - pos < width) return "chunk offset entry out of moov bounds";
    put_big_endian(moov, static_cast<std::size_t>(pos), offset, width);
    offset += track.plan[k].size;
  }
  return std::nullopt;
}

// A file this export created and owns until it is kept: closed on every
// path, removed unless kept.
class NewFile {
 public:
  // Never opens an existing file or follows a link at `path`.
  static Outcome<NewFile> create(const std::string& path) {
    // O_EXCL makes creation fail if the path already exists, so the destructor can only ever
    // unlink a file that this call made.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return failure("Cannot create " + path + ": " + errno_text(errno));
    return NewFile(path, fd);
  }
  NewFile(NewFile&& other) noexcept
      : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)), kept_(other.kept_) {
    // The moved-from object still runs its destructor; marking it kept stops it from unlinking the
    // file that now belongs to the new object.
    other.kept_ = true;
  }
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  NewFile& operator=(NewFile&&) = delete;
  ~NewFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!kept_) ::unlink(path_.c_str());  // a failure to remove is ignored
  }

  // The platform's description of a failed write, or nothing.
  std::optional<std::string> append(const std::uint8_t* data, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
      const ssize_t wrote = ::write(fd_, data + done, length - done);
      if (wrote < 0 && errno == EINTR) continue;
      // A write of zero bytes is reported as EIO, because retrying it could loop forever. Short
      // writes simply continue from `done`.
      if (wrote <= 0) return errno_text(wrote < 0 ? errno : EIO);
      done += static_cast<std::size_t>(wrote);
    }
    return std::nullopt;
  }
  std::optional<std::string> append(std::span<const std::uint8_t> bytes) {
    return append(bytes.data(), bytes.size());
  }
  std::optional<std::string> close() {
    // The descriptor is given up before the result is known, so the destructor cannot close the
    // same number again. The result matters because some file systems report a delayed write error
    // only here.
    const int result = ::close(std::exchange(fd_, -1));
    if (result != 0) return errno_text(errno);
    return std::nullopt;
  }
  void keep() { kept_ = true; }

 private:
  NewFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  std::string path_;
  int fd_ = -1;
  bool kept_ = false;
};

// References to the caller's buffers, valid only for the duration of the write call. `gpmf_bytes`
// must equal the sum of the plan's sizes, as it becomes the mdat length.
struct SidecarParts {
  const std::vector<std::uint8_t>& ftyp;
  const std::vector<std::uint8_t>& moov;
  const std::vector<ChunkPlan>& plan;
  std::uint64_t gpmf_bytes;
};

// The order ftyp, moov, mdat header, chunks is the layout behind `data_start`; putting anything in
// between would make the patched offsets wrong. On success the file is closed, so no append may
// follow.
std::optional<std::string> write_parts(NewFile& out, const ReadOnlyFile& source,
                                       std::uint64_t source_length, const SidecarParts& parts) {
  if (auto error = out.append(parts.ftyp)) return error;
  if (auto error = out.append(parts.moov)) return error;
  const std::uint64_t mdat_size = kMdatHeaderBytes + parts.gpmf_bytes;
  if (mdat_size >= k32BitLimit) return "GPMF data too large for a 32-bit mdat";
  std::vector<std::uint8_t> header = {0, 0, 0, 0, 'm', 'd', 'a', 't'};
  put_big_endian(header, 0, mdat_size, 4);
  if (auto error = out.append(header)) return error;
  std::vector<std::uint8_t> chunk_bytes;
  for (const ChunkPlan& chunk : parts.plan) {
    if (chunk.size == 0) continue;
    // concat_track skips such a chunk, but here it is an error: the offsets and the mdat size
    // already count its bytes. Testing before the resize also keeps a bogus size from causing a
    // large allocation.
    if (!inside_file(chunk, source_length)) return "GPMF chunk extends past end of source file";
    chunk_bytes.resize(static_cast<std::size_t>(chunk.size));
    if (auto error = read_exact_into(source, chunk.offset, chunk_bytes.data(), chunk_bytes.size());
        !error.empty()) {
      return error;
    }
    // Blanking must not change the length, because the mdat size and the chunk offsets were
    // computed from the planned sizes.
    blank_position_streams(chunk_bytes);
    if (auto error = out.append(chunk_bytes)) return error;
  }
  return out.close();
}

// Reads both files again through their paths and the ordinary track search, so a wrongly patched
// offset shows up as well as a wrongly copied byte. The sidecar must already be closed.
std::optional<std::string> verify_sidecar(const std::string& source, const std::string& sidecar) {
  auto original = concat_gpmf_sample_bytes(source);
  if (!original) return std::move(original).error();
  // The sidecar was blanked while it was written, so the source bytes need the same treatment
  // before they can match.
  blank_position_streams(*original);
  auto copied = concat_gpmf_sample_bytes(sidecar);
  if (!copied) return std::move(copied).error();
  if (*original != *copied) {
    return "Sidecar verification failed: GPMF bytes differ (original " +
           std::to_string(original->size()) + " bytes, sidecar " + std::to_string(copied->size()) +
           " bytes)";
  }
  return std::nullopt;
}

}  // namespace

// Hands out samples to chunks in order. With sample sizes 10, 20, 30, 40, 50, three chunks and two
// samples per chunk, the chunk sizes are 30, 70 and 50.
std::vector<ChunkPlan> plan_gpmf_chunks(std::span<const std::uint32_t> sample_sizes,
                                        std::span<const std::uint64_t> chunk_offsets,
                                        std::span<const StscPair> stsc_pairs) {
  std::vector<ChunkPlan> plan;
  plan.reserve(chunk_offsets.size());
  SamplesPerChunk lookup(stsc_pairs);
  std::size_t next_sample = 0;
  for (std::size_t k = 0; k < chunk_offsets.size(); ++k) {
    // Chunk numbers in the stsc table start at 1, hence k + 1; they are asked for in ascending
    // order.
    const std::uint32_t per_chunk = lookup.at(k + 1);
    std::uint64_t size = 0;
    // When the sample sizes run out early, the remaining chunks come out shorter or with size 0
    // instead of reading past the list.
    for (std::uint32_t i = 0; i < per_chunk && next_sample < sample_sizes.size(); ++i) {
      size += sample_sizes[next_sample++];
    }
    plan.push_back({chunk_offsets[k], size});
  }
  return plan;
}

common::Expected<std::vector<std::uint8_t>, std::string> concat_gpmf_sample_bytes(
    const std::string& path) {
  auto file = ReadOnlyFile::open(path);
  if (!file.ok()) return failure("Cannot open " + path + ": " + file.error);
  auto length = file.value->length();
  if (!length.ok()) return failure(std::move(length.error));
  auto moov = load_moov(*file.value, *length.value, "No moov box in " + path);
  if (!moov) return failure(std::move(moov).error());

  for (const GpmfTrakTables& tables : find_gpmf_trak_table_candidates(moov->bytes, moov->header_len)) {
    auto bytes = concat_track(*file.value, *length.value, plan_of(tables));
    if (!bytes) return failure(std::move(bytes).error());
    // An empty optional means the track was over the size limit, so it is tested before the bytes
    // are looked at. Four bytes are needed for the prefix.
    if (*bytes && (*bytes)->size() > 3 && starts_with_fourcc(**bytes, kDevc)) return std::move(**bytes);
  }
  return failure("No GPMF data found in " + path);
}

// Everything that can be decided from the source's tables, the cap included, is settled before a
// directory or file is created.
common::Expected<std::uint64_t, std::string> write_telemetry_sidecar(const std::string& source,
                                                                     const std::string& destination,
                                                                     std::uint64_t cap) {
  auto file = ReadOnlyFile::open(source);
  if (!file.ok()) return failure("Cannot open " + source + ": " + file.error);
  auto length = file.value->length();
  if (!length.ok()) return failure(std::move(length.error));
  const std::uint64_t source_length = *length.value;

  auto ftyp = load_box(*file.value, source_length, fourcc("ftyp"),
                       {kMaxSidecarFtypBytes, "ftyp box unreasonably large",
                        "No ftyp box found — not an MP4/MOV container"});
  if (!ftyp) return failure(std::move(ftyp).error());
  auto moov = load_moov(*file.value, source_length, "No moov box found — not an MP4/MOV container");
  if (!moov) return failure(std::move(moov).error());

  // `track` below points into this list, so the list has to live until the sidecar is written.
  const auto candidates = find_gpmf_trak_table_candidates(moov->bytes, moov->header_len);
  if (candidates.empty()) return failure("No gpmd/meta telemetry track found in container");
  auto chosen = choose_gpmf_track(*file.value, source_length, candidates);
  if (!chosen) return failure(std::move(chosen).error());
  if (!*chosen) return failure("Found gpmd/meta tracks but none contain GPMF (DEVC) data");
  const ChosenTrack& track = **chosen;

  std::uint64_t gpmf_bytes = 0;
  for (const ChunkPlan& chunk : track.plan) gpmf_bytes += chunk.size;
  if (gpmf_bytes == 0) return failure("GPMF track has no sample data");
  // Patching offsets keeps the moov length, so the start of the data is known in advance: an ftyp
  // of 24 bytes and a moov of 5000 give 24 + 5000 + 8 = 5032.
  const std::uint64_t data_start = ftyp->bytes.size() + moov->bytes.size() + kMdatHeaderBytes;
  const std::uint64_t total = data_start + gpmf_bytes;
  if (total > cap) {
    return failure("Telemetry sidecar would be " + std::to_string(total) + " bytes, above the " +
                   std::to_string(cap) + " byte cap");
  }
  if (auto error = rewrite_chunk_offsets(moov->bytes, track, data_start)) return failure(std::move(*error));

  const std::filesystem::path parent = std::filesystem::path(destination).parent_path();
  std::error_code made;
  // A bare file name has an empty parent and needs no directory.
  if (!parent.empty()) std::filesystem::create_directories(parent, made);
  if (made) return failure(made.message());
  auto out = NewFile::create(destination);
  if (!out) return failure(std::move(out).error());
  // From here on each early return destroys `out`, which removes the incomplete file.
  if (auto error = write_parts(*out, *file.value, source_length,
                               {ftyp->bytes, moov->bytes, track.plan, gpmf_bytes})) {
    return failure(std::move(*error));
  }
  if (auto error = verify_sidecar(source, destination)) return failure(std::move(*error));
  // Must stay after the verification, since nothing removes the file once it is kept.
  out->keep();
  return total;
}

}  // namespace sorvane::analysis
