/*
 * Keeps credentials by key in the Secret Service through libsecret, or in a map when connecting
 * fails. CredentialStore checks the key, picks its backend on first use and forwards the call. The
 * choice holds for the store's life, so a later failure of the service is thrown and does not
 * switch to memory. The libsecret calls are synchronous and block the calling thread.
 */
#include "credential_store.h"

#include "common/log.h"

#include <libsecret/secret.h>

#include <stdexcept>

namespace sorvane::host {
namespace {

const SecretSchema* schema_for(const std::string& service) {
  // One schema per service name, alive for the process.
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<SecretSchema>> schemas;
  std::lock_guard lock(mutex);
  // The returned pointer is used after the lock is released, which works because an entry is
  // neither changed nor removed once filled.
  auto& schema = schemas[service];
  if (!schema) {
    schema = std::make_unique<SecretSchema>();
    // The schema stores only a pointer, so the name is copied to outlive the caller's string.
    schema->name = g_strdup(service.c_str());
    schema->flags = SECRET_SCHEMA_NONE;
    schema->attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    schema->attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    // The null name marks the end of the attribute list.
    schema->attributes[2] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
  }
  return schema.get();
}

// Takes ownership of a GError and throws its message.
[[noreturn]] void throw_error(GError* error, const char* action) {
  // Copied before g_error_free() releases the text.
  std::string message = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  throw std::runtime_error(std::string("The credential store could not ") + action + ": " + message);
}

void check_key(const std::string& key) {
  if (key.empty()) throw std::runtime_error("A credential needs a key");
}

}  // namespace

std::optional<std::string> MemoryCredentials::get(const std::string& key) {
  std::lock_guard lock(mutex_);
  const auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

void MemoryCredentials::set(const std::string& key, const std::string& value) {
  std::lock_guard lock(mutex_);
  values_[key] = value;
}

void MemoryCredentials::remove(const std::string& key) {
  std::lock_guard lock(mutex_);
  values_.erase(key);
}

std::unique_ptr<CredentialBackend> SecretServiceCredentials::connect(const std::string& service,
                                                                     std::string& why_not) {
  GError* error = nullptr;
  // Opening a session needs a running Secret Service, not only a bus.
  SecretService* secrets = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  if (!secrets) {
    why_not = error ? error->message : "no Secret Service";
    if (error) g_error_free(error);
    return nullptr;
  }
  // The service was needed only to prove that a session opens; the password calls below look it up
  // themselves.
  g_object_unref(secrets);
  // make_unique cannot reach the private constructor.
  return std::unique_ptr<CredentialBackend>(new SecretServiceCredentials(service));
}

std::optional<std::string> SecretServiceCredentials::get(const std::string& key) {
  GError* error = nullptr;
  gchar* value = secret_password_lookup_sync(schema_for(service_), nullptr, &error, "service", service_.c_str(),
                                             "account", key.c_str(), nullptr);
  // A missing item also gives a null value, so `error` alone tells a failed lookup from an absent
  // key.
  if (error) throw_error(error, "read the credential");
  if (!value) return std::nullopt;
  std::string text = value;
  // The buffer belongs to libsecret's allocator and must go back through its own function, hence
  // the copy.
  secret_password_free(value);
  return text;
}

void SecretServiceCredentials::set(const std::string& key, const std::string& value) {
  GError* error = nullptr;
  // The label is for people browsing their keyring; lookups go by the two attributes, and storing
  // under the same pair replaces the item.
  const std::string label = service_ + " " + key;
  if (!secret_password_store_sync(schema_for(service_), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(),
                                  nullptr, &error, "service", service_.c_str(), "account", key.c_str(), nullptr)) {
    throw_error(error, "store the credential");
  }
}

void SecretServiceCredentials::remove(const std::string& key) {
  GError* error = nullptr;
  secret_password_clear_sync(schema_for(service_), nullptr, &error, "service", service_.c_str(), "account",
                             key.c_str(), nullptr);
  // The call's return value is also false when nothing matched, so only `error` counts as failure
  // and removing an absent key passes quietly, as it does in memory.
  if (error) throw_error(error, "remove the credential");
}

CredentialStore::CredentialStore(ConnectCredentials connect) : connect_(std::move(connect)) {}

std::unique_ptr<CredentialStore> CredentialStore::for_service(const std::string& service) {
  return std::make_unique<CredentialStore>(
      [service](std::string& why_not) { return SecretServiceCredentials::connect(service, why_not); });
}

CredentialBackend& CredentialStore::backend() {
  // Threads that arrive during the first call wait until the backend is set. If `connect_` throws,
  // the flag stays unset and the next call tries again.
  std::call_once(chosen_, [this] {
    std::string why_not;
    backend_ = connect_ ? connect_(why_not) : nullptr;
    if (!backend_) {
      log::logger(log::kShell)->warn(
          "No Secret Service is available ({}); the sign-in is kept in memory for this run only", why_not);
      backend_ = std::make_unique<MemoryCredentials>();
      in_memory_ = true;
    }
  });
  return *backend_;
}

std::optional<std::string> CredentialStore::get(const std::string& key) {
  check_key(key);
  return backend().get(key);
}

void CredentialStore::set(const std::string& key, const std::string& value) {
  check_key(key);
  backend().set(key, value);
}

void CredentialStore::remove(const std::string& key) {
  check_key(key);
  backend().remove(key);
}

bool CredentialStore::in_memory() {
  // Forces the choice first; until then `in_memory_` is false whatever the outcome will be.
  backend();
  return in_memory_;
}

}  // namespace sorvane::host
