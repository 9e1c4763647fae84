#pragma once
// The state the service starts from and resets to: one dropzone with its
// branding and settings, its operator account, and today's customers.
#include "dev_service/service_state.h"
#include "route_context.h"

namespace sorvane::devservice {

ServiceState demo_state(const ServiceSettings& settings);

}  // namespace sorvane::devservice
