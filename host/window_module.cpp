/*
 * Locates the window's shared library beside the running program, loads it and hands out its table
 * of functions; a failure at any step becomes a std::runtime_error.
 */
#include "window_module.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>
#include <system_error>

namespace sorvane::host {
namespace {

std::filesystem::path module_path() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw std::runtime_error("Cannot open the window: cannot find the program (" + error.message() + ")");
  // Two levels up from the program: /opt/Sorvane.app/bin/sorvane gives
  // /opt/Sorvane.app/lib/libsorvane_window.so, whatever the working directory is.
  return program.parent_path().parent_path() / "lib" / kWindowModuleFile;
}

const WindowModule& load_window_module() {
  const std::string path = module_path().string();
  // Kept loaded for the rest of the process: GTK cannot be unloaded.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) throw std::runtime_error(std::string("Cannot open the window: ") + dlerror());
  using Entry = const WindowModule* (*)();
  auto entry = reinterpret_cast<Entry>(dlsym(handle, kWindowModuleEntry));
  if (entry == nullptr) throw std::runtime_error("Cannot open the window: " + path + " has no window");
  return *entry();
}

}  // namespace

const WindowModule& window_module() {
  // Initialised by the first caller while others wait. If loading throws, the static stays
  // uninitialised and the next call tries again.
  static const WindowModule& module = load_window_module();
  return module;
}

}  // namespace sorvane::host
