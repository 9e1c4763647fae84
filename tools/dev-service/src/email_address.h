#pragma once
#include <string>

namespace sorvane::devservice {

// A plausible address: one "@", text on both sides, no white space.
bool is_valid_email(const std::string& email);
// Addresses compare without regard to case.
std::string normalized_email(const std::string& email);

}  // namespace sorvane::devservice
