#pragma once
// The verified import copy: a list of media files copied into one folder,
// each verified by content before it is reported, with progress events for
// the page. A job ends at its first failure; copies made before it stay.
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
// source against the path policy before copying any, copies in the order
// given, emits "media-copy-progress" and "media-copy-file-complete" through
// `app` when `copy_job_id` is present, and records the card's verified-copy
// fingerprint once every file is copied. `hooks` are for tests.
CopyJobResult copy_files_to_directory_blocking(shell::AppHandle* app, const std::vector<std::string>& files,
                                               const std::string& destination_dir,
                                               const std::optional<std::string>& copy_job_id,
                                               const CopyHooks* hooks = nullptr);

// `copy_files_to_directory`: the job, with a failure of the job itself
// answered as "Copy task failed: {cause}".
CopyJobResult copy_files_to_directory(shell::AppHandle& app, const std::vector<std::string>& files,
                                      const std::string& destination_dir,
                                      const std::optional<std::string>& copy_job_id);

}  // namespace sorvane::video
