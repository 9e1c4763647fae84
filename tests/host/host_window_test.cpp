// The window `main` on a virtual display: the page invokes, receives an
// event, plays and seeks a clip through its asset URL, stays on its origin,
// and keeps its timers while hidden. Saves a screenshot next to the binary.
#include "host/app_host.h"
#include "host/gtk_window_services.h"
#include "host/main_window.h"
#include "media_fixture.h"
#include "page_script.h"
#include "test_dispatcher.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>

namespace sorvane::host {
namespace {
namespace fs = std::filesystem;

using testing::spin_until;

// One host, one window and one loaded page serve the whole suite, because starting a web view is
// slow and the members are static. What a test leaves behind in the page or the window is still
// there for the next one, so a test that changes either has to put it back.
class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display; run under xvfb-run";
    base_ = new fs::path(fs::temp_directory_path() / ("host_window_" + std::to_string(::getpid())));
    fs::create_directories(*base_ / "media");
    // The result is kept instead of asserted, so without ffmpeg only the playback test fails and
    // the others still run.
    clip_made_ = testing::make_test_clip(*base_ / "media" / "clip.mp4");
    // The media folder is the one folder given as scope: the clip inside it can be fetched by its
    // asset URL, while a path such as /etc/hostname gets a 403.
    host_ = new AppHost({*base_ / "media"}, UpdaterSettings{});
    AppServer& server = host_->start_server(0);
    host_->set_dispatcher(testing::test_dispatcher(host_->app_handle()));
    // The server has to be running by now, because the window is built with its origin and later
    // loads its entry URL.
    window_ = new MainWindow(*base_ / "webview", server.access().origin(), host_->main_loop());
    window_services_ = new GtkWindowServices(window_->window());
    host_->set_window_services(*window_services_);
    bool loaded = false;
    // The handler writes to a local variable of this function, so it is disconnected once the page
    // has loaded; a later load would otherwise write to a dead stack frame. The unary plus turns
    // the lambda into a plain function pointer, which G_CALLBACK can cast.
    g_signal_connect(window_->web_view(), "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer flag) {
                       if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(flag) = true;
                     }),
                     &loaded);
    window_->load(server.access().entry_url());
    window_->show();
    ASSERT_TRUE(spin_until([&] { return loaded; }, std::chrono::seconds(60)));
    g_signal_handlers_disconnect_matched(window_->web_view(), G_SIGNAL_MATCH_DATA, 0, 0, nullptr,
                                         nullptr, &loaded);
  }
  static void TearDownTestSuite() {
    // The host goes before the services it was given, and the services before the window whose
    // GtkWindow they were built on. The folder is removed after the window, whose web view was
    // given a folder inside it.
    delete host_;
    delete window_services_;
    delete window_;
    fs::remove_all(*base_);
    delete base_;
  }

  // Runs `body` as an async function in the page (with the bridge module as
  // `m`) and returns what it returns, as JSON text; a throw fails the test.
  static std::string run_in_page(const std::string& body, std::chrono::seconds limit = std::chrono::seconds(30)) {
    // The result is JSON text, so a returned string keeps its quotes and callers compare with
    // "\"boolean\"", not "boolean". On a timeout the text is empty, which is not valid JSON;
    // callers that parse it replace it first, so the test fails with a message and not with a
    // parse exception.
    const testing::PageOutcome outcome = testing::run_page_function(
        window_->web_view(), "const m = await import('/sorvane-bridge.js');\n" + body, limit);
    if (!outcome.finished) {
      ADD_FAILURE() << "the page did not finish in time";
      return {};
    }
    EXPECT_EQ(outcome.error, "");
    return outcome.value;
  }

  static fs::path* base_;
  static bool clip_made_;
  static AppHost* host_;
  static MainWindow* window_;
  static GtkWindowServices* window_services_;
};

fs::path* WindowTest::base_ = nullptr;
bool WindowTest::clip_made_ = false;
AppHost* WindowTest::host_ = nullptr;
MainWindow* WindowTest::window_ = nullptr;
GtkWindowServices* WindowTest::window_services_ = nullptr;

