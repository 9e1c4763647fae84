// Face analysis in the window `main` on a virtual display: the interface's
// own analysis code, with the detector, its runtime and the model served
// from the page's assets, finds the face in a clip of a face photograph and
// none in a test pattern, each sample in the frame of its own time. The
// probe script and the clips come from tests/browser/face_probe.mjs.
#include "host/app_host.h"
#include "host/main_window.h"
#include "page_script.h"
#include "test_dispatcher.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

namespace sorvane::host {
namespace {
namespace fs = std::filesystem;
using std::chrono::seconds;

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
                             testing::read_file(media / "probe.js") + R"(
      const { analyzeClipFace, faceAnalyzer, setFaceAnalyzer } = globalThis.faceProbe;
      const face = )" + nlohmann::json((media / "face.mp4").string()).dump() + R"(;
      const pattern = )" + nlohmann::json((media / "pattern.mp4").string()).dump() + R"(;
      const later = )" + nlohmann::json((media / "face_later.mp4").string()).dump() + R"(;
      // Every pass over the photograph keeps its samples: the one behind the
      // fields and a second one straight from the analyzer.
      const analyzer = faceAnalyzer();
      const facePasses = [];
      setFaceAnalyzer({
        analyzeClip: async (path, duration) => {
          const result = await analyzer.analyzeClip(path, duration);
          if (path === face) facePasses.push(result.samples);
          return result;
        },
      });
      const fields = await analyzeClipFace({ path: face, duration: 6 });
      const patternFields = await analyzeClipFace({ path: pattern, duration: 6 });
      await faceAnalyzer().analyzeClip(face, 6);
      setFaceAnalyzer(analyzer);
      const laterSamples = (await analyzer.analyzeClip(later, 6)).samples;
      return { face: fields, pattern: patternFields, facePasses, laterSamples };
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
    EXPECT_EQ(result["face"].value("face_start_time", 0.0), 0.375) << outcome.value;
    // 6 s sampled every 0.75 s, and the photograph's face in every frame of
    // both passes: the first frame of a fresh player too.
    ASSERT_EQ(result["facePasses"].size(), 2u) << outcome.value;
    for (const auto& pass : result["facePasses"]) {
      ASSERT_EQ(pass.size(), 8u) << pass.dump();
      for (const auto& sample : pass) EXPECT_GT(sample.value("faceArea", 0.0), 0.002) << sample.dump();
    }
    // Each sample is its own time's frame, not the one shown before its seek:
    // the face from the first sample after the pattern turns into it.
    ASSERT_EQ(result["laterSamples"].size(), 8u) << outcome.value;
    for (const auto& sample : result["laterSamples"]) {
      if (sample.value("t", 0.0) < 3) {
        EXPECT_EQ(sample.value("faceArea", 1.0), 0.0) << sample.dump();
      } else {
        EXPECT_GT(sample.value("faceArea", 0.0), 0.002) << sample.dump();
      }
    }
  }
  fs::remove_all(base);
}

}  // namespace
}  // namespace sorvane::host
