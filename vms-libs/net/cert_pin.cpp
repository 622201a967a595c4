#include "net/cert_pin.h"

#include <cstdio>
#include <cstring>

#include "util/hvwlog.h"
#include "util/str_util.h"

namespace {

constexpr int kLogModuleNet = HVLOG_MODULE_NET;

std::string HexOfDigest(const unsigned char d[32]) {
  static const char kHex[] = "0123456789abcdef";
  std::string out(64, '0');
  for (int i = 0; i < 32; ++i) {
    out[2 * i] = kHex[d[i] >> 4];
    out[2 * i + 1] = kHex[d[i] & 15];
  }
  return out;
}

}  // namespace

CertPinStore::CertPinStore() { sem_create_mutex(&lock_); }

CertPinStore::~CertPinStore() { sem_close(&lock_); }

// Host names compare without regard to case: "CAM.lan" is the host pinned as "cam.lan".
std::string CertPinStore::KeyOf(const char* host, int32_t port) {
  std::string key = host != nullptr ? host : "";
  str_to_lower_in_place(&key[0]);
  key += ':';
  key += std::to_string(port);
  return key;
}

int CertPinStore::SetFile(const char* path) {
  SemGuard guard(&lock_);
  path_ = path != nullptr ? path : "";
  if (path_.empty()) return 0;
  FILE* f = std::fopen(path_.c_str(), "r");
  if (f == nullptr) return 0;
  char line[512];
  while (std::fgets(line, sizeof line, f) != nullptr) {
    // "host:port hex" where hex is the 64-digit SHA-256 of the certificate.
    const char* p = line;
    char key[400];
    char hex[80];
    if (str_next_token_bounded(&p, key, sizeof key) == 0 && str_next_token_bounded(&p, hex, sizeof hex) == 0 &&
        std::strlen(hex) == 64) {
      // A file written before names were folded may hold a host twice in
      // different cases: the first pin (the one made first) holds.
      str_to_lower_in_place(key);
      pins_.emplace(key, hex);
    }
  }
  std::fclose(f);
  return 0;
}

int CertPinStore::Check(const char* host, int32_t port, const unsigned char sha256[32]) {
  std::string key = KeyOf(host, port);
  std::string hex = HexOfDigest(sha256);
  SemGuard guard(&lock_);
  auto it = pins_.find(key);
  if (it != pins_.end()) return it->second == hex ? kPinMatched : kPinMismatch;
  pins_[key] = hex;
  if (!path_.empty()) {
    FILE* f = std::fopen(path_.c_str(), "a");
    if (f == nullptr) {
      hvwlog_print(kLogModuleNet, HVLOG_ERROR, "certificate pin file can not be written: %s", path_.c_str());
    } else {
      std::fprintf(f, "%s %s\n", key.c_str(), hex.c_str());
      std::fclose(f);
    }
  }
  hvwlog_print(kLogModuleNet, HVLOG_INFO, "certificate pinned on first use for %s", key.c_str());
  return kPinAdded;
}

int CertPinStore::Forget(const char* host, int32_t port) {
  SemGuard guard(&lock_);
  if (pins_.erase(KeyOf(host, port)) == 0) return -1;
  if (!path_.empty()) {
    // Rewrite the file so the pin does not come back at the next load.
    FILE* f = std::fopen(path_.c_str(), "w");
    if (f == nullptr) return 0;
    for (const auto& pin : pins_) std::fprintf(f, "%s %s\n", pin.first.c_str(), pin.second.c_str());
    std::fclose(f);
  }
  return 0;
}

size_t CertPinStore::Count() const {
  SemGuard guard(&lock_);
  return pins_.size();
}
