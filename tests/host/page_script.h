#pragma once
// Drives a web view from a test: runs the main context until a condition
// holds, and runs script in the page.
#include <webkit2/webkit2.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace sorvane::host::testing {

// Iterates the main context until `done` or the time is up; false on time-out.
bool spin_until(const std::function<bool()>& done, std::chrono::seconds limit);

struct PageOutcome {
  bool finished = false;
  std::string value;  // what the body returned, as JSON text
  std::string error;  // what it threw
};

// Starts a navigation with `start` and runs the main context until the page
// has loaded; false when it did not within `limit`.
bool navigate(WebKitWebView* view, const std::function<void()>& start, std::chrono::seconds limit = std::chrono::seconds(60));

// The whole file's bytes (a script to run in the page, a rendered file to
// compare); empty when it cannot be read.
std::string read_file(const std::filesystem::path& file);

// Runs `body` as an async function in the page and waits for it.
PageOutcome run_page_function(WebKitWebView* view, const std::string& body, std::chrono::seconds limit);

}  // namespace sorvane::host::testing
