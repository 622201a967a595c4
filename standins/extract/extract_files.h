// Contract of our extraction library (the stand-in for the outside 7z
// extraction library the installer carries). One export, C calling convention:
//   int ExtractFiles(const char* archive, const char* dest_dir, ExtractFileFn cb)
// archive: path of a 7z (or any libarchive-readable) archive, UTF-8.
// dest_dir: existing destination folder, UTF-8, ending with "/".
// cb: called with each entry's relative name (UTF-8) before it is written, or null.
// Entries keep their relative folders. An entry with an absolute name, a ".."
// part, or a link (symbolic or hard) is refused and not written. Returns the
// number of files written, or -1 when the archive cannot be opened or read.
#pragma once

extern "C" {
typedef void (*ExtractFileFn)(const char* name);
typedef int (*ExtractFilesFn)(const char* archive, const char* dest_dir, ExtractFileFn cb);
__attribute__((visibility("default"))) int ExtractFiles(const char* archive, const char* dest_dir, ExtractFileFn cb);
}
