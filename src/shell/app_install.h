#pragma once
// `install_current_app_to_applications`: copies the running application
// folder into the Applications folder as `Sorvane.app`, keeping an earlier
// installation as a dated backup.
#include "shell/installation_layout.h"
#include "shell/invocation.h"

namespace sorvane::shell {

// Resolves with the installed bundle's path as text, or rejects with
// "Could not locate the running app: {}", "Could not locate the Sorvane app
// bundle.", "Could not clear previous installer temp folder: {}", "Could not
// copy Sorvane to Applications: {}", "Could not back up the existing Sorvane
// app: {}" or "Could not move Sorvane into Applications: {}". The copy goes
// to "Sorvane.app.installing.{pid}" first; an existing installation is
// renamed to "Sorvane.app.backup.{UTC %Y%m%d%H%M%S}" and put back when the
// final rename fails.
Answer install_app_bundle(const InstallationLayout& layout);

// The command: install_app_bundle for this process.
Answer install_current_app_to_applications();

}  // namespace sorvane::shell
