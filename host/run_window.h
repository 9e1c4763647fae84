#pragma once
#include "app_host.h"

namespace sorvane::host {

// The desktop application: the app server on the window's remembered port,
// the window `main` on it, and the event loop until the app quits. Returns
// the exit code that was asked for. Needs a display (gtk_init_check).
int run_window(AppHost& host, DispatchHook dispatch);

}  // namespace sorvane::host
