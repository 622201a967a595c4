// The forest walks of the cloud request class.
#include "cloudapi/hvwcommhlcloud.h"
#include "cloudapi_fixture.h"
#include "comm/hv_json.h"

namespace cloudtest {
namespace {

// Holds what one walk fills in. The node list needs init before a walk and free afterwards, so the
// constructor and destructor pair the two and each walk in these tests gets its own object.
struct Walked {
  HvArrayList<HvWVMSProjectForest_s> nodes;
  ForestDeviceMap devices;
  std::vector<ForestNvrEntry_s> nvrs;
  Walked() { nodes.init(4); }
  ~Walked() { nodes.free(1); }
  // Writes the nodes in list order as id<parentId, so one string comparison checks count, order
  // and parents together: "1<0 2<1 " is node 1 under 0, then node 2 under 1.
  std::string Order() const {
    std::string out;
    for (int i = 0; i < nodes.count(); ++i) {
      const auto* n = nodes.get(i);
      out += std::to_string(n->id) + "<" + std::to_string(n->parentId) + " ";
    }
    return out;
  }
};

TEST(CloudApiForest, ProjectForestThreeLevelsDeep) {
  cJSON* root = hv_json_parse(R"([
    {"id":1,"lvl":1,"name":"HQ","role":"admin","ipcs":[{"id":11,"name":"door","pid":1,"channel":2,"status":1}],
     "nvrs":[{"id":91,"name":"rack"}],
     "subs":[{"id":2,"lvl":2,"name":"floor","ipcs":[],
              "subs":[{"id":3,"lvl":3,"name":"room","ipcs":[{"id":31},{"id":32,"name":"hall"}],"subs":"none"}]}]},
    {"id":4,"lvl":1,"name":"branch"}
  ])");
  ASSERT_NE(root, nullptr);
  Walked w;
  // The third argument is -5 here, yet the roots 1 and 4 are expected with parent 0, so a negative
  // value must not turn up as a parent id.
  HVWCOMMHLCLOUD::ParseProjectForest(&w.nodes, root, -5, &w.devices, &w.nvrs);
  // A node comes before its children, and a branch is finished before the next root: 1, 2, 3, then
  // 4. Node 3 has the string "none" as "subs", which adds no nodes.
  EXPECT_EQ(w.Order(), "1<0 2<1 3<2 4<0 ");
  EXPECT_STREQ(w.nodes.get(2)->name, "room");
  EXPECT_EQ(w.nodes.get(2)->lvl, 3);
  EXPECT_STREQ(w.nodes.get(0)->role, "admin");
  // An empty camera list adds no key.
  ASSERT_EQ(w.devices.size(), 2u);
  EXPECT_EQ(w.devices.count(2), 0u);
  ASSERT_EQ(w.devices[1].size(), 1u);
  EXPECT_EQ(w.devices[1][0].channel, 2);
  EXPECT_EQ(w.devices[3].size(), 2u);
  EXPECT_STREQ(w.devices[3][1].name, "hall");
  ASSERT_EQ(w.nvrs.size(), 1u);
  EXPECT_EQ(w.nvrs[0].id, 91);
  cJSON_Delete(root);
}

TEST(CloudApiForest, DuplicateNodeKeepsTheFirstCamerasAndSiteForestReadsDevNum) {
  cJSON* root = hv_json_parse(R"([
    {"id":7,"devNum":3,"ipcs":[{"id":70}],"nvrs":[{"id":1}]},
    {"id":7,"devNum":1,"ipcs":[{"id":71},{"id":72}]},
    {"name":"no id","role":"x"},
    {"id":"8","lvl":"2","devNum":"4","name":"numbers as text","ipcs":[{"id":"80","channel":"1"}]}
  ])");
  Walked w;
  HVWCOMMHLCLOUD::ParseSiteForest(&w.nodes, root, 0, &w.devices);
  // Both entries with id 7 stay in the list, though the cameras under key 7 are those of the
  // first. A node whose id is absent or sent as text gets -1.
  EXPECT_EQ(w.Order(), "7<0 7<0 -1<0 -1<0 ");
  EXPECT_EQ(w.nodes.get(0)->devNum, 3);
  EXPECT_EQ(w.nodes.get(2)->lvl, -1);
  // Numbers sent as text count as missing: the defaults, not 0 or the text's value.
  EXPECT_EQ(w.nodes.get(3)->lvl, -1);
  EXPECT_EQ(w.nodes.get(3)->devNum, 0);
  // The third entry has no cameras, so the one under key -1 belongs to the fourth. A camera's
  // unreadable id becomes 0, unlike a node's.
  ASSERT_EQ(w.devices[-1].size(), 1u);
  EXPECT_EQ(w.devices[-1][0].id, 0);
  EXPECT_EQ(w.devices[-1][0].channel, 0);
  ASSERT_EQ(w.devices[7].size(), 1u);
  EXPECT_EQ(w.devices[7][0].id, 70);
  EXPECT_TRUE(w.nvrs.empty());  // the site forest has no recorders
  cJSON_Delete(root);

  // Not an array: nothing.
  cJSON* object = hv_json_parse(R"({"id":1})");
  Walked none;
  HVWCOMMHLCLOUD::ParseProjectForest(&none.nodes, object, 0, &none.devices, &none.nvrs);
  EXPECT_EQ(none.nodes.count(), 0);
  cJSON_Delete(object);
}

}  // namespace
}  // namespace cloudtest
