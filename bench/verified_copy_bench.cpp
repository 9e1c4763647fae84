// The verified import copy of a card tree of a few GB against, on the same
// disk,
//   cp -r card dest && sync                            (a plain copy)
//   cp -r card dest && sync && xxh128sum card/* dest/*  (copy, then checksum;
//                                                       the copy's pages dropped
//                                                       first, so it is read
//                                                       from the disk as ours is)
// Before every run the card's pages are dropped from the page cache, so each
// contender reads the card from the disk: sync, then posix_fadvise
// DONTNEED on every card file (no root needed), checked with mincore; when
// the kernel keeps pages anyway the figures say so (see drop_from_cache).
// Card size: $SORVANE_BENCH_CARD_MB
// (default 3072); rounds: $SORVANE_BENCH_ROUNDS (default 3, best of each
// contender kept). Prints `name: ours=... peer=... ratio=...` (MB/s; a ratio
// above 1 means ours is faster).
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/log.h"
#include "video/verified_copy.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kMiB = 1024 * 1024;

void run_quietly(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (error != 0 || waitpid(pid, &status, 0) < 0 || status != 0) {
    throw std::runtime_error(argv[0] + " failed");
  }
}

// A camera card: long clips, their proxies and a few photos.
std::vector<std::string> write_card(const fs::path& card, std::uint64_t total_mb) {
  const fs::path folder = card / "DCIM/100GOPRO";
  fs::create_directories(folder);
  std::vector<char> chunk(kMiB);
  std::mt19937_64 random(42);
  std::vector<std::string> files;
  const auto write = [&](const std::string& name, std::uint64_t mib) {
    std::ofstream out(folder / name, std::ios::binary);
    for (std::uint64_t i = 0; i < mib; ++i) {
      for (std::size_t at = 0; at < chunk.size(); at += 4096) chunk[at] = static_cast<char>(random());
      out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
    files.push_back((folder / name).string());
  };
  for (char& byte : chunk) byte = static_cast<char>(random());
  std::uint64_t left = total_mb;
  for (int clip = 1; left > 0; ++clip) {
    const std::uint64_t mib = std::min<std::uint64_t>(left, 400);
    const std::string number = std::to_string(10000 + clip).substr(1);
    write("GX01" + number + ".MP4", mib);
    write("GL01" + number + ".LRV", std::max<std::uint64_t>(mib / 40, 1));
    write("G001" + number + ".JPG", 4);
    left -= mib;
  }
  return files;
}

// The share of the tree's pages the page cache holds (mincore over a map of
// each file).
double resident_share(const fs::path& tree) {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::uint64_t pages = 0, resident = 0;
  std::vector<unsigned char> flags;
  for (const auto& entry : fs::recursive_directory_iterator(tree)) {
    if (!entry.is_regular_file() || entry.file_size() == 0) continue;
    const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    const std::size_t size = entry.file_size();
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) continue;
    flags.assign((size + page - 1) / page, 0);
    if (::mincore(map, size, flags.data()) == 0) {
      pages += flags.size();
      for (unsigned char flag : flags) resident += flag & 1;
    }
    ::munmap(map, size);
  }
  return pages == 0 ? 0.0 : static_cast<double>(resident) / static_cast<double>(pages);
}

// Makes the next reader of the card go to the disk, without root: every
// dirty page is written out (sync), then each card file's pages are dropped
// with posix_fadvise(POSIX_FADV_DONTNEED), which any user who can open a
// file may ask. Pages the kernel keeps anyway (mapped or locked by another
// process) are measured with mincore; when more than 1 % stays, the bench
// says so on stderr and in its figures, and runs on: those runs then read
// part of the card from memory.
double drop_from_cache(const fs::path& tree) {
  ::sync();
  for (const auto& entry : fs::recursive_directory_iterator(tree)) {
    if (!entry.is_regular_file()) continue;
    const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
  const double left = resident_share(tree);
  if (left > 0.01) {
    std::fprintf(stderr, "verified_copy_bench: %.0f %% of %s stayed in the page cache\n", left * 100, tree.c_str());
  }
  return left;
}

// The most of the card any timed run found in the page cache.
double g_card_left_in_cache = 0;

double seconds_of(const fs::path& card, const std::function<void()>& work) {
  g_card_left_in_cache = std::max(g_card_left_in_cache, drop_from_cache(card));
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::vector<std::string> files_under(const fs::path& tree) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(tree)) {
    if (entry.is_regular_file()) files.push_back(entry.path().string());
  }
  return files;
}

}  // namespace