// The open file dialog of the window, once GTK shows it.
GtkFileChooserDialog* shown_file_dialog() {
  // Null until a dialog is visible, so a caller can poll this while the main loop runs. Visibility
  // is checked because a chooser can exist as a toplevel before it is shown.
  GtkFileChooserDialog* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item; item = item->next) {
    if (GTK_IS_FILE_CHOOSER_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
      found = GTK_FILE_CHOOSER_DIALOG(item->data);
    }
  }
  // GTK hands over the list but not the widgets in it, so only the list is freed and the dialog
  // found stays valid.
  g_list_free(windows);
  return found;
}

TEST_F(WindowTest, IsTheMainWindow) {
  EXPECT_STREQ(gtk_window_get_title(window_->window()), "Sorvane - Video Editor");
  int width = 0, height = 0;
  gtk_window_get_size(window_->window(), &width, &height);
  EXPECT_EQ(width, 1400);
  EXPECT_EQ(height, 900);
  // Both timer-throttling features are off in the view's settings.
  WebKitSettings* settings = webkit_web_view_get_settings(window_->web_view());
  WebKitFeatureList* features = webkit_settings_get_all_features();
  // Counting the matches catches a WebKit that lacks or renames one of the two identifiers: the
  // loop would then skip its check without a word, and the count would be 1 instead of 2.
  int switched_off = 0;
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    const std::string id = webkit_feature_get_identifier(feature);
    if (id == "HiddenPageDOMTimerThrottling" || id == "DOMTimersThrottling") {
      EXPECT_FALSE(webkit_settings_get_feature_enabled(settings, feature)) << id;
      ++switched_off;
    }
  }
  webkit_feature_list_unref(features);
  EXPECT_EQ(switched_off, 2);
  // The entry URL's key was traded for the cookie and left the address.
  const std::string uri = webkit_web_view_get_uri(window_->web_view());
  EXPECT_EQ(uri.find("key="), std::string::npos) << uri;
}

TEST_F(WindowTest, PageInvokesCommands) {
  EXPECT_EQ(nlohmann::json::parse(
                run_in_page("return await m.invoke('echo', {videoPath: '/v.mp4', n: 2});")),
            (nlohmann::json{{"videoPath", "/v.mp4"}, {"n", 2}}));
  // A failed command rejects with the message itself as a string, not with an Error object, so
  // returning the caught value gives the message in JSON quotes.
  EXPECT_EQ(run_in_page("try { await m.invoke('nope'); return 'resolved'; } catch (e) { return e; }"),
            R"("Command nope not found")");
  EXPECT_EQ(run_in_page("try { await m.invoke('fail', {message: 'Parent directory does not exist'}); "
                        "} catch (e) { return e; }"),
            R"("Parent directory does not exist")");
}

TEST_F(WindowTest, LongCommandsInFlightLeaveThePollsAnswering) {
  // The web view has only a few connections per origin; on a road where each
  // call held one, ten long commands left the polls hanging.
  const std::string got = run_in_page(R"(
    const held = Array.from({length: 10}, (_, i) => m.invoke('hold', {key: `w${i}`}));
    const polls = [];
    for (let i = 0; i < 20; i++) polls.push((await m.invoke('echo', {i})).i);
    for (let i = 9; i >= 0; i--) await m.invoke('release', {key: `w${i}`, value: i});
    return {polls: polls.length, held: await Promise.all(held)};)");
  EXPECT_EQ(nlohmann::json::parse(got),
            (nlohmann::json{{"polls", 20}, {"held", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}}));
}

