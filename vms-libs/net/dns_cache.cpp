/*
 * Resolves host names and caches each host's address list for HV_HOST_LIST_SECONDS. ResolveSync
 * answers from the cache or blocks on the resolver; ResolveAsync starts a thread that runs
 * ResolveSync, and its caller asks again while the answer is -2. A caller that cannot connect
 * steps through the list with GetNextAddress, and ReportResult records the last good address,
 * which stands in when a later lookup fails. One lock guards the entries and the resolver. It is
 * released during the lookup itself, so an Entry pointer must not be kept beyond the lock.
 */
#include "net/internal/dns_cache.h"

#include <cstring>
#include <string>

#include "platform/clock.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/net_addr.h"
#include "util/thread_record.h"

namespace {

const int kDnsModule = HVLOG_MODULE_DNS;
// The resolver is asked for more than we keep so that a long answer is cut here.
const int kResolverAsk = 32;

int64_t dns_now_seconds() { return plat::wall_epoch_ms() / 1000; }

class SystemResolver : public HvResolver {
 public:
  int Resolve(const char* host, const char* service, plat::ResolvedAddress* out, int max, int* count) override {
    return plat::resolve_host(host, service, out, max, count);
  }
};

// Holds copies of the texts, as the caller's pointers may be gone when the thread runs.
// has_service keeps a null service distinct from an empty one.
struct LookupJob {
  std::string host;
  std::string service;
  bool has_service = false;
};

}  // namespace

HvHostInfo* HvHostInfo::Instance() {
  // Never destroyed: detached lookup threads may still finish during exit.
  static HvHostInfo* instance = new HvHostInfo();
  return instance;
}

HvHostInfo::HvHostInfo() : resolver_(std::make_shared<SystemResolver>()) { sem_create_mutex(&lock_); }

// A null resolver restores the system one. A lookup already under way holds its own reference, so
// the resolver it uses stays alive until it finishes.
void HvHostInfo::SetResolver(std::shared_ptr<HvResolver> resolver) {
  SemGuard guard(&lock_);
  resolver_ = resolver ? std::move(resolver) : std::make_shared<SystemResolver>();
}

std::shared_ptr<HvResolver> HvHostInfo::CurrentResolver() {
  SemGuard guard(&lock_);
  return resolver_;
}

void HvHostInfo::Clear() {
  SemGuard guard(&lock_);
  entries_.clear();
}

HvHostInfo::Entry* HvHostInfo::Find(const char* host) {
  for (auto& e : entries_) {
    if (strcmp(e->host, host) == 0) return e.get();
  }
  return nullptr;
}

HvHostInfo::Entry* HvHostInfo::Append(const char* host) {
  std::unique_ptr<Entry> e(new Entry());
  // Entry has to stay plain data: clearing it this way would corrupt a member such as std::string.
  memset(e.get(), 0, sizeof(Entry));
  str_copy_field(e->host, host);
  for (auto& s : e->addresses) s.version = 1;
  e->status = HV_HOST_NOT_RESOLVED;
  entries_.push_back(std::move(e));
  return entries_.back().get();
}

// The index test lets GetNextAddress end an entry before its expiry: it sets count to 0, no index
// fits any more, and the next resolve does a new lookup.
bool HvHostInfo::IsValid(const Entry* e, int64_t now) const {
  return now < e->expiry && e->index >= 0 && e->index < e->count;
}

// A non-null address must have room for HV_HOST_ADDR_TEXT_SIZE bytes. Either output may be null
// and is then skipped.
void HvHostInfo::CopyOut(const Slot& slot, char* address, int32_t* version) {
  if (address != nullptr) str_copy_bounded(address, HV_HOST_ADDR_TEXT_SIZE, slot.address);
  if (version != nullptr) *version = slot.version;
}

