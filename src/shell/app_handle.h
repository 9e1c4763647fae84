#pragma once
// The application handle that command handlers receive: the services of the
// window they run under. The desktop host implements it; tests use a fake.
#include "common/byte_gate.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string_view>
#include <vector>

namespace sorvane::shell {

class AppHandle {
 public:
  virtual ~AppHandle() = default;
  // Sends an event (`media-copy-progress`, ...) to the page. Any thread.
  virtual void emit(std::string_view event, const nlohmann::json& payload) = 0;
  // Lets the page load this one file through its asset URL from now on.
  // Throws std::runtime_error with the cause when the file cannot be
  // resolved (it does not exist); the caller logs and goes on.
  virtual void allow_asset_file(const std::filesystem::path& file) = 0;
  // Asks the event loop to end the process with `code`.
  virtual void exit(int code) = 0;
  // The files and folders the operator picked in a file dialog this run
  // (canonical): the page may name files inside them as it may name files
  // inside the allowed roots. None without a window.
  virtual std::vector<std::filesystem::path> picked_paths() const { return {}; }
  // Room for an answer of about `bytes` a command is about to build (a file
  // read whole), beside the other large answers built or waiting for their
  // page: waits until there is room, and holds it until the ticket goes.
  // Without pages to answer there is nothing to bound: an empty ticket.
  virtual common::ByteGate::Ticket room_for_answer(std::size_t /*bytes*/) { return {}; }
};

}  // namespace sorvane::shell
