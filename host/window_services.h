#pragma once
// What the page may ask of its window: the full-screen state and the file
// dialog. The desktop window answers with GTK; `serve` has no window and
// answers plainly that it has none (or, for tests, with preset dialog
// answers).
#include "common/json_fields.h"

#include <nlohmann/json.hpp>

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace sorvane::host {

struct DialogFilter {
  std::string name;
  std::vector<std::string> extensions;
};

constexpr auto json_record_of(std::type_identity<DialogFilter>) {
  using namespace common;
  return json_record("DialogFilter", required_field("name", &DialogFilter::name),
                     required_field("extensions", &DialogFilter::extensions));
}

struct OpenDialogOptions {
  bool directory = false;
  bool multiple = false;
  std::vector<DialogFilter> filters;
  std::optional<std::string> title;
};

constexpr auto json_record_of(std::type_identity<OpenDialogOptions>) {
  using namespace common;
  return json_record("OpenDialogOptions", defaulted_field("directory", &OpenDialogOptions::directory),
                     defaulted_field("multiple", &OpenDialogOptions::multiple),
                     defaulted_field("filters", &OpenDialogOptions::filters),
                     optional_field("title", &OpenDialogOptions::title));
}

// The dialog's answer: null (cancelled), a path, or a list of paths
// (`multiple`); or the failure's text.
struct DialogResult {
  nlohmann::ordered_json paths;
  std::optional<std::string> failure;
};
using DialogDone = std::function<void(DialogResult)>;

// Called on the main thread only.
class WindowServices {
 public:
  virtual ~WindowServices() = default;
  // Throws std::runtime_error with the cause.
  virtual bool is_fullscreen() = 0;
  virtual void set_fullscreen(bool fullscreen) = 0;
  // Calls `done` exactly once, on the main thread, when the dialog closes.
  virtual void open_dialog(const OpenDialogOptions& options, DialogDone done) = 0;
  // Whether open_dialog can ask anyone (the window's own dialog, or a test's
  // preset answers): a page without one shows its file choices unavailable.
  virtual bool has_file_dialog() = 0;
};

// `serve`: never full-screen; asking for full screen is refused, leaving it
// is a no-op. The dialog answers with the next preset answer (a test's
// control), else refuses.
class HeadlessWindowServices final : public WindowServices {
 public:
  bool is_fullscreen() override { return false; }
  void set_fullscreen(bool fullscreen) override;
  void open_dialog(const OpenDialogOptions& options, DialogDone done) override;
  bool has_file_dialog() override;

  // From now on dialogs count as answered by a test (test controls).
  void answer_dialogs_from_presets();
  // Any thread: the answer of a later dialog (null, a path or a list).
  void preset_dialog_answer(nlohmann::ordered_json answer);

 private:
  std::mutex mutex_;
  bool answered_by_tests_ = false;
  std::deque<nlohmann::ordered_json> answers_;
};

}  // namespace sorvane::host