int HvHostInfo::ResolveSync(const char* host, const char* service, char* address, int32_t* version) {
  if (host == nullptr || host[0] == '\0') return -1;
  std::shared_ptr<HvResolver> resolver;
  {
    SemGuard guard(&lock_);
    Entry* e = Find(host);
    if (e != nullptr && IsValid(e, dns_now_seconds())) {
      const Slot& s = e->addresses[e->index];
      hvwlog_print(kDnsModule, HVLOG_INFO, "HvHostInfo getaddrinfo from cache, (%s -> %s), Version:%d", host, s.address,
                   s.version);
      e->status = HV_HOST_RESOLVED;
      CopyOut(s, address, version);
      return 0;
    }
    // The reference is taken under the lock but used after its release, so a slow lookup does not
    // block callers asking for other hosts.
    resolver = resolver_;
  }

  plat::ResolvedAddress results[kResolverAsk];
  int count = 0;
  int rc = resolver->Resolve(host, service, results, kResolverAsk, &count);
  // A failed call and an empty answer now take the same path below.
  if (rc != 0) count = 0;

  SemGuard guard(&lock_);
  int64_t now = dns_now_seconds();
  // Searched again because Clear may have deleted the entry, or another thread added it, while the
  // lock was free.
  Entry* e = Find(host);
  if (e != nullptr && IsValid(e, now)) {
    hvwlog_print(kDnsModule, HVLOG_INFO, "HvHostInfo getaddrinfo from cache, (%s -> %s), Version:%d", host,
                 e->addresses[e->index].address, e->addresses[e->index].version);
    e->status = HV_HOST_RESOLVED;
  }
  if (count <= 0) {
    // Only an address reported as working gets here. It becomes a list of one with a fresh expiry,
    // so the resolver is not asked again on each call while lookups fail.
    if (e != nullptr && e->addresses[kLastGood].address[0] != '\0') {
      Slot& good = e->addresses[kLastGood];
      hvwlog_print(kDnsModule, HVLOG_ERROR,
                   "HvHostInfo getaddrinfo error, use last valid address, (%s -> %s), Version:%d", host, good.address,
                   1);
      e->count = 1;
      e->index = 0;
      e->expiry = now + HV_HOST_LIST_SECONDS;
      str_copy_field(e->addresses[0].address, good.address);
      e->addresses[0].version = 1;
      e->status = HV_HOST_RESOLVED;
      CopyOut(e->addresses[0], address, version);
      return 0;
    }
    hvwlog_print(kDnsModule, HVLOG_ERROR, "HvHostInfo getaddrinfo error, %s, %d", host, -1);
    if (e != nullptr) e->status = HV_HOST_LOOKUP_FAILED;
    return -1;
  }
  // An entry is added only after a successful answer, so a failed synchronous lookup of a new host
  // leaves none behind.
  if (e == nullptr) e = Append(host);
  e->count = 0;
  e->index = 0;
  e->expiry = now + HV_HOST_LIST_SECONDS;
  for (int i = 0; i < count && e->count < HV_HOST_MAX_ADDRESSES; ++i) {
    Slot& s = e->addresses[e->count];
    if (results[i].family == 6) {
      // A result that cannot be turned into text does not raise count, so the next one takes the
      // same slot and the list has no holes.
      if (net_addr_to_text(NET_FAMILY_IPV6, results[i].addr, s.address, sizeof(s.address)) == nullptr) continue;
      s.version = 2;
    } else {
      net_addr_to_text(NET_FAMILY_IPV4, results[i].addr, s.address, sizeof(s.address));
      s.version = 1;
    }
    hvwlog_print(kDnsModule, HVLOG_INFO, "HvHostInfo getaddrinfo (%s -> %s(%d))[%d]", host, s.address, s.version,
                 e->count);
    ++e->count;
  }
  e->status = HV_HOST_RESOLVED;
  CopyOut(e->addresses[0], address, version);
  return 0;
}

void* HvHostInfo::LookupThread(void* arg) {
  thread_set_name("hv-dns-lookup");
  std::unique_ptr<LookupJob> job(static_cast<LookupJob*>(arg));
  hvwlog_print(kDnsModule, HVLOG_INFO, "HvHostInfo GetHostInfoAsyncFunc start! [%s]", job->host.c_str());
  // No outputs are passed: the result stays in the cache. ResolveSync also replaces the running
  // status with resolved or failed, which the next ResolveAsync call reads.
  Instance()->ResolveSync(job->host.c_str(), job->has_service ? job->service.c_str() : nullptr, nullptr, nullptr);
  hvwlog_print(kDnsModule, HVLOG_INFO, "HvHostInfo GetHostInfoAsyncFunc end! [%s]", job->host.c_str());
  return nullptr;
}

