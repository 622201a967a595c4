// Test helper: starts of the program as far as their key file, for the race of
// several starts at once, one start per round. In each round r it opens the
// gate <folder>/gate<r> (a FIFO the test holds open, so this never waits),
// prints "ready <pid>", waits until the test closes the gate (the signal every
// probe sees at once), makes the key's folder and loads or makes the key pair
// at <folder>/round<r>/data/devices/password_key1.key as a first start does,
// and prints
//   pair <SHA-1 of the public text> <SHA-1 of the private text>
// or "failed". Ends after the last round (0 when every round had a pair).
// Its disk is a slow one: every write takes a few milliseconds, the time in
// which a key file is being written and other starts reach it.
//   util_keypair_probe <folder> <rounds>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "platform/fs.h"
#include "util/file_util.h"
#include "util/rsa_util.h"
#include "util/sha1_hmac.h"
#include "util/str_util.h"

namespace {

struct SlowDisk : plat::WriteFaultSource {
  int64_t Allow(size_t len) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
    return static_cast<int64_t>(len);
  }
};

bool OneStart(const std::string& folder, int round) {
  std::ifstream gate(folder + "/gate" + std::to_string(round), std::ios::binary);
  if (!gate) return false;
  std::printf("ready %d\n", static_cast<int>(getpid()));
  std::fflush(stdout);
  char go = 0;
  if (gate.get(go)) return false;  // nothing is ever written through the gate
  gate.close();

  const std::string keys = folder + "/round" + std::to_string(round) + "/data/devices";
  const std::string path = keys + "/password_key1.key";
  char pub[1024] = {};
  char priv[2048] = {};
  char pub_sum[kSha1HexSize] = {};
  char priv_sum[kSha1HexSize] = {};
  const bool ok = mkdir_p(keys.c_str()) == 0 &&
                  rsa_keypair_load_or_create(path.c_str(), pub, sizeof pub, priv, sizeof priv) == 0 &&
                  sha1_hex(pub_sum, pub, std::strlen(pub)) == 0 && sha1_hex(priv_sum, priv, std::strlen(priv)) == 0;
  if (ok) {
    std::printf("pair %s %s\n", pub_sum, priv_sum);
  } else {
    std::printf("failed\n");
  }
  std::fflush(stdout);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  int64_t rounds = 0;
  if (argc != 3 || str_parse_int64(argv[2], &rounds) != 0 || rounds <= 0 || rounds > 1000) {
    std::fprintf(stderr, "usage: util_keypair_probe <folder> <rounds>\n");
    return 2;
  }
  SlowDisk disk;
  plat::ScopedWriteFaultSource slow(&disk);
  bool all = true;
  for (int r = 0; r < static_cast<int>(rounds); ++r) all = OneStart(argv[1], r) && all;
  return all ? 0 : 1;
}
