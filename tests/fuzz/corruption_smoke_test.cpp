// Seeded corruption of real and generated inputs, run through the fuzz
// targets: a quick guard in every test run next to the coverage-guided
// fuzzers (`make fuzz`). A crash or sanitizer report fails the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

#include "../analysis/shared_fixtures.h"
#include "../video/test_pictures.h"
#include "fixtures/telemetry_synth.h"
#include "fixtures/telemetry_track.h"
#include "fuzz_targets.h"

namespace sorvane::fuzz {
namespace {

using fixtures::ByteVec;

// Flips bits, overwrites bytes and 32-bit words with boundary values
// (sizes and counts are where parsers break), truncates or duplicates a tail.
ByteVec corrupt(ByteVec bytes, std::mt19937& random) {
  // Empty input goes back unchanged, because pick(0) would compute n - 1 on an unsigned zero and
  // draw from the whole size_t range.
  if (bytes.empty()) return bytes;
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  const std::uint32_t words[] = {0, 1, 7, 8, 15, 16, 0xFFFF, 0x10000, 0x7FFFFFFF, 0xFFFFFFFF,
                                 10'000'001, static_cast<std::uint32_t>(bytes.size())};
  // One to four edits, each of a newly drawn kind. A truncation may leave nothing, so the loop
  // also stops once the bytes are gone, before pick could be called with 0.
  const int edits = 1 + static_cast<int>(pick(4));
  for (int e = 0; e < edits && !bytes.empty(); ++e) {
    switch (pick(5)) {
      case 0: bytes[pick(bytes.size())] ^= static_cast<std::uint8_t>(1u << pick(8)); break;
      case 1: bytes[pick(bytes.size())] = static_cast<std::uint8_t>(pick(256)); break;
      case 2: {
        if (bytes.size() < 4) break;
        // The offset is rounded down to a multiple of four, where GPMF keeps its 32-bit words.
        // With 10 bytes pick(7) gives 0 to 6, so the word starts at 0 or 4 and its last byte is at
        // most byte 7.
        const std::size_t at = pick(bytes.size() - 3) & ~std::size_t{3};
        const std::uint32_t w = words[pick(std::size(words))];
        // Written big-endian, as MP4 and GPMF store their numbers: 0x10000 becomes the bytes 0, 1,
        // 0, 0.
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(w >> (24 - 8 * i));
        break;
      }
      // The new size is below the old one in every case: 10 bytes shrink to between 0 and 9.
      case 3: bytes.resize(pick(bytes.size())); break;
      default: {
        const std::size_t from = pick(bytes.size());
        bytes.insert(bytes.end(), bytes.begin() + from, bytes.begin() + std::min(bytes.size(), from + 64));
      }
    }
  }
  return bytes;
}

std::vector<ByteVec> generated_payloads() {
  fixtures::MotionProfile profile;
  profile.hold(1, {}).ramp(2, {3.0, 1.0, 2.0, 40.0});
  fixtures::TelemetryOptions options;
  options.accel_hz = 20;
  options.gyro_hz = 20;
  options.orientation_hz = 5;
  options.iori = true;
  return fixtures::gpmf_payloads(profile, options);
}

std::vector<ByteVec> generated_clips() {
  using fixtures::telemetry_movie;
  using fixtures::telemetry_track;
  const auto payloads = generated_payloads();
  // Six bytes are fewer than the eight of a GPMF item header, so this track holds no readable
  // item. It comes first in the third movie, and a reader must go on to the second track to reach
  // the payloads.
  const ByteVec decoy{0, 0, 0, 1, 2, 3};
  // The three layouts take different reading paths: the plain one, one with 64-bit chunk offsets
  // and box sizes and moov in front, and one with two candidate tracks.
  std::vector<fixtures::Mp4Movie> movies{
      telemetry_movie({telemetry_track(payloads)}, 3),
      telemetry_movie({telemetry_track(payloads, {.samples_per_chunk = 2, .co64 = true})}, 3,
                      {.moov_first = true, .moov_large_size = true, .mdat_large_size = true}),
      telemetry_movie({telemetry_track({decoy, decoy}), telemetry_track(payloads, {.track_id = 2, .handler = "gpmd"})}, 3),
  };
  std::vector<ByteVec> clips;
  for (const auto& m : movies) clips.push_back(fixtures::mp4_bytes(m));
  return clips;
}

std::vector<ByteVec> real_payloads() {
  std::vector<ByteVec> payloads;
  for (const char* name : {"hero5.raw", "hero6.raw", "hero6+ble.raw", "karma.raw", "Fusion.raw"}) {
    std::ifstream in(analysis::testing::gpmf_sample(name), std::ios::binary);
    // A sample that cannot be opened is left out, so the parser test then runs on fewer seeds,
    // down to the generated ones alone.
    if (in) payloads.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return payloads;
}

TEST(CorruptionSmoke, BoxReaderSurvivesCorruptedClips) {
  // The fixed seed lets a failing run be repeated with the same standard library. One generator
  // serves all clips in turn, so a changed clip or round count also changes the corruptions of the
  // clips after it.
  std::mt19937 random(20261217);
  for (const ByteVec& clip : generated_clips()) {
    fuzz_box_reader(clip.data(), clip.size());
    for (int i = 0; i < 300; ++i) {
      // corrupt works on its own copy, so each round starts from the intact clip and carries at
      // most four edits; damage does not pile up over the 300 rounds.
      const ByteVec bad = corrupt(clip, random);
      fuzz_box_reader(bad.data(), bad.size());
    }
  }
}

TEST(CorruptionSmoke, GpmfParserSurvivesCorruptedPayloads) {
  std::mt19937 random(1217);
  auto seeds = real_payloads();
  for (auto& p : generated_payloads()) seeds.push_back(std::move(p));
  for (const ByteVec& seed : seeds) {
    fuzz_gpmf_parser(seed.data(), seed.size());
    for (int i = 0; i < 400; ++i) {
      const ByteVec bad = corrupt(seed, random);
      fuzz_gpmf_parser(bad.data(), bad.size());
    }
  }
}

ByteVec bytes_of(std::string_view text) { return ByteVec(text.begin(), text.end()); }

// The readers of service replies, pictures and update signatures, each from
// a few valid inputs corrupted many times over.
TEST(CorruptionSmoke, TextReadersSurviveCorruptedInputs) {
  const std::string signature_line = "RUQBAgMEBQYHCDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDA=";
  struct Target {
    const char* name;
    void (*run)(const std::uint8_t*, std::size_t);
    std::vector<ByteVec> seeds;
  };
  // Seeds with zero bytes inside are given an explicit length. Without it std::string would stop
  // at the first zero and keep 4 of the 10 JPEG bytes.
  const Target targets[] = {
      {"json reader",
       fuzz_json_reader,
       {bytes_of(R"({"success":true,"customer":{"id":"7","tags":[1,2.5e3,-0,null,false]}})"),
        bytes_of(R"({"a":1,"a":[{"b":"\u00e9\ud83d\ude00"}]})"), bytes_of(std::string(200, '[') + std::string(200, ']'))}},
      {"image signature",
       fuzz_image_signature,
       {bytes_of(std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10)), bytes_of(std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)),
        bytes_of("/9j/4AAQSkZJRg==")}},
      {"image decoding",
       fuzz_image_decoding,
       {bytes_of(video::testing::jpeg_picture()), bytes_of(video::testing::png_picture())}},
      {"update signature",
       fuzz_update_signature,
       {bytes_of("untrusted comment: signature from minisign secret key\n" + signature_line +
                 "\ntrusted comment: timestamp:1700000000\n"
                 "MDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMA==\n")}},
  };
  std::mt19937 random(20261218);
  for (const Target& target : targets) {
    SCOPED_TRACE(target.name);
    for (const ByteVec& seed : target.seeds) {
      target.run(seed.data(), seed.size());
      for (int i = 0; i < 500; ++i) {
        const ByteVec bad = corrupt(seed, random);
        target.run(bad.data(), bad.size());
      }
    }
    // The empty input with a null pointer is tried once for each target, whatever the random
    // truncations produced.
    target.run(nullptr, 0);
  }
}

}  // namespace
}  // namespace sorvane::fuzz
