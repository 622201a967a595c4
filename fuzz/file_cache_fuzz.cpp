// The file cache's index as the folder gives it: files named by the input
// (names of 32 hex digits among others, sizes from the input) are laid out in
// a fresh folder, the cache indexes them, and then adds, looks up, renames and
// evicts by keys from the input under a size limit from the input.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "fuzz_input.h"
#include "hvdownloader/file_cache.h"

namespace fs = std::filesystem;

namespace {

// A file name from the input: '/' and NUL are not possible in a name.
std::string Name(std::string raw) {
  for (char& c : raw) {
    if (c == '/' || c == '\0') c = '_';
  }
  if (raw.empty() || raw == "." || raw == "..") raw = "x";
  return raw;
}

void Write(const fs::path& path, size_t bytes) {
  std::ofstream out(path, std::ios::binary);
  std::string fill(bytes, 'a');
  out << fill;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One folder per process (parallel fuzzing jobs must not share one).
  static const std::string tag = std::to_string(std::random_device{}());
  static const fs::path root = fs::temp_directory_path() / ("hv_fuzz_cache_" + tag);
  fuzz::Input in(data, size);
  std::error_code ec;
  fs::remove_all(root, ec);
  fs::create_directories(root, ec);

  const int files = in.Byte() % 8;
  for (int i = 0; i < files; ++i) {
    const uint8_t kind = in.Byte();
    std::string name = (kind & 1) ? in.Bytes(32) : Name(in.Piece(40));
    if (kind & 1) name = Name(name);
    Write(root / name, in.Byte() * 16);
  }
  {
    HvFileCache cache;
    if (cache.Init(root.string().c_str()) == 0) {
      cache.SetMaxBytes(in.Byte() * 64);
      cache.SetEvictOldest(in.Byte() & 1);
      const std::string key = in.Piece(64);
      const std::string other = in.Piece(64);
      fs::path source = root.parent_path() / ("hv_fuzz_src_" + tag);
      Write(source, in.Byte() * 8);
      cache.AddFile(source.string().c_str(), key.c_str(), 0);
      char path[kFilePathMax];
      cache.Lookup(path, sizeof path, key.c_str());
      cache.RenameKey(key.c_str(), other.c_str());
      cache.Lookup(path, sizeof path, other.c_str());
      if (cache.IndexOfOldest() >= cache.GetFileCount()) __builtin_trap();
      cache.PurgeOlderThan(in.Byte() % 3);
      cache.Remove(other.c_str());
      if (cache.GetTotalBytes() < 0) __builtin_trap();
      cache.Destroy();
      fs::remove(source, ec);
    }
  }
  fs::remove_all(root, ec);
  return 0;
}
