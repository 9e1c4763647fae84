#pragma once
// The bodies of the fuzz targets for the readers of outside bytes: camera
// files, service replies, pictures and update signatures. The
// coverage-guided fuzzers (libFuzzer) and the seeded-corruption smoke test
// both call these, so the smoke run exercises exactly what is fuzzed.
#include <cstddef>
#include <cstdint>

namespace sorvane::fuzz {

// `data` is a whole MP4/MOV file: top-level walk, moov load, duration,
// telemetry extraction, the export candidate list, chunk plans and the
// sidecar's GPMF read-back.
void fuzz_box_reader(const std::uint8_t* data, std::size_t size);

// `data` is GPMF bytes: parsing (with a duration taken from the input) and
// cleaning, and the engine's accelerometer reader and windows.
void fuzz_gpmf_parser(const std::uint8_t* data, std::size_t size);

// `data` is JSON text from outside: the strict reader, and the writer on
// what it read.
void fuzz_json_reader(const std::uint8_t* data, std::size_t size);

// `data` is a picture the file commands move, raw and as the Base64 text
// the page sends.
void fuzz_image_signature(const std::uint8_t* data, std::size_t size);

// `data` is a picture the page sends to be saved: decoded whole as the JPEG
// or PNG its signature claims, and as the other format too.
void fuzz_image_decoding(const std::uint8_t* data, std::size_t size);

// `data` is an update's signature file, also read as a configured public
// key; the signature is checked against a fixed key and file.
void fuzz_update_signature(const std::uint8_t* data, std::size_t size);

}  // namespace sorvane::fuzz
