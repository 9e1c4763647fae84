// sorvane-dev-service: the local stand-in of the backend service that
// `make run` points the application at. Loopback only.
#include "dev_service/dev_service.h"

#include <spdlog/spdlog.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <sys/stat.h>

namespace {

using sorvane::devservice::DevService;
using sorvane::devservice::DevServiceOptions;

constexpr const char* kUsage = R"(Usage: sorvane-dev-service [options]
  --port N             HTTP port on 127.0.0.1 (default 0: any free port)
  --https-port N       HTTPS port on 127.0.0.1 (default 0: any free port)
  --data-dir DIR       generated media, certificate and stored objects
                       (default $XDG_CACHE_HOME/sorvane-dev-service)
  --url-file FILE      write the HTTP base address here once serving
  --control-secret S   secret of the /__control/ routes (default: the
                       SORVANE_DEV_CONTROL_SECRET variable, else random)
  --demo-email E       demo operator's e-mail (default operator@demo.sorvane.test)
  --demo-password P    demo operator's password (default: the
                       SORVANE_DEV_DEMO_PASSWORD variable, else sorvane-demo)
  --invite-code C      the demo dropzone's invite code (default DEMO-DZ)
Prints the addresses, the CA certificate and where the control secret is.
)";

// An empty variable counts as unset. With no XDG_CACHE_HOME and HOME=/home/op the result is
// /home/op/.cache/sorvane-dev-service; with neither variable it lies under /tmp.
std::string default_data_dir() {
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache) {
    return std::string(cache) + "/sorvane-dev-service";
  }
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.cache/sorvane-dev-service";
}

// Written owner-only: the secret is never printed.
void write_private_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::trunc);
  out << text << '\n';
  // Closing flushes the buffer, so a write error that shows only at that point is still seen by
  // the check of the stream below.
  out.close();
  ::chmod(path.c_str(), 0600);
  if (!out) throw std::runtime_error("Failed to write " + path.string());
}

// Returns false when help is asked for and throws on bad input. Defaults and environment variables
// are applied before the loop, so a flag on the command line overrides them, and the last of
// several equal flags wins.
bool parse_arguments(int argc, char** argv, DevServiceOptions& options, std::string& url_file) {
  options.data_dir = default_data_dir();
  // An empty variable leaves the option empty, which stands for a random secret.
  if (const char* secret = std::getenv("SORVANE_DEV_CONTROL_SECRET")) options.control_secret = secret;
  // Unlike the secret, an empty password variable is ignored and the built-in default stays.
  if (const char* password = std::getenv("SORVANE_DEV_DEMO_PASSWORD"); password && *password) {
    options.demo_password = password;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--help" || flag == "-h") return false;
    if (i + 1 >= argc) throw std::invalid_argument("Missing value after " + flag);
    // Steps over the value as well. For "--port 8080", i goes from 1 to 2 here and the loop then
    // moves on to 3.
    const std::string value = argv[++i];
    // std::stoi throws when the text does not start with a number; main turns that into the usage
    // text and exit code 2.
    if (flag == "--port") options.port = std::stoi(value);
    else if (flag == "--https-port") options.https_port = std::stoi(value);
    else if (flag == "--data-dir") options.data_dir = value;
    else if (flag == "--url-file") url_file = value;
    else if (flag == "--control-secret") options.control_secret = value;
    else if (flag == "--demo-email") options.demo_email = value;
    else if (flag == "--demo-password") options.demo_password = value;
    else if (flag == "--invite-code") options.invite_code = value;
    else throw std::invalid_argument("Unknown option " + flag);
  }
  return true;
}

}  // namespace

// Exit codes: 0 after help or a stop by signal, 1 when starting fails, 2 for bad arguments.
int main(int argc, char** argv) {
  DevServiceOptions options;
  std::string url_file;
  try {
    if (!parse_arguments(argc, argv, options, url_file)) {
      std::cout << kUsage;
      return 0;
    }
  } catch (const std::exception& error) {
    std::cerr << error.what() << "\n" << kUsage;
    return 2;
  }
  // Set after parsing because no flag controls these two.
  options.prepare_media = true;
  options.log_requests = true;

  // Blocked before any thread starts, so only sigwait below receives them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // Threads inherit the mask of the thread that creates them, so this has to come before the
  // service is constructed and started.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  DevService service(options);
  try {
    spdlog::info("Preparing demo media in {}", options.data_dir.string());
    service.start();
    // Asked for after start() and from the service itself, so the file lies in the folder the
    // service really uses.
    const auto secret_file = service.data_dir() / "control-secret";
    write_private_file(secret_file, service.control_secret());
    // One key=value pair per line for scripts to read. The closing std::endl flushes, so a reader
    // on a pipe gets the lines before the program settles into its wait. Only the path of the
    // secret is printed.
    std::cout << "url=" << service.base_url() << "\n"
              << "https_url=" << service.https_base_url() << "\n"
              << "ca_cert=" << service.ca_cert_path().string() << "\n"
              << "control_secret_file=" << secret_file.string() << "\n"
              << "demo_email=" << options.demo_email << std::endl;
    // Written last: by the time a new address appears, the listeners are serving and the secret
    // file is in place.
    if (!url_file.empty()) {
      // Renamed into place, so a reader never sees a partial address.
      const std::string partial = url_file + ".partial";
      // The temporary stream is destroyed at the end of this statement, which closes the file
      // before the rename.
      std::ofstream(partial, std::ios::trunc) << service.base_url() << '\n';
      std::filesystem::rename(partial, url_file);
    }
  } catch (const std::exception& error) {
    spdlog::error("Failed to start the development service: {}", error.what());
    return 1;
  }
  int received = 0;
  // A SIGINT or SIGTERM that arrived during start stayed pending because it is blocked; it is
  // taken here at once, not lost.
  sigwait(&signals, &received);
  spdlog::info("Stopping the development service");
  service.stop();
  return 0;
}
