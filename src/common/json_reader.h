/*
 * Turns a JSON source into a typed value, with the target type choosing the decoder at compile
 * time. The public calls meet in read_from, which hands a fresh T to decode_value; optionals,
 * lists and records come back to decode_value for their parts. An empty ReadFailure means success,
 * and the first failure ends the walk and travels up unchanged. Optionals, lists and records are
 * built in a local and moved out after their last check. Sources are reached through json_source,
 * so the same decoders serve nodes and nlohmann values.
 */
#pragma once
// Strict readers from JSON to records declared with json_fields.h.
//
//   read_json<T>(node)        a JsonNode: read from text, or the members a
//                             service envelope gathered ("buffered content")
//   read_json<T>(json_value)  a parsed nlohmann value (command arguments)
//   read_json_text<T>(text)   JSON text; errors carry where reading stopped
//
// Rules for every record: keys match field names exactly; unknown keys are
// skipped with their whole value; a repeated key fails with "duplicate field
// `{}`"; integers are accepted for reals; wrong types fail with "invalid type:
// {found}, expected {what}"; after the object, the first required field in
// declaration order that was not seen fails with "missing field `{}`"; a
// non-object fails expecting "struct {Name}". Lists fail as a whole at their
// first bad element. Nothing is partially filled.
#include "common/expected.h"
#include "common/json_fields.h"
#include "common/json_node.h"
#include "common/json_read_error.h"
#include "common/json_source.h"
#include "common/json_text_parser.h"
#include "common/json_type_error.h"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace sorvane::common {

