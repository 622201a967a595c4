// The receipt region file: provinces, cities and counties, the walk stopping at
// the first malformed element with the provinces before it kept.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "context/ipc_app_context.h"
#include "context/internal/receipt_regions.h"
#include "support/temp_dir.h"

namespace receipt_regions_test {

// "province:city/county,county;city/..." per province, for comparing lists.
std::vector<std::string> Flatten(HvArrayList<IPCAppCloudServiceReceiptProvince>& provinces) {
  // A province without cities leaves a bare "North:", and a city without counties ends in its
  // slash, as Bree does in "North:Avon/A1,A2;Bree/". An empty level therefore still shows in the
  // comparison.
  std::vector<std::string> out;
  for (int32_t p = 0; p < provinces.count(); ++p) {
    IPCAppCloudServiceReceiptProvince* province = provinces.get(p);
    std::string line = std::string(province->name) + ":";
    for (int32_t c = 0; c < province->cities.count(); ++c) {
      IPCAppCloudServiceReceiptCity* city = province->cities.get(c);
      line += std::string(c > 0 ? ";" : "") + city->name + "/";
      for (int32_t k = 0; k < city->counties.count(); ++k) {
        line += std::string(k > 0 ? "," : "") + city->counties.get(k)->name;
      }
    }
    out.push_back(line);
  }
  return out;
}

TEST(receipt_regions, TheFileIsReadUpToTheFirstMalformedElement) {
  // A name of 64 characters must be refused, not cut to fit: its case below expects -1 and no
  // province.
  const std::string long_name(64, 'n');
  struct Case {
    const char* what;
    std::string json;
    int rc;
    std::vector<std::string> provinces;
  } cases[] = {
      {"an empty array", "[]", 0, {}},
      {"a province and its cities",
       R"([{"name":"North","city":[{"name":"Avon","county":["A1","A2"]},{"name":"Bree","county":[]}]}])",
       0,
       {"North:Avon/A1,A2;Bree/"}},
      {"a province without cities",
       R"([{"name":"North","city":[]},{"name":"South","city":[]}])",
       0,
       {"North:", "South:"}},
      {"a county that is a number",
       R"([{"name":"North","city":[]},{"name":"South","city":[{"name":"Cove","county":["C1",7]}]},)"
       R"({"name":"East","city":[]}])",
       -1,
       {"North:"}},
      {"a city without counties", R"([{"name":"North","city":[{"name":"Avon"}]}])", -1, {}},
      {"a name too long", R"([{"name":")" + long_name + R"(","city":[]}])", -1, {}},
  };
  // Each case gets a list of its own, so no province left by an earlier case can pass for one read
  // now.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    std::ofstream(dir.Sub("regions.json")) << c.json;
    HvArrayList<IPCAppCloudServiceReceiptProvince> provinces;
    IPCAppContext ctx;
    // In the case of the county that is a number, South is dropped whole although C1 before the 7
    // was valid, and East behind it is not reached. That leaves North together with -1, so a
    // caller can hold a usable part of the list after a failure.
    EXPECT_EQ(ctx.LoadReceiptRegions(dir.Sub("regions.json").c_str(), &provinces), c.rc);
    EXPECT_EQ(Flatten(provinces), c.provinces);
  }
}

TEST(receipt_regions, ADocumentThatIsNoArrayOrNoFileLeavesTheListAsItWas) {
  testsupport::TempDir dir;
  std::ofstream(dir.Sub("ok.json")) << R"([{"name":"North","city":[]}])";
  std::ofstream(dir.Sub("object.json")) << R"({"name":"North","city":[]})";
  std::ofstream(dir.Sub("broken.json")) << R"([{"name":"North")";
  HvArrayList<IPCAppCloudServiceReceiptProvince> provinces;
  // North is put in the list first, so that a failed load that cleared the list or added to it
  // would show.
  ASSERT_EQ(LoadReceiptRegionFile(dir.Sub("ok.json").c_str(), &provinces), 0);
  // The three fail in different ways: a valid document whose root is an object, an array cut off
  // after a complete name, and a file that was not written.
  for (const char* file : {"object.json", "broken.json", "missing.json"}) {
    EXPECT_EQ(LoadReceiptRegionFile(dir.Sub(file).c_str(), &provinces), -1) << file;
    EXPECT_EQ(Flatten(provinces), std::vector<std::string>{"North:"}) << file;
  }
  // A null path or a null list is answered with -1 like an unreadable file.
  EXPECT_EQ(LoadReceiptRegionFile(nullptr, &provinces), -1);
  EXPECT_EQ(LoadReceiptRegionFile(dir.Sub("ok.json").c_str(), nullptr), -1);
}

}  // namespace receipt_regions_test
