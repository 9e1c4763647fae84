#pragma once
// What the page learns from the core at run time: the service it signs in
// against (the core's own base address) and the security policy that
// admits it. Built once per run; the window and `serve` share it.
#include "common/expected.h"

#include <string>
#include <string_view>

namespace sorvane::host {

// The service address as the page uses it.
struct PageService {
  std::string base_url;  // "https://api.example.com" (a path kept, no trailing slash)
  std::string origin;    // "https://api.example.com", what connect-src names
};

// The core's base address as the page may use it: an https address, or a
// plain http one only on the loopback interface (a local stand-in of the
// service). Anything else is refused with the reason: another scheme, no
// host, user information, a query or fragment, or characters that do not
// belong in an address.
common::Expected<PageService, std::string> page_service_from(std::string_view api_base_url);

struct PageSettings {
  std::string content_security_policy;
  std::string service_url;  // empty: no usable service address this run
  // No GPU render node on this machine: the web view's WebGL is drawn by the
  // processor, and the page runs its face detector on the CPU instead.
  bool no_gpu = false;
  // No usable update key in this build: the page checks for no update.
  bool no_updates = false;
};

// Whether `dri_folder` holds a GPU render node ("renderD…").
bool has_gpu_render_node(const std::string& dri_folder = "/dev/dri");

// The settings for a run whose core talks to `api_base_url` and that can
// (`updates_configured`) or cannot update itself. A refused address leaves
// the page without a service (logged once here).
PageSettings page_settings_for(std::string_view api_base_url, bool updates_configured);

// `index_html` with the service address in a <meta name="sorvane-service-url">
// tag at the start of its head, where the page reads it before it renders,
// and beside it, without a GPU, <meta name="sorvane-gpu" content="none">, and
// without an update key, <meta name="sorvane-updates" content="none">.
std::string index_with_settings(std::string_view index_html, const PageSettings& settings);

}  // namespace sorvane::host
