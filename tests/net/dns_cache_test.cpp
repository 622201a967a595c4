/*
 * Tests the host name cache with a table-driven resolver in place of the system one, so that
 * answers, failures and the number of lookups are under the test's control. The cache is a single
 * shared instance; the fixture clears it and swaps the resolver around each test. Synchronous
 * calls return an address or a failure directly, while asynchronous ones return -2 until a lookup
 * has finished and a later call collects its result. Connection results reported back to the cache
 * decide which address can stand in when a later lookup fails.
 */
#include "net/internal/dns_cache.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "support/wait_for.h"
#include "util/net_addr.h"
#include "util/thread_record.h"

namespace {

// A resolver answering from a table; hosts absent from it fail.
class TableResolver : public HvResolver {
 public:
  void Set(const std::string& host, const std::vector<std::string>& addresses) {
    // The mutex guards both maps, because an asynchronous lookup can be in Resolve while the test
    // thread uses them.
    std::lock_guard<std::mutex> lock(mu_);
    table_[host] = addresses;
  }
  void Remove(const std::string& host) {
    std::lock_guard<std::mutex> lock(mu_);
    table_.erase(host);
  }
  int Calls(const std::string& host) {
    std::lock_guard<std::mutex> lock(mu_);
    // Indexing adds a zero entry for a host that was never looked up, so even this read changes
    // the map and needs the lock.
    return calls_[host];
  }
  // Counts the call before searching the table, so failed lookups show up in Calls too. A host
  // with an empty address list fails like an absent one.
  int Resolve(const char* host, const char*, plat::ResolvedAddress* out, int max, int* count) override {
    std::lock_guard<std::mutex> lock(mu_);
    ++calls_[host];
    *count = 0;
    auto it = table_.find(host);
    if (it == table_.end()) return -1;
    for (const std::string& a : it->second) {
      if (*count >= max) break;
      plat::ResolvedAddress r;
      // Tries the text as IPv4 first and treats anything that does not parse as IPv6.
      if (net_text_to_addr(NET_FAMILY_IPV4, a.c_str(), r.addr) == 1) {
        r.family = 4;
      } else {
        net_text_to_addr(NET_FAMILY_IPV6, a.c_str(), r.addr);
        r.family = 6;
      }
      out[(*count)++] = r;
    }
    return *count > 0 ? 0 : -1;
  }

 private:
  std::mutex mu_;
  std::map<std::string, std::vector<std::string>> table_;
  std::map<std::string, int> calls_;
};

class DnsCacheTest : public testing::Test {
 protected:
  void SetUp() override {
    // The instance outlives a single test, so entries from earlier tests must go before this one
    // starts.
    cache_ = HvHostInfo::Instance();
    cache_->Clear();
    resolver_ = std::make_shared<TableResolver>();
    cache_->SetResolver(resolver_);
  }
  void TearDown() override {
    // A null resolver brings back the system one, so later users of the shared instance do not get
    // this test's table.
    cache_->SetResolver(nullptr);
    cache_->Clear();
  }
  // Waits (generously) for a running lookup of host to end.
  void WaitLookup(const char* host) {
    testsupport::WaitFor([&] { return cache_->GetStatus(host) != HV_HOST_LOOKUP_RUNNING; });
    // Turns a timed-out wait into a failure. A failed ASSERT leaves only this helper, so the
    // calling test still goes on.
    ASSERT_NE(HV_HOST_LOOKUP_RUNNING, cache_->GetStatus(host));
  }