int HvHostInfo::ResolveAsync(const char* host, const char* service, char* address, int32_t* version) {
  if (host == nullptr || host[0] == '\0') return -1;
  {
    SemGuard guard(&lock_);
    Entry* e = Find(host);
    if (e != nullptr) {
      if (e->status == HV_HOST_RESOLVED && IsValid(e, dns_now_seconds())) {
        const Slot& s = e->addresses[e->index];
        CopyOut(s, address, version);
        hvwlog_print(kDnsModule, HVLOG_INFO,
                     "HvHostInfo getaddrinfo async in cache, (%s -> %s), iAddrListNum: %d, iCurrentIndex: %d", host,
                     s.address, e->count, e->index);
        return 0;
      }
      if (e->status == HV_HOST_LOOKUP_FAILED) {
        // Reported once; the next call starts a new lookup.
        e->status = HV_HOST_NOT_RESOLVED;
        return -1;
      }
      if (e->status == HV_HOST_LOOKUP_RUNNING) return -2;
    } else {
      e = Append(host);
    }
    // Set before the lock is released, so a second caller gets -2 instead of starting another
    // thread for the same host.
    e->status = HV_HOST_LOOKUP_RUNNING;
  }

  LookupJob* job = new LookupJob();
  job->host = host;
  if (service != nullptr) {
    job->service = service;
    job->has_service = true;
  }
  HVTHREAD* record = thread_record_new();
  if (thread_start(&HvHostInfo::LookupThread, job, 1, record) != 0) {
    delete record;
    delete job;
    // Not left in "running" for ever: the next call tries again.
    SemGuard guard(&lock_);
    // The earlier pointer may be stale after the unlocked stretch. The status is tested too, since
    // a synchronous lookup may have finished meanwhile and its result must stand.
    Entry* e = Find(host);
    if (e != nullptr && e->status == HV_HOST_LOOKUP_RUNNING) e->status = HV_HOST_NOT_RESOLVED;
    return -1;
  }
  return -2;
}

int HvHostInfo::GetNextAddress(const char* host, char* address, int32_t* version) {
  if (host == nullptr || host[0] == '\0' || address == nullptr) return -1;
  SemGuard guard(&lock_);
  Entry* e = Find(host);
  if (e == nullptr) return -1;
  // The index is shared by all callers of the host, and cache hits return the address it points
  // at. With 3 addresses, the first call after a lookup gives the second address, the next the
  // third, and the one after that returns -1 and empties the list.
  ++e->index;
  if (e->index > 0 && e->index < e->count) {
    const Slot& s = e->addresses[e->index];
    hvwlog_print(kDnsModule, HVLOG_INFO, "HvHostInfo GetNextHostInfo %s -> %s, Version:%d", host, s.address, s.version);
    CopyOut(s, address, version);
    return 0;
  }
  e->count = 0;
  return -1;
}

int HvHostInfo::ReportResult(const char* host, const char* address, int success) {
  if (host == nullptr || host[0] == '\0' || address == nullptr || address[0] == '\0') return -1;
  SemGuard guard(&lock_);
  Entry* e = Find(host);
  if (e == nullptr) return -1;
  Slot& good = e->addresses[kLastGood];
  if (success) {
    if (strcmp(good.address, address) != 0) str_copy_field(good.address, address);
  } else {
    // A failure of some other address leaves the last good one in place.
    if (strcmp(good.address, address) == 0) good.address[0] = '\0';
    if (e->count > 0 && strcmp(e->addresses[0].address, address) == 0) e->addresses[0].address[0] = '\0';
  }
  return 0;
}

// Returns 0 for a known host even when no address was ever reported good; the text is then empty,
// so callers need to look at it as well.
int HvHostInfo::GetLastGoodAddress(const char* host, char* address) {
  if (address != nullptr) address[0] = '\0';
  if (host == nullptr || address == nullptr) return -1;
  SemGuard guard(&lock_);
  Entry* e = Find(host);
  if (e == nullptr) return -1;
  str_copy_bounded(address, HV_HOST_ADDR_TEXT_SIZE, e->addresses[kLastGood].address);
  return 0;
}

int HvHostInfo::GetStatus(const char* host) {
  if (host == nullptr) return 1;
  SemGuard guard(&lock_);
  Entry* e = Find(host);
  return e != nullptr ? e->status : 1;
}

namespace hvhostinfo {
int ResolveSync(const char* host, const char* service, char* address, int32_t* version) {
  return HvHostInfo::Instance()->ResolveSync(host, service, address, version);
}
int ResolveAsync(const char* host, const char* service, char* address, int32_t* version) {
  return HvHostInfo::Instance()->ResolveAsync(host, service, address, version);
}
int GetNextAddress(const char* host, char* address, int32_t* version) {
  return HvHostInfo::Instance()->GetNextAddress(host, address, version);
}
int ReportResult(const char* host, const char* address, int success) {
  return HvHostInfo::Instance()->ReportResult(host, address, success);
}
}  // namespace hvhostinfo
