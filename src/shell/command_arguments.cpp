/*
 * Looks up arguments by key and words their refusals for the bindings declared in the header. A
 * missing key and a refused value differ only in the reason placed in the text.
 */
#include "shell/command_arguments.h"

#include "common/json_type_error.h"
#include "shell/command_texts.h"

#include <fmt/format.h>

namespace sorvane::shell {

const ArgumentJson* find_argument(const ArgumentJson& args, std::string_view key) {
  if (!args.is_object()) return nullptr;
  const auto found = args.find(std::string(key));
  // Points into `args`, so it is valid only while `args` lives unchanged. A key that holds null
  // gives a non-null pointer.
  return found == args.end() ? nullptr : &*found;
}

std::string refuse_argument(const DecodeInput& in, std::string_view key, std::string_view reason) {
  return invalid_args_text(key, in.command, reason);
}

std::string refuse_missing(const DecodeInput& in, std::string_view key) {
  return invalid_args_text(key, in.command, missing_key_reason(in.command, key));
}

std::optional<ArgumentJson> PendingRecordArg::decode(const DecodeInput& in,
                                                     std::string& failure) const {
  const auto read_object = [this](const ArgumentJson& value, std::string& reason) {
    if (value.is_object()) return std::optional<ArgumentJson>(value);
    // Null also lands here, since its key is present.
    reason = common::invalid_type_text(value, fmt::format("struct {}", record_name));
    return std::optional<ArgumentJson>();
  };
  return decode_required<ArgumentJson>(in, key, failure, read_object);
}

}  // namespace sorvane::shell
