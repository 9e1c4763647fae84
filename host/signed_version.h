#pragma once
// Which release an update package really is. The manifest that offers an
// update is not signed, so it can name any version; whoever controls it
// could otherwise roll installations back to an older signed release, or
// install a package built for another machine. What decides is what the
// package's signature names, and the release file inside the package must
// say the same (it is what the installed program will report).
#include <filesystem>
#include <string>
#include <string_view>

namespace sorvane::host {

// What packaging signs into the trusted comment:
// "sorvane <version> <system> <architecture>", four fields, one space apart.
struct SignedRelease {
  std::string version;
  std::string system;
  std::string arch;
};

// Throws std::runtime_error naming the comment and what it lacks (a version,
// the system and architecture) or carries beyond them.
SignedRelease read_trusted_comment(std::string_view comment);

// Throws std::runtime_error naming both unless the package is signed for
// `system` and `arch`, the ones this program runs on.
void check_signed_platform(const SignedRelease& release, std::string_view system, std::string_view arch);

// Throws std::runtime_error naming both versions unless `signed_version` is
// the version the offer named, spelled the same to the byte, and is newer
// than `running_version`.
void check_signed_version(std::string_view signed_version, std::string_view offered_version,
                          std::string_view running_version);

// Throws std::runtime_error naming both versions unless the release file of
// the unpacked `bundle` names `signed_version`, spelled the same to the
// byte; also when it has none.
void check_release_file_version(const std::filesystem::path& bundle, std::string_view signed_version);

}  // namespace sorvane::host
