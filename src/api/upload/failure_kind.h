#pragma once
// The kind of a delivery command's rejection, put in front of its text so the
// page can tell a lapsed sign-in and a lost connection from other failures
// without searching the text (where "401" may be part of a path or a byte
// count). The texts themselves stay as they are.
#include <string>
#include <string_view>

namespace sorvane::api::upload {

enum class FailureKind { kSignIn, kNetwork, kOther };

// The marks the page reads and takes off again before showing the text.
inline constexpr std::string_view kSignInMark = "[sign-in] ";
inline constexpr std::string_view kNetworkMark = "[network] ";

// The kind of a failure text of the service client and the uploads, read from
// where those texts put it: the start of the text, or the start of the cause
// after a fixed wrapper ("Upload failed after 3 attempts: ...").
FailureKind failure_kind(std::string_view text);

// `text` with the mark of its kind in front (none for other failures).
std::string marked_with_kind(std::string text);

}  // namespace sorvane::api::upload
