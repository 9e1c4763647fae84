/*
 * Finds the per-user data folder and makes subfolders in it on demand, handing failures back as
 * text.
 */
#include "api/app_data_folder.h"

#include "platform/folders.h"

#include <system_error>

namespace sorvane::api {

common::Expected<std::filesystem::path, std::string> app_data_folder() {
  if (auto folder = platform::app_data_dir()) return *folder;
  return common::unexpected(std::string(
      "Failed to get app data dir: no per-user data folder is known (neither XDG_DATA_HOME nor HOME is set)"));
}

common::Expected<std::filesystem::path, std::string> ensure_app_data_subfolder(std::string_view name,
                                                                             std::string_view creation_failure) {
  auto data = app_data_folder();
  if (!data) return data;
  std::filesystem::path folder = *data / name;
  std::error_code error;
  // A folder that already exists is no error, so repeated calls succeed; the error_code overload
  // reports a failed creation here instead of throwing a filesystem_error.
  std::filesystem::create_directories(folder, error);
  if (error) return common::unexpected(std::string(creation_failure) + ": " + error.message());
  return folder;
}

}  // namespace sorvane::api
