/*
 * Writes a JSON value as compact text, with no white space between tokens. append_value walks the
 * tree recursively and appends to one shared string, sending keys and string values through
 * append_string. The key order chosen by the caller is passed down, so it holds for nested objects
 * too.
 */
#include "common/json_writer.h"

#include "common/real_format.h"
#include "common/utf8_text.h"

#include <fmt/format.h>

#include <algorithm>

namespace sorvane::common {
namespace {

void append_string(std::string& out, std::string_view raw) {
  // Texts that reach a writer are meant to be UTF-8; one that is not still
  // yields valid JSON, with U+FFFD in place of the bad bytes.
  const std::string lossy = is_valid_utf8(raw) ? std::string() : utf8_lossy(raw);
  // An empty lossy copy means raw was valid and is used directly, without copying it.
  const std::string_view text = lossy.empty() ? raw : std::string_view(lossy);
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

template <typename Json>
void append_value(std::string& out, const Json& value, JsonKeyOrder order) {
  switch (value.type()) {
    case nlohmann::json::value_t::object: {
      // Collects pointers so that sorting moves neither keys nor values; they stay valid because
      // value is not changed here.
      std::vector<const typename Json::object_t::value_type*> members;
      for (const auto& member : value.template get_ref<const typename Json::object_t&>()) {
        members.push_back(&member);
      }
      // Without this sort the members keep the container's own order, which is insertion order for
      // ordered_json and sorted for nlohmann::json.
      if (order == JsonKeyOrder::kByteOrder) {
        // std::string compares as unsigned bytes, which is UTF-8 code point order.
        std::stable_sort(members.begin(), members.end(),
                         [](const auto* a, const auto* b) { return a->first < b->first; });
      }
      out += '{';
      for (std::size_t i = 0; i < members.size(); ++i) {
        if (i > 0) out += ',';
        append_string(out, members[i]->first);
        out += ':';
        append_value(out, members[i]->second, order);
      }
      out += '}';
      return;
    }
    case nlohmann::json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& element : value) {
        if (!first) out += ',';
        first = false;
        append_value(out, element, order);
      }
      out += ']';
      return;
    }
    case nlohmann::json::value_t::string:
      append_string(out, value.template get_ref<const std::string&>());
      return;
    case nlohmann::json::value_t::boolean:
      out += value.template get<bool>() ? "true" : "false";
      return;
    case nlohmann::json::value_t::number_integer:
      out += fmt::format("{}", value.template get<std::int64_t>());
      return;
    case nlohmann::json::value_t::number_unsigned:
      out += fmt::format("{}", value.template get<std::uint64_t>());
      return;
    case nlohmann::json::value_t::number_float: {
      const double real = value.template get<double>();
      // JSON has no way to write infinity or NaN, so these become null and do not read back as
      // numbers.
      out += std::isfinite(real) ? format_real_debug(real) : "null";
      return;
    }
    // Covers null itself, and also nlohmann's binary and discarded values.
    default:
      out += "null";
      return;
  }
}

}  // namespace

std::string write_json(const nlohmann::ordered_json& value, JsonKeyOrder order) {
  std::string out;
  append_value(out, value, order);
  return out;
}

std::string write_json(const nlohmann::json& value, JsonKeyOrder order) {
  std::string out;
  append_value(out, value, order);
  return out;
}

}  // namespace sorvane::common
