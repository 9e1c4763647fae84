// Which service address the page may sign in against, and how the run's
// settings reach the page and its security policy.
#include "host/page_settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace sorvane::host {
namespace {

TEST(PageServiceTest, AcceptsHttpsAnywhereAndPlainHttpOnlyOnLoopback) {
  struct Case {
    const char* address;
    const char* base_url;  // nullptr: refused
    const char* origin;
  };
  const Case cases[] = {
      {"https://api.example.com", "https://api.example.com", "https://api.example.com"},
      {"HTTPS://API.Example.com/", "https://api.example.com", "https://api.example.com"},
      {"https://api.example.com:8443/v2/", "https://api.example.com:8443/v2", "https://api.example.com:8443"},
      {"http://127.0.0.1:3000", "http://127.0.0.1:3000", "http://127.0.0.1:3000"},
      {"http://127.8.0.1:3000", "http://127.8.0.1:3000", "http://127.8.0.1:3000"},
      {"http://localhost:3000", "http://localhost:3000", "http://localhost:3000"},
      {"http://[::1]:3000/", "http://[::1]:3000", "http://[::1]:3000"},
      {"https://[2001:db8::1]", "https://[2001:db8::1]", "https://[2001:db8::1]"},
      // Plain http off the loopback interface, or on a name only made to look like it.
      {"http://api.example.com", nullptr, nullptr},
      {"http://10.0.0.5:3000", nullptr, nullptr},
      {"http://127.0.0.1.example.com", nullptr, nullptr},
      {"http://localhost.example.com", nullptr, nullptr},
      {"http://127.0.0.256", nullptr, nullptr},
      // Other schemes, and addresses that are not one.
      {"ws://127.0.0.1:3000", nullptr, nullptr},
      {"javascript:alert(1)", nullptr, nullptr},
      {"file:///etc/passwd", nullptr, nullptr},
      {"ftp://api.example.com", nullptr, nullptr},
      {"", nullptr, nullptr},
      {"api.example.com", nullptr, nullptr},
      {"https://", nullptr, nullptr},
      {"https://:443", nullptr, nullptr},
      // Pieces that would change what the page's head or the policy says.
      {"https://user:secret@api.example.com", nullptr, nullptr},
      {"https://api.example.com/?q=1", nullptr, nullptr},
      {"https://api.example.com/#top", nullptr, nullptr},
      {"https://api.example.com/\"><script>", nullptr, nullptr},
      {"https://api.example.com; script-src *", nullptr, nullptr},
      {" https://api.example.com", nullptr, nullptr},
      {"https://api.example.com:", nullptr, nullptr},
      {"https://api.example.com:0", nullptr, nullptr},
      {"https://api.example.com:70000", nullptr, nullptr},
      {"https://api.example.com:80a", nullptr, nullptr},
      {"https://[::1", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const auto service = page_service_from(c.address);
    if (c.base_url == nullptr) {
      ASSERT_FALSE(service);
      EXPECT_NE(service.error().find("is not usable by the page"), std::string::npos) << service.error();
      continue;
    }
    ASSERT_TRUE(service) << service.error();
    EXPECT_EQ(service->base_url, c.base_url);
    EXPECT_EQ(service->origin, c.origin);
  }
}

TEST(PageSettingsTest, ThePolicyAdmitsTheRunsServiceAndNoRefusedOne) {
  const PageSettings remote = page_settings_for("https://api.example.com/v2", true);
  EXPECT_EQ(remote.service_url, "https://api.example.com/v2");
  EXPECT_NE(remote.content_security_policy.find("connect-src 'self' https://api.example.com "), std::string::npos)
      << remote.content_security_policy;

  const PageSettings local = page_settings_for("http://127.0.0.1:3111", true);
  EXPECT_NE(local.content_security_policy.find("connect-src 'self' http://127.0.0.1:3111 "), std::string::npos)
      << local.content_security_policy;

  const PageSettings refused = page_settings_for("http://api.example.com", true);
  EXPECT_EQ(refused.service_url, "");
  EXPECT_EQ(refused.content_security_policy.find("api.example.com"), std::string::npos);
  EXPECT_NE(refused.content_security_policy.find("connect-src 'self' https://"), std::string::npos)
      << refused.content_security_policy;
}

TEST(PageSettingsTest, TheServiceAddressOpensTheHead) {
  const PageSettings settings{"", "https://api.example.com/a&b"};
  EXPECT_EQ(index_with_settings("<!doctype html>\n<html><HEAD lang=\"en\"><title>x</title></HEAD></html>", settings),
            "<!doctype html>\n<html><HEAD lang=\"en\">\n    <meta name=\"sorvane-service-url\" "
            "content=\"https://api.example.com/a&amp;b\" /><title>x</title></HEAD></html>");
  // No usable service: the tag is there, empty, so the page says why it cannot sign in.
  EXPECT_EQ(index_with_settings("<p>no head</p>", PageSettings{}),
            "<meta name=\"sorvane-service-url\" content=\"\" /><p>no head</p>");
}

TEST(PageSettingsTest, AMachineWithoutAGpuTellsThePage) {
  PageSettings settings{"default-src 'self'", "https://api.example.com", true};
  EXPECT_EQ(index_with_settings("<head></head>", settings),
            "<head>\n    <meta name=\"sorvane-service-url\" content=\"https://api.example.com\" />\n"
            "    <meta name=\"sorvane-gpu\" content=\"none\" /></head>");
  const auto dri = std::filesystem::temp_directory_path() / ("dri_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dri);
  std::ofstream(dri / "card0").put('x');
  EXPECT_FALSE(has_gpu_render_node(dri.string()));
  std::ofstream(dri / "renderD128").put('x');
  EXPECT_TRUE(has_gpu_render_node(dri.string()));
  EXPECT_FALSE(has_gpu_render_node((dri / "missing").string()));
  std::filesystem::remove_all(dri);
}

TEST(PageSettingsTest, ABuildWithoutAnUpdateKeyTellsThePage) {
  EXPECT_FALSE(page_settings_for("https://api.example.com", true).no_updates);
  const PageSettings unkeyed = page_settings_for("https://api.example.com", false);
  EXPECT_TRUE(unkeyed.no_updates);
  EXPECT_EQ(index_with_settings("<head></head>", PageSettings{"", "https://api.example.com", false, true}),
            "<head>\n    <meta name=\"sorvane-service-url\" content=\"https://api.example.com\" />\n"
            "    <meta name=\"sorvane-updates\" content=\"none\" /></head>");
}

}  // namespace
}  // namespace sorvane::host
