/*
 * Checks a device list context from two sides: the preview lists it builds from groups and from
 * listed devices, and its table of discovered devices. The fixture links the context to service
 * doubles and keeps a discovered table that the tests fill slot by slot. Preview tests add
 * devices, refresh, then walk or index the resulting list. Discovery tests hand over the filled
 * table before they sort, count or look up.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "devicemodel/device_groups.h"
#include "devicemodel/device_list_context.h"
#include "devicemodel/discovered_devices.h"
#include "devicemodel/internal/preview_list.h"
#include "devicemodel_doubles.h"

namespace {

using dmtest::make_device;

class PreviewDiscoveredTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx.SetLinks(svc.Links());
    // The array member has no initializer, so this call gives its slots their starting content;
    // tests leave gaps in the table and rely on those slots counting as empty.
    discovered_clear_table(table);
  }

  // Returns the node after the tree has taken it, so a test can hang leaves under it later. The
  // check is EXPECT because gtest's ASSERT macros need a function returning void.
  IPCGroupTreeNode* AddGroup(const char* id) {
    IPCGroupTreeNode* g = group_node_make(id, id);
    EXPECT_EQ(0, ctx.GetGroupTree(0)->AddChild(g));
    return g;
  }

  // Flattens one kind of preview list to "id/channel" strings by taking the first entry and then
  // asking for the following neighbour with direction 1, so a test can compare the whole order at
  // once.
  std::vector<std::string> Previews(int32_t kind) {
    std::vector<std::string> out;
    const int32_t n = ctx.GetPreviewCount(kind);
    IPCDeviceForPreview copy{};
    IPCDeviceForPreview* first = ctx.GetFirstPreview(kind, &copy);
    if (first == nullptr) return out;
    int64_t id = first->device_id;
    int32_t ch = first->channel_id;
    // Two stops: the id -1 marks the end of the list, and n bounds the walk if the neighbour
    // lookup never reports an end.
    for (int32_t i = 0; i < n && id != -1; ++i) {
      out.push_back(std::to_string(id) + "/" + std::to_string(ch));
      IPCDeviceKey k = {id, kind, -1};
      ctx.FindPreviewNeighbour(k, ch, 1, &id, &ch);
    }
    return out;
  }

  // Writes to the fixture's table, so call it before SetDiscoveredDevices. snprintf cuts text that
  // is too long for the field and still terminates it.
  void Slot(int i, int64_t id, int32_t type, const char* ip, const char* qr = "") {
    table[i].State = 0;
    table[i].DeviceID = id;
    table[i].Type = type;
    table[i].SubType = 0;
    snprintf(table[i].IP, sizeof(table[i].IP), "%s", ip);
    snprintf(table[i].QRCode, sizeof(table[i].QRCode), "%s", qr);
  }

  // Declared before ctx, so it is built earlier and destroyed later than the context that holds
  // its links.
  dmtest::ServicesDouble svc;
  IPCDeviceListContext ctx;
  IPCDeviceBaseInfo table[kDiscoveredSlots];
};

// Five leaves give three entries: REC channel 0, then CAM once for A and once for B. Channel 1 of
// REC and the LOCAL device drop out.
TEST_F(PreviewDiscoveredTest, CloudPreviewFollowsGroupsAndChannelsInUse) {
  IPCDevice* rec = make_device(1, "REC", DEVICE_STATE_CLOUD_ONLINE, DEVICE_TYPE_RECORDER, 2);
  rec->GetChannelList()->get(1)->SetEnabled(0);
  ctx.GetDeviceList()->add(rec);
  ctx.GetDeviceList()->add(make_device(2, "CAM", DEVICE_STATE_CLOUD));
  ctx.GetDeviceList()->add(make_device(3, "LOCAL", DEVICE_STATE_LOCAL));
  IPCGroupTreeNode* a = AddGroup("A");
  IPCGroupTreeNode* b = AddGroup("B");
  a->AddChild(group_leaf_make("REC", 0));
  a->AddChild(group_leaf_make("REC", 1));  // not in use
  a->AddChild(group_leaf_make("CAM", 0));
  a->AddChild(group_leaf_make("LOCAL", 0));  // not a cloud member
  b->AddChild(group_leaf_make("CAM", 0));

  ctx.RefreshPreviewList();
  ASSERT_EQ(3, ctx.GetPreviewCount(0));
  IPCDeviceForPreview copy{};
  IPCDeviceForPreview* first = ctx.GetFirstPreview(0, &copy);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(1, first->device_id);
  EXPECT_EQ(0, first->channel_id);
  EXPECT_EQ(DEVICE_TYPE_RECORDER, first->device_type);
  IPCDeviceKey cam = {2, 0, -1};
  EXPECT_EQ(1, ctx.FindPreviewIndex(cam, -1));  // first of its two entries
  int64_t id = 0;
  int32_t ch = 0;
  // Direction 0 steps back, here from CAM at index 1 to REC channel 0 at index 0.
  ctx.FindPreviewNeighbour(cam, -1, 0, &id, &ch);
  EXPECT_EQ(1, id);
  EXPECT_EQ(0, ch);
  IPCDeviceKey rec_key = {1, 0, -1};
  // The first entry has no predecessor: both outputs become -1 and the step does not wrap round to
  // the end.
  ctx.FindPreviewNeighbour(rec_key, 0, 0, &id, &ch);
  EXPECT_EQ(-1, id);
  EXPECT_EQ(-1, ch);
  // A device that is not in the list gives the list's count, 3, and not -1.
  EXPECT_EQ(3, ctx.FindPreviewIndex(IPCDeviceKey{9, 0, -1}, 0));
  EXPECT_EQ(1, ctx.GetPreviewCount(2));
  ctx.ClearCloudPreview();
  EXPECT_EQ(0, ctx.GetPreviewCount(0));
}

// The camera appears once with channel -1 although it has a channel, while the recorder gives one
// entry per enabled channel: 0 and 2, with 1 switched off. The cloud device is left out.
TEST_F(PreviewDiscoveredTest, LocalPreviewHasCamerasOnceAndRecorderChannelsInUse) {
  IPCDevice* rec = make_device(1, "REC", DEVICE_STATE_LOCAL, DEVICE_TYPE_RECORDER, 3);
  rec->GetChannelList()->get(1)->SetEnabled(0);
  ctx.GetDeviceList()->add(rec);
  ctx.GetDeviceList()->add(make_device(2, "CAM", DEVICE_STATE_LOCAL_ONLINE, DEVICE_TYPE_CAMERA, 1));
  ctx.GetDeviceList()->add(make_device(3, "CLOUD", DEVICE_STATE_CLOUD));
  ctx.RefreshLocalPreviewList();
  // Online devices first, then offline ones.
  EXPECT_EQ((std::vector<std::string>{"2/-1", "1/0", "1/2"}), Previews(1));
}

// The first entry is the caller's own copy: a rebuild of the list meanwhile
// (another thread's refresh) leaves it readable and unchanged.
TEST_F(PreviewDiscoveredTest, TheFirstEntryOutlivesARebuildOfItsList) {
  ctx.GetDeviceList()->add(make_device(2, "CAM", DEVICE_STATE_LOCAL_ONLINE, DEVICE_TYPE_CAMERA, 1));
  ctx.RefreshLocalPreviewList();
  IPCDeviceForPreview copy{};
  IPCDeviceForPreview* first = ctx.GetFirstPreview(1, &copy);
  ASSERT_NE(nullptr, first);
  // A second camera makes the rebuilt list differ from the one the copy was taken from.
  ctx.GetDeviceList()->add(make_device(3, "CAM2", DEVICE_STATE_LOCAL_ONLINE, DEVICE_TYPE_CAMERA, 1));
  ctx.RefreshLocalPreviewList();
  EXPECT_EQ(2, first->device_id);
  EXPECT_EQ(-1, first->channel_id);
}

// Six slots are filled; id 0 and the already listed 13 are left out, so four are copied. Recorders
// .9 and .30 lead, then cameras .2 and .10, an order that comparing the addresses as text would
// reverse.
TEST_F(PreviewDiscoveredTest, SortedCopyPutsRecordersFirstAndAddressesInOrder) {
  Slot(0, 10, DEVICE_TYPE_CAMERA, "192.168.1.10");
  Slot(1, 11, DEVICE_TYPE_RECORDER, "192.168.1.30");
  Slot(2, 12, DEVICE_TYPE_CAMERA, "192.168.1.2");
  Slot(3, 13, DEVICE_TYPE_CAMERA, "192.168.1.3");
  Slot(4, 0, DEVICE_TYPE_CAMERA, "192.168.1.1");  // no id: never copied
  Slot(6, 14, DEVICE_TYPE_RECORDER, "192.168.1.9");
  table[6].SubType = -1;  // type and subtype from the type code
  ctx.SetDiscoveredDevices(table);
  ctx.GetDeviceList()->add(make_device(13, "M", DEVICE_STATE_LOCAL));  // already listed

  IPCDeviceBaseInfo out[kDiscoveredSlots];
  ASSERT_EQ(4, ctx.CopyDiscoveredSorted(out, kDiscoveredSlots, 1));
  EXPECT_EQ(14, out[0].DeviceID);
  EXPECT_EQ(1, out[0].Type);
  EXPECT_EQ(1, out[0].SubType);
  EXPECT_EQ(11, out[1].DeviceID);
  EXPECT_EQ(12, out[2].DeviceID);
  EXPECT_EQ(10, out[3].DeviceID);
  // The table itself stays sorted.
  EXPECT_STREQ("192.168.1.9", ctx.GetDiscoveredDevices()[0].IP);
  EXPECT_STREQ("192.168.1.1", ctx.GetDiscoveredDevices()[2].IP);
  EXPECT_STREQ("192.168.1.2", ctx.GetDiscoveredDevices()[3].IP);
  EXPECT_STREQ("192.168.1.10", ctx.GetDiscoveredDevices()[6].IP);
}

TEST(DiscoveredIpOrder, OnlyWellFormedAddressesOrderByValue) {
  const struct {
    const char* ip;
    uint32_t order;
  } cases[] = {{"10.0.0.2", 0x0A000002u},
               {"255.255.255.254", 0xFFFFFFFEu},
               {"4294967296.1.1.1", 0xFFFFFFFFu},
               {"256.1.1.1", 0xFFFFFFFFu},
               {"1.1.1.1x", 0xFFFFFFFFu},
               {"1.1.1", 0xFFFFFFFFu},
               {"", 0xFFFFFFFFu},
               {nullptr, 0xFFFFFFFFu}};
  for (const auto& c : cases) EXPECT_EQ(c.order, discovered_ip_order(c.ip)) << (c.ip ? c.ip : "(null)");
}

TEST_F(PreviewDiscoveredTest, SortedCopyStopsAtTheCapacityButSortsTheWholeTable) {
  Slot(0, 30, DEVICE_TYPE_CAMERA, "10.0.0.3");
  Slot(1, 31, DEVICE_TYPE_CAMERA, "10.0.0.1");
  Slot(2, 32, DEVICE_TYPE_CAMERA, "10.0.0.2");
  ctx.SetDiscoveredDevices(table);
  IPCDeviceBaseInfo out[3] = {};
  out[2].DeviceID = 777;  // beyond the capacity: must stay as it is
  // The two lowest addresses start in slots 1 and 2, so getting 31 and 32 shows that sorting comes
  // before the cut at the capacity.
  EXPECT_EQ(2, ctx.CopyDiscoveredSorted(out, 2, 1));
  EXPECT_EQ(31, out[0].DeviceID);
  EXPECT_EQ(32, out[1].DeviceID);
  EXPECT_EQ(777, out[2].DeviceID);
  EXPECT_STREQ("10.0.0.3", ctx.GetDiscoveredDevices()[2].IP);
  EXPECT_EQ(0, ctx.CopyDiscoveredSorted(out, 0, 1));
  EXPECT_EQ(777, out[2].DeviceID);
  EXPECT_EQ(3, ctx.CopyDiscoveredSorted(nullptr, 0, 1));  // no output: count only
}

TEST_F(PreviewDiscoveredTest, LookupsStopAtTheFirstEmptySlot) {
  // The id is the number formed by the six MAC bytes in the code text, so the lookups by code, MAC
  // and id can all lead to this slot.
  Slot(0, 0xAABBCCDDEEFFLL, DEVICE_TYPE_CAMERA, "10.0.0.1", "HV1AA-BB-CC-DD-EE-FF000");
  Slot(1, 21, DEVICE_TYPE_CAMERA, "10.0.0.2", "HV1ABCDEF1234560000");
  Slot(3, 22, DEVICE_TYPE_CAMERA, "10.0.0.3", "HV1BEHINDEMPTY0000");
  ctx.SetDiscoveredDevices(table);
  IPCDeviceBaseInfo found = {};
  // The four lookups run in order while the array is built and share one output record, so the
  // loop compares their return values; the record's content is checked after a separate call.
  struct {
    const char* name;
    int result;
    int64_t id;
  } cases[] = {{"qr17", ctx.FindDiscoveredByQRCode(&found, "aa-bb-cc-dd-ee-ff"), 0xAABBCCDDEEFFLL},
               {"qr-other", ctx.FindDiscoveredByQRCode(&found, "abcdef123456"), 21},
               {"mac", ctx.FindDiscoveredByMac(&found, "AA:BB:CC:DD:EE:FF"), 0xAABBCCDDEEFFLL},
               {"id", ctx.FindDiscoveredById(&found, 21), 21}};
  for (const auto& c : cases) EXPECT_EQ(1, c.result) << c.name;
  EXPECT_EQ(1, ctx.FindDiscoveredById(&found, 21));
  EXPECT_EQ(21, found.DeviceID);
  // Id 22 is in slot 3, but slot 2 is empty and ends the search before it.
  EXPECT_EQ(0, ctx.FindDiscoveredById(&found, 22));
  EXPECT_EQ(0, ctx.FindDiscoveredByQRCode(&found, "BEHINDEMPTY"));
  EXPECT_EQ(0, ctx.FindDiscoveredByQRCode(&found, ""));
  EXPECT_EQ(-1, ctx.UpdateDiscoveredDevices());
}

}  // namespace
