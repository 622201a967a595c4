// The stand-ins' CA and account password files: owner-only from their first
// byte, never written through a link planted in their folder, and refused with
// the reason in a folder others may write (the store and the back end's --init).
#include <gtest/gtest.h>

#include <QProcess>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "loopback/ca_store.h"
#include "platform/fs.h"
#include "standin_process.h"
#include "support/temp_dir.h"

namespace {

namespace cafs = std::filesystem;

const cafs::perms kOwnerRw = cafs::perms::owner_read | cafs::perms::owner_write;
const cafs::perms kReadable = kOwnerRw | cafs::perms::group_read | cafs::perms::others_read;

std::string CaStoreRead(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

cafs::perms CaStorePerms(const std::string& path) {
  return cafs::symlink_status(path).permissions() & cafs::perms::mask;
}

// At every write, every entry of the folder but the finished certificate (no
// secret): another user must not be able to open any of them while a key or
// a password is being written.
struct CaStoreWatchingDisk : plat::WriteFaultSource {
  int64_t Allow(size_t len) override {
    ++writes;
    for (const auto& e : cafs::directory_iterator(dir)) {
      if (e.path().filename() == "ca.pem") continue;
      if (!cafs::is_regular_file(cafs::symlink_status(e.path())) || CaStorePerms(e.path().string()) != kOwnerRw) {
        ++open_to_others;
      }
    }
    return static_cast<int64_t>(len);
  }
  std::string dir;
  int writes = 0;
  int open_to_others = 0;
};

TEST(StandinsCaStore, KeysAreOwnerOnlyBeforeTheirFirstByte) {
  testsupport::TempDir dir;
  CaStoreWatchingDisk disk;
  disk.dir = dir.path();
  std::string error;
  {
    plat::ScopedWriteFaultSource watch(&disk);
    EXPECT_TRUE(standin::LoadOrCreateCa(dir.Sub("ca.pem"), dir.Sub("ca.key"), "Test CA", 30, 10, &error).ok()) << error;
    EXPECT_TRUE(standin::WriteWholeFile(dir.Sub("cloud-account.password"), "0123abcd\n", true, &error)) << error;
  }
  EXPECT_GE(disk.writes, 3);
  EXPECT_EQ(disk.open_to_others, 0);
  EXPECT_EQ(CaStorePerms(dir.Sub("ca.key")), kOwnerRw);
  EXPECT_EQ(CaStorePerms(dir.Sub("cloud-account.password")), kOwnerRw);
  EXPECT_EQ(CaStorePerms(dir.Sub("ca.pem")), kReadable);  // pinned by the program: no secret
  EXPECT_EQ(std::distance(cafs::directory_iterator(dir.path()), cafs::directory_iterator()), 3);
}

// Links planted at the names a first start writes, and at the names it once
// wrote through: the key and the password land only in the folder's own files.
TEST(StandinsCaStore, PlantedLinksNeverCarryAKeyElsewhere) {
  testsupport::TempDir dir;
  testsupport::TempDir elsewhere;
  const char* const names[] = {"ca.key", "ca.key.part", "ca.pem.part", "cloud-account.password",
                               "cloud-account.password.part"};
  for (const char* name : names) {
    const std::string victim = elsewhere.Sub(name);
    std::ofstream(victim) << "victim";
    cafs::permissions(victim, kReadable);
    cafs::create_symlink(victim, dir.Sub(name));
  }
  std::string error;
  const standin::TestCa ca = standin::LoadOrCreateCa(dir.Sub("ca.pem"), dir.Sub("ca.key"), "Test CA", 30, 10, &error);
  ASSERT_TRUE(ca.ok()) << error;
  ASSERT_TRUE(standin::WriteWholeFile(dir.Sub("cloud-account.password"), "0123abcd\n", true, &error)) << error;
  for (const char* name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(CaStoreRead(elsewhere.Sub(name)), "victim");
    EXPECT_EQ(CaStorePerms(elsewhere.Sub(name)), kReadable);
  }
  for (const char* name : {"ca.key", "cloud-account.password"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(cafs::is_regular_file(cafs::symlink_status(dir.Sub(name))));
    EXPECT_EQ(CaStorePerms(dir.Sub(name)), kOwnerRw);
  }
  EXPECT_EQ(CaStoreRead(dir.Sub("ca.key")), ca.identity().key_pem);
  EXPECT_EQ(CaStoreRead(dir.Sub("cloud-account.password")), "0123abcd\n");
  // Read back at the next start as it was written.
  const standin::TestCa again =
      standin::LoadOrCreateCa(dir.Sub("ca.pem"), dir.Sub("ca.key"), "Test CA", 30, 10, &error);
  ASSERT_TRUE(again.ok()) << error;
  EXPECT_EQ(again.cert_pem(), ca.cert_pem());
}

// A folder another user may write is refused before any key is made there,
// with the reason; the back end's first start says so and ends.
TEST(StandinsCaStore, AFolderOthersMayWriteIsRefusedWithTheReason) {
  testsupport::TempDir dir;
  const std::string shared = dir.Sub("server");
  cafs::create_directory(shared);
  cafs::permissions(
      shared, cafs::perms::owner_all | cafs::perms::group_all | cafs::perms::others_read | cafs::perms::others_exec);
  std::string error;
  EXPECT_FALSE(standin::LoadOrCreateCa(shared + "/ca.pem", shared + "/ca.key", "Test CA", 30, 10, &error).ok());
  EXPECT_NE(error.find(shared + "/ca.key: the folder may be written by others than its owner"), std::string::npos)
      << error;
  EXPECT_TRUE(cafs::is_empty(shared));

  standins_test::App();
  QProcess backend;
  backend.start(HV_BACKEND_EXE, {"--dir", QString::fromStdString(shared), "--init"});
  ASSERT_TRUE(backend.waitForFinished(20000));
  EXPECT_EQ(backend.exitCode(), 4);
  EXPECT_TRUE(backend.readAllStandardError().contains("the folder may be written by others than its owner"));
  EXPECT_TRUE(cafs::is_empty(shared));
}

}  // namespace
