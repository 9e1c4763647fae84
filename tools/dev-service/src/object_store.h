#pragma once
// The bytes behind presigned storage: whole objects and the parts of
// multipart uploads, kept as files under the data folder so that a day of
// rendered videos does not sit in memory. File names are digests of the keys,
// so no key can name a path of its own.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane::devservice {

class ObjectStore {
 public:
  // Starts empty: anything left under `root` by an earlier run is removed.
  explicit ObjectStore(std::filesystem::path root);

  // Each throws std::runtime_error naming the failed step and its cause.
  void put_object(const std::string& key, std::string_view bytes);
  void put_part(const std::string& upload_id, int part_number, std::string_view bytes);
  // Joins the parts in the given order into the object `key` and drops them.
  std::uint64_t assemble(const std::string& upload_id, const std::vector<int>& part_numbers,
                         const std::string& key);
  void discard_parts(const std::string& upload_id);
  std::optional<std::string> read(const std::string& key) const;
  void clear();

 private:
  std::filesystem::path object_path(const std::string& key) const;
  std::filesystem::path parts_dir(const std::string& upload_id) const;

  std::filesystem::path root_;
};

}  // namespace sorvane::devservice
