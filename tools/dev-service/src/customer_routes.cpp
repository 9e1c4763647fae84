// Customers: the QR lookup (open to all), reading one, the day manifest in
// pages, creating, and updating contact and video status.
#include "customer_json.h"
#include "email_address.h"
#include "routes.h"
#include "session_auth.h"

#include <algorithm>

namespace sorvane::devservice {
namespace {

constexpr int kDefaultPageSize = 25;
constexpr int kLargestPageSize = 100;
constexpr std::string_view kQrPrefix = "SORVANE:";

// Reads a whole number from the query and clamps it into the range from lowest to highest. With
// the page-size limits 500 becomes 100 and 0 becomes 1, while an absent parameter, text such as
// abc or a number too large for int gives the fallback.
int query_number(const httplib::Request& req, const char* name, int fallback, int lowest, int highest) {
  if (!req.has_param(name)) return fallback;
  try {
    return std::clamp(std::stoi(req.get_param_value(name)), lowest, highest);
  } catch (const std::exception&) {
    return fallback;
  }
}

Reply customer_reply(ServiceState& state, const CustomerRecord& customer, int status = 200) {
  return {status, success_with({{"customer", customer_json(state, customer, CustomerView::full)}})};
}

Reply not_found() { return failure(404, "Customer not found"); }

// The whole code is matched; a code in the form the bookings print also
// finds its customer by id.
Reply lookup_by_qr(ServiceState& state, const httplib::Request& req) {
  const std::string code = trimmed(req.matches[1].str());
  // A code made only of spaces trims to nothing; without the empty check it would match the first
  // customer whose QR code is blank.
  auto match = std::find_if(state.customers.begin(), state.customers.end(),
                            [&](const CustomerRecord& c) { return !code.empty() && trimmed(c.qr_code) == code; });
  // Reached only when no stored code matched, so an exact match goes first. SORVANE:12 loses its 8
  // prefix characters and is searched as id 12.
  if (match == state.customers.end() && code.rfind(kQrPrefix, 0) == 0) {
    const std::string id = code.substr(kQrPrefix.size());
    match = std::find_if(state.customers.begin(), state.customers.end(),
                         [&](const CustomerRecord& c) { return c.id == id; });
  }
  if (match == state.customers.end()) return not_found();
  // Neither a sign-in nor a dropzone check led here, so the reply must use the public view.
  return {200, success_with({{"customer", customer_json(state, *match, CustomerView::public_)}})};
}

Reply read_customer(ServiceState& state, UserAccount& user, const httplib::Request& req) {
  // The dropzone comes from the signed-in user and not from the request, so a caller cannot choose
  // another one.
  CustomerRecord* customer = customer_of_dropzone(state, req.matches[1], user.dropzone_id);
  return customer ? customer_reply(state, *customer) : not_found();
}

// Ordered by jump time, then by when the booking was made.
Reply list_customers(ServiceState& state, UserAccount& user, const httplib::Request& req) {
  std::string date;
  if (req.has_param("date")) {
    date = trimmed(req.get_param_value("date"));
    // A date parameter that is present but empty is refused here too; only leaving it out means no
    // date was asked for.
    if (!is_valid_date(date)) return failure(422, "Invalid date: " + date);
  } else if (req.get_param_value("today") == "true") {
    date = local_date_today();
  }
  // These pointers lead into state.customers and hold only while it is unchanged, so the page is
  // rendered before the handler returns.
  std::vector<const CustomerRecord*> day;
  for (const CustomerRecord& customer : state.customers) {
    if (customer.dropzone_id == user.dropzone_id && (date.empty() || customer.jump_date == date)) {
      day.push_back(&customer);
    }
  }
  // Times compare as text, which puts a zero-padded 09:30 before 10:15 and a blank time first. The
  // sort must be stable, because equal times keep the stored order and new bookings are appended.
  std::stable_sort(day.begin(), day.end(), [](const CustomerRecord* a, const CustomerRecord* b) {
    return a->jump_time < b->jump_time;
  });
  const int per_page = query_number(req, "per_page", kDefaultPageSize, 1, kLargestPageSize);
  const int page = query_number(req, "page", 1, 1, 1000000);
  // With 60 customers and 25 a page, page 3 covers indexes 50 to 59. Page 4 would start at 75, is
  // cut back to 60 and gives an empty list. The cast comes before the multiplication, so the
  // product is computed as size_t.
  const std::size_t first = std::min(day.size(), static_cast<std::size_t>(page - 1) * per_page);
  const std::size_t last = std::min(day.size(), first + per_page);
  Json customers = Json::array();
  for (std::size_t i = first; i < last; ++i) customers.push_back(customer_json(state, *day[i], CustomerView::full));
  const std::size_t total = day.size();
  // The page count rounds up: 60 customers at 25 a page give 84 / 25 = 3, and no customers give 24
  // / 25 = 0.
  return {200, success_with({{"customers", customers},
                             {"meta", {{"page", page}, {"per_page", per_page}, {"total", total},
                                       {"total_pages", (total + per_page - 1) / per_page}}}})};
}

Reply create_customer(ServiceState& state, UserAccount& user, const httplib::Request& req) {
  const auto body = json_object_body(req);
  if (!body) return failures(400, {"Request body must be a JSON object"});
  CustomerRecord customer;
  customer.name = trimmed(text_field(*body, "name").value_or(""));
  customer.email = trimmed(text_field(*body, "email").value_or(""));
  customer.phone = trimmed(text_field(*body, "phone").value_or(""));
  customer.jump_time = trimmed(text_field(*body, "jump_time").value_or(""));
  customer.jump_date = trimmed(text_field(*body, "jump_date").value_or(""));
  // Problems are collected instead of returned one by one, so a single reply lists them all. A
  // blank e-mail or jump date is accepted.
  std::vector<std::string> errors;
  if (customer.name.empty()) errors.push_back("Name can't be blank");
  if (!customer.email.empty() && !is_valid_email(customer.email)) errors.push_back("Email is invalid");
  if (!customer.jump_date.empty() && !is_valid_date(customer.jump_date)) errors.push_back("Jump date is invalid");
  if (!errors.empty()) return failures(422, errors);
  if (customer.jump_date.empty()) customer.jump_date = local_date_today();
  // Issued only after the checks, so a refused request uses up no id. It must come before the QR
  // code, which is built from it.
  customer.id = state.issue_id();
  customer.qr_code = std::string(kQrPrefix) + customer.id;
  customer.dropzone_id = user.dropzone_id;
  state.customers.push_back(customer);
  return customer_reply(state, state.customers.back(), 201);
}

Reply update_customer(ServiceState& state, UserAccount& user, const httplib::Request& req) {
  CustomerRecord* customer = customer_of_dropzone(state, req.matches[1], user.dropzone_id);
  if (!customer) return not_found();
  const auto body = json_object_body(req);
  if (!body) return failure(400, "Request body must be a JSON object");
  // Each field is optional: one that is missing from the body stays unset here, and the stored
  // value is kept.
  const auto email = text_field(*body, "email");
  const auto status = text_field(*body, "video_status");
  const auto name = text_field(*body, "name");
  // All checks come before the first assignment, so a refused request leaves the record untouched.
  // A blank e-mail passes and clears the stored one, whereas a blank name is refused.
  if (email && !trimmed(*email).empty() && !is_valid_email(trimmed(*email))) return failure(422, "Email is invalid");
  if (status && !is_known_video_status(*status)) return failure(422, "Video status is not included in the list");
  if (name && trimmed(*name).empty()) return failure(422, "Name can't be blank");
  if (email) customer->email = trimmed(*email);
  if (status) customer->video_status = *status;
  if (name) customer->name = trimmed(*name);
  if (auto phone = text_field(*body, "phone")) customer->phone = trimmed(*phone);
  return customer_reply(state, *customer);
}

}  // namespace

void install_customer_routes(Router& router, RouteContext& ctx) {
  // This pattern runs to the end of the path, so a QR code may contain slashes. The id patterns
  // below stop at a slash and cannot cover a by_qr path in full.
  router.add("GET", "/api/customers/by_qr/(.+)", open_to_all(ctx, lookup_by_qr));
  router.add("GET", "/api/customers", signed_in(ctx, list_customers));
  router.add("POST", "/api/customers", signed_in(ctx, create_customer));
  router.add("GET", "/api/customers/([^/]+)", signed_in(ctx, read_customer));
  router.add("PATCH", "/api/customers/([^/]+)", signed_in(ctx, update_customer));
}

}  // namespace sorvane::devservice
