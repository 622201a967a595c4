// Several starts of a fresh installation making the installation's key file at
// once: every start is a process of its own (util_keypair_probe). Kept out of
// the unity batches: the descriptor calls' header names a struct file_handle of
// its own.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "support/probe_process.h"
#include "support/temp_dir.h"
#include "util/rsa_util.h"
#include "util/sha1_hmac.h"

namespace {

// Several starts of a fresh installation at once, round after round: every one
// ends with the one pair that is on disk (the first placed), made or read, and
// the file is never empty or torn. Each start is a process of its own (a
// probe, one start per round), held at a gate until all are ready so they
// reach the key together.
TEST(RsaKeyFileRace, StartsAtOnceAllEndWithThePairOnDisk) {
  constexpr int kStarts = 8;
  constexpr int kRounds = 12;
  testsupport::TempDir dir("keyrace");
  ASSERT_TRUE(dir.ok());
  // Held open for reading and writing, so the probes' opens never wait;
  // closing one once every probe is ready ends that gate for all at once.
  std::vector<int> gates;
  for (int round = 0; round < kRounds; ++round) {
    const std::string gate = dir.Sub("gate" + std::to_string(round));
    ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
    gates.push_back(open(gate.c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_GE(gates.back(), 0);
  }
  std::vector<std::unique_ptr<testsupport::ProbeProcess>> starts;
  for (int i = 0; i < kStarts; ++i) {
    starts.emplace_back(new testsupport::ProbeProcess({UTIL_KEYPAIR_PROBE, dir.path(), std::to_string(kRounds)}));
  }
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (auto& start : starts) ASSERT_EQ(start->ReadyPids(1).size(), 1u);
    close(gates[round]);
    std::vector<std::string> lines;
    for (auto& start : starts) lines.push_back(start->ReadLine());

    // The file on disk, whole: its own pair, read as a later start reads it.
    const std::string key = dir.Sub("round" + std::to_string(round) + "/data/devices/password_key1.key");
    std::ifstream in(key, std::ios::binary);
    const std::string stored(std::istreambuf_iterator<char>(in), {});
    ASSERT_FALSE(stored.empty());
    char pub[640];
    char priv[1280];
    ASSERT_EQ(rsa_keypair_load_or_create(key.c_str(), pub, sizeof pub, priv, sizeof priv), 0);
    ASSERT_EQ(stored, priv);
    char pub_sum[kSha1HexSize];
    char priv_sum[kSha1HexSize];
    ASSERT_EQ(sha1_hex(pub_sum, pub, std::strlen(pub)), 0);
    ASSERT_EQ(sha1_hex(priv_sum, priv, std::strlen(priv)), 0);
    const std::string expected = std::string("pair ") + pub_sum + " " + priv_sum;
    for (int i = 0; i < kStarts; ++i) EXPECT_EQ(lines[i], expected) << "start " << i;
    const std::string folder = key.substr(0, key.rfind('/'));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
  }
  for (auto& start : starts) EXPECT_EQ(start->ExitCode(), 0);
}

}  // namespace
