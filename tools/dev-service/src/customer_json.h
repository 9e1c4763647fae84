#pragma once
// A customer as the service sends it, and the rules its fields follow.
#include "dev_service/service_state.h"

#include <string>

namespace sorvane::devservice {

enum class CustomerView {
  full,    // for the customer's own dropzone
  public_  // for an unauthenticated QR lookup: no contact details
};

Json customer_json(ServiceState& state, const CustomerRecord& customer, CustomerView view);

// Year-month-day with plausible month and day.
bool is_valid_date(const std::string& text);
// The video states the service knows.
bool is_known_video_status(const std::string& status);
// The customer of `id` when it belongs to `dropzone_id`, else nullptr.
CustomerRecord* customer_of_dropzone(ServiceState& state, const std::string& id,
                                     const std::string& dropzone_id);

}  // namespace sorvane::devservice