TEST_F(WindowTest, PageReachesThePlatformServicesOfItsWindow) {
  EXPECT_EQ(run_in_page("const { platform } = m; return await platform.app.getVersion();"), R"("1.6.0")");
  EXPECT_EQ(run_in_page("return await m.platform.window.isFullscreen();"), "false");
  // A virtual display without a window manager may not honour the switch;
  // the request itself must be accepted and the query keep answering.
  EXPECT_EQ(run_in_page("await m.platform.window.setFullscreen(true); "
                        "await m.platform.window.setFullscreen(false); "
                        "return typeof (await m.platform.window.isFullscreen());"),
            R"("boolean")");
  EXPECT_EQ(run_in_page("try { await m.platform.opener.openUrl('file:///etc/passwd'); } catch (e) { return e; }"),
            R"("Only https: addresses can be opened")");
  // This goes to the route directly, past the bridge module. The refusal arrives as a JSON string
  // in the response body, so it is returned by json() and not caught as a rejection.
  EXPECT_EQ(run_in_page("try { await fetch('/platform/fs.read_file', {method: 'POST'}).then((r) => r.json()); "
                        "return await fetch('/platform/fs.read_file', {method: 'POST'}).then((r) => r.json()); "
                        "} catch (e) { return String(e); }"),
            R"("Platform operation fs.read_file not permitted")");
}

TEST_F(WindowTest, DialogAnswersWhatTheUserChose) {
  for (const bool accept : {false, true}) {
    SCOPED_TRACE(accept ? "accepted" : "cancelled");
    // The promise is parked on the page's window object and not awaited here: the dialog is
    // answered only after this call returns, so awaiting it would block until the time limit. A
    // later call into the same page awaits it.
    run_in_page("window.__chosen = m.platform.dialog.open({directory: true, title: 'Choose a backup folder'}); "
                "return null;");
    GtkFileChooserDialog* dialog = nullptr;
    ASSERT_TRUE(spin_until([&] { return (dialog = shown_file_dialog()) != nullptr; }, std::chrono::seconds(20)));
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Choose a backup folder");
    EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(dialog)), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
    if (accept) {
      ASSERT_TRUE(gtk_file_chooser_select_filename(GTK_FILE_CHOOSER(dialog), (*base_ / "media").c_str()));
      // The chooser loads the folder before the selection holds.
      ASSERT_TRUE(spin_until(
          [&] {
            // The chooser returns a newly allocated name, or null while nothing is selected, so it
            // is tested before the comparison and freed on each poll; g_free accepts null.
            gchar* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
            const bool selected = chosen && *base_ / "media" == chosen;
            g_free(chosen);
            return selected;
          },
          std::chrono::seconds(20)));
      gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
      EXPECT_EQ(run_in_page("return await window.__chosen;"), "\"" + (*base_ / "media").string() + "\"");
    } else {
      gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
      // Cancelling resolves the promise with null and does not reject it.
      EXPECT_EQ(run_in_page("return await window.__chosen;"), "null");
    }
  }
}

TEST_F(WindowTest, PageReceivesEvents) {
  // The first event is awaited before the listener is stopped, and the second is sent after. The
  // 300 ms pause gives a wrongly delivered second event time to arrive, so a list with only index
  // 1 shows that stopping took effect.
  const std::string got = run_in_page(R"(
    const seen = [];
    let arrived;
    const done = new Promise((resolve) => { arrived = resolve; });
    const stop = await m.listen('media-copy-file-complete', (e) => { seen.push(e); arrived(); });
    await m.invoke('emit', {event: 'media-copy-file-complete', payload: {copyJobId: 'j', index: 1}});
    await done;
    stop();
    await m.invoke('emit', {event: 'media-copy-file-complete', payload: {copyJobId: 'j', index: 2}});
    await new Promise((r) => setTimeout(r, 300));
    return seen;
  )");
  EXPECT_EQ(nlohmann::json::parse(got.empty() ? "null" : got),
            nlohmann::json::parse(
                R"([{"event":"media-copy-file-complete","payload":{"copyJobId":"j","index":1}}])"));
}

