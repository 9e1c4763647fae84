// Face analysis in the window `main` on a virtual display: the interface's
// own analysis code, with the detector, its runtime and the model served
// from the page's assets, finds the face in a clip of a face photograph and
// none in a test pattern. The probe script and the clips come from
// tests/browser/face_probe.mjs.
#include "host/app_host.h"
#include "host/main_window.h"
#include "page_script.h"
#include "test_dispatcher.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

namespace sorvane::host {
namespace {
namespace fs = std::filesystem;
using std::chrono::seconds;

std::string read_text(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(FaceWindowTest, FindsTheFaceInAPhotographAndNoneInATestPattern) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display; run under xvfb-run";
  const fs::path base = fs::temp_directory_path() / ("face_window_" + std::to_string(::getpid()));
  const fs::path media = base / "media";
  fs::create_directories(media);
  const std::string probe = "node '" SORVANE_SOURCE_DIR "/tests/browser/face_probe.mjs' '" + media.string() + "'";
  const int made = std::system(probe.c_str());
  if (WIFEXITED(made) && WEXITSTATUS(made) == 77) {
    fs::remove_all(base);
    GTEST_SKIP() << "the face photograph is not installed";
  }
  ASSERT_EQ(made, 0) << "making the probe and the clips failed";

  {
    AppHost host({media}, UpdaterSettings{});
    AppServer& server = host.start_server(0);
    host.set_dispatcher(testing::test_dispatcher(host.app_handle()));
    MainWindow window(base / "webview", server.access().origin(), host.main_loop());
    bool loaded = false;
    g_signal_connect(window.web_view(), "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer flag) {
                       if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(flag) = true;
                     }),
                     &loaded);
    window.load(server.access().entry_url());
    window.show();
    ASSERT_TRUE(testing::spin_until([&] { return loaded; }, seconds(60)));
    g_signal_handlers_disconnect_matched(window.web_view(), G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, &loaded);

    const std::string body = "globalThis.sorvaneBridge = await import('/sorvane-bridge.js');\n" +
                             read_text(media / "probe.js") + R"(
      const { analyzeClipFace, faceAnalyzer } = globalThis.faceProbe;
      const face = )" + nlohmann::json((media / "face.mp4").string()).dump() + R"(;
      const pattern = )" + nlohmann::json((media / "pattern.mp4").string()).dump() + R"(;
      return {
        face: await analyzeClipFace({ path: face, duration: 6 }),
        pattern: await analyzeClipFace({ path: pattern, duration: 6 }),
        faceSamples: (await faceAnalyzer().analyzeClip(face, 6)).samples,
      };
    )";
    const testing::PageOutcome outcome = testing::run_page_function(window.web_view(), body, seconds(150));
    ASSERT_TRUE(outcome.finished) << "the analysis did not finish in time";
    ASSERT_EQ(outcome.error, "");
    const auto result = nlohmann::json::parse(outcome.value);
    std::cout << "face fields: " << result["face"].dump() << "\n";
    EXPECT_EQ(result["face"].value("face_analysis_version", ""), "face-v3") << outcome.value;
    EXPECT_NEAR(result["face"].value("face_center_x", 0.0), 0.44, 0.1) << outcome.value;
    EXPECT_EQ(result["face"].value("face_end_time", 0.0), 5.625) << outcome.value;
    EXPECT_TRUE(result["pattern"].is_null()) << outcome.value;
    // 6 s sampled every 0.75 s, and the photograph's face in every frame of a
    // second pass. (In the window the detector's very first frame now and then
    // comes back without a face, so the first pass may start a sample later.)
    ASSERT_EQ(result["faceSamples"].size(), 8u) << outcome.value;
    for (const auto& sample : result["faceSamples"]) EXPECT_GT(sample.value("faceArea", 0.0), 0.002) << sample.dump();
  }
  fs::remove_all(base);
}

}  // namespace
}  // namespace sorvane::host
