/*
 * Unpacks an archive into a folder entry by entry, letting libarchive detect the format and
 * compression. An entry that passes the name and link checks has its path rewritten under the
 * destination, then its data blocks go from the reader to a disk writer. The callback and the
 * returned count concern regular files; folders are created without either.
 */
#include "extract/extract_files.h"

#include <archive.h>
#include <archive_entry.h>

#include <string>

namespace {

// True when name stays below the destination: relative, no ".." part.
bool SafeRelativeName(const std::string& name) {
  if (name.empty() || name[0] == '/') return false;
  size_t start = 0;
  // Checks one part between slashes per round: "a/../b" fails at its second part, while "..a"
  // passes because the whole part must equal "..".
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

extern "C" int ExtractFiles(const char* archive, const char* dest_dir, ExtractFileFn cb) {
  if (archive == nullptr || dest_dir == nullptr || dest_dir[0] == '\0') return -1;
  std::string dest = dest_dir;
  // Names are appended directly, so without the slash "/tmp/x" and "a" would give "/tmp/xa".
  if (dest.back() != '/') dest += '/';
  struct archive* in = archive_read_new();
  archive_read_support_format_all(in);
  archive_read_support_filter_all(in);
  struct archive* out = archive_write_disk_new();
  // Names are checked below and links never written, so nothing extracted can
  // lead outside; libarchive's ".." guard stays as a second line. (Its symlink
  // and absolute-path guards would also refuse the destination's own path.)
  archive_write_disk_set_options(out, ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM);
  int written = 0;
  if (archive_read_open_filename(in, archive, 64 * 1024) != ARCHIVE_OK) {
    written = -1;
  } else {
    struct archive_entry* e = nullptr;
    int r;
    while ((r = archive_read_next_header(in, &e)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
      const char* raw = archive_entry_pathname(e);
      std::string name = raw ? raw : "";
      bool is_link = archive_entry_symlink(e) != nullptr || archive_entry_hardlink(e) != nullptr;
      if (!SafeRelativeName(name) || is_link) {
        archive_read_data_skip(in);
        continue;
      }
      bool is_file = archive_entry_filetype(e) == AE_IFREG;
      // Called before the header is written, so a name reported here may still fail to extract and
      // stay uncounted.
      if (is_file && cb != nullptr) cb(name.c_str());
      std::string target = dest + name;
      archive_entry_set_pathname(e, target.c_str());
      if (archive_write_header(out, e) == ARCHIVE_OK) {
        const void* buf;
        size_t size;
        la_int64_t offset;
        while (archive_read_data_block(in, &buf, &size, &offset) == ARCHIVE_OK)
          archive_write_data_block(out, buf, size, offset);
        if (archive_write_finish_entry(out) == ARCHIVE_OK && is_file) ++written;
      }
    }
    // The loop must end at the archive's end; a damaged header gives -1 even though earlier files
    // stay on disk.
    if (r != ARCHIVE_EOF) written = -1;
  }
  archive_write_free(out);
  archive_read_free(in);
  return written;
}
