#pragma once
// Copies of the application folder: links stay links, files keep their
// contents and metadata.
#include <filesystem>
#include <optional>
#include <string>

namespace sorvane::shell {

// A failed file-system step: what was being done, to which path, and the
// system's reason.
struct FileError {
  std::string action;  // "create folder", "copy", "rename", ...
  std::filesystem::path path;
  std::string reason;

  // "{action} {path}: {reason}"
  std::string text() const;
};

// Copies the regular file `source` to the new file `destination` (which must
// not exist): contents (a copy-on-write clone where the file system allows
// it), permission bits, access and modification times, and extended
// attributes (ACLs among them). Attributes the destination refuses as
// unsupported or not permitted are left out. Anything but a regular file is
// refused rather than read, so a FIFO cannot stall the copy.
std::optional<FileError> copy_file_with_metadata(const std::filesystem::path& source,
                                                 const std::filesystem::path& destination);

// Creates `destination` with any missing parents (default permissions),
// then copies every entry of `source` into it: symbolic links as new links
// with the same target text (never followed), folders recursively, anything
// else with copy_file_with_metadata. Stops at the first error, at every
// level, and returns it; what was copied until then stays.
std::optional<FileError> copy_dir_recursive(const std::filesystem::path& source,
                                            const std::filesystem::path& destination);

}  // namespace sorvane::shell
