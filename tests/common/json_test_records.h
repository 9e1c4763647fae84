#pragma once
// A small record family that uses every field rule and value kind the JSON
// layer offers, so the framework is tested apart from the system's records.
#include "common/json_fields.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace sorvane::common::testing {

enum class Pace { kSlow, kFast };

constexpr auto json_enum_of(std::type_identity<Pace>) { return json_enum("Pace", {"Slow", "Fast"}); }

struct Leg {
  double at = 0.0;
  std::optional<double> until;
  bool operator==(const Leg&) const = default;
};

constexpr auto json_record_of(std::type_identity<Leg>) {
  return json_record("Leg", required_field("at", &Leg::at), optional_field("until", &Leg::until));
}

struct Plan {
  std::string name;
  std::string note;
  std::optional<std::string> tag;
  std::uint32_t count = 7;
  std::vector<Leg> legs;
  Pace pace = Pace::kSlow;
  std::optional<nlohmann::ordered_json> extra;
  bool armed = false;
  bool operator==(const Plan&) const = default;
};

constexpr auto json_record_of(std::type_identity<Plan>) {
  return json_record("Plan", required_field("name", &Plan::name), text_or_empty_field("note", &Plan::note),
                     optional_field("tag", &Plan::tag), defaulted_field("count", &Plan::count),
                     required_field("legs", &Plan::legs), required_field("pace", &Plan::pace),
                     optional_field("extra", &Plan::extra), defaulted_field("armed", &Plan::armed));
}

}  // namespace sorvane::common::testing
