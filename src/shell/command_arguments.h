#pragma once
// The typed bindings of a command's arguments, as its line in the command
// table lists them: `arg<std::string>("videoPath")`, `optional<double>(
// "scanDuration")`, `arg<state::VideoMarkers>("markers")`, `any_json("data")`,
// `app_handle`, ... Each one decodes its argument from the invocation's JSON
// object (or takes it from the injected services) into the value the handler
// receives, or refuses it with the request's rejection text.
#include "common/json_reader.h"
#include "shell/app_handle.h"
#include "shell/http_client.h"
#include "shell/task_runtime.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sorvane::shell {

// Arguments and answers keep their key order: a record keeps its fields'
// order on the way to the page, and a value passed on unchanged keeps the
// page's.
using ArgumentJson = nlohmann::ordered_json;

// The value as T by the strict JSON reader: a text, a real (any number), a
// non-negative integer (`std::uint32_t`, ...: no fraction, no sign), a
// boolean, a list, a record, or any JSON value (`ArgumentJson`). nullopt with
// the reader's reason on a mismatch.
template <typename T>
std::optional<T> read_argument(const ArgumentJson& value, std::string& reason) {
  auto read = common::read_json<T>(value);
  if (!read) {
    reason = read.error().text();
    return std::nullopt;
  }
  return std::move(*read);
}

// What the dispatcher injects; the page never sends these.
struct CommandServices {
  AppHandle& app;
  std::shared_ptr<HttpClient> http;
  // For work a command starts that outlives its request (the render worker).
  TaskRuntime& runtime;
};

// Everything a binding decodes from.
struct DecodeInput {
  const ArgumentJson& args;
  std::string_view command;
  const CommandServices& services;
};

// The argument's value under `key`, or null when `args` is not an object
// or lacks the key.
const ArgumentJson* find_argument(const ArgumentJson& args, std::string_view key);

// The rejection of a present value that `reason` refuses.
std::string refuse_argument(const DecodeInput& in, std::string_view key, std::string_view reason);
// The rejection of a key that is missing (also when the arguments are not
// an object).
std::string refuse_missing(const DecodeInput& in, std::string_view key);

// A required argument read by `read(value, reason)`, which returns the
// value or nullopt with the reason set. A missing key is refused.
template <typename T, typename Read>
std::optional<T> decode_required(const DecodeInput& in, std::string_view key,
                                 std::string& failure, const Read& read) {
  const ArgumentJson* value = find_argument(in.args, key);
  if (value == nullptr) {
    failure = refuse_missing(in, key);
    return std::nullopt;
  }
  std::string reason;
  std::optional<T> decoded = read(*value, reason);
  if (!decoded) failure = refuse_argument(in, key, reason);
  return decoded;
}

// A required argument: missing key and null are refused.
template <typename T>
struct RequiredArg {
  using Value = T;
  std::string_view key;
  std::optional<T> decode(const DecodeInput& in, std::string& failure) const {
    return decode_required<T>(in, key, failure, &read_argument<T>);
  }
};

// An optional argument: absent on a missing key or null; a present value of
// the wrong type is still refused.
template <typename T>
struct OptionalArg {
  using Value = std::optional<T>;
  std::string_view key;
  std::optional<Value> decode(const DecodeInput& in, std::string& failure) const {
    const ArgumentJson* value = find_argument(in.args, key);
    if (value == nullptr || value->is_null()) return std::optional<Value>(std::in_place);
    std::string reason;
    auto read = read_argument<T>(*value, reason);
    if (!read) {
      failure = refuse_argument(in, key, reason);
      return std::nullopt;
    }
    return Value{std::move(*read)};
  }
};

// A record whose type does not exist yet: any JSON object, handed on as
// is. Anything else is refused as the record's reader would refuse it.
struct PendingRecordArg {
  using Value = ArgumentJson;
  std::string_view key;
  std::string_view record_name;
  std::optional<Value> decode(const DecodeInput& in, std::string& failure) const;
};

struct AppHandleArg {
  using Value = std::reference_wrapper<AppHandle>;
  std::optional<Value> decode(const DecodeInput& in, std::string&) const {
    return std::ref(in.services.app);
  }
};

struct HttpClientArg {
  using Value = std::shared_ptr<HttpClient>;
  std::optional<Value> decode(const DecodeInput& in, std::string&) const {
    return in.services.http;
  }
};

template <typename T>
constexpr RequiredArg<T> arg(std::string_view key) {
  return {key};
}
template <typename T>
constexpr OptionalArg<T> optional(std::string_view key) {
  return {key};
}
// Any JSON value, passed on unchanged (null included); only a missing key
// is refused.
constexpr RequiredArg<ArgumentJson> any_json(std::string_view key) { return {key}; }
constexpr PendingRecordArg pending_record(std::string_view key, std::string_view record_name) {
  return {key, record_name};
}
struct TaskRuntimeArg {
  using Value = std::reference_wrapper<TaskRuntime>;
  std::optional<Value> decode(const DecodeInput& in, std::string&) const {
    return std::ref(in.services.runtime);
  }
};

inline constexpr AppHandleArg app_handle{};
inline constexpr TaskRuntimeArg task_runtime{};
inline constexpr HttpClientArg http_client{};

}  // namespace sorvane::shell
