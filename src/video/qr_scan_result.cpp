/*
 * Builds the answer for a QR code that was found, with the customer id taken from its payload.
 */
#include "video/qr_scan_result.h"

#include <utility>

namespace sorvane::video {
namespace {

constexpr std::string_view kCustomerPrefix = "SORVANE:";

}  // namespace

std::string customer_id_of(std::string_view payload) {
  if (payload.starts_with(kCustomerPrefix)) payload.remove_prefix(kCustomerPrefix.size());
  return std::string(payload);
}

QrScanResult qr_found(std::string payload) {
  QrScanResult result;
  result.found = true;
  // Must run before the payload is moved away below; "SORVANE:42" gives "42".
  result.customer_id = customer_id_of(payload);
  result.qr_code = std::move(payload);
  result.confidence = 1.0;
  return result;
}

}  // namespace sorvane::video
