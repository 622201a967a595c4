// One table test per facility of the platform layer that callers reach only
// indirectly: errno mapping, the result table and the errno detail kept for the log, the file-system calls (rename
// without replace, free space and its injectable source, listings, descriptors, writes through the write-fault source),
// the private files and folders, the pid-file reader, the wait for a started program, the flags of a listening
// socket and the connect result of a non-blocking socket.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>

#include "platform/dir_safety.h"
#include "platform/fd.h"
#include "platform/fs.h"
#include "platform/private_file.h"
#include "platform/process_end.h"
#include "platform/process_spawn.h"
#include "platform/result.h"
#include "platform/server_socket.h"
#include "platform/socket.h"
#include "support/temp_dir.h"

namespace {

// EAGAIN and EWOULDBLOCK are one value on Linux, so those two rows check the same mapping there.
// EINPROGRESS shares their code, so a non-blocking connect under way reads as "not yet" and not as
// a failure; ConnectResultTellsRefusedFromAccepted waits on that code.
TEST(PlatformResult, ErrnoMapsToOurCodes) {
  const struct {
    int err;
    int result;
  } cases[] = {{0, HV_PLAT_OK},
               {ETIMEDOUT, HV_PLAT_TIMEOUT},
               {EAGAIN, HV_PLAT_WOULD_BLOCK},
               {EWOULDBLOCK, HV_PLAT_WOULD_BLOCK},
               {EINPROGRESS, HV_PLAT_WOULD_BLOCK},
               {ENOENT, HV_PLAT_FAILED},
               {EPERM, HV_PLAT_FAILED},
               {ECONNREFUSED, HV_PLAT_FAILED}};
  for (const auto& c : cases) EXPECT_EQ(c.result, plat::result_from_errno(c.err)) << c.err;
}

// Opens with "wb", so an existing file is cut to nothing first; the pid-file test rewrites one
// path per row on the strength of that. No newline is added, so the file's size is the length of
// the text. The ASSERT leaves this helper alone: after a failed open the test is marked failed,
// but its caller runs on.
void PlatformWriteFile(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, f);
  std::fputs(text.c_str(), f);
  std::fclose(f);
}

