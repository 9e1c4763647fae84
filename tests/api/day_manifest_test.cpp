/*
 * Checks how a day's bookings are collected page by page, 100 at a time, until a page comes back
 * short or the page cap is reached. Some tests fill the service's state with real bookings, others
 * script the pages to provoke failures. Both kinds rely on the page size: the client asks for
 * another page only after a full one.
 */
#include "api/customers.h"
#include "customer_service_fixture.h"

#include <fmt/format.h>

namespace sorvane::api::testing {
namespace {

constexpr const char* kDay = "2031-01-02";

class DayManifest : public ServiceClientTest {
 protected:
  // Adds `count` bookings on kDay to the demo dropzone, in jump-time order.
  void book(int count) {
    service.with_state([&](devservice::ServiceState& state) {
      // Bookings go to the dropzone of the first user in the state, which has to be the one the
      // token's operator belongs to for them to be listed.
      const std::string dropzone = state.users.front().dropzone_id;
      for (int i = 0; i < count; ++i) {
        devservice::CustomerRecord customer;
        customer.id = state.issue_id();
        customer.name = fmt::format("Jumper {:05}", i);
        customer.jump_date = kDay;
        // Zero padding makes text order equal numeric order, so "00009" sorts before "00010". The
        // front and back checks depend on that.
        customer.jump_time = fmt::format("{:05}", i);
        customer.qr_code = "SORVANE:" + customer.id;
        customer.dropzone_id = dropzone;
        state.customers.push_back(customer);
      }
    });
  }

  // A count of 100 makes a full page, which leads to a further request; a smaller count ends the
  // paging.
  static Json page_of(int count) {
    Json customers = Json::array();
    for (int i = 0; i < count; ++i) customers.push_back({{"id", std::to_string(i)}, {"name", "J"}});
    return Json{{"success", true}, {"customers", customers}};
  }

  // Works on its own copy, so the page passed in keeps its key.
  static Json without_success(Json page) {
    page.erase("success");
    return page;
  }
};

TEST_F(DayManifest, PagesUntilAShortPage) {
  // 250 bookings come as 100, 100 and 50. With exactly 100 the first page is full, so a second,
  // empty page is needed to learn that the day has ended. An empty day still costs one request.
  const struct {
    int booked;
    size_t requests;
  } cases[] = {{250, 3}, {100, 2}, {0, 1}};
  for (const auto& c : cases) {
    reset_service();
    book(c.booked);
    auto day = fetch_customers_today(api(), token, std::string(kDay));
    ASSERT_TRUE(day) << day.error();
    ASSERT_EQ(day->size(), static_cast<size_t>(c.booked));
    if (c.booked > 0) {
      EXPECT_EQ(day->front().name, "Jumper 00000");
      EXPECT_EQ(day->back().name, fmt::format("Jumper {:05}", c.booked - 1));
    }
    const auto sent = received("/api/customers");
    ASSERT_EQ(sent.size(), c.requests) << c.booked;
    for (size_t page = 0; page < sent.size(); ++page) {
      EXPECT_EQ(sent[page]["target"], fmt::format("/api/customers?date={}&per_page=100&page={}", kDay, page + 1));
    }
  }
}

TEST_F(DayManifest, StopsAtFiftyPagesWithAWarning) {
  // One page more than the cap allows: 50 pages of 100 give 5000, and the last 100 bookings are
  // left out. The call still succeeds, so the log warning is the only sign of it checked here.
  book(5100);
  auto day = fetch_customers_today(api(), token, std::string(kDay));
  ASSERT_TRUE(day) << day.error();
  EXPECT_EQ(day->size(), 5000u);
  EXPECT_EQ(received("/api/customers").size(), 50u);
  EXPECT_NE(log_text().find("warning fetch_customers_today hit the 50-page cap (5000 bookings) — day manifest "
                            "may be truncated"),
            std::string::npos);
}

// An absent or blank date asks for today; otherwise the date is trimmed and encoded. In
// "2031/01&x=1" the "&" and "=" become %26 and %3D, so the text can't add a query parameter of its
// own.
TEST_F(DayManifest, DateParameter) {
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {std::nullopt, "/api/customers?today=true&per_page=100&page=1"},
      {" \t ", "/api/customers?today=true&per_page=100&page=1"},
      {"\n 2031-01-02 ", "/api/customers?date=2031-01-02&per_page=100&page=1"},
      {"2031/01&x=1", "/api/customers?date=2031%2F01%26x%3D1&per_page=100&page=1"},
  };
  for (const auto& [date, target] : cases) {
    reset_service();
    (void)fetch_customers_today(api(), token, date);
    const auto sent = received("/api/customers");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["target"], target);
  }
}

// A broken second page discards the 100 customers already read, so a caller never takes half a day
// for a whole one. A missing success key counts as a refusal even on a 200 with readable
// customers.
TEST_F(DayManifest, AFailedPageFailsTheWholeDay) {
  const struct {
    const char* name;
    Json page2;
    std::string text;
    bool prefix = false;
  } cases[] = {
      {"not JSON", {{"body", "<html>"}}, "Failed to parse response: ", true},
      {"414 without a body", {{"status", 414}, {"body", ""}}, "Server answered 414 URI Too Long with an empty body"},
      {"malformed UTF-8", {{"body", "{\"success\":true,\"customers\":[{\"id\":\"1\",\"name\":\"\xFF\"}]}"}},
       "Failed to parse response: ", true},
      {"body cut off", {{"drop", "during_body"}, {"body", std::string(4000, ' ')}},
       "Failed to parse response: network error: ", true},
      {"refused", {{"json", {{"success", false}, {"error", "Slow down"}, {"errors", {"x"}}}}}, "Slow down"},
      {"refused without error", {{"json", {{"success", false}, {"errors", {"x"}}}}}, "Unknown error"},
      {"no success key on a 200", {{"json", without_success(page_of(3))}},
       "Unknown error"},
      {"customers null", {{"json", {{"success", true}, {"customers", nullptr}}}},
       "Failed to read page 2 of the day's customers — server returned success but the payload could not be "
       "read: invalid type: null, expected a sequence",
       true},
      {"a record without id", {{"json", {{"success", true}, {"customers", {{{"name", "No Id"}}}}}}},
       "Failed to read page 2 of the day's customers — server returned success but the payload could not be "
       "read: missing field `id`",
       true},
  };
  for (const auto& c : cases) {
    reset_service();
    // The first page must be full, or the client would stop before it reached the broken one.
    script("GET", "/api/customers", Json::array({{{"json", page_of(100)}}, c.page2}));
    auto day = fetch_customers_today(api(), token, std::nullopt);
    ASSERT_FALSE(day) << c.name;
    if (c.prefix) {
      EXPECT_EQ(day.error().rfind(c.text, 0), 0u) << c.name << ": " << day.error();
    } else {
      EXPECT_EQ(day.error(), c.text) << c.name;
    }
  }
}

// A 500 whose envelope says success is accepted. Two customers make a short page, so the single
// scripted reply is enough.
TEST_F(DayManifest, OnlyTheEnvelopeDecides) {
  script("GET", "/api/customers", Json::array({{{"status", 500}, {"json", page_of(2)}}}));
  auto day = fetch_customers_today(api(), token, std::nullopt);
  ASSERT_TRUE(day) << day.error();
  EXPECT_EQ(day->size(), 2u);
}

}  // namespace
}  // namespace sorvane::api::testing
