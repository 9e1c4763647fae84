#pragma once
// Copies being read back on helper threads while the job writes the next
// files, so the disk reads and writes at once. Results come out strictly in
// the job's order, and the first failure in that order ends the job.
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <optional>
#include <string>

#include "common/expected.h"
#include "video/verified_file_copy.h"

namespace sorvane::video {

class VerificationQueue {
 public:
  // Told each verified file, in order, on the job's thread; it moves the
  // copy to its name. The failure's text when that fails (the copy is then
  // the report's to delete), which ends the job like a failed verification.
  using Report = std::function<std::optional<std::string>(std::size_t index, const std::string& name,
                                                          const FileCopyOutcome&)>;

  VerificationQueue(std::size_t max_in_flight, Report report);
  // Waits for every helper; copies verified but never reported (the job
  // failed first) are deleted, like the copy a failure interrupts.
  ~VerificationQueue();
  VerificationQueue(const VerificationQueue&) = delete;
  VerificationQueue& operator=(const VerificationQueue&) = delete;

  // Starts reading `written` back.
  void add(std::size_t index, std::string name, WrittenCopy written);

  // Reports the finished files at the front. With `make_room`, first waits
  // until fewer than the maximum are in flight. The error text of the first
  // file that failed, which is answered from then on.
  std::optional<std::string> report_finished(bool make_room);

  // Waits for all and reports them; the first failure's text.
  std::optional<std::string> finish();

 private:
  struct Entry {
    std::size_t index;
    std::string name;
    std::future<common::Expected<FileCopyOutcome, std::string>> outcome;
  };
  // Reports the front when it is done (waiting for it when `wait`); false
  // when it is not done or failed.
  bool report_front(bool wait, std::optional<std::string>& failure);

  std::size_t max_in_flight_;
  Report report_;
  std::deque<Entry> entries_;
  std::optional<std::string> failure_;
};

}  // namespace sorvane::video
