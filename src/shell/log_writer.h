#pragma once
// A log writer: formats each event as one line (log_line_format.h) and hands
// it to its file descriptor in one write, under the writer's lock.
#include <spdlog/sinks/base_sink.h>

#include <mutex>

namespace sorvane::shell {

class LogWriter final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  // `fd` is owned (closed on destruction) when `owns_fd` is true.
  LogWriter(int fd, bool colour, bool owns_fd);
  ~LogWriter() override;
  LogWriter(const LogWriter&) = delete;
  LogWriter& operator=(const LogWriter&) = delete;

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override;
  void flush_() override {}
  // The line format is fixed; patterns and formatters set on loggers that
  // share this writer do not change it.
  void set_pattern_(const std::string&) override {}
  void set_formatter_(std::unique_ptr<spdlog::formatter>) override {}

 private:
  int fd_;
  bool colour_;
  bool owns_fd_;
};

}  // namespace sorvane::shell
