/*
 * Checks the shape of an address and builds the trimmed, lower-case form used for comparing; the
 * check does no trimming itself, so an address with a space at either end fails it.
 */
#include "email_address.h"

#include "http_reply.h"

#include <algorithm>
#include <cctype>

namespace sorvane::devservice {

bool is_valid_email(const std::string& email) {
  const auto at = email.find('@');
  if (at == std::string::npos || at == 0 || at + 1 >= email.size()) return false;
  if (email.find('@', at + 1) != std::string::npos) return false;
  return std::none_of(email.begin(), email.end(), [](unsigned char c) { return std::isspace(c); });
}

std::string normalized_email(const std::string& email) {
  std::string out = trimmed(email);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

}  // namespace sorvane::devservice
