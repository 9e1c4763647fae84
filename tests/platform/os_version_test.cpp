/*
 * Checks that the system version is taken from the VERSION_ID line of os-release text, with quotes
 * and surrounding white space removed and "unknown" for a missing or empty value.
 */
#include "platform/os_version.h"

#include <gtest/gtest.h>

namespace sorvane::platform {
namespace {

TEST(OsVersion, ReadsVersionIdFromOsRelease) {
  EXPECT_EQ(os_version_from_release("NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nID=debian\n"), "12");
  EXPECT_EQ(os_version_from_release("VERSION_ID=22.04\n"), "22.04");
  EXPECT_EQ(os_version_from_release("  VERSION_ID='39' \r\n"), "39");
  EXPECT_EQ(os_version_from_release("NAME=Arch\nBUILD_ID=rolling\n"), "unknown");
  EXPECT_EQ(os_version_from_release("VERSION_ID=\"\"\n"), "unknown");
  // The byte 0xFF is not valid UTF-8 and becomes U+FFFD, encoded as EF BF BD.
  EXPECT_EQ(os_version_from_release("VERSION_ID=1\xff\n"), "1\xEF\xBF\xBD");
  EXPECT_FALSE(os_version().empty());
}

}  // namespace
}  // namespace sorvane::platform
