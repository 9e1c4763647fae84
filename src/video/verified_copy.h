#pragma once
// The verified import copy: a list of media files copied into one folder,
// each verified by content before it is reported, with progress events for
// the page. A job ends at its first failure; copies made before it stay.
// A card's import may also take the card's other files, so that nothing on
// the card is left without a copy.
#include <optional>
#include <string>
#include <vector>

#include "common/expected.h"
#include "shell/app_handle.h"
#include "video/copied_media_file.h"
#include "video/verified_file_copy.h"

namespace sorvane::video {

using CopyJobResult = common::Expected<std::vector<CopiedMediaFile>, std::string>;

// The job itself, on the calling thread. Checks the destination and every
// source before copying any: the destination must lie where the page's
// flows copy cards (copy_destination_roots, with what the operator picked
// through `app`; else copy_destination_refusal), every source inside the
// allowed roots or what the operator picked (read_path_refusal: a missing
// source outside is answered as an existing one). Copies in the order
// given, emits "media-copy-progress" and "media-copy-file-complete" through
// `app` when `copy_job_id` is present, and records the card's verified-copy
// fingerprint once every file is copied.
// With `include_card_files`, every source must lie on one card ("Cannot copy
// the card's other files: {source} is not on the card of {first source}"),
// and after them the job copies, with the same verification, every other
// file of that card (card_files(), less the sources) into the folder
// "card_files" of the destination, in the card's layout and under the
// card's own names. Those are not in the answer and send no
// "media-copy-file-complete", but count in the progress and in the card's
// record. A folder of the card that cannot be listed, or an entry that cannot
// be looked at, fails the job before any copy: "Cannot copy the card's other
// files: could not read {path} ({cause})[, ...]" (walk_failures_text); a
// card file that cannot be read fails it as any source does ("Failed to copy
// {path}: {cause}"). Paths longer than the system takes whole are copied
// too. `hooks` are for tests.
CopyJobResult copy_files_to_directory_blocking(shell::AppHandle* app, const std::vector<std::string>& files,
                                               const std::string& destination_dir,
                                               const std::optional<std::string>& copy_job_id,
                                               bool include_card_files = false, const CopyHooks* hooks = nullptr);

// `copy_files_to_directory`: the job, with a failure of the job itself
// answered as "Copy task failed: {cause}".
CopyJobResult copy_files_to_directory(shell::AppHandle& app, const std::vector<std::string>& files,
                                      const std::string& destination_dir,
                                      const std::optional<std::string>& copy_job_id,
                                      const std::optional<bool>& include_card_files);

}  // namespace sorvane::video
