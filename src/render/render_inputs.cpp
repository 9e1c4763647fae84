/*
 * Checks the files a render request names against the allowed input roots. Each overload feeds its
 * request's paths to one InputCheck, which keeps the first refusal, and then takes that refusal
 * out as the answer. The overloads differ in which fields hold paths, so a new path field needs
 * its own call here.
 */
#include "render/render_inputs.h"

#include <filesystem>
#include <vector>

#include "common/ascii_case.h"
#include "common/white_space.h"
#include "video/path_policy.h"

namespace sorvane::render {
namespace {

namespace fs = std::filesystem;

// The roots are built once per render, not once per input.
class InputCheck {
 public:
  explicit InputCheck(const shell::AppHandle& app) : roots_(video::input_roots(app)) {}

  void file(const std::string& path) {
    // Later paths are not looked at once a refusal is held, so the answer follows call order: for
    // a sequence, clips, then music, then logo.
    if (!refusal_) refusal_ = video::read_path_refusal(path, roots_);
  }
  // A blank music path means no music; an https address is fetched.
  void music(const std::optional<std::string>& path) {
    if (!path || common::is_blank(*path) || common::starts_with_ascii_ignoring_case(*path, "https://")) return;
    file(*path);
  }

  // Callable on an rvalue only, because it moves the text out and leaves the check spent.
  std::optional<std::string> refusal() && { return std::move(refusal_); }

 private:
  std::vector<fs::path> roots_;
  std::optional<std::string> refusal_;
};

}  // namespace

std::optional<std::string> render_input_refusal(const shell::AppHandle& app, const SequenceRenderOptions& options) {
  InputCheck check(app);
  for (const ClipInfo& clip : options.clips) check.file(clip.path);
  check.music(options.music_path);
  if (options.music_paths) {
    for (const std::string& path : *options.music_paths) check.music(path);
  }
  // file() has no blank test of its own, unlike music(), so a blank logo is left out here.
  if (options.logo_path && !common::is_blank(*options.logo_path)) check.file(*options.logo_path);
  return std::move(check).refusal();
}

std::optional<std::string> render_input_refusal(const shell::AppHandle& app,
                                                const VerticalSequenceRenderOptions& options) {
  InputCheck check(app);
  for (const VerticalClipInfo& clip : options.clips) check.file(clip.path);
  check.music(options.music_path);
  return std::move(check).refusal();
}

std::optional<std::string> render_input_refusal(const shell::AppHandle& app, const RenderOptions& options) {
  InputCheck check(app);
  check.file(options.video_path);
  check.music(options.music_path);
  return std::move(check).refusal();
}

}  // namespace sorvane::render