TEST(PlatformResult, OneTableNamesEveryCodeWithinItsFamily) {
  // Each (family, value) and each name appears once, so a logged name reads one way.
  std::set<std::pair<int, int>> values;
  std::set<std::string> names;
// Expanded once for each row of HV_RESULT_MAP. The family token is pasted into HV_FAMILY_ for the
// lookup and turned into text for the expected name, so a row of PLAT and WOULD_BLOCK must give
// "HV_PLAT_WOULD_BLOCK". insert().second is false when the key is already in the set, which is how
// a duplicate shows up.
#define HV_TEST_ROW_(family, name, value, text)                                        \
  EXPECT_TRUE(values.insert({HV_FAMILY_##family, value}).second) << #family " " #name; \
  EXPECT_TRUE(names.insert("HV_" #family "_" #name).second);                           \
  EXPECT_STREQ("HV_" #family "_" #name, hv_result_name(HV_FAMILY_##family, value));    \
  EXPECT_STREQ(text, hv_result_text(HV_FAMILY_##family, value));
  HV_RESULT_MAP(HV_TEST_ROW_)
#undef HV_TEST_ROW_
  // -3 in the four families: four meanings, four names.
  EXPECT_STREQ("HV_PLAT_WOULD_BLOCK", hv_result_name(HV_FAMILY_PLAT, -3));
  EXPECT_STREQ("HV_NET_IN_PROGRESS", hv_result_name(HV_FAMILY_NET, -3));
  EXPECT_STREQ("HV_COMM_CANCELLED", hv_result_name(HV_FAMILY_COMM, -3));
  EXPECT_STREQ("HV_RESULT_BUSY", hv_result_name(HV_FAMILY_RESULT, -3));
  // A code the family lacks (a byte count, a server's own code).
  EXPECT_STREQ("unknown", hv_result_name(HV_FAMILY_NET, 512));
  EXPECT_STREQ("unknown", hv_result_text(HV_FAMILY_RESULT, -82419));
}

// Fails every write with the negated errno it holds.
struct PlatformFailingDisk : plat::WriteFaultSource {
  int64_t Allow(size_t) override { return code; }
  int64_t code = -1;
};

TEST(PlatformResult, FailedCallsKeepTheirSystemErrorForTheLog) {
  testsupport::TempDir dir;
  const int fd = plat::fs_fd_open(dir.Sub("w.bin").c_str(), 1);
  ASSERT_GE(fd, 0);
  // allow is what the source answers, err what last_error must hold after the write. A bare -1
  // comes back as EIO, although -EPERM has the same value on Linux, so a source cannot stand for
  // EPERM this way.
  const struct {
    int64_t allow;
    int err;
    const char* text;
  } cases[] = {{-ENOSPC, ENOSPC, "ENOSPC (No space left on device)"},
               {-EACCES, EACCES, "EACCES (Permission denied)"},
               {-1, EIO, "EIO (Input/output error)"}};
  PlatformFailingDisk disk;
  for (const auto& c : cases) {
    disk.code = c.allow;
    // Without this a row could pass on the errno the row before it left behind.
    plat::clear_last_error();
    {
      // The source is installed for this one write and taken away at the end of the block; disk is
      // declared outside and so outlives it.
      plat::ScopedWriteFaultSource fault(&disk);
      EXPECT_EQ(-1, plat::fs_fd_write(fd, "abcd", 4));
    }
    EXPECT_EQ(c.err, plat::last_error());
    EXPECT_STREQ(c.text, plat::LastErrorText().text);
  }
  plat::fd_close(fd);

  // Real failures of the system: a folder below a file, a name that is missing.
  const std::string file = dir.Sub("f");
  PlatformWriteFile(file, "");
  EXPECT_EQ(HV_PLAT_FAILED, plat::fs_mkdir((file + "/sub").c_str()));
  EXPECT_EQ(ENOTDIR, plat::last_error());
  EXPECT_EQ(HV_PLAT_FAILED, plat::fs_remove_file(dir.Sub("absent").c_str()));
  EXPECT_EQ(ENOENT, plat::last_error());
  // A success leaves the last error alone; clearing forgets it.
  EXPECT_EQ(HV_PLAT_OK, plat::fs_mkdir(dir.Sub("made").c_str()));
  // Still the ENOENT of the failed remove: the mkdir that succeeded in between did not reset it.
  EXPECT_EQ(ENOENT, plat::last_error());
  plat::clear_last_error();
  EXPECT_STREQ("no system error", plat::LastErrorText().text);
  // Eight bytes hold seven characters and the terminator, so "ENOSPC (No space left on device)" is
  // cut right after the blank.
  char small[8];
  EXPECT_STREQ("ENOSPC ", plat::error_text(ENOSPC, small, sizeof small));  // cut, terminated
}

TEST(PlatformFs, RenameNeverReplaces) {
  testsupport::TempDir dir;
  const std::string a = dir.Sub("a"), b = dir.Sub("b"), c = dir.Sub("c");
  PlatformWriteFile(a, "A");
  PlatformWriteFile(b, "B");
  // The rows share one folder and their order counts: the refused first row must leave a in place,
  // because the second row moves it to c.
  const struct {
    const char* name;
    std::string from, to;
    int result;
  } cases[] = {{"target taken", a, b, HV_PLAT_FAILED},
               {"free target", a, c, HV_PLAT_OK},
               {"missing source", dir.Sub("none"), dir.Sub("d"), HV_PLAT_FAILED},
               {"null", "", "", HV_PLAT_FAILED}};
  for (const auto& c2 : cases) {
    // A std::string cannot hold a null pointer, so the empty strings of the "null" row stand for
    // one and are turned back here.
    const char* from = c2.from.empty() ? nullptr : c2.from.c_str();
    const char* to = c2.to.empty() ? nullptr : c2.to.c_str();
    EXPECT_EQ(c2.result, plat::fs_rename_noreplace(from, to)) << c2.name;
  }
  plat::FileStatus st{};
  ASSERT_EQ(HV_PLAT_OK, plat::fs_stat(b.c_str(), &st));
  EXPECT_EQ(1, st.size);  // "B" untouched
  EXPECT_EQ(1, plat::fs_exists(c.c_str()));
  EXPECT_EQ(0, plat::fs_exists(a.c_str()));
}

namespace pfs = std::filesystem;

// symlink_status reads the entry itself and does not follow a link. The mask keeps the set-id and
// sticky bits along with the nine access bits, so a comparison with plain rights also fails when
// one of those is left on.
pfs::perms PlatformPerms(const std::string& path) { return pfs::symlink_status(path).permissions() & pfs::perms::mask; }

TEST(PlatformPrivate, FilesAndFoldersAreCreatedOwnerOnlyAndNarrowed) {
  testsupport::TempDir dir;
  const pfs::perms rw = pfs::perms::owner_read | pfs::perms::owner_write;
  // A new file is owner-only from its creation, whatever the umask allows.
  const std::string fresh = dir.Sub("fresh.db");
  ASSERT_EQ(HV_PLAT_OK, plat::private_file_make(fresh.c_str()));
  EXPECT_EQ(rw, PlatformPerms(fresh));
  EXPECT_EQ(0u, pfs::file_size(fresh));
  // An existing file keeps its content and its owner's rights, loses the rest.
  const std::string wide = dir.Sub("wide.db");
  PlatformWriteFile(wide, "content");
  // Mode 0474. Making the file private must give 0400: rights are taken away and none added, so
  // the owner's missing write right does not come back.
  pfs::permissions(wide, pfs::perms::owner_read | pfs::perms::group_all | pfs::perms::others_read);
  ASSERT_EQ(HV_PLAT_OK, plat::private_file_make(wide.c_str()));
  EXPECT_EQ(pfs::perms::owner_read, PlatformPerms(wide));
  EXPECT_EQ(7u, pfs::file_size(wide));
  // Mode 0707. Narrowing gives 0600, so for a file the owner's execute right goes as well as the
  // rights of others.
  pfs::permissions(wide, pfs::perms::owner_all | pfs::perms::others_all);
  ASSERT_EQ(HV_PLAT_OK, plat::private_file_narrow(wide.c_str()));
  EXPECT_EQ(rw, PlatformPerms(wide));
  EXPECT_EQ(1, plat::private_is_owner_only(wide.c_str()));
  // Narrowing never creates; an absent file is no failure.
  EXPECT_EQ(HV_PLAT_OK, plat::private_file_narrow(dir.Sub("absent-wal").c_str()));
  EXPECT_FALSE(pfs::exists(dir.Sub("absent-wal")));
  // A link is refused and its target left as it was; so is a folder or a
  // missing parent.
  const std::string target = dir.Sub("target");
  PlatformWriteFile(target, "t");
  // Mode 0704, wider than a private file may be. Had either call below followed the link, the
  // target would have been narrowed and the later check of its mode would fail.
  pfs::permissions(target, pfs::perms::owner_all | pfs::perms::others_read);
  pfs::create_symlink(target, dir.Sub("link.db"));
  EXPECT_EQ(HV_PLAT_FAILED, plat::private_file_make(dir.Sub("link.db").c_str()));
  EXPECT_EQ(HV_PLAT_FAILED, plat::private_file_narrow(dir.Sub("link.db").c_str()));
  EXPECT_EQ(pfs::perms::owner_all | pfs::perms::others_read, PlatformPerms(target));
  EXPECT_EQ(HV_PLAT_FAILED, plat::private_file_make(dir.path().c_str()));
  EXPECT_EQ(HV_PLAT_FAILED, plat::private_file_make(dir.Sub("missing/dev.db").c_str()));
  EXPECT_EQ(HV_PLAT_FAILED, plat::private_file_make(nullptr));

  // Folders: made 0700, an existing one narrowed, a file refused.
  const std::string data = dir.Sub("data");
  ASSERT_EQ(HV_PLAT_OK, plat::dir_take_private(data.c_str(), nullptr));
  EXPECT_EQ(pfs::perms::owner_all, PlatformPerms(data));
  // Mode 0741, so the folder counts as shared until it is taken again. The second dir_take_private
  // meets a folder that already exists and must bring it back to 0700, where the first one had to
  // create it.
  pfs::permissions(data, pfs::perms::owner_all | pfs::perms::group_read | pfs::perms::others_exec);
  EXPECT_EQ(0, plat::private_is_owner_only(data.c_str()));
  ASSERT_EQ(HV_PLAT_OK, plat::dir_take_private(data.c_str(), nullptr));
  EXPECT_EQ(pfs::perms::owner_all, PlatformPerms(data));
  EXPECT_EQ(HV_PLAT_FAILED, plat::dir_take_private(fresh.c_str(), nullptr));
  EXPECT_EQ(HV_PLAT_FAILED, plat::dir_take_private(dir.Sub("no/such").c_str(), nullptr));
  // A path that does not exist answers 0, the same as one that others may use; the answer alone
  // does not tell the two apart.
  EXPECT_EQ(0, plat::private_is_owner_only(dir.Sub("absent").c_str()));
}

TEST(PlatformPidFile, FirstLineByTheStrictRules) {
  testsupport::TempDir dir;
  const std::string path = dir.Sub("app.pid");
  // The largest accepted value is 2147483647, the top of int32_t; 2147483648 is one past it, and
  // forty sevens would overflow 64 bits too. The number may end at a newline, at CR and newline or
  // at the end of the file, and later lines do not matter. An empty first line fails even with a
  // number on the second.
  const struct {
    std::string text;
    int result;
    int32_t pid;
  } cases[] = {
      {"4711\n", HV_PLAT_OK, 4711},
      {"4711\r\nsecond line\n", HV_PLAT_OK, 4711},
      {"4711", HV_PLAT_OK, 4711},
      {"2147483647\n", HV_PLAT_OK, 2147483647},
      {"1\n", HV_PLAT_FAILED, 0},  // never the init process
      {"0\n", HV_PLAT_FAILED, 0},
      {"", HV_PLAT_FAILED, 0},
      {"\n4711\n", HV_PLAT_FAILED, 0},
      {"1 /IM *\n", HV_PLAT_FAILED, 0},
      {"-5\n", HV_PLAT_FAILED, 0},
      {"2147483648\n", HV_PLAT_FAILED, 0},
      {std::string(40, '7') + "\n", HV_PLAT_FAILED, 0},
  };
  for (const auto& c : cases) {
    PlatformWriteFile(path, c.text);
    // Reset for each row, since a refused row expects to find 0 here and must not see the pid of
    // the row before.
    int32_t pid = 0;
    EXPECT_EQ(c.result, plat::pid_file_read(path.c_str(), &pid)) << c.text;
    EXPECT_EQ(c.pid, pid) << c.text;
  }
  int32_t pid = 0;
  EXPECT_EQ(HV_PLAT_FAILED, plat::pid_file_read(dir.Sub("absent.pid").c_str(), &pid));
  EXPECT_EQ(HV_PLAT_FAILED, plat::pid_file_read(path.c_str(), nullptr));
}

// Gives the same figure for whatever path it is asked about, so the test can ask for "/anywhere"
// without such a folder existing.
struct PlatformFixedFree : plat::DiskFreeSource {
  int FreeBytes(const char*, int64_t* free_bytes) override {
    *free_bytes = 12345;
    return HV_PLAT_OK;
  }
};

TEST(PlatformFs, DiskFreeRealAndInjected) {
  testsupport::TempDir dir;
  int64_t free_bytes = -1;
  ASSERT_EQ(HV_PLAT_OK, plat::fs_disk_free(dir.path().c_str(), &free_bytes));
  EXPECT_GE(free_bytes, 0);
  EXPECT_EQ(HV_PLAT_FAILED, plat::fs_disk_free(dir.Sub("missing/deeper").c_str(), &free_bytes));
  EXPECT_EQ(HV_PLAT_FAILED, plat::fs_disk_free(nullptr, &free_bytes));
  PlatformFixedFree fixed;
  {
    plat::ScopedDiskFreeSource use(&fixed);
    ASSERT_EQ(HV_PLAT_OK, plat::fs_disk_free("/anywhere", &free_bytes));
    EXPECT_EQ(12345, free_bytes);
  }
  // free_bytes still holds 12345 from the injected source, so a different figure shows both that
  // the real source is back and that this call wrote its answer.
  ASSERT_EQ(HV_PLAT_OK, plat::fs_disk_free(dir.path().c_str(), &free_bytes));
  EXPECT_NE(12345, free_bytes);
}

TEST(PlatformFs, DirectoryListingByPattern) {
  testsupport::TempDir dir;
  PlatformWriteFile(dir.Sub("one.txt"), "1");
  PlatformWriteFile(dir.Sub("two.txt"), "22");
  PlatformWriteFile(dir.Sub("three.log"), "333");
  // A folder with a file's ending: the listing must match it by name like the files and mark it as
  // a folder.
  ASSERT_EQ(HV_PLAT_OK, plat::fs_mkdir(dir.Sub("sub.txt").c_str()));
  EXPECT_EQ(HV_PLAT_FAILED, plat::fs_mkdir(dir.Sub("sub.txt").c_str()));  // exists
  // A pattern without a match is still a successful open, whose listing ends at the first call for
  // an entry. "*" also yields "." and "..". The names are compared as sets because a folder's
  // entries come in no fixed order.
  const struct {
    const char* pattern;
    std::set<std::string> names;
  } cases[] = {{"*.txt", {"one.txt", "two.txt", "sub.txt"}},
               {"t*", {"two.txt", "three.log"}},
               {"*.none", {}},
               {"*", {".", "..", "one.txt", "two.txt", "three.log", "sub.txt"}}};
  for (const auto& c : cases) {
    plat::DirListing* listing = nullptr;
    ASSERT_EQ(HV_PLAT_OK, plat::fs_dir_open(dir.path().c_str(), c.pattern, &listing)) << c.pattern;
    std::set<std::string> got;
    plat::DirEntry e{};
    while (plat::fs_dir_next(listing, &e) == HV_PLAT_OK) {
      // Stored as a string of its own, because e is filled again by the next call.
      got.insert(e.name);
      if (std::string(e.name) == "two.txt") {
        EXPECT_EQ(2, e.size);
      }
      if (std::string(e.name) == "sub.txt") {
        EXPECT_EQ(1, e.is_dir);
      }
    }
    plat::fs_dir_close(listing);
    EXPECT_EQ(c.names, got) << c.pattern;
  }
  plat::DirListing* none = nullptr;
  EXPECT_EQ(HV_PLAT_FAILED, plat::fs_dir_open(dir.Sub("missing").c_str(), "*", &none));
  // Empties the folder but keeps the folder itself, as the two checks below show.
  EXPECT_EQ(HV_PLAT_OK, plat::fs_remove_tree_below(dir.path().c_str(), nullptr, nullptr));
  EXPECT_EQ(0, plat::fs_exists(dir.Sub("one.txt").c_str()));
  EXPECT_EQ(1, plat::fs_exists(dir.path().c_str()));
}

// Lets the first `whole` writes through, tears the next one to `torn` bytes,
// then fails every write.
struct PlatformFaultyDisk : plat::WriteFaultSource {
  // With the default fields, three writes of 4 bytes are answered 4, 2 and -1. The count is not
  // reset by installing the source again, so the descriptor part and the stream part of the test
  // each use a new object.
  int64_t Allow(size_t len) override {
    ++calls;
    if (calls <= whole) return static_cast<int64_t>(len);
    if (calls == whole + 1) return torn;
    return -1;
  }
  int calls = 0;
  int whole = 1;
  int64_t torn = 2;
};

TEST(PlatformFs, DescriptorsAndWriteFaults) {
  testsupport::TempDir dir;
  const std::string path = dir.Sub("d.bin");
  int fd = plat::fs_fd_open(path.c_str(), 1);
  ASSERT_GE(fd, 0);
  PlatformFaultyDisk disk;
  {
    plat::ScopedWriteFaultSource fault(&disk);
    EXPECT_EQ(4, plat::fs_fd_write(fd, "abcd", 4));   // whole
    EXPECT_EQ(2, plat::fs_fd_write(fd, "efgh", 4));   // torn
    EXPECT_EQ(-1, plat::fs_fd_write(fd, "ijkl", 4));  // full
  }
  // The failed write before this must not spoil the descriptor: it goes on where the torn write
  // stopped.
  EXPECT_EQ(2, plat::fs_fd_write(fd, "mn", 2));  // no source: plain write
  int64_t size = 0;
  ASSERT_EQ(HV_PLAT_OK, plat::fs_fd_size(fd, &size));
  // 4 whole, 2 torn, 0 failed and 2 plain bytes, so the file reads "abcdefmn".
  EXPECT_EQ(8, size);
  plat::fd_close(fd);
  fd = plat::fs_fd_open(path.c_str(), 0);
  ASSERT_GE(fd, 0);
  // Offset 4 from the start skips "abcd" and lands on the two bytes the torn write got out.
  EXPECT_EQ(4, plat::fs_fd_seek(fd, 4, 0));
  char buf[8] = {};
  // Asks for 8 bytes with 4 left, and the short count is no failure. The zero-filled buffer
  // supplies the terminator the string comparison needs.
  EXPECT_EQ(4, plat::fs_fd_read(fd, buf, sizeof buf));
  EXPECT_STREQ("efmn", buf);
  plat::fd_close(fd);

  FILE* f = std::fopen(dir.Sub("s.txt").c_str(), "wb");
  ASSERT_NE(nullptr, f);
  PlatformFaultyDisk disk2;
  {
    plat::ScopedWriteFaultSource fault(&disk2);
    // The stream call counts as fwrite does, so a failed write gives 0 here where the descriptor
    // call gave -1.
    EXPECT_EQ(3u, plat::fs_file_write(f, "xyz", 3));
    EXPECT_EQ(2u, plat::fs_file_write(f, "uvw", 3));
    EXPECT_EQ(0u, plat::fs_file_write(f, "rst", 3));
  }
  // Closed before the size is asked, since stdio may still hold written bytes in its buffer. The
  // expected 5 is 3 whole and 2 torn bytes.
  std::fclose(f);
  plat::FileStatus st{};
  ASSERT_EQ(HV_PLAT_OK, plat::fs_stat(dir.Sub("s.txt").c_str(), &st));
  EXPECT_EQ(5, st.size);
}

TEST(PlatformProcess, WaitGivesTheEndOfAStartedProgram) {
  // $$ is the shell's own pid, so the last two scripts end themselves by a signal. Such an end is
  // given as 128 plus the signal number, as shells do it: 137 for signal 9 and 143 for signal 15.
  const struct {
    const char* script;
    int code;
  } cases[] = {{"exit 0", 0}, {"exit 3", 3}, {"kill -9 $$", 128 + 9}, {"kill -15 $$", 128 + 15}};
  for (const auto& c : cases) {
    // The list begins with the first real argument and ends with a null; the program's own name is
    // not part of it.
    const char* argv[] = {"-c", c.script, nullptr};
    int32_t pid = 0;
    ASSERT_EQ(plat::process_spawn("/bin/sh", argv, nullptr, &pid), HV_PLAT_OK) << c.script;
    int code = -1;
    EXPECT_EQ(plat::process_wait(pid, &code), HV_PLAT_OK) << c.script;
    EXPECT_EQ(code, c.code) << c.script;
    // Collected: a second wait finds no such child.
    EXPECT_EQ(plat::process_wait(pid, &code), HV_PLAT_FAILED) << c.script;
  }
  EXPECT_EQ(plat::process_wait(1, nullptr), HV_PLAT_FAILED);  // not a child of ours
  // To waitpid a pid of 0 means any child of the caller's process group, so it has to be refused
  // here and not waited for.
  EXPECT_EQ(plat::process_wait(0, nullptr), HV_PLAT_FAILED);
}

// The longest accept queue is the system's own figure, and a listening socket
// takes its flags: non-blocking accepts and a reusable address each only when asked.
TEST(PlatformSocket, ListenFlagsAndTheSystemsLongestQueue) {
  std::ifstream somaxconn("/proc/sys/net/core/somaxconn");
  int granted = 0;
  ASSERT_TRUE(somaxconn >> granted);
  EXPECT_EQ(plat::server_socket_max_backlog(), granted);

  plat::SocketAddress local;
  local.addr[0] = 127;
  local.addr[3] = 1;
  // reuse is the option value expected on the socket; waits marks the rows whose accept would
  // block.
  struct Case {
    int flags;
    int reuse;
    bool waits;
  };
  const Case cases[] = {{0, 0, true},
                        {plat::kListenNonBlocking, 0, false},
                        {plat::kListenReuseAddress, 1, true},
                        {plat::kListenNonBlocking | plat::kListenReuseAddress, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    int fd = -1;
    int err = 0;
    ASSERT_EQ(HV_PLAT_OK, plat::server_socket_listen(local, c.flags, plat::server_socket_max_backlog(), &fd, &err));
    int reuse = -1;
    ASSERT_EQ(HV_PLAT_OK, plat::socket_get_option(fd, plat::kOptReuseAddr, &reuse));
    // The system may report a set option as any non-zero number, so it is brought down to 0 or 1
    // before comparing.
    EXPECT_EQ(reuse != 0 ? 1 : 0, c.reuse);
    // The blocking rows are left out because no client ever connects: their accept would hang the
    // test.
    if (!c.waits) {  // nothing to take: a non-blocking accept says so at once
      int accepted = -1;
      EXPECT_EQ(plat::socket_accept(fd, &accepted, nullptr), HV_PLAT_WOULD_BLOCK);
    }
    plat::socket_close(fd);
  }
}

TEST(PlatformSocket, ConnectResultTellsRefusedFromAccepted) {
  plat::SocketAddress local;
  local.addr[0] = 127;
  local.addr[3] = 1;
  int listener = -1;
  int err = 0;
  // Nothing accepts on this socket. The kernel completes a connection from the backlog by itself,
  // so the "listening" row succeeds all the same.
  ASSERT_EQ(HV_PLAT_OK, plat::server_socket_listen(local, 1, 4, &listener, &err));
  plat::SocketAddress open_addr;
  ASSERT_EQ(HV_PLAT_OK, plat::socket_local_address(listener, &open_addr));
  // A port that was bound and closed again: nothing listens there.
  int closed = -1;
  // Bound while the first listener still holds its port, so the two ports differ and the refused
  // row cannot reach the open one.
  ASSERT_EQ(HV_PLAT_OK, plat::server_socket_listen(local, 1, 1, &closed, &err));
  plat::SocketAddress closed_addr;
  // Read before the close, because afterwards the descriptor no longer has an address to give.
  ASSERT_EQ(HV_PLAT_OK, plat::socket_local_address(closed, &closed_addr));
  plat::socket_close(closed);

  const struct {
    const char* name;
    plat::SocketAddress to;
    int result;
  } cases[] = {{"listening", open_addr, HV_PLAT_OK}, {"refused", closed_addr, HV_PLAT_FAILED}};
  for (const auto& c : cases) {
    int fd = -1;
    ASSERT_EQ(HV_PLAT_OK, plat::socket_open_stream(plat::kSockInet4, 1, &fd));
    int rc = plat::socket_connect(fd, c.to);
    // On loopback the connect may be decided at once or still be under way. Both paths leave the
    // final result in rc, so the check after this block does not depend on timing.
    if (rc == HV_PLAT_WOULD_BLOCK) {
      // A refused connect ends this wait as well as an accepted one, so readiness says only that
      // the attempt is over; socket_connect_result tells which it was. 0 means the 5 seconds ran
      // out.
      int ready = plat::socket_poll(fd, plat::kReadyWrite, 5000);
      ASSERT_NE(0, ready) << c.name;
      rc = plat::socket_connect_result(fd);
    }
    EXPECT_EQ(c.result, rc) << c.name;
    plat::socket_close(fd);
  }
  plat::socket_close(listener);
}

}  // namespace
