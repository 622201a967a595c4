// Work inside a folder never follows a link that another user planted in it:
// the copy of an installation over an old one, and removals by name.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/fd.h"
#include "platform/fs_beneath.h"
#include "platform/result.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Makes the missing folders above path first, so one call sets up a nested file and its whole way.
// The stream follows a link at path and truncates what it leads to, so the tests write their files
// before they plant links over those names.
void PutFile(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Gives an empty string when the file cannot be opened, so comparing with a non-empty text also
// fails for a missing file. It reads through links, which is why the tests check is_symlink
// separately.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(PlatformFsBeneath, InstallTreeReplacesPlantedLinksAndKeepsOtherEntries) {
  testsupport::TempDir dir;
  const std::string from = dir.Sub("payload"), to = dir.Sub("install"), outside = dir.Sub("outside");
  PutFile(from + "/deployment.ini", "new settings\n");
  PutFile(from + "/server/start.sh", "#!/bin/sh\n");
  PutFile(from + "/H5/cefclientbasic", "browser");
  // A file made by the stream has no execute bits, so 0755 at the destination can only come from
  // the payload's mode being carried over.
  chmod((from + "/server/start.sh").c_str(), 0755);
  fs::create_symlink("start.sh", from + "/server/run");
  // The old installation, with links planted by someone else.
  PutFile(outside + "/victim.txt", "keep me\n");
  fs::create_directories(outside + "/dir");
  // This call also makes the install folder itself, which the links below need.
  PutFile(to + "/user-note.txt", "stays\n");
  fs::create_symlink(outside + "/victim.txt", to + "/deployment.ini");
  // The payload has a folder by this name: an install that followed the link would put start.sh
  // into outside/dir, which must stay empty.
  fs::create_symlink(outside + "/dir", to + "/server");
  fs::create_directories(to + "/H5");
  // H5 is a real folder here and the link lies inside it, so replacement is checked one level down
  // as well.
  fs::create_symlink(outside + "/victim.txt", to + "/H5/cefclientbasic");

  ASSERT_EQ(plat::fs_install_tree(from.c_str(), to.c_str()), HV_PLAT_OK);
  EXPECT_EQ(FileText(outside + "/victim.txt"), "keep me\n");
  EXPECT_TRUE(fs::is_empty(outside + "/dir"));
  EXPECT_FALSE(fs::is_symlink(to + "/deployment.ini"));
  EXPECT_EQ(FileText(to + "/deployment.ini"), "new settings\n");
  EXPECT_FALSE(fs::is_symlink(to + "/server"));
  EXPECT_TRUE(fs::is_directory(to + "/server"));
  EXPECT_EQ(FileText(to + "/server/start.sh"), "#!/bin/sh\n");
  EXPECT_EQ(fs::status(to + "/server/start.sh").permissions() & fs::perms::all,
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                fs::perms::others_exec);
  EXPECT_EQ(fs::read_symlink(to + "/server/run"), "start.sh");  // the payload's own link is copied as a link
  EXPECT_EQ(FileText(to + "/H5/cefclientbasic"), "browser");
  EXPECT_EQ(FileText(to + "/user-note.txt"), "stays\n");
}

// A payload file meets a folder of the same name: the install fails and the folder keeps its
// content. A source that does not exist fails too.
TEST(PlatformFsBeneath, InstallTreeStopsAtAFolderWhereAFileGoes) {
  testsupport::TempDir dir;
  PutFile(dir.Sub("from/wardline"), "program");
  PutFile(dir.Sub("to/wardline/inside"), "x");
  EXPECT_EQ(plat::fs_install_tree(dir.Sub("from").c_str(), dir.Sub("to").c_str()), HV_PLAT_FAILED);
  EXPECT_EQ(FileText(dir.Sub("to/wardline/inside")), "x");
  EXPECT_EQ(plat::fs_install_tree(dir.Sub("missing").c_str(), dir.Sub("to").c_str()), HV_PLAT_FAILED);
}

TEST(PlatformFsBeneath, FoldersAreOpenedWithoutFollowingLinks) {
  testsupport::TempDir dir;
  PutFile(dir.Sub("root/a/b/file.inf"), "x");
  PutFile(dir.Sub("outside/file.inf"), "keep");
  fs::create_symlink(dir.Sub("outside"), dir.Sub("root/a/link"));
  // An empty path opens the root folder itself. "a/../a/b" and "a/./b" would lead to the existing
  // a/b, yet are refused for their "." and ".." steps, and "a/link" although it leads to a real
  // folder.
  struct Case {
    const char* rel;
    int rc;
  } cases[] = {{"a/b", HV_PLAT_OK},
               {"", HV_PLAT_OK},
               {"a/link", HV_PLAT_FAILED},
               {"a/../a/b", HV_PLAT_FAILED},
               {"a/./b", HV_PLAT_FAILED},
               {"a/missing", HV_PLAT_FAILED},
               {"a/b/file.inf", HV_PLAT_FAILED}};
  for (const Case& c : cases) {
    int fd = -1;
    EXPECT_EQ(plat::fs_beneath_open_dir(dir.Sub("root").c_str(), c.rel, &fd), c.rc) << c.rel;
    if (fd >= 0) plat::fd_close(fd);
  }
  int fd = -1;
  ASSERT_EQ(plat::fs_beneath_open_dir(dir.Sub("root").c_str(), "a", &fd), HV_PLAT_OK);
  // A link by the name is never removed through, nor are folders or names with a '/'.
  EXPECT_EQ(plat::fs_beneath_remove_file(fd, "link"), HV_PLAT_FAILED);
  EXPECT_EQ(plat::fs_beneath_remove_file(fd, "b"), HV_PLAT_FAILED);
  // The file exists, so the refusal comes from the '/' in the name; the listing further down still
  // finds it.
  EXPECT_EQ(plat::fs_beneath_remove_file(fd, "b/file.inf"), HV_PLAT_FAILED);
  EXPECT_EQ(plat::fs_beneath_remove_file(fd, ".."), HV_PLAT_FAILED);
  EXPECT_TRUE(fs::is_symlink(dir.Sub("root/a/link")));
  EXPECT_EQ(FileText(dir.Sub("outside/file.inf")), "keep");
  plat::fd_close(fd);
  ASSERT_EQ(plat::fs_beneath_open_dir(dir.Sub("root").c_str(), "a/b", &fd), HV_PLAT_OK);
  // The lambda captures nothing, so that it converts to a plain function pointer; the vector
  // reaches it through the user pointer, and push_back copies each name.
  std::vector<std::string> names;
  plat::fs_beneath_list_files(
      fd, [](const char* name, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(name); }, &names);
  // Equality with a single name also shows that "." and ".." are not reported.
  EXPECT_EQ(names, std::vector<std::string>{"file.inf"});
  EXPECT_EQ(plat::fs_beneath_remove_file(fd, "file.inf"), HV_PLAT_OK);
  EXPECT_FALSE(fs::exists(dir.Sub("root/a/b/file.inf")));
  plat::fd_close(fd);
}

}  // namespace
