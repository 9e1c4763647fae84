// The loudness of a file's sound, window by window of 0.1 s: 22,050 Hz mono
// float, 2,205-sample windows back to back from the start of the range (a
// short remainder is not measured), each as {timestamp, rms_energy}.
#pragma once

#include <optional>
#include <string>

namespace sorvane::engine {

struct EnergyBand {
  double low_hz, high_hz;  // clamped before use
};

// The JSON array text; "[]" when the file has no sound, the range is empty
// or holds less than one window; nothing when the file has no positive
// duration or its sound cannot be decoded (a line says so).
// Without a band, rms_energy has 4 decimals; with one, 5.
std::optional<std::string> analyze_audio_energy(const char* path, double start_seconds,
                                                double length_seconds,
                                                std::optional<EnergyBand> band);

}  // namespace sorvane::engine
