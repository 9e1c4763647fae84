#pragma once
// The application handle that command handlers receive, for the window and
// for `serve`: events go to every open page, asset grants widen the scope,
// an exit request ends the event loop, what the operator picked in the
// file dialog is known to the commands, and a large answer waits for room
// beside the answers the pages have not fetched yet.
#include "asset_scope.h"
#include "event_hub.h"
#include "main_loop.h"
#include "picked_paths.h"
#include "shell/app_handle.h"

namespace sorvane::host {

class DesktopAppHandle final : public shell::AppHandle {
 public:
  DesktopAppHandle(EventHub& events, AssetScope& scope, MainLoop& loop, const PickedPaths* picked = nullptr)
      : events_(events), scope_(scope), loop_(loop), picked_(picked) {}

  void emit(std::string_view event, const nlohmann::json& payload) override {
    events_.publish(event, payload);
  }
  void allow_asset_file(const std::filesystem::path& file) override { scope_.allow_file(file); }
  void exit(int code) override { loop_.quit(code); }
  std::vector<std::filesystem::path> picked_paths() const override {
    return picked_ ? picked_->list() : std::vector<std::filesystem::path>{};
  }
  common::ByteGate::Ticket room_for_answer(std::size_t bytes) override { return events_.room_for_answer(bytes); }

 private:
  EventHub& events_;
  AssetScope& scope_;
  MainLoop& loop_;
  const PickedPaths* picked_;
};

}  // namespace sorvane::host
