/*
 * Checks that a new UUID is lowercase, hyphenated text with version digit 4 and variant digit 8 to
 * b, and that two calls differ.
 */
#include "common/uuid.h"

#include <gtest/gtest.h>

#include <regex>

namespace sorvane::common {
namespace {

TEST(UuidTest, VersionFourTextAndFreshEachTime) {
  const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  const std::string first = new_uuid_v4();
  EXPECT_TRUE(std::regex_match(first, form)) << first;
  EXPECT_NE(first, new_uuid_v4());
}

}  // namespace
}  // namespace sorvane::common