  HvHostInfo* cache_ = nullptr;
  std::shared_ptr<TableResolver> resolver_;
  char addr_[HV_HOST_ADDR_TEXT_SIZE] = {};
  int32_t version_ = 0;
};

TEST_F(DnsCacheTest, FailingResolverFallsBackToLastGoodAddress) {
  // Time moves only through AdvanceMs, which lets the test cross the 300 s limit without waiting.
  plat::FakeClock clock;
  plat::ScopedClockSource use(&clock);
  resolver_->Set("cam.example", {"10.0.0.5", "10.0.0.6"});
  ASSERT_EQ(0, cache_->ResolveSync("cam.example", nullptr, addr_, &version_));
  EXPECT_STREQ("10.0.0.5", addr_);
  // Marks the second address as good although the lookup handed out the first, so the later
  // fallback cannot be mistaken for the head of the old list.
  ASSERT_EQ(0, cache_->ReportResult("cam.example", "10.0.0.6", 1));

  // Within 300 s the list is served from the cache.
  clock.AdvanceMs(299 * 1000);
  ASSERT_EQ(0, cache_->ResolveSync("cam.example", nullptr, addr_, &version_));
  EXPECT_EQ(1, resolver_->Calls("cam.example"));

  // Expired, and the resolver now fails: the last good address stands in.
  resolver_->Remove("cam.example");
  clock.AdvanceMs(2 * 1000);
  // 299 + 2 = 301 s have passed, so the resolver is asked a second time, and its failure brings in
  // the reported address.
  ASSERT_EQ(0, cache_->ResolveSync("cam.example", nullptr, addr_, &version_));
  EXPECT_STREQ("10.0.0.6", addr_);
  EXPECT_EQ(1, version_);
  EXPECT_EQ(2, resolver_->Calls("cam.example"));
  // ...for another 300 s at a time.
  clock.AdvanceMs(301 * 1000);
  ASSERT_EQ(0, cache_->ResolveSync("cam.example", nullptr, addr_, &version_));
  EXPECT_STREQ("10.0.0.6", addr_);

  // A failed connect to it clears it; then the lookup failure shows.
  ASSERT_EQ(0, cache_->ReportResult("cam.example", "10.0.0.6", 0));
  clock.AdvanceMs(301 * 1000);
  EXPECT_EQ(-1, cache_->ResolveSync("cam.example", nullptr, addr_, &version_));
}

TEST_F(DnsCacheTest, AsyncFailureIsReportedOnceThenRetried) {
  const char* host = "missing.example";
  // Nothing is cached yet, so this call starts a lookup and returns -2 at once.
  EXPECT_EQ(-2, cache_->ResolveAsync(host, nullptr, addr_, &version_));
  WaitLookup(host);
  // Collecting the failure uses it up, which is why the next call starts afresh instead of
  // returning -1 again.
  EXPECT_EQ(-1, cache_->ResolveAsync(host, nullptr, addr_, &version_));
  EXPECT_EQ(-2, cache_->ResolveAsync(host, nullptr, addr_, &version_));  // a new lookup
  WaitLookup(host);
  // Only the two calls that returned -2 reached the resolver; the -1 between them started no
  // lookup.
  EXPECT_EQ(2, resolver_->Calls(host));

  // The second lookup has already failed, so the new answer is not seen until that failure is
  // collected and a third lookup runs.
  resolver_->Set(host, {"10.9.9.9"});
  EXPECT_EQ(-1, cache_->ResolveAsync(host, nullptr, addr_, &version_));  // the second failure, once
  EXPECT_EQ(-2, cache_->ResolveAsync(host, nullptr, addr_, &version_));
  WaitLookup(host);
  ASSERT_EQ(0, cache_->ResolveAsync(host, nullptr, addr_, &version_));
  EXPECT_STREQ("10.9.9.9", addr_);
}

TEST_F(DnsCacheTest, LongAnswerKeepsTenAndNextAddressWalksThenDrops) {
  std::vector<std::string> twelve;
  for (int i = 1; i <= 12; ++i) twelve.push_back("10.1.0." + std::to_string(i));
  resolver_->Set("many.example", twelve);
  ASSERT_EQ(0, cache_->ResolveSync("many.example", nullptr, addr_, &version_));
  EXPECT_STREQ("10.1.0.1", addr_);
  // ResolveSync gave out address 1, so nine steps reach address 10. Addresses 11 and 12 were not
  // kept, and the tenth step fails.
  for (int i = 2; i <= 10; ++i) {
    ASSERT_EQ(0, cache_->GetNextAddress("many.example", addr_, &version_)) << i;
    EXPECT_EQ("10.1.0." + std::to_string(i), std::string(addr_));
  }
  EXPECT_EQ(-1, cache_->GetNextAddress("many.example", addr_, &version_));
  // The used-up list is dropped: the next lookup asks the resolver again.
  ASSERT_EQ(0, cache_->ResolveSync("many.example", nullptr, addr_, &version_));
  EXPECT_EQ(2, resolver_->Calls("many.example"));
}

TEST_F(DnsCacheTest, HostNamesAreCaseSensitiveAndIpv6IsVersionTwo) {
  // The two spellings differ only in case but have different addresses, so a shared entry would
  // give a wrong address or version.
  resolver_->Set("Cam.Example", {"10.2.0.1"});
  resolver_->Set("cam.example", {"2001:db8::7"});
  ASSERT_EQ(0, cache_->ResolveSync("Cam.Example", nullptr, addr_, &version_));
  EXPECT_STREQ("10.2.0.1", addr_);
  EXPECT_EQ(1, version_);
  ASSERT_EQ(0, cache_->ResolveSync("cam.example", nullptr, addr_, &version_));
  EXPECT_STREQ("2001:db8::7", addr_);
  EXPECT_EQ(2, version_);
  EXPECT_EQ(1, resolver_->Calls("Cam.Example"));
  EXPECT_EQ(1, resolver_->Calls("cam.example"));
}

TEST_F(DnsCacheTest, BadArgumentsAndUnknownHosts) {
  EXPECT_EQ(-1, cache_->ResolveSync(nullptr, nullptr, addr_, &version_));
  EXPECT_EQ(-1, cache_->ResolveSync("", nullptr, addr_, &version_));
  EXPECT_EQ(-1, cache_->ResolveAsync("", nullptr, addr_, &version_));
  EXPECT_EQ(-1, cache_->GetNextAddress("nobody.example", addr_, &version_));
  EXPECT_EQ(-1, cache_->GetNextAddress("nobody.example", nullptr, &version_));
  EXPECT_EQ(-1, cache_->ReportResult("nobody.example", "10.0.0.1", 1));
  EXPECT_EQ(-1, cache_->ReportResult("nobody.example", "", 1));
  // A failed first synchronous lookup creates no entry.
  EXPECT_EQ(-1, cache_->ResolveSync("nobody.example", nullptr, addr_, &version_));
  // Status 1 is what the cache reports for a host it has no entry for.
  EXPECT_EQ(1, cache_->GetStatus("nobody.example"));
}

TEST(SystemResolverTest, NumericHostNeedsNoNetworkAndEmptyFails) {
  plat::ResolvedAddress out[4];
  int count = -1;
  ASSERT_EQ(0, plat::resolve_host("127.0.0.2", nullptr, out, 4, &count));
  ASSERT_GE(count, 1);
  EXPECT_EQ(4, out[0].family);
  // Address bytes are in network order: 127 comes first and the final 2 is at index 3.
  EXPECT_EQ(127, out[0].addr[0]);
  EXPECT_EQ(2, out[0].addr[3]);
  EXPECT_NE(0, plat::resolve_host("", nullptr, out, 4, &count));
  // The earlier success left count at 1 or more, so the failing call must have reset it.
  EXPECT_EQ(0, count);
  // Through the cache with the system resolver restored.
  HvHostInfo::Instance()->SetResolver(nullptr);
  char addr[HV_HOST_ADDR_TEXT_SIZE];
  int32_t version = 0;
  ASSERT_EQ(0, HvHostInfo::Instance()->ResolveSync("127.0.0.3", nullptr, addr, &version));
  EXPECT_STREQ("127.0.0.3", addr);
  HvHostInfo::Instance()->Clear();
}

}  // namespace
