// The result of one engine step: done, failed (with the failed action and its
// cause), or stopped because the export was cancelled. A stop is an expected
// outcome, not an error, so it carries no message.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace sorvane::engine {

class [[nodiscard]] Status {
 public:
  static Status ok() { return Status(Kind::ok, {}); }
  static Status stopped() { return Status(Kind::stopped, {}); }
  static Status failure(std::string message) { return Status(Kind::failed, std::move(message)); }

  bool is_ok() const { return kind_ == Kind::ok; }
  bool is_stopped() const { return kind_ == Kind::stopped; }
  bool is_failure() const { return kind_ == Kind::failed; }
  const std::string& message() const { return message_; }

 private:
  enum class Kind { ok, stopped, failed };
  Status(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}
  Kind kind_;
  std::string message_;
};

// A value, or the Status that explains why there is none.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)), status_(Status::ok()) {}
  Result(Status status) : status_(std::move(status)) {}
  bool is_ok() const { return status_.is_ok(); }
  T& value() { return value_; }
  const Status& status() const { return status_; }

 private:
  T value_{};
  Status status_;
};

// libav's text for an AVERROR code.
std::string av_error_text(int code);

// "<action>: <libav's text for code>", the form of every libav failure.
Status av_failure(std::string_view action, int code);

}  // namespace sorvane::engine
