/*
 * Signs PUT addresses with an HMAC over grant and deadline, and verifies them by recomputing it
 * through signature_for, so nothing issued is stored. Separately constructed signers reject each
 * other's addresses, since each draws its own random key.
 */
#include "url_signer.h"

#include "crypto.h"
#include "url_text.h"

#include <ctime>

namespace sorvane::devservice {

UrlSigner::UrlSigner() : key_(random_hex(32)) {}

std::string UrlSigner::signature_for(const StorageGrant& grant, const std::string& expires) const {
  // Signs the unencoded key, so check must be given the decoded path.
  return hmac_sha256_hex(key_, "PUT\n" + grant.key + "\n" + grant.upload_id + "\n" +
                                   std::to_string(grant.part_number) + "\n" + expires);
}

std::string UrlSigner::presign(const std::string& base_url, const StorageGrant& grant) const {
  const std::string expires = std::to_string(std::time(nullptr) + lifetime_.count());
  std::string url = base_url + "/storage/" + encode_path(grant.key) + "?";
  // Left out for a whole object, though the signature still covers both fields.
  if (!grant.upload_id.empty()) {
    url += "upload_id=" + encode_component(grant.upload_id) +
           "&part_number=" + std::to_string(grant.part_number) + "&";
  }
  return url + "expires=" + expires + "&signature=" + signature_for(grant, expires);
}

UrlSigner::Check UrlSigner::check(const StorageGrant& grant, const std::string& expires,
                                  const std::string& signature) const {
  // The signature is checked first, so a forged expiry cannot be told apart
  // from any other forgery.
  if (!equal_secrets(signature_for(grant, expires), signature)) return Check::bad_signature;
  long long deadline = 0;
  try {
    deadline = std::stoll(expires);
  } catch (const std::exception&) {
    return Check::bad_signature;
  }
  // A deadline equal to the current second still passes.
  return deadline < std::time(nullptr) ? Check::expired : Check::valid;
}

}  // namespace sorvane::devservice
