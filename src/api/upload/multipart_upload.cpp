#include "api/upload/multipart_upload.h"

#include "api/upload/storage_transfer.h"
#include "common/log.h"
#include "common/path_text.h"
#include "common/uuid.h"

#include <fmt/format.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace sorvane::api::upload {
namespace {

constexpr std::size_t kPresignBatch = 10;
// Parts sent at once once kProvingParts parts of the call went through one
// at a time (a storage that refuses then sees one part and its retries, as
// a sequential upload would show it): enough to keep the link busy between
// one part's last byte and the next one's first.
constexpr std::size_t kPartsInFlight = 4;
constexpr std::size_t kProvingParts = 3;

// What one call works with besides its steps' connection.
struct MultipartRun {
  const MultipartCall& call;
  std::filesystem::path state_path;
  std::string owner_nonce;
  std::uint64_t parts = 0;
  MultipartUploadState state;
};

bool matches_file(const MultipartUploadState& stored, const VideoUpload& upload, std::uint64_t parts) {
  return stored.file_size == upload.file.size && stored.video_path == common::path_to_text(upload.file.path) &&
         stored.part_size == kPartSize && stored.total_parts == parts &&
         stored.file_mtime_ns == upload.file.mtime_ns;
}

// Abort and forget after a final failure (only while this call holds the
// slot); keep everything for a resume after a transient one.
void handle_multipart_step_failure(const MultipartRun& run, const MultipartStepError& failure) {
  auto logger = log::logger(log::kApi);
  const std::string& customer = run.call.upload.customer_id;
  if (!failure.non_retryable) {
    logger->warn("Multipart upload for customer={} failed transiently — keeping resumable state ({}/{} parts done): {}",
                 customer, run.state.completed_parts.size(), run.parts, failure.message);
    return;
  }
  if (!owns_upload_slot(run.state_path, run.owner_nonce)) {
    logger->warn("Not aborting failed multipart upload for customer={} — slot was taken over by a newer attempt",
                 customer);
    return;
  }
  logger->warn("Aborting multipart upload for customer={} after a non-retryable failure: {}", customer,
               failure.message);
  if (auto abort_failure = abort_multipart_upload(run.call, run.state.upload_id, run.state.key)) {
    logger->warn("Could not abort failed multipart upload for customer={} key={}: {}", customer, run.state.key,
                 *abort_failure);
  }
  if (owns_upload_slot(run.state_path, run.owner_nonce)) clear_upload_state(run.state_path);
}

// The stored record to resume, or a new upload (a stored one that does not
// match this file is aborted and removed first).
UploadOutcome<MultipartUploadState> resumed_or_new_state(const MultipartRun& run) {
  const VideoUpload& upload = run.call.upload;
  auto logger = log::logger(log::kApi);
  if (auto stored = load_upload_state(run.state_path)) {
    if (matches_file(*stored, upload, run.parts)) {
      const std::uint64_t done = stored->completed_parts.size();
      logger->info("Resuming multipart upload: {}/{} parts done", done, run.parts);
      upload.progress.set_bytes_uploaded(std::min(upload.file.size, done * kPartSize));
      upload.progress.set_parts_completed(done);
      return std::move(*stored);
    }
    logger->info(
        "Discarding incompatible upload state for {} (stored part_size={}, current part_size={}, stored "
        "total_parts={}, current total_parts={})",
        upload.customer_id, stored->part_size, kPartSize, stored->total_parts, run.parts);
    if (auto failure = abort_multipart_upload(run.call, stored->upload_id, stored->key)) {
      logger->warn("Could not abort discarded multipart upload for customer={} key={}: {}", upload.customer_id,
                   stored->key, *failure);
    }
    clear_upload_state(run.state_path);
  }
  return new_multipart_state(run.call, run.parts);
}

UploadOutcome<UploadResult> failed_step(const MultipartRun& run, MultipartStepError failure) {
  handle_multipart_step_failure(run, failure);
  return common::unexpected(std::move(failure.message));
}

// Why a run of parts stopped early, the first reason only.
struct PartsStop {
  enum class Kind { none, part_failed, taken_over, not_saved, no_address } kind = Kind::none;
  MultipartStepError failure;  // part_failed
  std::string message;         // not_saved, no_address
};

// One finished part, handed from its sending thread to the run's thread.
struct PartOutcome {
  std::uint64_t number;
  common::Expected<std::string, MultipartStepError> etag;
};

// Sends the batch's parts to their addresses: one at a time until
// kProvingParts parts of this call have gone through, then up to
// kPartsInFlight at once.
// Each finished part is recorded, checked against the slot and saved here,
// on the run's thread, in the order the parts finish. After the first
// failure no part is started and the ones in flight are waited for.
PartsStop send_batch(MultipartRun& run, const std::vector<std::uint64_t>& batch,
                     const std::map<std::string, std::string>& addresses, std::size_t& parts_sent) {
  const VideoUpload& upload = run.call.upload;
  PartsStop stop;
  std::mutex mutex;
  std::condition_variable finished_one;
  std::deque<PartOutcome> finished;
  std::vector<std::jthread> senders;
  std::size_t next = 0, running = 0;
  bool saving = true;  // false once the slot is lost or a save failed
  for (;;) {
    while (stop.kind == PartsStop::Kind::none && next < batch.size() &&
           running < (parts_sent >= kProvingParts ? kPartsInFlight : 1)) {
      const std::uint64_t number = batch[next++];
      const auto address = addresses.find(std::to_string(number));
      if (address == addresses.end()) {
        stop = {PartsStop::Kind::no_address, {}, fmt::format("No presigned URL for part {}", number)};
        break;
      }
      ++running;
      senders.emplace_back([&, number, url = address->second] {
        PartOutcome outcome{number, upload_part(run.call, number, url)};
        std::lock_guard lock(mutex);
        finished.push_back(std::move(outcome));
        finished_one.notify_one();
      });
    }
    if (running == 0) break;
    std::unique_lock lock(mutex);
    finished_one.wait(lock, [&] { return !finished.empty(); });
    PartOutcome outcome = std::move(finished.front());
    finished.pop_front();
    lock.unlock();
    --running;
    if (!outcome.etag) {
      if (stop.kind == PartsStop::Kind::none) stop = {PartsStop::Kind::part_failed, std::move(outcome.etag).error(), {}};
      continue;
    }
    ++parts_sent;
    run.state.completed_parts.push_back({outcome.number, std::move(*outcome.etag)});
    upload.progress.set_parts_completed(run.state.completed_parts.size());
    if (!saving) continue;
    if (!owns_upload_slot(run.state_path, run.owner_nonce)) {
      saving = false;
      if (stop.kind == PartsStop::Kind::none) stop.kind = PartsStop::Kind::taken_over;
      continue;
    }
    if (auto failure = save_upload_state(run.state_path, run.state)) {
      saving = false;
      if (stop.kind == PartsStop::Kind::none) stop = {PartsStop::Kind::not_saved, {}, std::move(*failure)};
    }
  }
  return stop;
}

UploadOutcome<UploadResult> send_parts_and_complete(MultipartRun& run) {
  const VideoUpload& upload = run.call.upload;
  const std::vector<std::uint64_t> remaining = remaining_part_numbers(run.parts, run.state.completed_parts);
  log::logger(log::kApi)->info("Multipart upload for customer={} file={}: {} total, {} remaining",
                               upload.customer_id, upload.file.name, run.parts, remaining.size());
  std::size_t parts_sent = 0;
  for (std::size_t start = 0; start < remaining.size(); start += kPresignBatch) {
    const std::vector<std::uint64_t> batch(
        remaining.begin() + static_cast<std::ptrdiff_t>(start),
        remaining.begin() + static_cast<std::ptrdiff_t>(std::min(remaining.size(), start + kPresignBatch)));
    auto addresses = presign_parts(run.call, run.state, batch);
    if (!addresses) return failed_step(run, std::move(addresses).error());
    PartsStop stop = send_batch(run, batch, *addresses, parts_sent);
    switch (stop.kind) {
      case PartsStop::Kind::none: break;
      case PartsStop::Kind::part_failed: return failed_step(run, std::move(stop.failure));
      case PartsStop::Kind::taken_over:
        return common::unexpected(fmt::format(
            "Upload slot for customer {} was taken over by a newer attempt — stopping this task", upload.customer_id));
      case PartsStop::Kind::not_saved:
      case PartsStop::Kind::no_address: return common::unexpected(std::move(stop.message));
    }
  }
  // Parts finish in any order; the service takes them in part order.
  std::sort(run.state.completed_parts.begin(), run.state.completed_parts.end(),
            [](const CompletedPart& a, const CompletedPart& b) { return a.part_number < b.part_number; });
  auto public_url = complete_multipart(run.call, run.state);
  if (!public_url) return failed_step(run, std::move(public_url).error());
  if (owns_upload_slot(run.state_path, run.owner_nonce)) clear_upload_state(run.state_path);
  upload.progress.set_bytes_uploaded(upload.file.size);
  return UploadResult{true, std::move(*public_url)};
}

}  // namespace