namespace json_read_detail {

using ReadFailure = std::optional<JsonReadError>;

// Tells decode_value when to take the list branch; the specialization below matches std::vector
// with whatever allocator it has.
template <typename T>
struct IsVector : std::false_type {};
template <typename T, typename A>
struct IsVector<std::vector<T, A>> : std::true_type {};

// The position is where the offending value ended, and it is empty for nlohmann sources.
template <typename Source>
JsonReadError type_error(const Source& source, std::string_view expected) {
  return {type_mismatch_text(json_source::describe(source), expected), json_source::position(source)};
}

// Builds the name from signedness and width: a signed 4-byte type gives "i32", an unsigned 8-byte
// one "u64".
template <typename Integer>
std::string integer_name() {
  return fmt::format("{}{}", std::is_signed_v<Integer> ? 'i' : 'u', sizeof(Integer) * 8);
}

// Separates two failures: a value that is not an integer, 12.5 included, is a type error, while an
// integer outside the target's range is a value error. For an 8-bit signed target, 200 exceeds 127
// and gives "invalid value: integer `200`, expected i8".
template <typename Integer, typename Source>
ReadFailure decode_integer(const Source& source, Integer& out) {
  using Limits = std::numeric_limits<Integer>;
  const json_source::Number number = json_source::as_number(source);
  bool fits = false;
  if (number.kind == json_source::Number::Kind::kSigned) {
    const std::int64_t value = number.signed_value;
    // Signed targets compare as int64. For unsigned targets the sign is tested before the cast,
    // because -1 cast to uint64 becomes the largest value and would pass as a u64.
    fits = std::is_signed_v<Integer>
               ? value >= static_cast<std::int64_t>(Limits::min()) &&
                     value <= static_cast<std::int64_t>(Limits::max())
               : value >= 0 && static_cast<std::uint64_t>(value) <= static_cast<std::uint64_t>(Limits::max());
    if (fits) out = static_cast<Integer>(value);
  } else if (number.kind == json_source::Number::Kind::kUnsigned) {
    // An unsigned source has no lower bound to test, and the maximum of a signed target is
    // positive, so casting it to uint64 keeps its value.
    fits = number.unsigned_value <= static_cast<std::uint64_t>(Limits::max());
    if (fits) out = static_cast<Integer>(number.unsigned_value);
  } else {
    return type_error(source, integer_name<Integer>());
  }
  if (fits) return std::nullopt;
  return JsonReadError{value_mismatch_text(json_source::describe(source), integer_name<Integer>()),
                       json_source::position(source)};
}

// Accepts the three numeric kinds and converts them to Real, which may round: a double cannot hold
// the integer 9007199254740993 exactly.
template <typename Real, typename Source>
ReadFailure decode_real(const Source& source, Real& out) {
  const json_source::Number number = json_source::as_number(source);
  switch (number.kind) {
    case json_source::Number::Kind::kSigned:
      out = static_cast<Real>(number.signed_value);
      return std::nullopt;
    case json_source::Number::Kind::kUnsigned:
      out = static_cast<Real>(number.unsigned_value);
      return std::nullopt;
    case json_source::Number::Kind::kReal:
      out = static_cast<Real>(number.real);
      return std::nullopt;
    // Null, booleans, strings, arrays and objects end up here and leave the switch for the type
    // error.
    case json_source::Number::Kind::kNone:
      break;
  }
  return type_error(source, sizeof(Real) == 4 ? "f32" : "f64");
}

// The index of the matching name becomes the enum value, so the third name yields
// static_cast<Enum>(2). The described names must therefore stand in the order of enumerators
// numbered from 0 without gaps.
template <typename Enum>
ReadFailure decode_enum_name(std::string_view name, std::optional<TextPosition> position, Enum& out) {
  constexpr auto described = json_enum_of(std::type_identity<Enum>{});
  for (std::size_t i = 0; i < described.values.size(); ++i) {
    if (described.values[i] == name) {
      out = static_cast<Enum>(i);
      return std::nullopt;
    }
  }
  std::string expected;
  // Two names read "`A` or `B`"; other counts read "one of `A`, `B`, `C`", where the join text
  // closes one backtick and opens the next.
  if (described.values.size() == 2) {
    expected = fmt::format("`{}` or `{}`", described.values[0], described.values[1]);
  } else {
    expected = fmt::format("one of `{}`", fmt::join(described.values, "`, `"));
  }
  return JsonReadError{fmt::format("unknown variant `{}`, expected {}", name, expected), position};
}

// An enum value is its name as a string ("Final") or, as a tagged value
// without content, an object whose one key is the name and whose value is
// null ({"Final": null}).
template <typename Enum, typename Source>
ReadFailure decode_enum(const Source& source, Enum& out) {
  constexpr auto described = json_enum_of(std::type_identity<Enum>{});
  // The string form is settled here, so what follows deals with the object form or a wrong type.
  if (const std::string* text = json_source::as_string(source)) {
    return decode_enum_name(*text, json_source::position(source), out);
  }
  if (!json_source::is_object(source)) return type_error(source, fmt::format("enum {}", described.name));
  std::size_t members = 0;
  ReadFailure failure;
  json_source::for_each_member(source, [&](std::string_view key, const auto& value,
                                           std::optional<TextPosition> key_end) {
    // A second member is enough to know the shape is wrong, so the visit stops with the count at
    // 2.
    if (++members > 1) return false;
    failure = decode_enum_name(key, key_end, out);
    // The content is checked after the name, so an unknown name is reported even when its value is
    // not null. By then out may be written although decoding fails; the callers here pass a
    // temporary that is dropped on failure.
    if (!failure && !json_source::is_null(value)) failure = type_error(value, "unit variant");
    return !failure;
  });
  // Catches an empty object (0) and one whose first member was good but had a second (2). A bad
  // first member stops the visit at 1, so its own failure is returned below.
  if (members != 1) {
    return JsonReadError{value_mismatch_text(json_source::describe(source), "map with a single key"),
                         json_source::position(source)};
  }
  return failure;
}

// Declared ahead because decode_value and decode_record call each other.
template <typename Record, typename Source>
ReadFailure decode_record(const Source& source, Record& out);

// The order of the branches matters. Optionals come first so that null is taken before the inner
// type could refuse it, and bool comes before the integers because std::is_integral_v<bool> is
// true.
template <typename T, typename Source>
ReadFailure decode_value(const Source& source, T& out) {
  if constexpr (IsOptional<T>::value) {
    if (json_source::is_null(source)) {
      out.reset();
      return std::nullopt;
    }
    // Decoded into a local, so a failure leaves out as it was.
    typename T::value_type value{};
    ReadFailure failure = decode_value(source, value);
    if (!failure) out = std::move(value);
    return failure;
  } else if constexpr (std::is_same_v<T, std::string>) {
    const std::string* text = json_source::as_string(source);
    if (text == nullptr) return type_error(source, "a string");
    out = *text;
    return std::nullopt;
  } else if constexpr (std::is_same_v<T, bool>) {
    const bool* flag = json_source::as_bool(source);
    if (flag == nullptr) return type_error(source, "a boolean");
    out = *flag;
    return std::nullopt;
  } else if constexpr (std::is_floating_point_v<T>) {
    return decode_real(source, out);
  } else if constexpr (std::is_integral_v<T>) {
    return decode_integer(source, out);
  } else if constexpr (IsVector<T>::value) {
    if (!json_source::is_array(source)) return type_error(source, "a sequence");
    T list;
    for (const auto& element : json_source::elements(source)) {
      typename T::value_type value{};
      // The element's failure is returned as it stands: its position is that of the inner value,
      // and the list index is not added.
      if (ReadFailure failure = decode_value(element, value)) return failure;
      list.push_back(std::move(value));
    }
    out = std::move(list);
    return std::nullopt;
  } else if constexpr (JsonEnumType<T>) {
    return decode_enum(source, out);
  } else if constexpr (JsonRecordType<T>) {
    return decode_record(source, out);
  } else if constexpr (json_source::BasicJson<T>) {
    // A raw JSON target takes whatever value is there, so no type check is made.
    out = json_source::raw_value<T>(source);
    return std::nullopt;
  } else {
    // The condition depends on T, so it fires when a type with no branch is used and not when the
    // template is merely defined.
    static_assert(sizeof(T) == 0, "no JSON reading for this type");
  }
}

// Under kTextOrEmpty a null becomes an empty Member. Under the other rules null goes on to
// decode_value, where a std::string refuses it and a std::optional becomes empty.
template <typename Record, typename Member, typename Source>
ReadFailure decode_field(const JsonField<Record, Member>& field, const Source& value, Record& record) {
  Member& target = record.*(field.member);
  if (field.rule == FieldRule::kTextOrEmpty && json_source::is_null(value)) {
    target = Member{};
    return std::nullopt;
  }
  return decode_value(value, target);
}

// Passes the index as an integral_constant, so the visitor can use it as a template argument to
// std::get. The fold runs from 0 to Count - 1 and cannot stop early, which is why the visitors
// below return at once when their work is done.
template <std::size_t Count, typename Visit>
void for_each_index(Visit&& visit) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (visit(std::integral_constant<std::size_t, I>{}), ...);
  }(std::make_index_sequence<Count>{});
}

