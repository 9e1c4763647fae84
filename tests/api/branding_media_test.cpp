// The dropzone branding the development service serves reaches the cache
// as the real engine reads it: its logo, intro and outro are kept, and a
// body that is not what it stands for is not.
#include "api/branding_cache.h"
#include "customer_service_fixture.h"
#include "../support/scoped_env.h"
#include "../support/temp_folder.h"

#include <filesystem>
#include <string>

namespace sorvane::api::testing {
namespace {

namespace fs = std::filesystem;

class BrandingMedia : public ServiceClientTest {
 protected:
  void SetUp() override {
    ServiceClientTest::SetUp();
    env.set("XDG_DATA_HOME", data.path().string());
  }

  fs::path folder(const char* name) const { return data.path() / "video.sorvane.desktop" / name; }
  std::size_t files_in(const char* name) const {
    const fs::path at = folder(name);
    if (!fs::exists(at)) return 0;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(at), fs::directory_iterator{}));
  }

  sorvane::testing::TempFolder data;
  sorvane::testing::ScopedEnv env;
};

TEST_F(BrandingMedia, TheServicesDemoBrandingIsKeptAndOtherBodiesAreNot) {
  struct Case {
    BrandingElement element;
    const char* cache;
    std::string demo;       // the service's own file
    std::string impostor;   // served where one is expected
    std::string body;
  };
  const Case cases[] = {
      {BrandingElement::kLogo, "logos", "/media/demo/logo.png", "/cdn/fake.png",
       std::string("\x89PNG\r\n\x1a\n", 8) + "not a picture"},
      {BrandingElement::kIntro, "intros", "/media/demo/intro.mp4", "/cdn/fake.mp4", "internal secret"},
      {BrandingElement::kOutro, "outros", "/media/demo/outro.mp4", "/cdn/fake.mov", "internal secret"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.demo);
    auto kept = download_branding(c.element, service.base_url() + c.demo, service.base_url());
    ASSERT_TRUE(kept) << kept.error();
    EXPECT_GT(fs::file_size(*kept), 100u);

    script("GET", c.impostor, Json::array({{{"body", c.body}, {"content_type", "video/mp4"}}}));
    auto refused = download_branding(c.element, service.base_url() + c.impostor, service.base_url());
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with("Refused the ")) << refused.error();
    EXPECT_EQ(files_in(c.cache), 1u);
  }
}

}  // namespace
}  // namespace sorvane::api::testing
