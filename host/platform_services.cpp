/*
 * Runs platform operations from a table of names and functions that the constructor fills. submit
 * looks a name up and sends the call one of two ways: through the main-thread bridge, which comes
 * back in run_on_main, or as a job on the pool. Both ways end in run_guarded, which turns an
 * exception into a rejection. The table's functions refer to deps_ inside this object, so they are
 * valid only while it lives.
 */
#include "platform_services.h"

#include "common/json_reader.h"
#include "common/log.h"
#include "common/path_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

namespace sorvane::host {

using Json = nlohmann::ordered_json;

// One row of the table. submit reads on_main_thread to choose the route; run may return before it
// has answered, as dialog.open does when its result comes through a callback.
struct PlatformServices::Operation {
  std::string name;
  bool on_main_thread = false;
  // Answers through the channel or throws; a throw becomes the rejection.
  std::function<void(const Json& args, const shell::AnswerChannel& answer)> run;
};

namespace {

std::string not_permitted(std::string_view name) { return fmt::format("Platform operation {} not permitted", name); }

// Reads one required argument. Arguments that are not an object count as missing, and a value of
// the wrong type is reported with the reader's own text. Both cases throw, so an operation reads
// its arguments before it acts or answers.
template <typename T>
T argument(const Json& args, const char* key, std::string_view operation) {
  const auto found = args.is_object() ? args.find(key) : args.end();
  if (found == args.end()) {
    throw std::runtime_error(fmt::format("invalid args `{}` for platform operation {}: missing", key, operation));
  }
  auto value = common::read_json<T>(*found);
  if (!value) {
    throw std::runtime_error(
        fmt::format("invalid args `{}` for platform operation {}: {}", key, operation, value.error().text()));
  }
  return std::move(*value);
}

Json null_or(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// Progress of one update's download, as the page follows it.
DownloadEvents progress_events(const PlatformDependencies& deps, const std::string& id) {
  // emit and id are copied into the callbacks, so these do not depend on the caller's variables. A
  // download of unknown length starts with contentLength null.
  auto send = [emit = deps.emit, id](const char* event, nlohmann::json data) {
    emit(kUpdateProgressEvent, {{"id", id}, {"event", event}, {"data", std::move(data)}});
  };
  return DownloadEvents{
      [send](std::optional<std::uint64_t> length) {
        send("Started", {{"contentLength", length ? nlohmann::json(*length) : nlohmann::json(nullptr)}});
      },
      [send](std::uint64_t chunk) { send("Progress", {{"chunkLength", chunk}}); },
      [send] { send("Finished", nullptr); }};
}

}  // namespace

PlatformServices::PlatformServices(PlatformDependencies dependencies)
    : deps_(std::move(dependencies)),
      // Operations may wait (the network, the credential store); each call
      // gets a thread, so none waits behind another.
      pool_({"platform", 16, std::chrono::seconds(10)}) {
  auto resolve = [](const shell::AnswerChannel& answer, Json value) { answer(shell::resolve(std::move(value))); };
  // Bound to the member, since the parameter has been moved from. The functions look through d at
  // call time, so when enable_test_controls replaces deps_.open_url, the existing
  // "opener.open_url" row uses the replacement.
  PlatformDependencies& d = deps_;
  operations_ = {
      {"app.version", false, [&d, resolve](const Json&, const auto& answer) { resolve(answer, d.version); }},
      {"path.app_data_dir", false,
       [&d, resolve](const Json&, const auto& answer) {
         const auto folder = d.app_data_dir();
         if (!folder) throw std::runtime_error("The per-application data folder is unknown (neither XDG_DATA_HOME nor HOME is set)");
         resolve(answer, common::path_to_text(*folder));
       }},
      {"path.join", false,
       [resolve](const Json& args, const auto& answer) {
         std::filesystem::path joined;
         for (const std::string& part : argument<std::vector<std::string>>(args, "parts", "path.join")) {
           // An absolute part replaces what came before it: "/a", "b" gives "/a/b", but "/a", "b",
           // "/c" gives "/c".
           joined /= part;
         }
         resolve(answer, common::path_to_text(joined));
       }},
      {"window.is_fullscreen", true,
       [&d, resolve](const Json&, const auto& answer) { resolve(answer, d.window().is_fullscreen()); }},
      {"window.set_fullscreen", true,
       [&d, resolve](const Json& args, const auto& answer) {
         d.window().set_fullscreen(argument<bool>(args, "fullscreen", "window.set_fullscreen"));
         resolve(answer, nullptr);
       }},
      {"dialog.open", true,
       [&d](const Json& args, const auto& answer) {
         OpenDialogOptions options;
         // Missing or null options leave the defaults. contains has to come first, because
         // operator[] on a const object requires the key to exist.
         if (args.is_object() && args.contains("options") && !args["options"].is_null()) {
           options = argument<OpenDialogOptions>(args, "options", "dialog.open");
         }
         d.window().open_dialog(options, [answer, picked = d.picked](DialogResult result) {
           if (result.failure) return answer(shell::reject(*result.failure));
           // Told before the page gets the answer, so the paths are reported by the time the page
           // can name them, and before the next line moves them away.
           if (picked) picked(result.paths);
           answer(shell::resolve(std::move(result.paths)));
         });
       }},
      {"dialog.available", true,
       [&d, resolve](const Json&, const auto& answer) { resolve(answer, d.window().has_file_dialog()); }},
      {"opener.open_url", false,
       [&d, resolve](const Json& args, const auto& answer) {
         const auto url = argument<std::string>(args, "url", "opener.open_url");
         // Checked before the address is opened; the refusal text becomes the rejection the page
         // receives.
         if (auto refusal = url_opener_refusal(url)) throw std::runtime_error(*refusal);
         d.open_url(url);
         resolve(answer, nullptr);
       }},
      {"process.restart", false,
       [&d, resolve](const Json&, const auto& answer) {
         // Answered before the restart is requested, because the request ends this run and a later
         // answer might not get out.
         resolve(answer, nullptr);
         d.restart();
       }},
      {"credentials.get", false,
       [&d, resolve](const Json& args, const auto& answer) {
         resolve(answer, null_or(d.credentials.get(argument<std::string>(args, "key", "credentials.get"))));
       }},
      {"credentials.set", false,
       [&d, resolve](const Json& args, const auto& answer) {
         d.credentials.set(argument<std::string>(args, "key", "credentials.set"),
                           argument<std::string>(args, "value", "credentials.set"));
         resolve(answer, nullptr);
       }},
      {"credentials.remove", false,
       [&d, resolve](const Json& args, const auto& answer) {
         d.credentials.remove(argument<std::string>(args, "key", "credentials.remove"));
         resolve(answer, nullptr);
       }},
      {"updater.check", false,
       [&d, resolve](const Json&, const auto& answer) {
         const auto offer = d.updater.check();
         if (!offer) return resolve(answer, nullptr);
         resolve(answer, Json{{"id", offer->id},
                              {"version", offer->version},
                              {"date", null_or(offer->date)},
                              {"body", null_or(offer->body)}});
       }},
      {"updater.download_and_install", false,
       [&d, resolve](const Json& args, const auto& answer) {
         const auto id = argument<std::string>(args, "id", "updater.download_and_install");
         // The answer waits until this call returns. Progress travels separately, as events that
         // carry the same id for the page to match.
         d.updater.download_and_install(id, progress_events(d, id));
         resolve(answer, nullptr);
       }},
  };
  // Built after the table is filled, because its handler looks names up there through run_on_main.
  main_thread_ = std::make_unique<CommandBridge>(
      [this](std::string_view name, Json args, shell::AnswerChannel answer) {
        run_on_main(std::string(name), args, std::move(answer));
        return true;
      },
      deps_.post_to_main);
}

PlatformServices::~PlatformServices() { shut_down(); }

// Stops the main-thread bridge alone; the pool ends with its own destruction. The destructor calls
// this as well, so it can run twice.
void PlatformServices::shut_down() {
  if (main_thread_) main_thread_->shut_down();
}

namespace {

// A job that answers and then throws calls the channel twice, which process.restart would do if
// the restart request threw. For pool jobs submit has already wrapped the channel with
// answer_exactly_once.
void run_guarded(const std::string& name, const std::function<void()>& job, const shell::AnswerChannel& answer) {
  try {
    job();
  } catch (const std::exception& e) {
    log::logger(log::kShell)->warn("Platform operation {} failed: {}", name, e.what());
    answer(shell::reject(e.what()));
  }
}

}  // namespace

const PlatformServices::Operation* PlatformServices::find(const std::string& name) const {
  const auto found = std::find_if(operations_.begin(), operations_.end(),
                                  [&](const Operation& operation) { return operation.name == name; });
  return found == operations_.end() ? nullptr : &*found;
}

std::optional<std::string> PlatformServices::refusal(const std::string& name) const {
  if (find(name)) return std::nullopt;
  log::logger(log::kShell)->warn("Refused platform operation {}", name);
  return not_permitted(name);
}

void PlatformServices::run_on_main(const std::string& name, const Json& args, shell::AnswerChannel answer) {
  // Not null here: submit passes on only names it has found, and rows are never removed.
  const Operation* operation = find(name);
  run_guarded(name, [&] { operation->run(args, answer); }, answer);
}

void PlatformServices::submit(const std::string& name, Json args, shell::AnswerChannel answer) {
  const Operation* operation = find(name);
  // refusal repeats the lookup that just failed, so it returns a text and the dereference holds;
  // it also logs the refused name.
  if (!operation) return answer(shell::reject(*refusal(name)));
  if (operation->on_main_thread) return main_thread_->submit(name, std::move(args), std::move(answer));
  shell::AnswerChannel once = answer_exactly_once(fmt::format("Platform operation {}", name), std::move(answer));
  // Both callbacks share the wrapped channel: the first runs the operation, the second rejects the
  // call. The job keeps a pointer to the table row, not a copy.
  pool_.submit({[this, operation, name, args = std::move(args), once] {
                  run_guarded(name, [&] { operation->run(args, once); }, once);
                },
                [once] { once(shell::reject("The application is shutting down")); }});
}

void PlatformServices::enable_test_controls(HeadlessWindowServices& dialogs) {
  dialogs.answer_dialogs_from_presets();
  opened_urls_ = std::make_shared<std::vector<std::string>>();
  // Both functions below run on pool threads, possibly at once, so they share this mutex as well
  // as the list. Shared ownership keeps the two alive as long as either function exists.
  auto urls_mutex = std::make_shared<std::mutex>();
  deps_.open_url = [urls = opened_urls_, urls_mutex](const std::string& url) {
    std::lock_guard lock(*urls_mutex);
    urls->push_back(url);
  };
  // Adding a row can move the others in memory while pool jobs hold pointers to them, so the test
  // controls are enabled before the first submit. dialogs is held by reference and must outlive
  // its use here.
  operations_.push_back({"test.preset_dialog_answer", false, [&dialogs](const Json& args, const auto& answer) {
                           dialogs.preset_dialog_answer(args.is_object() && args.contains("answer") ? args["answer"] : Json(nullptr));
                           answer(shell::resolve(nullptr));
                         }});
  operations_.push_back({"test.opened_urls", false, [urls = opened_urls_, urls_mutex](const Json&, const auto& answer) {
                           std::lock_guard lock(*urls_mutex);
                           answer(shell::resolve(Json(*urls)));
                         }});
}

}  // namespace sorvane::host
