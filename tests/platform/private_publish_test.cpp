// A private file written whole and then given its name: owner-only before its
// first byte, never through a link, never torn, nothing left behind on a
// failure or by a writer killed at any step, a taken name kept or replaced as
// asked, a folder others may write refused, and of several writers of one name
// exactly one placing its file. Each holds for a file written without a name
// and, where the file system has no such files, under a unique one.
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

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fs.h"
#include "platform/private_file.h"
#include "platform/result.h"
#include "support/gate.h"
#include "support/probe_process.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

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

// The way a publish writes: a file of no name, (a file system without such
// files) a file of a unique name, or (no /proc, and no right to link a
// descriptor) a file of no name that cannot be given one.
enum PublishKind { kUnnamedFile, kNamedFile, kUnlinkableFile };

struct PublishWay : plat::PublishHooks {
  explicit PublishWay(bool unnamed) : kind(unnamed ? kUnnamedFile : kNamedFile) {}
  explicit PublishWay(PublishKind kind) : kind(kind) {}
  bool UnnamedFiles() override { return kind != kNamedFile; }
  bool UnnamedLinks() override { return kind != kUnlinkableFile; }
  const char* Name() const { return kind == kUnnamedFile ? "unnamed" : kind == kNamedFile ? "named" : "unlinkable"; }
  PublishKind kind;
};

constexpr PublishKind kPublishKinds[] = {kUnnamedFile, kNamedFile, kUnlinkableFile};

