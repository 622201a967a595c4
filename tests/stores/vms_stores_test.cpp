// The VMS site and region stores on their own.
#include <gtest/gtest.h>

#include <cstring>

#include "stores/vms_site_stores.h"
#include "util/bounded_copy.h"

namespace {

// Leaves valid as the struct's default; the tests read it only after Merge has set it.
IPCAppRegion_s Region(int32_t id, const char* name) {
  IPCAppRegion_s r;
  r.regionId = id;
  r.projectId = 4;
  str_copy_field(r.regionName, name);
  return r;
}

TEST(VmsRegionStore, MissingRegionsStayInvalidAndComeBackValid) {
  IPCRegionListContext store;
  IPCREGIONLIST* roots = store.GetRootRegions();
  const IPCAppRegion_s first[] = {Region(7, "north"), Region(8, "south")};
  const IPCAppRegion_s second[] = {Region(8, "south2"), Region(9, "east")};
  // Merge is given the list itself, not the store, so the caller holds the store's lock around it.
  // The Copy calls come after Unlock.
  store.Lock();
  IPCRegionListContext::Merge(roots, first, 2);
  str_copy_field(roots->get(0)->text, "kept");
  IPCRegionListContext::Merge(roots, second, 2);
  store.Unlock();
  IPCREGIONLIST copy;
  // The second merge updates 8, appends 9 and marks 7 invalid because it is missing. The list
  // holds three records, of which the two valid ones are copied.
  ASSERT_EQ(store.CopyRootRegions(&copy), 2);
  EXPECT_EQ(copy.get(0)->regionId, 8);
  EXPECT_STREQ(copy.get(0)->regionName, "south2");
  EXPECT_EQ(copy.get(1)->regionId, 9);
  int32_t at = -1;
  ASSERT_NE(roots->FindById(7, &at), nullptr);
  EXPECT_EQ(at, 0);
  EXPECT_EQ(roots->get(0)->valid, 0);
  // Region 7 again: the same record, valid, its text kept.
  store.Lock();
  // A count of 1 passes region 7 alone, so 7 turns valid while 8 and 9 turn invalid; the next copy
  // therefore returns 1.
  IPCRegionListContext::Merge(roots, first, 1);
  store.Unlock();
  EXPECT_EQ(roots->count(), 3);
  EXPECT_EQ(roots->get(0)->valid, 1);
  EXPECT_STREQ(roots->get(0)->text, "kept");
  IPCREGIONLIST again;
  EXPECT_EQ(store.CopyRootRegions(&again), 1);
  // A copy appends to what the target holds.
  EXPECT_EQ(store.CopyRootRegions(&again), 2);
  store.Clear();
  IPCREGIONLIST none;
  EXPECT_EQ(store.CopyChildrenRegions(&none), 0);
}

TEST(VmsProjectStore, ForestCopiesCarryTheirCamerasAndOnlyValidRecords) {
  IPCProjectListContext store;
  store.Lock();
  // Both forests get the same content: a valid node 12, an invalid node 13, a camera under 12 and
  // a recorder. Differences between the copies thus come from the copy methods.
  for (IPCPROJECTLIST* list : {store.GetProjectForest(), store.GetSiteForest()}) {
    IPCAppProject_s node;
    node.id = 12;
    node.valid = 1;
    list->addCopy(node);
    node.id = 13;
    node.valid = 0;
    list->addCopy(node);
    HvWVMSForestIpc_s cam;
    cam.id = 100;
    list->cameras[12].push_back(cam);
    list->recorders.push_back(HvWVMSForestNvr_s{300, "rec"});
  }
  store.Unlock();
  IPCPROJECTLIST forest;
  ASSERT_EQ(store.CopyProjectForest(&forest), 1);
  EXPECT_EQ(forest.cameras.count(12), 1u);
  EXPECT_EQ(forest.recorders.size(), 1u);
  IPCPROJECTLIST site;
  ASSERT_EQ(store.CopySiteForest(&site), 1);
  EXPECT_EQ(site.cameras.count(12), 1u);
  // The site list holds a recorder too, but the site copy leaves it out.
  EXPECT_TRUE(site.recorders.empty());
  // Copying a list into itself keeps its map and recorders as they were.
  store.Lock();
  IPCPROJECTLIST* own = store.GetProjectForest();
  store.Unlock();
  // The two records stay and the valid one is appended again: 2 + 1 = 3, the target's total.
  EXPECT_EQ(store.CopyProjectForest(own), 3);
  EXPECT_EQ(own->recorders.size(), 1u);
  store.ClearProjectForest(1);
  IPCPROJECTLIST empty;
  EXPECT_EQ(store.CopyProjectForest(&empty), 0);
  EXPECT_TRUE(empty.cameras.empty());
}

}  // namespace
