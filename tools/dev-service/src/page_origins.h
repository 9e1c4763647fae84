#pragma once
// The application's page calls the service's sign-in routes itself, from
// its own origin on 127.0.0.1; browsers let it read the answers only when
// the service names that origin.
#include <httplib.h>

#include <string_view>

namespace sorvane::devservice {

// Whether `origin` is a page the service answers across origins: plain
// http on the loopback interface ("http://127.0.0.1:<port>",
// "http://localhost:<port>", "http://[::1]:<port>"). Nothing else.
bool is_local_page_origin(std::string_view origin);

// Answers preflight requests (OPTIONS) from local pages and marks every
// answer to one as readable by it.
void allow_local_pages(httplib::Server& server);

}  // namespace sorvane::devservice
