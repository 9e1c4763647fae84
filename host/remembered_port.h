#pragma once
// The window's port, kept from run to run. The page's local storage (sign-in,
// render queue, imported-card records) belongs to its origin, and the origin
// includes the port: a new port on every start would hide all of it.
#include <filesystem>
#include <optional>

namespace sorvane::host {

// The port stored in `file`, if it holds a valid one.
std::optional<int> read_remembered_port(const std::filesystem::path& file);
// Stores `port` (written to a sibling and renamed). Failure is logged only.
void remember_port(const std::filesystem::path& file, int port);

}  // namespace sorvane::host
