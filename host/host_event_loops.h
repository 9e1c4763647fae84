#pragma once
// The two ways the app runs after start-up: the window `main` on the app
// server, or the app server alone (`sorvane serve`), which prints the one URL
// to open in a browser. Both run the setup step once the server is up, hand
// its states to the dispatcher and run the event loop until the app quits.
#include "command_bridge.h"
#include "shell/app_handle.h"
#include "shell/setup_step.h"
#include "shell/startup.h"

namespace sorvane::host {

// Builds the command dispatcher from the application handle and the states
// of the setup step.
using MakeDispatcher = std::function<DispatchHook(shell::AppHandle&, shell::ManagedStates)>;

shell::EventLoop window_event_loop(MakeDispatcher make_dispatcher);
// `test_controls`: the page's platform operations take preset dialog answers
// and record the addresses they would open (browser tests).
shell::EventLoop serve_event_loop(int port, MakeDispatcher make_dispatcher, bool test_controls = false);

}  // namespace sorvane::host
