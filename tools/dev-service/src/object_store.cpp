/*
 * Keeps objects and upload parts as files in two folders under one root, each named by the digest
 * of its key or upload id. Writes go to a temporary sibling that is renamed into place, so a
 * reader sees the old file or the new one. Parts gather under their upload id until assemble joins
 * them into an object or discard_parts drops them. The class holds no index and no lock; the files
 * are its only state.
 */
#include "object_store.h"

#include "crypto.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace sorvane::devservice {
namespace fs = std::filesystem;

namespace {

// Written to a unique sibling and renamed, so a reader never sees half a file.
void write_file_atomically(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  // A sibling stays on the same file system, where a rename can replace the target in one step.
  // The random suffix keeps two writers of the same path apart.
  const fs::path temporary = path.string() + ".tmp-" + random_hex(8);
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("Failed to write " + temporary.string());
  }
  std::error_code error;
  fs::rename(temporary, path, error);
  if (error) {
    fs::remove(temporary, error);
    throw std::runtime_error("Failed to store " + path.string() + ": " + error.message());
  }
}

std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  // An empty file inserts nothing and sets the stream's fail bit, but str() still gives an empty
  // text, so an empty object stays distinct from a missing one.
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

ObjectStore::ObjectStore(fs::path root) : root_(std::move(root)) { clear(); }

fs::path ObjectStore::object_path(const std::string& key) const {
  return root_ / "objects" / md5_hex(key);
}

fs::path ObjectStore::parts_dir(const std::string& upload_id) const {
  return root_ / "parts" / md5_hex(upload_id);
}

void ObjectStore::put_object(const std::string& key, std::string_view bytes) {
  write_file_atomically(object_path(key), bytes);
}

void ObjectStore::put_part(const std::string& upload_id, int part_number, std::string_view bytes) {
  // Sending the same part number again replaces the earlier file.
  write_file_atomically(parts_dir(upload_id) / std::to_string(part_number), bytes);
}

std::uint64_t ObjectStore::assemble(const std::string& upload_id,
                                    const std::vector<int>& part_numbers, const std::string& key) {
  // Streamed part by part: an assembled video may be far larger than memory
  // should hold.
  const fs::path target = object_path(key);
  fs::create_directories(target.parent_path());
  const fs::path temporary = target.string() + ".tmp-" + random_hex(8);
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    for (const int number : part_numbers) {
      std::ifstream part(parts_dir(upload_id) / std::to_string(number), std::ios::binary);
      // The unfinished file is closed and removed before the throw, so a missing part leaves
      // neither a partial object nor a stray temporary.
      if (!part) {
        out.close();
        fs::remove(temporary);
        throw std::runtime_error("Failed to assemble upload: part " + std::to_string(number) + " is missing");
      }
      // Inserting an empty stream buffer would set the fail bit on `out`, and the check after the
      // loop would then report a write failure for a part that is merely empty.
      if (part.peek() != std::ifstream::traits_type::eof()) out << part.rdbuf();
    }
    if (!out) throw std::runtime_error("Failed to assemble upload: cannot write " + temporary.string());
  }
  std::error_code error;
  const std::uint64_t size = fs::file_size(temporary, error);
  fs::rename(temporary, target, error);
  if (error) {
    fs::remove(temporary, error);
    throw std::runtime_error("Failed to assemble upload: " + error.message());
  }
  // Parts are dropped only after the rename has succeeded, so a failed assembly can be tried
  // again.
  discard_parts(upload_id);
  return size;
}

void ObjectStore::discard_parts(const std::string& upload_id) {
  std::error_code ignored;
  // A folder that does not exist is no error here, so an upload that never received a part can be
  // discarded too.
  fs::remove_all(parts_dir(upload_id), ignored);
}

std::optional<std::string> ObjectStore::read(const std::string& key) const {
  return read_file(object_path(key));
}

void ObjectStore::clear() {
  std::error_code error;
  fs::remove_all(root_, error);
  fs::create_directories(root_, error);
  if (error) throw std::runtime_error("Failed to create storage folder " + root_.string() + ": " + error.message());
}

}  // namespace sorvane::devservice
