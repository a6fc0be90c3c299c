/*
 * Owns one dlopen handle at a time: opening, move-assigning and destroying all go through Close,
 * so a handle is released once and its path is cleared with it.
 */
#include "platform/dynlib.h"

#include <dlfcn.h>

#include <utility>

#include "platform/path.h"
#include "platform/strformat.h"

namespace platform {

DynamicLibrary::DynamicLibrary(DynamicLibrary&& o) noexcept
    : handle_(std::exchange(o.handle_, nullptr)), path_(std::move(o.path_)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& o) noexcept {
  if (this != &o) {
    // Releases the library held so far; without the self-move test above, this would unload the
    // very handle being moved.
    Close();
    handle_ = std::exchange(o.handle_, nullptr);
    path_ = std::move(o.path_);
  }
  return *this;
}

DynamicLibrary::~DynamicLibrary() { Close(); }

bool DynamicLibrary::Open(const std::string& absolute_path, std::string* error) {
  // The earlier library is gone even when the new one then fails to load.
  Close();
  if (!IsAbsolutePath(absolute_path)) {
    if (error) *error = StrPrintf("%s is not an absolute path", absolute_path.c_str());
    return false;
  }
  std::string path = NormalisePath(absolute_path);
  // RTLD_NOW resolves undefined symbols here, so a missing one fails Open instead of a later call.
  handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    if (error) {
      const char* why = ::dlerror();
      *error = StrPrintf("cannot load %s: %s", path.c_str(), why ? why : "unknown error");
    }
    return false;
  }
  path_ = path;
  return true;
}

void DynamicLibrary::Close() {
  if (handle_) ::dlclose(handle_);
  handle_ = nullptr;
  path_.clear();
}

void* DynamicLibrary::Symbol(const char* name) const {
  if (!handle_) return nullptr;
  return ::dlsym(handle_, name);
}

}  // namespace platform
