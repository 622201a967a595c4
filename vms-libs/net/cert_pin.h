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

  // Loads the pins of a file (missing file: none yet) and appends new pins to it,
  // each on a line of its own. Null or empty path: memory only. 0, or -1 when the
  // file exists but cannot be read (the store then stays in memory only).
  int SetFile(const char* path);
  // Compares the certificate digest with the pin of host:port, pinning it when none.
  // A host text holding white space or a control character is never pinned
  // (kPinMismatch): it would not read back from the file as the same host.
  int Check(const char* host, int32_t port, const unsigned char sha256[32]);
  // Drops the pin of host:port (a replaced device), rewriting the file through a
  // new one put in its place. 0, or -1 when there was none or the file cannot be
  // rewritten (the pin then stays).
  int Forget(const char* host, int32_t port);
  size_t Count() const;

 private:
  static std::string KeyOf(const char* host, int32_t port);

  mutable HVSEM lock_ = nullptr;
  std::map<std::string, std::string> pins_;  // key -> 64 hex characters
  std::string path_;
};