TEST_F(WindowTest, PagePlaysAndSeeksAClipThroughItsAssetUrl) {
  ASSERT_TRUE(clip_made_) << "ffmpeg could not make the test clip";
  const std::string clip = (*base_ / "media" / "clip.mp4").string();
  // Each listener is added before the step that causes its event, the source for loadeddata and
  // the new time for seeked, so the event cannot fire unheard. A media error rejects the same
  // promise, so a clip that cannot be decoded fails with its code at once and not by timing out.
  // The path goes in through a JSON dump, which quotes and escapes it as a script string.
  const std::string got = run_in_page(R"(
    const video = document.body.appendChild(document.createElement('video'));
    video.muted = true;
    const event = (name) => new Promise((resolve, reject) => {
      video.addEventListener(name, resolve, {once: true});
      video.addEventListener('error', () => reject('media error ' + video.error?.code), {once: true});
    });
    const loaded = event('loadeddata');
    video.src = m.assetUrl()" + nlohmann::json(clip).dump() + R"();
    await loaded;
    const seeked = event('seeked');
    video.currentTime = 2.0;
    await seeked;
    return {duration: Math.round(video.duration * 10) / 10, time: video.currentTime,
            ready: video.readyState >= 2};
  )", std::chrono::seconds(60));
  const auto result = nlohmann::json::parse(got.empty() ? "{}" : got);
  EXPECT_NEAR(result.value("duration", 0.0), 3.0, 0.2) << got;
  EXPECT_NEAR(result.value("time", 0.0), 2.0, 0.1) << got;
  EXPECT_TRUE(result.value("ready", false)) << got;

  // The frame the window shows now, for a person to look at.
  bool saved = false;
  const fs::path shot = fs::path(SORVANE_BIN_DIR) / "host_window.png";
  // The snapshot is finished later by the main loop, which writes through this local struct, so
  // the test must keep waiting here until the flag is set.
  struct Shot {
    bool* saved;
    std::string file;
  } request{&saved, shot.string()};
  webkit_web_view_get_snapshot(
      window_->web_view(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      +[](GObject* view, GAsyncResult* result, gpointer data) {
        auto* r = static_cast<Shot*>(data);
        cairo_surface_t* surface =
            webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
        // The surface is null when the snapshot failed. The flag is set in either case, so the
        // wait ends and the check for the file decides.
        if (surface) {
          cairo_surface_write_to_png(surface, r->file.c_str());
          cairo_surface_destroy(surface);
        }
        *r->saved = true;
      },
      &request);
  ASSERT_TRUE(spin_until([&] { return saved; }, std::chrono::seconds(30)));
  EXPECT_TRUE(fs::exists(shot));
}

TEST_F(WindowTest, RefusesFilesOutsideTheScope) {
  EXPECT_EQ(run_in_page("return (await fetch(m.assetUrl('/etc/hostname'))).status;"), "403");
}

TEST_F(WindowTest, StaysOnItsOrigin) {
  const std::string before = webkit_web_view_get_uri(window_->web_view());
  // The navigation is put off with a timer so that the page can hand back its result first.
  run_in_page("setTimeout(() => { location.href = 'http://example.invalid/'; }, 0); return 0;");
  // The condition is never true, so this just runs the main loop for two seconds, time in which
  // the navigation could take place.
  spin_until([] { return false; }, std::chrono::seconds(2));
  EXPECT_EQ(webkit_web_view_get_uri(window_->web_view()), before);
}

TEST_F(WindowTest, HiddenWindowKeepsItsTimers) {
  window_->hide();
  // Let the page learn that it is hidden.
  spin_until([] { return false; }, std::chrono::seconds(1));
  // In 4200 ms a 500 ms timer fires 8 times, the last at 4000. Asking for 7 allows one late tick
  // and still fails at the throttled rate, which gives about 4.
  const std::string got = run_in_page(R"(
    const hidden = document.visibilityState;
    let ticks = 0;
    const timer = setInterval(() => { ticks += 1; }, 500);
    await new Promise((r) => setTimeout(r, 4200));
    clearInterval(timer);
    return {hidden, ticks};
  )");
  // Shown again before the checks, so the window is visible for later tests whatever the outcome.
  window_->show();
  const auto result = nlohmann::json::parse(got.empty() ? "{}" : got);
  EXPECT_EQ(result.value("hidden", ""), "hidden") << got;
  // 8 ticks unthrottled; a throttled page gets about one a second.
  EXPECT_GE(result.value("ticks", 0), 7) << got;
}

}  // namespace
}  // namespace sorvane::host