std::vector<std::uint64_t> remaining_part_numbers(std::uint64_t parts, const std::vector<CompletedPart>& completed) {
  std::set<std::uint64_t> done;
  for (const CompletedPart& part : completed) done.insert(part.part_number);
  std::vector<std::uint64_t> remaining;
  for (std::uint64_t number = 1; number <= parts; ++number) {
    if (!done.contains(number)) remaining.push_back(number);
  }
  return remaining;
}

UploadOutcome<UploadResult> upload_video_multipart(const VideoUpload& upload) {
  std::shared_ptr<shell::HttpClient> client;
  try {
    client = std::make_shared<shell::HttpClient>(transfer_client(upload.settings.multipart_request_timeout));
  } catch (const std::exception& error) {
    return common::unexpected(std::string(error.what()));
  }
  const ApiConnection api(client, upload.settings.api_base_url);
  const MultipartCall call{upload, *client, api};

  auto state_path = upload_state_path(upload.settings.app_data_dir, upload.customer_id,
                                      common::path_to_text(upload.file.path));
  if (!state_path) return common::unexpected(std::move(state_path).error());
  MultipartRun run{call, std::move(*state_path), common::new_uuid_v4(), (upload.file.size + kPartSize - 1) / kPartSize,
                   {}};
  upload.progress.set_parts_total(run.parts);

  auto state = resumed_or_new_state(run);
  if (!state) return common::unexpected(std::move(state).error());
  run.state = std::move(*state);
  // Saving our nonce takes the customer's slot for this file.
  run.state.owner_nonce = run.owner_nonce;
  if (auto failure = save_upload_state(run.state_path, run.state)) return common::unexpected(std::move(*failure));
  return send_parts_and_complete(run);
}

}  // namespace sorvane::api::upload