// Each case of a table in each way, the way installed while the case runs.
template <typename Case, size_t N, typename Body>
void PublishEachWay(const Case (&cases)[N], Body body) {
  for (const PublishKind kind : kPublishKinds) {
    PublishWay way(kind);
    plat::ScopedPublishHooks hooks(&way);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(way.Name()) + ", " + c.name);
      body(way, c);
    }
  }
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
  PublishEachWay(cases, [&](const PublishWay& way, const auto& c) {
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
  });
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
      if (e.path().filename() == "key.pem") {
        ++named_early;
      } else {
        ++unique_files;
      }
    }
    if (calls == fail_at) return -ENOSPC;
    return torn_at == calls ? static_cast<int64_t>(len / 2) : static_cast<int64_t>(len);
  }
  std::string dir;
  int calls = 0;
  int wider = 0;         // entries another user could have read at a write
  int named_early = 0;   // writes seen while the name was already given
  int unique_files = 0;  // entries beside the name, summed over the writes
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
  PublishEachWay(cases, [&](const PublishWay& way, const auto& c) {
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
    // Unnamed, nothing stands in the folder while the secret is written. An
    // unnamed file that cannot be named is written again under a unique name.
    if (way.kind == kUnnamedFile) {
      EXPECT_EQ(0, disk.unique_files);
    } else if (way.kind == kNamedFile) {
      EXPECT_EQ(disk.calls, disk.unique_files);
    }
    if (c.result == HV_PLAT_OK) {
      EXPECT_EQ(secret, PublishRead(path));
      EXPECT_EQ(std::vector<std::string>{"key.pem"}, PublishNames(dir.path()));
    } else {
      EXPECT_EQ(ENOSPC, plat::last_error());
      EXPECT_TRUE(PublishNames(dir.path()).empty());
    }
  });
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
  for (int round = 0; round < 40; ++round) {
    PublishWay way(round % 2 == 0);
    plat::ScopedPublishHooks hooks(&way);
    SCOPED_TRACE(std::string(way.Name()) + ", round " + std::to_string(round));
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

// A writer killed at any step of its publish (a process of its own, ended by
// SIGKILL there) leaves the name as it was or holding its text whole, and the
// next publish of the name leaves nothing in the folder but the file: a file
// the dead writer had given a unique name is removed.
TEST(PlatformPublish, AWriterKilledAtAnyStepLeavesNothingButAWholeFile) {
  const std::string old(3000, 'o');
  const std::string killed(3000, 'k');
  const std::string next(3000, 'n');
  const char* const steps[] = {"opened", "half", "synced", "linked", "placed", "done"};
  for (const PublishKind kind : kPublishKinds) {
    for (const bool replace : {true, false}) {
      for (const char* step : steps) {
        // Only an unnamed file that replaces a name is linked before it is placed.
        if (std::string(step) == "linked" && !(kind == kUnnamedFile && replace)) continue;
        PublishWay way(kind);
        SCOPED_TRACE(std::string(way.Name()) + (replace ? ", replace" : ", if absent") + ", killed at " + step);
        testsupport::TempDir dir;
        const std::string path = dir.Sub("key.pem");
        if (replace) {
          ASSERT_EQ(HV_PLAT_OK, Publish(path, old, plat::kPublishReplace));
        }
        {
          testsupport::ProbeProcess writer(
              {PLATFORM_PUBLISH_PROBE, path, replace ? "replace" : "absent", way.Name(), step, "kill", killed});
          const int status = writer.EndStatus();
          ASSERT_TRUE(status >= 0 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        }
        const bool placed = std::string(step) == "placed" || std::string(step) == "done";
        // What a reader finds meanwhile: what stood there, or the killed writer's text whole.
        EXPECT_EQ(placed ? killed : replace ? old : "", PublishRead(path));

        plat::ScopedPublishHooks hooks(&way);
        const int r = Publish(path, next, replace ? plat::kPublishReplace : plat::kPublishIfAbsent);
        EXPECT_EQ(replace || !placed ? HV_PLAT_OK : HV_PLAT_EXISTS, r);
        EXPECT_EQ(r == HV_PLAT_OK ? next : killed, PublishRead(path));
        EXPECT_EQ(std::vector<std::string>{"key.pem"}, PublishNames(dir.path()));
      }
    }
  }
}

// A writer still at work when another publish of its name comes keeps its
// file and ends as it would alone; what it leaves goes with a later publish.
TEST(PlatformPublish, AWriterStillAtWorkKeepsItsFile) {
  const std::string first(2000, 'f');
  const std::string paused(2000, 'p');
  const std::string next(2000, 'n');
  const struct {
    const char* name;
    bool unnamed;
    bool replace;
    const char* step;  // where the writer waits, its file under a unique name
    int exit_code;     // the paused writer's, once let go
    const std::string* after;
  } cases[] = {
      {"named, replace", false, true, "synced", 0, &paused},
      {"unnamed, replace", true, true, "linked", 0, &paused},
      {"named, if absent", false, false, "synced", 3, &first},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    const std::string path = dir.Sub("key.pem");
    const std::string gate = dir.Sub("gate");
    ASSERT_EQ(0, mkfifo(gate.c_str(), 0600));
    // Held open for reading and writing, so the writer's open never waits;
    // closing it lets the writer go on.
    int gate_fd = open(gate.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(gate_fd, 0);
    PublishWay way(c.unnamed);
    testsupport::ProbeProcess writer(
        {PLATFORM_PUBLISH_PROBE, path, c.replace ? "replace" : "absent", way.Name(), c.step, gate, paused});
    ASSERT_EQ("paused", writer.ReadLine());
    std::vector<std::string> names = PublishNames(dir.path());
    ASSERT_EQ(2u, names.size());  // the gate and the writer's unique file
    {
      plat::ScopedPublishHooks hooks(&way);
      EXPECT_EQ(HV_PLAT_OK, Publish(path, first, c.replace ? plat::kPublishReplace : plat::kPublishIfAbsent));
    }
    names.push_back("key.pem");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, PublishNames(dir.path()));
    close(gate_fd);
    EXPECT_EQ(c.exit_code, writer.ExitCode());
    EXPECT_EQ(*c.after, PublishRead(path));
    EXPECT_EQ((std::vector<std::string>{"gate", "key.pem"}), PublishNames(dir.path()));
  }
}

// Anyone who may read a folder may lock it. A publish never waits for a lock
// another holds: with the folder locked by another, alone or shared, the file
// is published all the same; what dead writers left stays until a publish
// finds the folder unlocked.
TEST(PlatformPublish, ALockHeldByAnotherNeverHoldsThePublish) {
  const struct {
    const char* name;
    int lock;
  } cases[] = {{"held alone", LOCK_EX}, {"held shared", LOCK_SH}};
  const std::string stale = "key.pem.00112233445566ff.part";
  PublishEachWay(cases, [&](const PublishWay&, const auto& c) {
    testsupport::TempDir dir;
    const std::string path = dir.Sub("key.pem");
    { std::ofstream(dir.Sub(stale)) << "left"; }
    int holder = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(0, flock(holder, c.lock | LOCK_NB));
    testsupport::Noted<int> result(-100);
    std::thread writer([&] { result = Publish(path, "new", plat::kPublishReplace); });
    const bool ended = testsupport::WaitFor([&] { return result.load() != -100; });
    // A publish that waits for the lock ends once it is let go.
    close(holder);
    writer.join();
    ASSERT_TRUE(ended) << "the publish waited for the lock another held";
    EXPECT_EQ(HV_PLAT_OK, result.load());
    EXPECT_EQ("new", PublishRead(path));
    EXPECT_EQ((std::vector<std::string>{"key.pem", stale}), PublishNames(dir.path()));
    // The folder free again, the next publish sweeps.
    EXPECT_EQ(HV_PLAT_OK, Publish(path, "next", plat::kPublishReplace));
    EXPECT_EQ(std::vector<std::string>{"key.pem"}, PublishNames(dir.path()));
  });
}

// What the next publish removes: only files of the name's own unique form
// that are regular files of this user. A link, a folder, another name's file
// and another user's file stay.
TEST(PlatformPublish, OnlyItsNamesLeftoversAreRemoved) {
  testsupport::TempDir dir;
  testsupport::TempDir elsewhere;
  const std::string victim = elsewhere.Sub("victim");
  { std::ofstream(victim) << "victim"; }
  const std::string stale = "key.pem.00112233445566ff.part";
  const std::vector<std::string> kept = {
      "key.pem.0123456789abcdef.part",  // a link
      "key.pem.fedcba9876543210.part",  // a folder
      "other.pem.0123456789abcdef.part", "key.pem.part",
      "key.pem.0123456789abcdeg.part",   "key.pem.0123456789abcdef.part.old",
      "key.pem.8899aabbccddeeff.part",  // another user's, where this one may give files away
  };
  for (const std::string& name : {stale, kept[2], kept[3], kept[4], kept[5], kept[6]}) {
    std::ofstream(dir.Sub(name)) << "left";
  }
  pubfs::create_symlink(victim, dir.Sub(kept[0]));
  pubfs::create_directory(dir.Sub(kept[1]));
  const bool gave_away = chown(dir.Sub(kept[6]).c_str(), getuid() + 1, static_cast<gid_t>(-1)) == 0;
  EXPECT_EQ(HV_PLAT_OK, Publish(dir.Sub("key.pem"), "new", plat::kPublishReplace));
  std::vector<std::string> want = kept;
  if (!gave_away) want.pop_back();  // a file of this user: a leftover like any
  want.push_back("key.pem");
  std::sort(want.begin(), want.end());
  EXPECT_EQ(want, PublishNames(dir.path()));
  EXPECT_EQ("victim", PublishRead(victim));
}

}  // namespace
