// Test support for the setup steps: writes 7z archives with libarchive, with
// entries of our choosing (including hostile ones), and places our extraction
// library where the steps look for it.
#pragma once
#include <archive.h>
#include <archive_entry.h>

#include <filesystem>
#include <string>
#include <vector>

namespace stepsupport {

struct ArchiveItem {
  std::string name;
  std::string content;  // file data, or the link target for a symlink
  bool symlink = false;
};

inline bool Write7z(const std::string& path, const std::vector<ArchiveItem>& items) {
  struct archive* a = archive_write_new();
  archive_write_set_format_7zip(a);
  if (archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK) return false;
  for (const ArchiveItem& it : items) {
    struct archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, it.name.c_str());
    if (it.symlink) {
      archive_entry_set_filetype(e, AE_IFLNK);
      archive_entry_set_symlink(e, it.content.c_str());
      archive_entry_set_perm(e, 0777);
      archive_write_header(a, e);
    } else {
      archive_entry_set_filetype(e, AE_IFREG);
      archive_entry_set_perm(e, 0644);
      archive_entry_set_size(e, static_cast<la_int64_t>(it.content.size()));
      archive_write_header(a, e);
      archive_write_data(a, it.content.data(), it.content.size());
    }
    archive_entry_free(e);
  }
  bool ok = archive_write_close(a) == ARCHIVE_OK;
  archive_write_free(a);
  return ok;
}

inline void PlaceLibrary(const std::string& temp_dir) {
  std::filesystem::copy_file(EXTRACT_LIBRARY_PATH, temp_dir + "/lib7zdec.so",
                             std::filesystem::copy_options::overwrite_existing);
}

}  // namespace stepsupport
