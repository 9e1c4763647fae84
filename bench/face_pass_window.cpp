// The face pass's budget in the WebKitGTK page of the window `main`, on a
// virtual display without a GPU: the page's own face analysis of one 60 s
// 1080p clip, with the real command dispatcher. Prints, with ffmpeg decoding
// the same sample frames as the peer and the budget of 8000 ms beside them:
//   `face_first_clip_in_pass_window_ms: ours=<ms> peer=<ms> ratio=<peer/ours>`
//     the clip's time as the processing pass measures it against its budget;
//   `face_first_clip_cold_window_ms: ours=<ms> peer=<ms> ratio=<peer/ours>`
//     the same clip with nothing loaded beforehand.
// The clip and the page script come from bench/face_clip_media.mjs.
//
//   face_pass_window   (under xvfb-run; bin/face_pass_window_bench starts it so)
#include "host/app_host.h"
#include "host/main_window.h"
#include "page_script.h"
#include "shell/command_table.h"
#include "shell/dispatcher.h"
#include "shell/setup_step.h"

#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {
namespace fs = std::filesystem;
using namespace sorvane;
using std::chrono::seconds;

// A file that cannot be opened gives an empty string, not an error.
std::string read_text(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Collects what the command writes to standard output; its error output still reaches the
// terminal. A command that cannot be started or exits with a failure gives an empty string, even
// if it had printed something, so callers need only one test.
std::string run_output(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    if (::pclose(pipe) != 0) out.clear();
  }
  return out;
}

// Loads a page and runs the main loop until WebKit reports the end of loading, or gives up after
// 60 s. WebKit also reports FINISHED after a failed load, so true means that loading ended, not
// that the page is usable.
bool load(host::MainWindow& window, const std::string& url) {
  bool loaded = false;
  // Connected before the load starts so the event cannot be missed.
  const gulong handler = g_signal_connect(window.web_view(), "load-changed",
      G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer flag) {
        if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(flag) = true;
      }),
      &loaded);
  window.load(url);
  const bool done = host::testing::spin_until([&] { return loaded; }, seconds(60));
  // The handler holds the address of the local flag, so it must be gone before this function
  // returns.
  g_signal_handler_disconnect(window.web_view(), handler);
  return done;
}

}  // namespace

int main() {
  // Unlike gtk_init, this returns false without a display instead of ending the process, which
  // leaves room for the hint.
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "face_pass_window: no display; run under xvfb-run\n");
    return 1;
  }
  // The process id keeps simultaneous runs out of each other's folders.
  const fs::path base = fs::temp_directory_path() / ("face_pass_window_" + std::to_string(::getpid()));
  const fs::path media = base / "Footage";
  fs::create_directories(media);
  ::setenv("HOME", base.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (base / "data").c_str(), 1);
  const std::string made = run_output("node '" SORVANE_SOURCE_DIR "/bench/face_clip_media.mjs' '" + media.string() + "'");
  if (made.empty()) {
    std::fprintf(stderr, "face_pass_window: making the clip failed (is python3-skimage installed?)\n");
    fs::remove_all(base);
    return 1;
  }
  // The script's output is read as the peer's time in milliseconds, the figure both result lines
  // compare against.
  const double peer = std::stod(made);
  const std::string probe = read_text(media / "face_bench_probe.js");
  const std::string clip = (media / "face60.mp4").string();
  int status = 0;
  {
    // The enclosing block makes the window go first, then the dispatcher's local reference and the
    // host, all before the temporary folder they were given is deleted.
    host::AppHost app({base}, host::UpdaterSettings{});
    host::AppServer& server = app.start_server(0);
    const shell::ManagedStates states = shell::run_setup_step(base / "data" / "app");
    auto dispatcher = std::make_shared<shell::Dispatcher>(shell::command_table(), app.app_handle(), states.http_client);
    // The handler keeps its own share of the dispatcher, and it is installed before any page
    // loads, so the page's first command already has something to answer it.
    app.set_dispatcher([dispatcher](std::string_view name, nlohmann::ordered_json args, shell::AnswerChannel answer) {
      return dispatcher->dispatch(name, std::move(args), std::move(answer));
    });
    host::MainWindow window(base / "webview", server.access().origin(), app.main_loop());
    window.show();
    // Runs ahead of each call in the same page function: the bridge is put on globalThis first, so
    // the probe's code can find it there.
    const std::string prelude = "globalThis.sorvaneBridge = await import('/sorvane-bridge.js');\n" + probe + "\n";
    // Calls one probe function on a freshly loaded page, so script state from an earlier call is
    // gone. Gives JSON null when the load or the call fails, which the is_object tests below pick
    // up.
    auto run = [&](const std::string& call) -> nlohmann::json {
      if (!load(window, server.access().entry_url())) return nullptr;
      const auto outcome = host::testing::run_page_function(window.web_view(), prelude + "return await " + call + ";", seconds(300));
      if (!outcome.finished || !outcome.error.empty()) {
        std::fprintf(stderr, "face_pass_window: %s failed: %s\n", call.c_str(), outcome.error.c_str());
        return nullptr;
      }
      return nlohmann::json::parse(outcome.value);
    };
    // The cold case comes before the pass, which would otherwise have analysed faces in this
    // window already. Dumping the path as JSON turns it into a quoted and escaped JavaScript
    // string.
    const auto cold = run("globalThis.faceBench.coldClip(" + nlohmann::json(clip).dump() + ", 60)");
    const auto pass = run("globalThis.faceBench.pass(" + nlohmann::json(media.string()).dump() + ")");
    auto line = [&](const char* name, double ms, const std::string& more) {
      // The budget is only printed, not enforced: a slow result leaves the exit status alone. With
      // a peer of 4000 ms, a time of 8000 ms prints ratio 0.50.
      std::printf("%s: ours=%.0f peer=%.0f ratio=%.2f (budget 8000 ms; %s)\n", name, ms, peer, peer / ms, more.c_str());
    };
    if (pass.is_object() && pass["clipMs"].is_number()) {
      // Four characters are kept of the seconds: 12345.6 ms becomes "12.345600" and prints as
      // 12.3.
      line("face_first_clip_in_pass_window_ms", pass["clipMs"].get<double>(),
           "whole pass " + std::to_string(pass["passMs"].get<double>() / 1000.0).substr(0, 4) + " s, face " +
               (pass["face"].is_string() ? pass["face"].get<std::string>() : std::string("none")));
    } else {
      std::fprintf(stderr, "face_pass_window: the pass gave no face time: %s\n", pass.dump().c_str());
      status = 1;
    }
    if (cold.is_object()) {
      line("face_first_clip_cold_window_ms", cold["coldMs"].get<double>(),
           "same clip again " + std::to_string(static_cast<long>(cold["warmMs"].get<double>())) + " ms, faces in " +
               std::to_string(cold["faces"].get<int>()) + "/" + std::to_string(cold["samples"].get<int>()) + " samples");
    } else {
      status = 1;
    }
  }
  fs::remove_all(base);
  return status;
}
