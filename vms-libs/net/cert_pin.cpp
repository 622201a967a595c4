#include "net/cert_pin.h"

#include <cstdio>
#include <cstring>

#include "platform/fs.h"
#include "platform/private_file.h"
#include "platform/result.h"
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

// A key is one token of its line in the file: white space or a control
// character would cut it or start another line, which reads back as a pin of
// some other host. Such a key is never pinned, nor taken from the file.
bool KeyFitsFile(const std::string& key) {
  for (unsigned char c : key) {
    if (c <= ' ' || c == 0x7f) return false;
  }
  return true;
}

bool IsLineSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The next blank-separated token of line[*pos..], empty at the line's end.
std::string NextToken(const std::string& line, size_t* pos) {
  size_t p = *pos;
  while (p < line.size() && IsLineSpace(line[p])) ++p;
  size_t start = p;
  while (p < line.size() && !IsLineSpace(line[p])) ++p;
  *pos = p;
  return line.substr(start, p - start);
}

// The whole file; false when it cannot be read.
bool ReadWhole(FILE* f, std::string* out) {
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
  return std::ferror(f) == 0;
}

// Written byte for byte: a pin read from the file goes back as it was read,
// whatever its digest text holds.
std::string PinLine(const std::string& key, const std::string& hex) { return key + ' ' + hex + '\n'; }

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
  path_.clear();
  std::string file = path != nullptr ? path : "";
  if (file.empty()) return 0;
  // A file that is there but cannot be read is never written either (a rewrite
  // would drop the pins it holds): the store then keeps its pins in memory.
  std::string text;
  FILE* f = std::fopen(file.c_str(), "rb");
  bool read = f != nullptr && ReadWhole(f, &text);
  if (f != nullptr) std::fclose(f);
  if (!read && plat::fs_exists(file.c_str())) {
    hvwlog_print(kLogModuleNet, HVLOG_ERROR, "certificate pin file can not be read: %s", file.c_str());
    return -1;
  }
  path_ = file;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // "host:port hex" where hex is the 64-digit SHA-256 of the certificate.
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    size_t pos = 0;
    std::string key = NextToken(line, &pos);
    std::string hex = NextToken(line, &pos);
    if (key.empty() || hex.size() != 64 || !KeyFitsFile(key)) continue;
    // A file written before names were folded may hold a host twice in
    // different cases: the first pin (the one made first) holds.
    str_to_lower_in_place(&key[0]);
    pins_.emplace(key, hex);
  }
  return 0;
}

int CertPinStore::Check(const char* host, int32_t port, const unsigned char sha256[32]) {
  std::string key = KeyOf(host, port);
  if (!KeyFitsFile(key)) {
    hvwlog_print(kLogModuleNet, HVLOG_ERROR,
                 "certificate not pinned: the host name holds white space or control characters");
    return kPinMismatch;
  }
  std::string hex = HexOfDigest(sha256);
  SemGuard guard(&lock_);
  auto it = pins_.find(key);
  if (it != pins_.end()) return it->second == hex ? kPinMatched : kPinMismatch;
  pins_[key] = hex;
  if (!path_.empty()) {
    FILE* f = std::fopen(path_.c_str(), "a+b");
    if (f == nullptr) {
      hvwlog_print(kLogModuleNet, HVLOG_ERROR, "certificate pin file can not be written: %s", path_.c_str());
    } else {
      // A write cut short leaves a last line without its end: the new pin
      // starts a line of its own, or it would read back as part of that one.
      bool open_line = std::fseek(f, -1, SEEK_END) == 0 && std::fgetc(f) != '\n';
      std::fseek(f, 0, SEEK_END);
      bool written = !open_line || plat::fs_file_write(f, "\n", 1) == 1;
      const std::string line = PinLine(key, hex);
      written = written && plat::fs_file_write(f, line.data(), line.size()) == line.size();
      if (std::fclose(f) != 0 || !written) {
        hvwlog_print(kLogModuleNet, HVLOG_ERROR, "certificate pin file can not be written: %s", path_.c_str());
      }
    }
  }
  hvwlog_print(kLogModuleNet, HVLOG_INFO, "certificate pinned on first use for %s", key.c_str());
  return kPinAdded;
}

int CertPinStore::Forget(const char* host, int32_t port) {
  SemGuard guard(&lock_);
  auto it = pins_.find(KeyOf(host, port));
  if (it == pins_.end()) return -1;
  if (!path_.empty()) {
    // The file is rewritten without the pin so it does not come back at the
    // next load; whole before it takes the old one's place, so a write cut
    // short never loses the other pins.
    std::string text;
    for (const auto& pin : pins_) {
      if (pin.first != it->first) text += PinLine(pin.first, pin.second);
    }
    if (plat::private_file_publish(path_.c_str(), text.data(), text.size(),
                                   plat::kPublishReplace | plat::kPublishReadable) != HV_PLAT_OK) {
      hvwlog_print(kLogModuleNet, HVLOG_ERROR, "certificate pin file can not be written: %s", path_.c_str());
      return -1;
    }
  }
  pins_.erase(it);
  return 0;
}

size_t CertPinStore::Count() const {
  SemGuard guard(&lock_);
  return pins_.size();
}
