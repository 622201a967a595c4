// HvHostInfo: the process-wide cache of host-name lookups under every socket
// client: per host (compared case-sensitively) the last lookup's addresses (at
// most 10) for 300 s, a cursor for connect fall-over and the last good address.
// Thread-safe: one lock, never held while the resolver runs. The instance lives
// until exit; the resolver can be replaced (tests inject one).
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/resolver.h"
#include "util/sem.h"

// The lookup behind the cache. Implementations must be thread-safe: detached
// lookup threads call it.
class HvResolver {
 public:
  virtual ~HvResolver() = default;
  // Same contract as plat::resolve_host.
  virtual int Resolve(const char* host, const char* service, plat::ResolvedAddress* out, int max, int* count) = 0;
};

enum {
  HV_HOST_MAX_ADDRESSES = 10,
  HV_HOST_TEXT_SIZE = 128,
  HV_HOST_ADDR_TEXT_SIZE = 48,
  HV_HOST_LIST_SECONDS = 300,
  // Entry status values.
  HV_HOST_NOT_RESOLVED = -3,
  HV_HOST_LOOKUP_RUNNING = -2,
  HV_HOST_LOOKUP_FAILED = -1,
  HV_HOST_RESOLVED = 0,
};

class HvHostInfo {
 public:
  static HvHostInfo* Instance();

  // Address outputs are HV_HOST_ADDR_TEXT_SIZE bytes; version 1 IPv4, 2 IPv6.
  int ResolveSync(const char* host, const char* service, char* address, int32_t* version);
  int ResolveAsync(const char* host, const char* service, char* address, int32_t* version);
  int GetNextAddress(const char* host, char* address, int32_t* version);
  int ReportResult(const char* host, const char* address, int success);

  // nullptr restores the system resolver. Lookups already running keep theirs.
  void SetResolver(std::shared_ptr<HvResolver> resolver);
  // The host's last good address (empty when none); 0, or -1 without an entry.
  int GetLastGoodAddress(const char* host, char* address);
  // The entry's status, or 1 when the host has no entry.
  int GetStatus(const char* host);
  // Forgets every entry (tests start from an empty cache).
  void Clear();

 private:
  struct Slot {
    char address[HV_HOST_ADDR_TEXT_SIZE];
    int32_t version;
  };
  struct Entry {
    char host[HV_HOST_TEXT_SIZE];
    int32_t count;
    int32_t index;
    Slot addresses[HV_HOST_MAX_ADDRESSES + 1];  // slot 10: the last good address
    int32_t status;
    int64_t expiry;
  };
  enum { kLastGood = HV_HOST_MAX_ADDRESSES };

  HvHostInfo();
  ~HvHostInfo() = delete;  // lives until exit; detached lookups may still use it
  Entry* Find(const char* host);
  Entry* Append(const char* host);
  bool IsValid(const Entry* e, int64_t now) const;
  static void CopyOut(const Slot& slot, char* address, int32_t* version);
  std::shared_ptr<HvResolver> CurrentResolver();
  static void* LookupThread(void* job);

  HVSEM lock_ = nullptr;
  std::vector<std::unique_ptr<Entry>> entries_;
  std::shared_ptr<HvResolver> resolver_;
};

// Module-level forms of the four operations, forwarding to the instance.
namespace hvhostinfo {
int ResolveSync(const char* host, const char* service, char* address, int32_t* version);
int ResolveAsync(const char* host, const char* service, char* address, int32_t* version);
int GetNextAddress(const char* host, char* address, int32_t* version);
int ReportResult(const char* host, const char* address, int success);
}  // namespace hvhostinfo
