/*
 * Pins the JSON form of a customer in both directions, down to key order and error wording.
 * Reading is lenient about null or missing values and about unknown keys, but strict about id,
 * name and value types. Writing always gives the full set of keys. Most inputs are read from text,
 * some from an already parsed value, and the two ways have to agree.
 */
#include "state/customer.h"

#include "common/json_reader.h"
#include "common/json_text_parser.h"
#include "common/json_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorvane::state {
namespace {

using common::read_json;
using common::read_json_text;
using common::to_json_text;

Customer only_id_and_name() {
  Customer customer;
  customer.id = "c1";
  customer.name = "Ana";
  return customer;
}

TEST(CustomerJsonTest, MissingNullAndEmptyValues) {
  // Differs from the plain customer only in a phone that is present but empty, which must not be
  // confused with an absent one.
  Customer with_phone = only_id_and_name();
  with_phone.phone = "";
  // Fills every field, so writing it and reading it back would reveal a field that either side
  // forgets.
  Customer full = only_id_and_name();
  full.email = "ana@example.com";
  full.phone = "+1 555";
  full.jump_date = "2026-03-14";
  full.jump_time = "09:30";
  full.qr_code = "SORVANE:c1";
  full.video_status = "ready";
  full.video_url = "https://v/1.mp4";
  full.social_video_url = "https://v/1-9x16.mp4";
  full.dropzone_name = "Skydive Sorvane";
  full.dropzone_logo_url = "https://l/logo.png";

  struct Case {
    const char* what;
    std::string json;
    Customer read;
  };
  const Case cases[] = {
      {"only id and name", R"({"id":"c1","name":"Ana"})", only_id_and_name()},
      {"null texts read as empty, null optionals as absent",
       R"({"id":"c1","name":"Ana","email":null,"phone":null,"jump_date":null,"qr_code":null,)"
       R"("video_status":null,"video_url":null})",
       only_id_and_name()},
      {"empty texts stay empty; an empty phone is present", R"({"id":"c1","name":"Ana","email":"","phone":""})",
       with_phone},
      {"extra keys from the service are skipped",
       R"({"created_at":"2026-03-14T08:00:00Z","id":"c1","meta":{"tags":[1,{"x":null}]},"name":"Ana"})",
       only_id_and_name()},
      {"every field", to_json_text(full), full},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto from_text = read_json_text<Customer>(c.json);
    ASSERT_TRUE(from_text) << from_text.error().text();
    EXPECT_EQ(*from_text, c.read);
    // The same JSON goes through the other reader, from a parsed value, and must give an equal
    // customer.
    const auto from_value = read_json<Customer>(nlohmann::json::parse(c.json));
    ASSERT_TRUE(from_value);
    EXPECT_EQ(*from_value, c.read);
  }
}

TEST(CustomerJsonTest, WrittenWithEveryKeyInOrder) {
  // Absent optionals are written as null, while plain texts such as email and jump_date are
  // written as empty strings.
  EXPECT_EQ(to_json_text(only_id_and_name()),
            R"({"id":"c1","name":"Ana","email":"","phone":null,"jump_date":"","jump_time":null,"qr_code":"",)"
            R"("video_status":"","video_url":null,"social_video_url":null,"dropzone_name":null,)"
            R"("dropzone_logo_url":null})");
  // A null does not survive a round trip for a plain text: email is read as empty and written back
  // as "".
  const auto null_email = read_json_text<Customer>(R"({"id":"c1","name":"Ana","email":null,"phone":"7"})");
  ASSERT_TRUE(null_email);
  const std::string written = to_json_text(*null_email);
  EXPECT_NE(written.find(R"("email":"","phone":"7")"), std::string::npos) << written;
}

TEST(CustomerJsonTest, UnreadableCustomers) {
  struct Case {
    std::string json;
    std::string error;
  };
  // Where both required fields are missing, as with only an email given, id is the one reported. A
  // null is accepted for email but not for id.
  const Case cases[] = {
      {R"({"name":"Ana"})", "missing field `id`"},
      {R"({"email":"a@b"})", "missing field `id`"},
      {R"({"id":"c1"})", "missing field `name`"},
      {R"({"id":42,"name":"Ana"})", "invalid type: integer `42`, expected a string"},
      {R"({"id":null,"name":"Ana"})", "invalid type: null, expected a string"},
      {R"({"id":"c1","name":"Ana","phone":5})", "invalid type: integer `5`, expected a string"},
      {R"({"id":"c1","name":"Ana","email":false})", "invalid type: boolean `false`, expected a string"},
      {R"({"id":"c1","name":"Ana","email":"a","email":"b"})", "duplicate field `email`"},
      {R"(["c1","Ana"])", "invalid type: sequence, expected struct Customer"},
      {"null", "invalid type: null, expected struct Customer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const auto read = read_json_text<Customer>(c.json);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message, c.error);
  }
}

TEST(CustomerJsonTest, ListsFromBufferedContentFailAsAWhole) {
  // The service envelope gathers a reply's members first and reads the
  // payload from them afterwards.
  const auto gathered = common::parse_json_text(
      R"({"success":true,"customers":[{"id":"c1","name":"Ana"},{"id":"c2","name":"Bo","vip":true}]})");
  ASSERT_TRUE(gathered);
  // Members keep the order of the text, so index 1 is customers, after success. Sorted keys would
  // put it first.
  const auto customers = read_json<std::vector<Customer>>(gathered->members.at(1).value);
  ASSERT_TRUE(customers);
  ASSERT_EQ(customers->size(), 2u);
  EXPECT_EQ((*customers)[1].name, "Bo");

  // Only the second of three entries lacks a name, yet no partial list comes back: the error of
  // that entry becomes the error of the whole read.
  const auto broken = common::parse_json_text(R"([{"id":"c1","name":"Ana"},{"id":"c2"},{"id":"c3","name":"C"}])");
  ASSERT_TRUE(broken);
  const auto read = read_json<std::vector<Customer>>(*broken);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message, "missing field `name`");
  EXPECT_EQ(to_json_text(std::vector<Customer>{}), "[]");
}

}  // namespace
}  // namespace sorvane::state
