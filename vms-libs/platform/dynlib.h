// Loading a shared library by its full path and looking up one export.
// Thread-safe; the handle belongs to the caller, who closes it once.
#pragma once

namespace plat {

// The library handle, or nullptr when it cannot be loaded.
void* dynlib_open(const char* path);
// The export's address, or nullptr.
void* dynlib_symbol(void* lib, const char* name);
void dynlib_close(void* lib);

}  // namespace plat
