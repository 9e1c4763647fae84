#pragma once
// Presigned storage addresses: a PUT to /storage/<key> is accepted only with
// the signature the service computed for that key (and, for a part, that
// upload and part number) before the address expires.
#include <chrono>
#include <string>

namespace sorvane::devservice {

struct StorageGrant {
  std::string key;
  std::string upload_id;  // empty for a whole object
  int part_number = 0;    // 0 for a whole object
};

class UrlSigner {
 public:
  enum class Check { valid, bad_signature, expired };

  UrlSigner();  // a fresh random signing key

  // The presigned PUT address of `grant` under `base_url`.
  std::string presign(const std::string& base_url, const StorageGrant& grant) const;
  // Checks the `expires` and `signature` query values a PUT arrived with.
  Check check(const StorageGrant& grant, const std::string& expires,
              const std::string& signature) const;

 private:
  std::string signature_for(const StorageGrant& grant, const std::string& expires) const;

  std::string key_;
  std::chrono::seconds lifetime_{3600};
};

}  // namespace sorvane::devservice
