#pragma once
#include <filesystem>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace sorvane::host {

// Answers with the file at `file` (already admitted by the asset scope):
// 200 with the whole file, 206 with the asked byte range, or 416. The bytes
// are streamed from disk, never read whole into memory.
void respond_with_local_file(const std::filesystem::path& file, const httplib::Request& request,
                             httplib::Response& response);

}  // namespace sorvane::host
