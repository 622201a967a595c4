// Pin-on-first-use store for peers that present self-signed certificates (the
// local back end on loopback, devices): the SHA-256 of the first certificate seen
// for a "host:port" is kept and later certificates must match it. In memory, plus an
// optional file of "host:port hex" lines. Thread-safe (one internal lock).
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "util/sem.h"

class CertPinStore {
 public:
  enum CheckResult : int {
    kPinMismatch = -1,
    kPinMatched = 0,
    kPinAdded = 1,
  };

  CertPinStore();
  ~CertPinStore();
  CertPinStore(const CertPinStore&) = delete;
  CertPinStore& operator=(const CertPinStore&) = delete;

  // Loads the pins of a file (missing file: none yet) and appends new pins to it.
  // Null or empty path: memory only. 0, or -1 when the file exists but cannot be read.
  int SetFile(const char* path);
  // Compares the certificate digest with the pin of host:port, pinning it when none.
  int Check(const char* host, int32_t port, const unsigned char sha256[32]);
  // Drops the pin of host:port (a replaced device). 0, or -1 when there was none.
  int Forget(const char* host, int32_t port);
  size_t Count() const;

 private:
  static std::string KeyOf(const char* host, int32_t port);

  mutable HVSEM lock_ = nullptr;
  std::map<std::string, std::string> pins_;  // key -> 64 hex characters
  std::string path_;
};
