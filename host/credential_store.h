#pragma once
// The credential store for the sign-in token: the desktop's Secret Service
// (libsecret) under the application's identifier. When no Secret Service
// answers, the values live in memory for this run only: never in a
// clear-text file.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace sorvane::host {

class CredentialBackend {
 public:
  virtual ~CredentialBackend() = default;
  // Each throws std::runtime_error with the store's cause.
  virtual std::optional<std::string> get(const std::string& key) = 0;
  virtual void set(const std::string& key, const std::string& value) = 0;
  virtual void remove(const std::string& key) = 0;
};

class MemoryCredentials final : public CredentialBackend {
 public:
  std::optional<std::string> get(const std::string& key) override;
  void set(const std::string& key, const std::string& value) override;
  void remove(const std::string& key) override;

 private:
  std::mutex mutex_;
  std::map<std::string, std::string> values_;
};

// Items of the schema `service` with the attributes service and account
// (= the key). connect() returns nothing, with the reason in `why_not`,
// when no Secret Service answers on the session bus.
class SecretServiceCredentials final : public CredentialBackend {
 public:
  static std::unique_ptr<CredentialBackend> connect(const std::string& service, std::string& why_not);

  std::optional<std::string> get(const std::string& key) override;
  void set(const std::string& key, const std::string& value) override;
  void remove(const std::string& key) override;

 private:
  explicit SecretServiceCredentials(std::string service) : service_(std::move(service)) {}
  std::string service_;
};

using ConnectCredentials = std::function<std::unique_ptr<CredentialBackend>(std::string& why_not)>;

// Chooses its backend on first use: what `connect` gives, else memory.
class CredentialStore {
 public:
  explicit CredentialStore(ConnectCredentials connect);
  // The Secret Service under `service`, else memory.
  static std::unique_ptr<CredentialStore> for_service(const std::string& service);

  std::optional<std::string> get(const std::string& key);
  void set(const std::string& key, const std::string& value);
  void remove(const std::string& key);
  // True once the store fell back to memory.
  bool in_memory();

 private:
  CredentialBackend& backend();

  ConnectCredentials connect_;
  std::once_flag chosen_;
  std::unique_ptr<CredentialBackend> backend_;
  bool in_memory_ = false;
};

}  // namespace sorvane::host
