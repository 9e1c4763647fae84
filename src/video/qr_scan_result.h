#pragma once
// What a QR scan of a clip or a photo answers. The page looks the customer
// up by the whole `qr_code`; `customer_id` is the code without the
// "SORVANE:" prefix of the booking system's own codes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "common/json_fields.h"

namespace sorvane::video {

struct QrScanResult {
  bool found = false;
  std::optional<std::string> qr_code;      // the payload, whole and unchanged
  std::optional<std::string> customer_id;
  std::optional<double> frame_time;        // seconds; clips only
  double confidence = 0.0;                 // 1 when found
  std::uint32_t frames_scanned = 0;        // samples tried, the hit included
  std::string scan_status;

  bool operator==(const QrScanResult&) const = default;
};

constexpr auto json_record_of(std::type_identity<QrScanResult>) {
  using namespace common;
  return json_record("QrScanResult",
                     required_field("found", &QrScanResult::found),
                     optional_field("qr_code", &QrScanResult::qr_code),
                     optional_field("customer_id", &QrScanResult::customer_id),
                     optional_field("frame_time", &QrScanResult::frame_time),
                     required_field("confidence", &QrScanResult::confidence),
                     required_field("frames_scanned", &QrScanResult::frames_scanned),
                     required_field("scan_status", &QrScanResult::scan_status));
}

// The payload after an exact, case-sensitive "SORVANE:" prefix (possibly
// empty), otherwise the whole payload.
std::string customer_id_of(std::string_view payload);

// A hit: found, the payload and its customer id, confidence 1; frame_time,
// frames_scanned and scan_status are the caller's.
QrScanResult qr_found(std::string payload);

}  // namespace sorvane::video
