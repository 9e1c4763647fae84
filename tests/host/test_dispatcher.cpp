#include "test_dispatcher.h"

#include <thread>

namespace sorvane::host::testing {

DispatchHook test_dispatcher(shell::AppHandle& app) {
  return [&app](std::string_view name, nlohmann::json args, shell::AnswerChannel answer) {
    if (name == "echo") {
      answer({true, std::move(args)});
    } else if (name == "fail") {
      answer({false, args.value("message", "failed")});
    } else if (name == "emit") {
      app.emit(args.at("event").get<std::string>(), args.value("payload", nlohmann::json()));
      answer({true, nullptr});
    } else if (name == "grant") {
      try {
        app.allow_asset_file(args.at("path").get<std::string>());
        answer({true, nullptr});
      } catch (const std::exception& e) {
        answer({false, e.what()});
      }
    } else if (name == "later") {
      std::thread([answer, value = args.value("value", nlohmann::json())] {
        answer({true, value});
      }).detach();
    } else if (name == "drop") {
      // The channel goes out of scope unanswered.
    } else {
      return false;
    }
    return true;
  };
}

}  // namespace sorvane::host::testing
