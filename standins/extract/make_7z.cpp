// Build tool: packs a folder into a 7z archive under a top folder name.
//   omnel-make7z <out.7z> <folder> <top-name>
// Entries are written in sorted order with fixed times so that the same
// folder always gives the same archive.
#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: omnel-make7z <out.7z> <folder> <top-name>\n");
    return 2;
  }
  fs::path root = argv[2];
  std::vector<fs::path> items;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
    items.push_back(it->path());
  std::sort(items.begin(), items.end());
  struct archive* a = archive_write_new();
  archive_write_set_format_7zip(a);
  // The fastest LZMA level: the payload is a few hundred megabytes of
  // programs packed at every build, and the default level made it the
  // longest single step of the build for a few megabytes less.
  if (archive_write_set_format_option(a, "7zip", "compression-level", "1") != ARCHIVE_OK) {
    fprintf(stderr, "omnel-make7z: %s\n", archive_error_string(a));
    return 1;
  }
  if (archive_write_open_filename(a, argv[1]) != ARCHIVE_OK) {
    fprintf(stderr, "omnel-make7z: %s\n", archive_error_string(a));
    return 1;
  }
  int rc = 0;
  for (const fs::path& p : items) {
    std::string name = std::string(argv[3]) + "/" + fs::relative(p, root).generic_string();
    struct archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, name.c_str());
    archive_entry_set_mtime(e, 0, 0);
    fs::file_status st = fs::symlink_status(p);
    if (fs::is_directory(st)) {
      archive_entry_set_filetype(e, AE_IFDIR);
      archive_entry_set_perm(e, 0755);
      archive_write_header(a, e);
    } else if (fs::is_regular_file(st)) {
      std::ifstream f(p, std::ios::binary);
      std::string data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      archive_entry_set_filetype(e, AE_IFREG);
      bool exec = (fs::status(p).permissions() & fs::perms::owner_exec) != fs::perms::none;
      archive_entry_set_perm(e, exec ? 0755 : 0644);
      archive_entry_set_size(e, static_cast<la_int64_t>(data.size()));
      archive_write_header(a, e);
      if (archive_write_data(a, data.data(), data.size()) != static_cast<la_ssize_t>(data.size())) rc = 1;
    }
    archive_entry_free(e);
  }
  if (archive_write_close(a) != ARCHIVE_OK) rc = 1;
  archive_write_free(a);
  return rc;
}
