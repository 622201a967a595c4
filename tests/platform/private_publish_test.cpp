// A private file written whole and then given its name: owner-only before its
// first byte, never through a link, never torn, nothing left behind on a
// failure, a taken name kept or replaced as asked, a folder others may write
// refused, and of several writers of one name exactly one placing its file.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs.h"
#include "platform/private_file.h"
#include "platform/result.h"
#include "support/gate.h"
#include "support/temp_dir.h"

namespace {

namespace pubfs = std::filesystem;

std::string PublishRead(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

pubfs::perms PublishPerms(const std::string& path) {
  return pubfs::symlink_status(path).permissions() & pubfs::perms::mask;
}

// The names in a folder, sorted.
std::vector<std::string> PublishNames(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : pubfs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

int Publish(const std::string& path, const std::string& text, int flags) {
  return plat::private_file_publish(path.c_str(), text.data(), text.size(), flags);
}

TEST(PlatformPublish, TakenNamesLinksAndFoldersAsAsked) {
  const pubfs::perms rw = pubfs::perms::owner_read | pubfs::perms::owner_write;
  const pubfs::perms rw_r = rw | pubfs::perms::group_read | pubfs::perms::others_read;
  enum Standing { kNothing, kFile, kLink, kFolder };
  const struct {
    const char* name;
    Standing standing;
    int flags;
    int result;
    const char* left;  // what path holds afterwards (its own text for kFile)
    pubfs::perms perms;
  } cases[] = {
      {"fresh name, secret", kNothing, plat::kPublishIfAbsent, HV_PLAT_OK, "new", rw},
      {"fresh name, readable", kNothing, plat::kPublishReadable, HV_PLAT_OK, "new", rw_r},
      {"taken name kept", kFile, plat::kPublishIfAbsent, HV_PLAT_EXISTS, "old", rw_r},
      {"taken name replaced", kFile, plat::kPublishReplace, HV_PLAT_OK, "new", rw},
      {"link kept, never followed", kLink, plat::kPublishIfAbsent, HV_PLAT_EXISTS, nullptr, rw},
      {"link replaced by the file", kLink, plat::kPublishReplace | plat::kPublishReadable, HV_PLAT_OK, "new", rw_r},
      {"folder stays", kFolder, plat::kPublishReplace, HV_PLAT_FAILED, nullptr, rw},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    testsupport::TempDir elsewhere;
    const std::string path = dir.Sub("key.pem");
    const std::string victim = elsewhere.Sub("victim");
    { std::ofstream(victim) << "victim"; }
    if (c.standing == kFile) {
      std::ofstream(path) << "old";
      pubfs::permissions(path, rw_r);
    }
    if (c.standing == kLink) pubfs::create_symlink(victim, path);
    if (c.standing == kFolder) pubfs::create_directory(path);

    EXPECT_EQ(c.result, Publish(path, "new", c.flags));
    // A link's target is never written, whatever happens to the link.
    EXPECT_EQ("victim", PublishRead(victim));
    EXPECT_EQ(std::vector<std::string>{"key.pem"}, PublishNames(dir.path()));  // no unique file left
    if (c.standing == kLink && c.result == HV_PLAT_EXISTS) {
      EXPECT_TRUE(pubfs::is_symlink(path));
    }
    if (c.standing == kFolder) {
      EXPECT_TRUE(pubfs::is_directory(path));
    }
    if (c.left != nullptr) {
      EXPECT_TRUE(pubfs::is_regular_file(pubfs::symlink_status(path)));
      EXPECT_EQ(c.left, PublishRead(path));
      EXPECT_EQ(c.perms, PublishPerms(path));
    }
  }
}

// At every write: what the folder holds then. The unique file must be a
// regular file of its owner alone before any byte of the secret goes in.
struct PublishWatchingDisk : plat::WriteFaultSource {
  int64_t Allow(size_t len) override {
    ++calls;
    for (const auto& e : pubfs::directory_iterator(dir)) {
      if (!pubfs::is_regular_file(pubfs::symlink_status(e.path())) ||
          PublishPerms(e.path().string()) != (pubfs::perms::owner_read | pubfs::perms::owner_write)) {
        ++wider;
      }
      if (e.path().filename() == "key.pem") ++named_early;
    }
    if (calls == fail_at) return -ENOSPC;
    return torn_at == calls ? static_cast<int64_t>(len / 2) : static_cast<int64_t>(len);
  }
  std::string dir;
  int calls = 0;
  int wider = 0;        // entries another user could have read at a write
  int named_early = 0;  // writes seen while the name was already given
  int fail_at = 0;
  int torn_at = 0;
};

TEST(PlatformPublish, OwnerOnlyBeforeTheFirstByteAndNothingLeftOnAFault) {
  const std::string secret(900, 'k');
  const struct {
    const char* name;
    int fail_at;
    int torn_at;
    int result;
  } cases[] = {
      {"whole write", 0, 0, HV_PLAT_OK},
      {"torn, then the rest", 0, 1, HV_PLAT_OK},
      {"full disk at once", 1, 0, HV_PLAT_FAILED},
      {"torn, then a full disk", 2, 1, HV_PLAT_FAILED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    const std::string path = dir.Sub("key.pem");
    PublishWatchingDisk disk;
    disk.dir = dir.path();
    disk.fail_at = c.fail_at;
    disk.torn_at = c.torn_at;
    plat::clear_last_error();
    {
      plat::ScopedWriteFaultSource fault(&disk);
      EXPECT_EQ(c.result, Publish(path, secret, plat::kPublishIfAbsent | plat::kPublishReadable));
    }
    EXPECT_GE(disk.calls, 1);
    EXPECT_EQ(0, disk.wider);
    EXPECT_EQ(0, disk.named_early);
    if (c.result == HV_PLAT_OK) {
      EXPECT_EQ(secret, PublishRead(path));
      EXPECT_EQ(std::vector<std::string>{"key.pem"}, PublishNames(dir.path()));
    } else {
      EXPECT_EQ(ENOSPC, plat::last_error());
      EXPECT_TRUE(PublishNames(dir.path()).empty());
    }
  }
}

TEST(PlatformPublish, AFolderOthersMayWriteIsRefused) {
  const struct {
    const char* name;
    pubfs::perms perms;
    int result;
  } cases[] = {
      {"owner only", pubfs::perms::owner_all, HV_PLAT_OK},
      {"others may read and enter",
       pubfs::perms::owner_all | pubfs::perms::group_read | pubfs::perms::group_exec | pubfs::perms::others_read |
           pubfs::perms::others_exec,
       HV_PLAT_OK},
      {"group may write", pubfs::perms::owner_all | pubfs::perms::group_all, HV_PLAT_UNSAFE_DIR},
      {"anyone may write", pubfs::perms::owner_all | pubfs::perms::others_all, HV_PLAT_UNSAFE_DIR},
      {"anyone may write, sticky", pubfs::perms::all | pubfs::perms::sticky_bit, HV_PLAT_UNSAFE_DIR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    const std::string folder = dir.Sub("server");
    pubfs::create_directory(folder);
    pubfs::permissions(folder, c.perms);
    EXPECT_EQ(c.result, Publish(folder + "/ca.key", "key", plat::kPublishReplace));
    EXPECT_EQ(c.result == HV_PLAT_OK, pubfs::exists(folder + "/ca.key"));
    EXPECT_EQ(c.result == HV_PLAT_OK ? 1u : 0u, PublishNames(folder).size());
  }
  testsupport::TempDir dir;
  EXPECT_EQ(HV_PLAT_FAILED, Publish(dir.Sub("missing/ca.key"), "key", plat::kPublishReplace));
  EXPECT_EQ(HV_PLAT_FAILED, Publish(dir.path() + "/", "key", plat::kPublishReplace));
  EXPECT_EQ(HV_PLAT_FAILED, Publish(dir.path() + "/..", "key", plat::kPublishReplace));
  EXPECT_EQ(HV_PLAT_FAILED, plat::private_file_publish(nullptr, "k", 1, plat::kPublishReplace));
  EXPECT_TRUE(PublishNames(dir.path()).empty());
}

// Writers of one name at the same time: one places its file, every other is
// told the name is taken, and the file is the winner's, whole.
TEST(PlatformPublish, OfWritersAtOnceExactlyOneWins) {
  constexpr int kWriters = 8;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    testsupport::TempDir dir;
    const std::string path = dir.Sub("nvram_key.pem");
    testsupport::Gate start;
    std::atomic<int> results[kWriters];
    std::vector<std::thread> writers;
    for (int i = 0; i < kWriters; ++i) {
      writers.emplace_back([&, i] {
        start.Wait();
        results[i] = Publish(path, std::string(700, static_cast<char>('a' + i)), plat::kPublishIfAbsent);
      });
    }
    start.Open();
    for (std::thread& t : writers) t.join();
    int winners = 0;
    int winner = -1;
    for (int i = 0; i < kWriters; ++i) {
      if (results[i] == HV_PLAT_OK) {
        ++winners;
        winner = i;
      } else {
        EXPECT_EQ(HV_PLAT_EXISTS, results[i]);
      }
    }
    ASSERT_EQ(1, winners);
    EXPECT_EQ(std::string(700, static_cast<char>('a' + winner)), PublishRead(path));
    EXPECT_EQ(std::vector<std::string>{"nvram_key.pem"}, PublishNames(dir.path()));
  }
}

}  // namespace
