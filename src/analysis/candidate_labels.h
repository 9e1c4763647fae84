/*
 * Holds the label texts as constants shared by the rules that compare them, so a changed spelling
 * changes which candidates a rule matches.
 */
#pragma once
// The candidate families' labels, compared as exact text wherever a rule
// depends on the family.
#include <string_view>

namespace sorvane::analysis::labels {

inline constexpr std::string_view kExitSustainedLowG = "exit_sustained_low_g";
inline constexpr std::string_view kExitSensorTransition = "exit_sensor_transition";
inline constexpr std::string_view kExitMarginalTransition = "exit_marginal_transition";
inline constexpr std::string_view kExitDrogueDip = "exit_drogue_dip";
inline constexpr std::string_view kExitAnchoredBackward = "exit_anchored_backward";

inline constexpr std::string_view kVisibleCustomerOpen = "visible_customer_open";
inline constexpr std::string_view kVisibleImpulseRejected = "visible_impulse_rejected";
inline constexpr std::string_view kCameraDeploy = "camera_deploy";
// The text is longer than the constant's name and begins with the whole of kCameraDeploy. A prefix
// test would take a rejected deployment for an accepted one, so compare the full text.
inline constexpr std::string_view kCameraDeployRejected = "camera_deploy_rejected_freefall_after";
inline constexpr std::string_view kOpeningCanopyConfirmed = "opening_canopy_confirmed";

}  // namespace sorvane::analysis::labels
