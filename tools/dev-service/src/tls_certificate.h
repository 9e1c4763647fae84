#pragma once
// The HTTPS listener's credentials, made at start: a throw-away certificate
// authority and a certificate for 127.0.0.1 and localhost signed by it. Only
// the authority's certificate is written out, for clients to verify against;
// the private keys stay in memory.
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <filesystem>
#include <memory>

namespace sorvane::devservice {

struct X509Free {
  void operator()(X509* cert) const { X509_free(cert); }
};
struct EvpPkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};

struct TlsCredentials {
  std::unique_ptr<X509, X509Free> ca_cert;
  std::unique_ptr<X509, X509Free> server_cert;
  std::unique_ptr<EVP_PKEY, EvpPkeyFree> server_key;
};

// Throws std::runtime_error naming the OpenSSL step that failed.
TlsCredentials make_tls_credentials();
// Writes the authority's certificate as PEM.
void write_ca_certificate(const TlsCredentials& credentials, const std::filesystem::path& path);

}  // namespace sorvane::devservice
