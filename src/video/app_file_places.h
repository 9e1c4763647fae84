#pragma once
// Where a page call may have the app write or delete a file: only in the
// folders of the per-application data folder where the page's own flows keep
// that kind of file, under a name of that kind. Everything in those folders
// is the app's own, so no page call writes over or deletes a file the app did
// not make (a shell start-up file, a key, a clip on a card). Every refusal is
// "Refusing to {write|delete} {path}: {reason}".
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/expected.h"

namespace sorvane::video {

// A kind of file the page has the app write: the folders of the data folder
// its flows keep it in, and the extensions its names end in (lower case,
// with the dot; matched in any case).
struct AppFileKind {
  std::string_view noun;  // "picture", in refusals
  std::vector<std::string_view> folders;
  std::vector<std::string_view> extensions;
};

// Posters and stills (renders/), clip thumbnails (thumbnails/) and the
// editor's filmstrip frames (filmstrips/): .jpg, .jpeg or .png.
const AppFileKind& picture_files();

// The frames the engine takes from a video, in the same folders: it writes
// JPEG only, so .jpg or .jpeg.
const AppFileKind& frame_files();

// The resolved path at which a file of `kind` may be written: inside one of
// the kind's folders (made when missing), under a name with one of its
// extensions, and not an existing entry other than a regular file.
common::Expected<std::filesystem::path, std::string> confine_app_output(std::string_view path,
                                                                       const AppFileKind& kind);

// The resolved folder a command fills with files of `kind`: one of the
// kind's folders or a folder below one (made when missing, one level).
common::Expected<std::filesystem::path, std::string> confine_app_output_folder(std::string_view path,
                                                                              const AppFileKind& kind);

// The resolved path of a file the page may have deleted: a regular file the
// app made, in its data folder or its private temporary folder, never on a
// removable volume. A missing file is answered as its resolved path too.
common::Expected<std::filesystem::path, std::string> confine_app_deletion(std::string_view path);

}  // namespace sorvane::video
