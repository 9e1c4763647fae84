/*
 * Holds copies in the job's order, each with the future of its own read-back thread. add() appends
 * one, and report_front() takes the oldest off and passes its outcome to the report. The deque has
 * no lock, so one thread must make all the calls.
 */
#include "video/verification_queue.h"

#include <unistd.h>

#include <chrono>

namespace sorvane::video {

VerificationQueue::VerificationQueue(std::size_t max_in_flight, Report report)
    : max_in_flight_(max_in_flight), report_(std::move(report)) {}

VerificationQueue::~VerificationQueue() {
  for (Entry& entry : entries_) {
    // A get() that rethrew in report_front() left its entry here with a spent future, and a second
    // get() on that is undefined.
    if (!entry.outcome.valid()) continue;
    try {
      const auto outcome = entry.outcome.get();
      if (outcome) ::unlinkat(outcome->folder_fd, outcome->temporary_name.c_str(), 0);
    } catch (...) {
      // A helper that threw kept nothing: its copy went with its owner.
    }
  }
}

void VerificationQueue::add(std::size_t index, std::string name, WrittenCopy written) {
  entries_.push_back(Entry{index, std::move(name),
                           std::async(std::launch::async, [copy = std::move(written)]() mutable {
                             return verify_copy(std::move(copy));
                           })});
}

bool VerificationQueue::report_front(bool wait, std::optional<std::string>& failure) {
  if (!failure_) {
    if (entries_.empty()) return false;
    Entry& front = entries_.front();
    if (!wait && front.outcome.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    auto outcome = front.outcome.get();
    const Entry done = std::move(front);
    entries_.pop_front();
    if (!outcome) {
      failure_ = std::move(outcome).error();
    } else if (auto report_failed = report_(done.index, done.name, *outcome)) {
      failure_ = std::move(*report_failed);
    } else {
      return true;
    }
  }
  // The failure is kept, so a caller may ignore one answer and still get it from the next call.
  failure = failure_;
  return false;
}

// With a maximum of 4 and four unfinished entries, make_room waits for the front one, leaving
// three and a place for the next add().
std::optional<std::string> VerificationQueue::report_finished(bool make_room) {
  std::optional<std::string> failure;
  while (report_front(false, failure)) {
  }
  while (!failure && make_room && entries_.size() >= max_in_flight_) report_front(true, failure);
  return failure;
}

std::optional<std::string> VerificationQueue::finish() {
  std::optional<std::string> failure;
  while (!failure && report_front(true, failure)) {
  }
  return failure;
}

}  // namespace sorvane::video
