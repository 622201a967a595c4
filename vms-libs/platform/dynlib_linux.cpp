#include "platform/dynlib.h"

#include <dlfcn.h>

namespace plat {

void* dynlib_open(const char* path) {
  // Only a path names a library here; a bare name would search the system folders.
  if (path == nullptr || path[0] != '/') return nullptr;
  return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

void* dynlib_symbol(void* lib, const char* name) {
  if (lib == nullptr || name == nullptr) return nullptr;
  return dlsym(lib, name);
}

void dynlib_close(void* lib) {
  if (lib != nullptr) dlclose(lib);
}

}  // namespace plat