// Works in two passes: members in source order, then the fields not seen, in declaration order.
// With one field `id`, {"id":1,"x":2,"id":3} decodes the first id, skips x, and fails at the
// second id.
template <typename Record, typename Source>
ReadFailure decode_record(const Source& source, Record& out) {
  constexpr auto record = json_record_of(std::type_identity<Record>{});
  constexpr std::size_t kCount = std::tuple_size_v<decltype(record.fields)>;
  if (!json_source::is_object(source)) return type_error(source, fmt::format("struct {}", record.name));

  // Value initialization runs the record's own member initializers; kDefaulted fields rely on that
  // when their key is absent.
  Record result{};
  std::array<bool, kCount> seen{};
  ReadFailure failure;
  json_source::for_each_member(source, [&](std::string_view key, const auto& value,
                                           std::optional<TextPosition> key_end) {
    bool matched = false;
    for_each_index<kCount>([&](auto index) {
      constexpr std::size_t kIndex = decltype(index)::value;
      const auto& field = std::get<kIndex>(record.fields);
      if (matched || field.key != key) return;
      matched = true;
      // Tested before decoding, so the second value is not looked at and the position is the end
      // of the repeated key.
      if (seen[kIndex]) {
        failure = JsonReadError{fmt::format("duplicate field `{}`", key), key_end};
        return;
      }
      seen[kIndex] = true;
      failure = decode_field(field, value, result);
    });
    // An unknown key leaves failure empty, so the visit goes on; a failure ends it.
    return !failure;
  });
  // A bad member wins over a missing field, even one declared earlier.
  if (failure) return failure;

  for_each_index<kCount>([&](auto index) {
    constexpr std::size_t kIndex = decltype(index)::value;
    const auto& field = std::get<kIndex>(record.fields);
    // Testing failure here keeps the first missing field from being replaced by a later one.
    if (seen[kIndex] || failure) return;
    auto& target = result.*(field.member);
    switch (field.rule) {
      case FieldRule::kRequired:
        // For a node this is the end of the whole object, since its absence is known only there.
        failure = JsonReadError{fmt::format("missing field `{}`", field.key), json_source::position(source)};
        break;
      case FieldRule::kOptional:
      case FieldRule::kTextOrEmpty:
        // Clears the field even if the record's initializer gave it another value; kDefaulted
        // below keeps that value.
        target = {};
        break;
      case FieldRule::kDefaulted:
        break;
    }
  });
  if (!failure) out = std::move(result);
  return failure;
}

// T must be default constructible, as must list elements and the contents of optionals.
template <typename T, typename Source>
Expected<T, JsonReadError> read_from(const Source& source) {
  T value{};
  if (ReadFailure failure = decode_value(source, value)) return unexpected(std::move(*failure));
  return value;
}

}  // namespace json_read_detail

// T from a node read from text or gathered as buffered content.
template <typename T>
Expected<T, JsonReadError> read_json(const JsonNode& node) {
  return json_read_detail::read_from<T>(node);
}

// T from a parsed nlohmann value; its errors carry no position.
template <typename T, json_source::BasicJson J>
Expected<T, JsonReadError> read_json(const J& value) {
  return json_read_detail::read_from<T>(value);
}

// T from JSON text; syntax and record errors alike carry the position.
template <typename T>
Expected<T, JsonReadError> read_json_text(std::string_view text) {
  auto node = parse_json_text(text);
  if (!node) return unexpected(std::move(node).error());
  // Decoded strings are copies, so the node tree can be dropped on return.
  return read_json<T>(*node);
}

}  // namespace sorvane::common
