/*
 * Turns the core's service address into the settings the page is served with. page_settings_for
 * passes the address to page_service_from, which cuts it into scheme, host, port and path and
 * refuses it at the first rule it breaks. The origin then goes into the security policy and the
 * base URL into the settings, which index_with_settings writes into the HTML. A refusal is logged
 * and leaves the service URL empty; the other settings are still filled in.
 */
#include "page_settings.h"

#include "common/log.h"
#include "content_security_policy.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace sorvane::host {
namespace {

constexpr std::string_view kMetaName = "sorvane-service-url";
constexpr std::size_t kLongestPort = 5;

std::string lowercase(std::string_view text) {
  std::string out(text);
  // std::tolower is defined only for unsigned char values and EOF, hence the parameter type. One
  // byte gives one byte, so offsets in the result also fit the input.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Also true for empty text, so callers test for emptiness before they convert.
bool is_digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

bool is_host_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-';
}

// Path characters that need no escaping in the page's head or in a URL;
// percent escapes are kept as written.
bool is_path_char(char c) {
  constexpr std::string_view kPunctuation = "-._~/%!$&'()*+,;=:";
  return std::isalnum(static_cast<unsigned char>(c)) || kPunctuation.find(c) != std::string_view::npos;
}

bool is_loopback_host(std::string_view host) {
  if (host == "localhost" || host == "[::1]") return true;
  // 127.0.0.0/8, written as four decimal numbers.
  if (!host.starts_with("127.")) return false;
  int parts = 0;
  std::size_t start = 0;
  // The bound includes host.size() so that a trailing dot is seen: "127.0.0.1." leaves start at
  // 10, the size, and the empty last part is refused. Without a trailing dot, start ends one past
  // the size and the loop stops.
  while (start <= host.size()) {
    const std::size_t end = std::min(host.find('.', start), host.size());
    const std::string_view part = host.substr(start, end - start);
    if (part.empty() || part.size() > 3 || !is_digits(part) ||
        std::stoi(std::string(part)) > 255) {
      return false;
    }
    ++parts;
    start = end + 1;
  }
  return parts == 4;
}

// The address itself stays out of the text: it may carry a password.
common::Unexpected<std::string> refused(std::string_view why) {
  return common::unexpected("The service address is not usable by the page: " + std::string(why));
}

// Goes through the input once, so the '&' of an entity just written is not escaped again.
std::string escaped_attribute(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

common::Expected<PageService, std::string> page_service_from(std::string_view address) {
  const std::size_t scheme_end = address.find("://");
  if (scheme_end == std::string_view::npos) return refused("it is not an http or https address");
  const std::string scheme = lowercase(address.substr(0, scheme_end));
  if (scheme != "https" && scheme != "http") return refused("only http and https addresses are used");

  const std::string_view rest = address.substr(scheme_end + 3);
  const std::size_t authority_end = std::min(rest.find_first_of("/?#"), rest.size());
  const std::string_view authority = rest.substr(0, authority_end);
  std::string_view path = rest.substr(authority_end);
  if (authority.find('@') != std::string_view::npos) return refused("it carries user information");

  // host, [v6 host] or either with :port
  std::string_view host = authority;
  std::string_view port;
  bool has_port = false;
  // The bracketed form goes first because a v6 address has colons of its own, and the first one
  // would be mistaken for the start of the port.
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return refused("its host is not closed by ']'");
    host = authority.substr(0, close + 1);
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty() && !after.starts_with(':')) return refused("its host is malformed");
    has_port = !after.empty();
    if (has_port) port = after.substr(1);
    // The host holds at least "[" and "]" here, so the subtraction cannot wrap; "[]" leaves inner
    // empty and is refused.
    const std::string_view inner = host.substr(1, host.size() - 2);
    const bool v6_chars = std::all_of(inner.begin(), inner.end(), [](unsigned char c) {
      return std::isxdigit(c) != 0 || c == ':' || c == '.';
    });
    if (inner.empty() || !v6_chars) return refused("its host is malformed");
  } else if (const std::size_t colon = authority.find(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
    has_port = true;
  }
  if (host.empty()) return refused("it names no host");
  if (!host.starts_with('[') && !std::all_of(host.begin(), host.end(), is_host_char)) {
    return refused("its host is malformed");
  }
  // The order matters: emptiness, length and digits are settled before std::stoi runs, so it
  // cannot throw. "host:" is refused because has_port is set with an empty port, and 0 and 65536
  // fall outside the range.
  if (has_port && (port.empty() || port.size() > kLongestPort || !is_digits(port) ||
                   std::stoi(std::string(port)) == 0 || std::stoi(std::string(port)) > 65535)) {
    return refused("its port is malformed");
  }
  if (path.find_first_of("?#") != std::string_view::npos) return refused("it has a query or fragment");
  if (!std::all_of(path.begin(), path.end(), is_path_char)) {
    return refused("its path has characters an address cannot hold");
  }

  const std::string lower_host = lowercase(host);
  if (scheme == "http" && !is_loopback_host(lower_host)) {
    return refused("plain http is used only on the loopback interface");
  }
  while (path.ends_with('/')) path.remove_suffix(1);
  PageService service;
  service.origin = scheme + "://" + lower_host + (port.empty() ? "" : ":" + std::string(port));
  service.base_url = service.origin + std::string(path);
  return service;
}

// The error_code overloads report a missing or unreadable folder without throwing; the loop then
// ends and the answer is false.
bool has_gpu_render_node(const std::string& dri_folder) {
  std::error_code error;
  for (std::filesystem::directory_iterator entry(dri_folder, error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

PageSettings page_settings_for(std::string_view api_base_url, bool updates_configured) {
  const auto service = page_service_from(api_base_url);
  if (!service) {
    log::logger(log::kShell)->warn("{} (SORVANE_API_URL); sign-in is unavailable this run", service.error());
  }
  const std::string origin = service ? service->origin : std::string();
  // The values follow the field order of PageSettings. The last two are both bool and both
  // negated, so swapping them would still compile.
  return {content_security_policy(page_origins(origin)), service ? service->base_url : std::string(),
          !has_gpu_render_node(), !updates_configured};
}

std::string index_with_settings(std::string_view index_html, const PageSettings& settings) {
  std::string tag = "<meta name=\"" + std::string(kMetaName) + "\" content=\"" +
                    escaped_attribute(settings.service_url) + "\" />";
  if (settings.no_gpu) tag += "\n    <meta name=\"sorvane-gpu\" content=\"none\" />";
  if (settings.no_updates) tag += "\n    <meta name=\"sorvane-updates\" content=\"none\" />";
  std::string html(index_html);
  // The lowercase copy serves only the search, so "<HEAD>" is found too; the insertion goes into
  // the original text at the same offset.
  const std::string lower = lowercase(html);
  std::size_t head = lower.find("<head");
  // Searching on for '>' skips the tag's attributes, so the insertion lands inside the head
  // element.
  head = head == std::string::npos ? std::string::npos : lower.find('>', head);
  // With no head tag to insert after, the settings go in front of the whole text.
  if (head == std::string::npos) return tag + html;
  html.insert(head + 1, "\n    " + tag);
  return html;
}

}  // namespace sorvane::host