int main() {
  sorvane::log::logger(sorvane::log::kVideo)->set_level(spdlog::level::off);
  const char* size_text = std::getenv("SORVANE_BENCH_CARD_MB");
  const std::uint64_t card_mb = size_text ? std::strtoull(size_text, nullptr, 10) : 3072;
  const char* rounds_text = std::getenv("SORVANE_BENCH_ROUNDS");
  const int rounds = std::max(1, rounds_text ? std::atoi(rounds_text) : 3);
  std::string pattern = (fs::temp_directory_path() / "sorvane-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("verified_copy_bench: mkdtemp");
    return EXIT_FAILURE;
  }
  const fs::path dir = pattern;
  // The card and both copies lie in one folder on one disk, inside the
  // allowed roots.
  ::setenv("HOME", dir.c_str(), 1);
  ::setenv("SORVANE_VOLUMES_ROOT", (dir / "volumes").c_str(), 1);
  int status = EXIT_SUCCESS;
  try {
    const fs::path card = dir / "volumes/CARD";
    const std::vector<std::string> files = write_card(card, card_mb);
    std::uint64_t bytes = 0;
    for (const std::string& file : files) bytes += fs::file_size(file);
    const double megabytes = static_cast<double>(bytes) / 1e6;

    // Each run starts on a quiet disk: the previous run's copy deleted and
    // written out, and a few seconds for the work that deletion leaves the
    // disk (discards, the host's own write cache) to settle, so no contender
    // pays for the one before it.
    const auto fresh = [&](const char* name) {
      fs::remove_all(dir / name);
      ::sync();
      std::this_thread::sleep_for(std::chrono::seconds(3));
      return dir / name;
    };
    const auto ours_run = [&] {
      const fs::path dest = fresh("ours");
      const double seconds = seconds_of(card, [&] {
        auto copied = sorvane::video::copy_files_to_directory_blocking(nullptr, files, dest.string(),
                                                                        std::nullopt);
        if (!copied) throw std::runtime_error(copied.error());
      });
      fs::remove_all(dest);
      return seconds;
    };
    // cp -r and sync, then with `checksum` xxh128sum over the card's files
    // and their copies read back from the disk.
    const auto cp_run = [&](bool checksum) {
      const fs::path dest = fresh("cp");
      const double seconds = seconds_of(card, [&] {
        run_quietly({"cp", "-r", card.string(), dest.string()});
        ::sync();
        if (!checksum) return;
        // Checks the copy on the disk, as ours does, not the pages cp left
        // in the cache.
        drop_from_cache(dest);
        std::vector<std::string> argv{"xxh128sum"};
        for (const std::string& file : files) argv.push_back(file);
        for (const std::string& file : files_under(dest)) argv.push_back(file);
        run_quietly(argv);
      });
      fs::remove_all(dest);
      return seconds;
    };
    // One untimed pass first, so every timed run meets the disk (and any
    // cache below this machine) in the same state; then rounds in which the
    // contenders take turns, each round starting with the next one (a run
    // can leave the disk busier for whoever follows), keeping each one's
    // best, as the machine may be busy.
    cp_run(false);
    const char* names[] = {"ours", "cp+sync", "cp+sync+xxh128sum"};
    double best[] = {1e300, 1e300, 1e300};
    for (int round = 0; round < rounds; ++round) {
      std::string line;
      for (int turn = 0; turn < 3; ++turn) {
        const int contender = (round + turn) % 3;
        const double seconds = contender == 0 ? ours_run() : cp_run(contender == 2);
        best[contender] = std::min(best[contender], seconds);
        line += std::string(turn ? ", " : "") + names[contender] + " " + std::to_string(seconds) + "s";
      }
      std::fprintf(stderr, "verified_copy_bench: round %d: %s\n", round + 1, line.c_str());
    }
    const double ours = best[0], plain = best[1], checked = best[2];

    const std::string cache_note =
        g_card_left_in_cache > 0.01
            ? ", card cache NOT dropped: up to " + std::to_string(static_cast<int>(g_card_left_in_cache * 100)) +
                  " % read from memory"
            : ", card cache dropped";
    std::printf("verified_copy_vs_cp_sync: ours=%.0fMB/s peer=%.0fMB/s ratio=%.2f (%.2f GB card, %zu files%s)\n",
                megabytes / ours, megabytes / plain, plain / ours, megabytes / 1000, files.size(),
                cache_note.c_str());
    std::printf("verified_copy_vs_cp_sync_xxh128sum: ours=%.0fMB/s peer=%.0fMB/s ratio=%.2f\n",
                megabytes / ours, megabytes / checked, checked / ours);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "verified_copy_bench: %s\n", e.what());
    status = EXIT_FAILURE;
  }
  fs::remove_all(dir);
  return status;
}
