#pragma once
// Photos and poster images to the service's storage: an upload address from
// the service, then the whole file in one PUT with up to three attempts.
// Photos of a batch are then registered with the customer. No progress is
// reported.
#include "api/upload/upload_payloads.h"
#include "api/upload/upload_settings.h"
#include "common/expected.h"

#include <optional>
#include <string>
#include <vector>

namespace sorvane::api::upload {

common::Expected<UploadResult, std::string> upload_photo(const UploadSettings& settings,
                                                         const std::string& customer_id,
                                                         const std::string& photo_path,
                                                         const std::optional<std::string>& auth_token);

// The public addresses in the order of `photo_paths`. The first failed photo
// ends the batch with its text; a registration the service refuses is an
// error too, since the photos would not reach the customer.
common::Expected<std::vector<std::string>, std::string> upload_photos_batch(
    const UploadSettings& settings, const std::string& customer_id, const std::vector<std::string>& photo_paths,
    const std::optional<std::string>& auth_token, std::optional<bool> photos_purchased_upfront);

// `variant` ("poster", "email", ...) is passed on unchanged.
common::Expected<UploadResult, std::string> upload_thumbnail(const UploadSettings& settings,
                                                             const std::string& customer_id,
                                                             const std::string& image_path, const std::string& variant,
                                                             const std::optional<std::string>& auth_token);

// The content type of a photo by its lower-cased extension.
std::string photo_content_type(std::string_view extension);
// The lower-cased extension of a photo's file name; "jpg" when it has none.
std::string photo_extension(const std::string& path);

// The commands, with the process's settings.
common::Expected<UploadResult, std::string> upload_photo_command(const std::string& customer_id,
                                                                 const std::string& photo_path,
                                                                 const std::optional<std::string>& auth_token);
common::Expected<std::vector<std::string>, std::string> upload_photos_batch_command(
    const std::string& customer_id, const std::vector<std::string>& photo_paths,
    const std::optional<std::string>& auth_token, const std::optional<bool>& photos_purchased_upfront);
common::Expected<UploadResult, std::string> upload_thumbnail_command(const std::string& customer_id,
                                                                     const std::string& image_path,
                                                                     const std::string& variant,
                                                                     const std::optional<std::string>& auth_token);

}  // namespace sorvane::api::upload
