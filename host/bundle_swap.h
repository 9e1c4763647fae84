#pragma once
// Puts a verified update package in place of the installed application
// folder: the package (a gzip-compressed tar holding `Sorvane.app/`) is
// unpacked beside the installed folder, the two are swapped by rename, and
// the old folder is removed only once the new one is in place. The unpacked
// `Sorvane.app` must be a real folder whose links all stay inside it.
#include <filesystem>
#include <functional>

namespace sorvane::host {

// Looks at the unpacked `Sorvane.app` before it is swapped in; throws
// std::runtime_error to refuse it.
using UnpackedBundleCheck = std::function<void(const std::filesystem::path& unpacked_bundle)>;

// `bundle` is the installed `Sorvane.app`. Throws std::runtime_error naming
// the failed step and its cause (the system's text, e.g. "Invalid
// cross-device link"); on failure the installed folder is as it was and
// nothing unpacked stays behind.
void replace_bundle_with_package(const std::filesystem::path& bundle, const std::filesystem::path& package,
                                 const UnpackedBundleCheck& check = {});

// Runs `/usr/bin/tar` to unpack `archive` into the folder `into` (never
// through a shell; members are not given their stored owner). Throws
// std::runtime_error with tar's message when it fails.
void unpack_tar_gz(const std::filesystem::path& archive, const std::filesystem::path& into);

}  // namespace sorvane::host
