#include "api/music_sound.h"

#include "native/media_queries.h"

#include <nlohmann/json.hpp>

namespace sorvane::api {
namespace {

// Enough for the engine's first windows of 0.1 s; no more is decoded.
constexpr double kProbeSeconds = 1.0;

}  // namespace

std::optional<std::string> no_sound_refusal(const std::string& path) {
  auto windows = native::analyze_audio_energy(path, 0.0, kProbeSeconds);
  if (!windows) return "it is not a media file the app can read";
  const auto measured = nlohmann::json::parse(*windows, nullptr, false);
  if (!measured.is_array() || measured.empty()) return "it holds no sound";
  return std::nullopt;
}

}  // namespace sorvane::api
