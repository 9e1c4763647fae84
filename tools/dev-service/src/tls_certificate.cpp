/*
 * Creates an authority and a server certificate with OpenSSL, both on P-256 keys, and can write
 * the authority's certificate to a file. One function builds both certificates, and a null issuer
 * selects the self-signed authority. The authority must come first, because the server certificate
 * takes its issuer name, key identifier and signature from it. The authority's key is freed once
 * the credentials are made, so nothing more can be signed with it.
 */
#include "tls_certificate.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace sorvane::devservice {
namespace {

// 30 days, or 2592000 seconds, counted from the moment of creation.
constexpr long kValiditySeconds = 30L * 24 * 3600;

void require(bool ok, const char* step) {
  if (!ok) throw std::runtime_error(std::string("Failed to make TLS certificate: ") + step);
}

std::unique_ptr<EVP_PKEY, EvpPkeyFree> make_key() {
  std::unique_ptr<EVP_PKEY, EvpPkeyFree> key(EVP_EC_gen("P-256"));
  require(key != nullptr, "key generation");
  return key;
}

void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Both certificates are needed here: "hash" is computed from the subject's public key, while
  // "keyid" is read from the issuer.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  require(extension != nullptr, "extension");
  X509_add_ext(cert, extension, -1);
  // X509_add_ext stores a copy, so this one is still ours to free.
  X509_EXTENSION_free(extension);
}

std::unique_ptr<X509, X509Free> make_cert(EVP_PKEY* key, const char* common_name, long serial,
                                          X509* issuer, EVP_PKEY* issuer_key) {
  std::unique_ptr<X509, X509Free> cert(X509_new());
  require(cert != nullptr, "X509_new");
  // The field counts from zero, so 2 means X.509 version 3, which extensions require.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Starts an hour in the past, so a client whose clock runs slightly behind still accepts it.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), kValiditySeconds);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  // When self-signed, the certificate is its own issuer, so its subject name must already be set
  // here.
  X509* signer = issuer ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  if (issuer == nullptr) {
    add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    add_extension(cert.get(), signer, NID_subject_key_identifier, "hash");
  } else {
    add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    add_extension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    add_extension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    add_extension(cert.get(), signer, NID_authority_key_identifier, "keyid");
  }
  // Signing comes last because the signature covers every field and extension set above. X509_sign
  // returns the signature's length, or 0 on failure.
  require(X509_sign(cert.get(), issuer_key, EVP_sha256()) > 0, "signing");
  return cert;
}

}  // namespace

TlsCredentials make_tls_credentials() {
  auto ca_key = make_key();
  TlsCredentials credentials;
  credentials.ca_cert = make_cert(ca_key.get(), "Sorvane Dev Service CA", 1, nullptr, ca_key.get());
  credentials.server_key = make_key();
  credentials.server_cert = make_cert(credentials.server_key.get(), "127.0.0.1", 2,
                                      credentials.ca_cert.get(), ca_key.get());
  return credentials;
}

void write_ca_certificate(const TlsCredentials& credentials, const std::filesystem::path& path) {
  std::filesystem::create_directories(path.parent_path());
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) throw std::runtime_error("Failed to write CA certificate: cannot open " + path.string());
  // The result is kept so the file is closed before a failure is thrown.
  const bool written = PEM_write_X509(file, credentials.ca_cert.get()) == 1;
  std::fclose(file);
  if (!written) throw std::runtime_error("Failed to write CA certificate " + path.string());
}

}  // namespace sorvane::devservice
