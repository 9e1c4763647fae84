#pragma once
// How a record is declared once for both its JSON reader and its writer:
// its name and its fields in declaration order, each with its key, member
// and the rule for a missing or null value. A record type opts in with a
// function found by argument-dependent lookup:
//
//   constexpr auto json_record_of(std::type_identity<MusicSync>) {
//     return common::json_record("MusicSync",
//         common::required_field("music_start_offset", &MusicSync::music_start_offset),
//         ...);
//   }
//
// An enum written as its name opts in the same way with json_enum_of
// returning json_enum("RenderStatus", {"Queued", ...}), names indexed by the
// enumerator's value.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace sorvane::common {

enum class FieldRule {
  kRequired,     // missing fails the read, null is a type error
  kOptional,     // missing or null gives absent (std::optional member)
  kDefaulted,    // missing keeps the record's default, null is a type error
  kTextOrEmpty,  // missing or null gives the empty text (std::string member)
};

template <typename Record, typename Member>
struct JsonField {
  using record_type = Record;
  using member_type = Member;
  std::string_view key;
  Member Record::*member;
  FieldRule rule;
};

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <typename Record, typename Member>
constexpr JsonField<Record, Member> required_field(std::string_view key, Member Record::*member) {
  return {key, member, FieldRule::kRequired};
}

template <typename Record, typename Member>
constexpr JsonField<Record, Member> optional_field(std::string_view key, Member Record::*member) {
  static_assert(IsOptional<Member>::value, "an optional field is a std::optional member");
  return {key, member, FieldRule::kOptional};
}

template <typename Record, typename Member>
constexpr JsonField<Record, Member> defaulted_field(std::string_view key, Member Record::*member) {
  return {key, member, FieldRule::kDefaulted};
}

template <typename Record>
constexpr JsonField<Record, std::string> text_or_empty_field(std::string_view key,
                                                             std::string Record::*member) {
  return {key, member, FieldRule::kTextOrEmpty};
}

template <typename... Fields>
struct JsonRecord {
  std::string_view name;  // "Customer": a non-object is "expected struct Customer"
  std::tuple<Fields...> fields;
};

template <typename... Fields>
constexpr JsonRecord<Fields...> json_record(std::string_view name, Fields... fields) {
  return {name, std::tuple<Fields...>(fields...)};
}

template <std::size_t N>
struct JsonEnum {
  std::string_view name;
  std::array<std::string_view, N> values;
};

template <std::size_t N>
constexpr JsonEnum<N> json_enum(std::string_view name, const std::string_view (&values)[N]) {
  JsonEnum<N> described{name, {}};
  for (std::size_t i = 0; i < N; ++i) described.values[i] = values[i];
  return described;
}

template <typename T>
concept JsonRecordType = requires { json_record_of(std::type_identity<T>{}); };

template <typename T>
concept JsonEnumType = std::is_enum_v<T> && requires { json_enum_of(std::type_identity<T>{}); };

}  // namespace sorvane::common
