/*
 * Builds a command hook whose answers a test can time: at once, from another thread, when enough
 * calls have gathered, when a key is released, or not at all. Waiting channels live in two shared
 * stores, each behind its own mutex, and are moved out under the lock and answered after it is let
 * go.
 */
#include "test_dispatcher.h"

#include <map>
#include <memory>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

namespace sorvane::host::testing {

namespace {

// Answers held back until `count` requests wait at once.
struct Gathering {
  std::mutex mutex;
  std::vector<shell::AnswerChannel> waiting;
};

// Answers held until released by key: long commands whose end the test picks.
struct Holding {
  std::mutex mutex;
  // A multimap, so several calls can wait under one key.
  std::multimap<std::string, shell::AnswerChannel> held;
};

}  // namespace

DispatchHook test_dispatcher(shell::AppHandle& app) {
  auto gathering = std::make_shared<Gathering>();
  auto holding = std::make_shared<Holding>();
  // The stores are shared, so copies of the hook see the same waiting calls; `app` is a reference
  // and must outlive them.
  return [&app, gathering, holding](std::string_view name, nlohmann::ordered_json args,
                           shell::AnswerChannel answer) {
    if (name == "echo") {
      answer({true, std::move(args)});
    } else if (name == "fail") {
      answer({false, args.value("message", "failed")});
    } else if (name == "emit") {
      app.emit(args.at("event").get<std::string>(),
               nlohmann::json::parse(args.value("payload", nlohmann::ordered_json()).dump()));
      answer({true, nullptr});
    } else if (name == "grant") {
      try {
        app.allow_asset_file(args.at("path").get<std::string>());
        answer({true, nullptr});
      } catch (const std::exception& e) {
        answer({false, e.what()});
      }
    } else if (name == "later") {
      // The detached thread may outlive this call, so it takes copies of the channel and value.
      std::thread([answer, value = args.value("value", nlohmann::ordered_json())] {
        answer({true, value});
      }).detach();
    } else if (name == "gather") {
      const auto count = args.value("count", std::size_t{1});
      std::vector<shell::AnswerChannel> ready;
      {
        std::lock_guard lock(gathering->mutex);
        gathering->waiting.push_back(std::move(answer));
        // With a count of 3, two calls leave `ready` empty; the third takes the whole list, and
        // each is answered with 3.
        if (gathering->waiting.size() >= count) ready.swap(gathering->waiting);
      }
      for (auto& channel : ready) channel({true, ready.size()});
    } else if (name == "hold") {
      std::lock_guard lock(holding->mutex);
      holding->held.emplace(args.value("key", std::string()), std::move(answer));
    } else if (name == "release") {
      std::vector<shell::AnswerChannel> released;
      {
        std::lock_guard lock(holding->mutex);
        const auto [first, last] = holding->held.equal_range(args.value("key", std::string()));
        for (auto it = first; it != last; ++it) released.push_back(std::move(it->second));
        holding->held.erase(first, last);
      }
      const auto value = args.value("value", nlohmann::ordered_json());
      for (auto& channel : released) channel({true, value});
      answer({true, released.size()});
    } else if (name == "drop") {
      // The channel goes out of scope unanswered.
    } else {
      // False tells the caller that the name is unknown; "drop" still returns true.
      return false;
    }
    return true;
  };
}

}  // namespace sorvane::host::testing
