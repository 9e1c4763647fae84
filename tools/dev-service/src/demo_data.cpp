/*
 * Builds a complete starting state from the service settings: one dropzone, one operator account
 * and a day's customers taken from a fixed table. A constant id ties the operator and customers to
 * the dropzone, while their own ids are issued by the state. The settings must already hold the
 * HTTP base address, because the media links are written out in full. Each call builds a new
 * state, so it serves both the first start and a reset.
 */
#include "demo_data.h"

#include "crypto.h"
#include "email_address.h"
#include "http_reply.h"

namespace sorvane::devservice {
namespace {

// The operator and the customers must carry this same id, since the customer routes answer 404 for
// a record of another dropzone.
constexpr const char* kDropzoneId = "1";

struct DemoCustomer {
  const char* name;
  const char* email;
  const char* jump_time;
  const char* qr_code;  // empty: the booking form "SORVANE:<id>"
  const char* video_status;
};

// Both forms of code the cameras film: the booking's own "SORVANE:<id>" and
// plain codes printed by other booking systems. One customer has no e-mail,
// so a delivery without contact can be tried.
constexpr DemoCustomer kCustomers[] = {
    {"Emma Lindqvist", "emma.lindqvist@example.com", "09:30", "", "pending"},
    {"Noah Bergström", "noah.bergstrom@example.com", "09:30", "TANDEM-0917-02", "pending"},
    {"Olivia Haugen", "olivia.haugen@example.com", "10:15", "", "pending"},
    {"Liam Virtanen", "liam.virtanen@example.com", "10:15", "DZ-BOOKING-48213", "pending"},
    {"Maja Nilsen", "", "11:00", "", "pending"},
    {"Lucas Eriksen", "lucas.eriksen@example.com", "11:45", "", "ready"},
    {"Sofia Jensen", "sofia.jensen@example.com", "13:00", "SV2026-000731", "pending"},
    {"Elias Korhonen", "elias.korhonen@example.com", "13:45", "", "pending"},
};

Dropzone demo_dropzone(const ServiceSettings& settings) {
  const std::string media = settings.http_base_url + "/media/demo/";
  Dropzone dropzone{kDropzoneId, "Skydive Sorvane Demo", settings.invite_code, {}};
  dropzone.settings = {
      {"id", kDropzoneId},
      {"name", dropzone.name},
      {"logo_url", media + "logo.png"},
      {"intro_video_url", media + "intro.mp4"},
      {"outro_video_url", media + "outro.mp4"},
      {"background_clip_seconds", 5},
      {"default_filming_mode", "handcam"},
      {"music_switch_lead_clips", 1},
      {"slomo_style", "replay_after"},
      {"share_detection_telemetry", true},
      {"photo_price_cents", 1500},
  };
  return dropzone;
}

}  // namespace

ServiceState demo_state(const ServiceSettings& settings) {
  ServiceState state;
  state.dropzones.push_back(demo_dropzone(settings));
  // The e-mail is stored in normalized form because the demo sign-in searches for the normalized
  // address. Only the digest of the password enters the state.
  state.users.push_back({state.issue_id(), "Demo Operator", normalized_email(settings.demo_email), "operator",
                         kDropzoneId, digest_password(settings.demo_password)});
  // Read once, so all customers share one date even when midnight passes during the loop.
  const std::string today = local_date_today();
  for (const DemoCustomer& spec : kCustomers) {
    CustomerRecord customer;
    customer.id = state.issue_id();
    customer.name = spec.name;
    customer.email = spec.email;
    customer.jump_date = today;
    customer.jump_time = spec.jump_time;
    // Needs the id issued above: id 5 gives SORVANE:5. A code from the table is used as it stands.
    customer.qr_code = *spec.qr_code ? spec.qr_code : "SORVANE:" + customer.id;
    customer.video_status = spec.video_status;
    customer.dropzone_id = kDropzoneId;
    state.customers.push_back(customer);
  }
  return state;
}

}  // namespace sorvane::devservice
