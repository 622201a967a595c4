/*
 * Checks that device, capability, channel, group and preset rows survive a trip through the store
 * of a DevDb. Each case opens its own database, fills objects in memory, writes them and then
 * loads into fresh objects to compare. Between those steps a second raw connection reads single
 * values or edits rows, so the checks see what was committed to the file and can plant data the
 * store would not write itself. For devices, the list is loaded first, because the capability and
 * channel loads fill in the devices it holds.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "devdb_test_support.h"
#include "devicemodel/channel.h"
#include "devicemodel/device.h"
#include "devicemodel/device_list.h"
#include "devicemodel/group_tree_helpers.h"

namespace {

using devdbtest::DevDb;
using gttest::tree_add_group;
using gttest::tree_add_leaf;
using gttest::tree_names;

// The list keeps this same pointer, so callers go on setting fields after the add and the later
// write sees them. No test deletes the device itself.
IPCDevice* rows_device(IPCDEVICELIST* list, int64_t id, int32_t state) {
  IPCDevice* d = new IPCDevice();
  d->SetDeviceId(id);
  d->SetState(state);
  list->add(d);
  return d;
}

// Follows two stored devices and one that must not be stored through a write, a raw edit of the
// rows and a load.
TEST(devdb_DeviceRows, RoundTripKeepsFieldsAndDropsSecrets) {
  DevDb db;
  // ASSERT ends the test on a failed store call, since the later steps would have nothing to work
  // on; EXPECT lets the remaining comparisons run.
  ASSERT_EQ(0, db.Open());
  IPCDEVICELIST list;
  IPCDevice* a = rows_device(&list, 1, DEVICE_STATE_CLOUD_ONLINE);
  // The quotes would end a text literal early if the name were pasted into SQL unescaped.
  a->SetAlias("Tom's 'front' door");
  a->SetUsername("admin");
  a->SetPassword("secret");
  a->SetSubType(4);
  a->SetVoiceCallMode(1);
  a->SetIP("192.168.1.9");
  a->SetCloudDeviceId("CLOUD-1");
  a->SetChannelsHidden("0101");
  a->SetListState(0, 4);  // also a member of kind 4
  a->SetCloudServiceState(3);
  IPCDevice* b = rows_device(&list, 2, DEVICE_STATE_LOCAL);
  b->SetCloudServiceState(4);
  b->SetVoiceCallMode(1);
  // State 0 plus kind 3 leaves this device with no kind that is stored, so it gets no row and the
  // load below finds two devices, not three.
  IPCDevice* only3 = rows_device(&list, 3, 0);
  only3->SetListState(0, 3);
  // Taken before the write, so that a write which strips kinds 3 and 4 from the records
  // themselves, and not just from the stored value, is caught.
  const int32_t a_state = a->GetState();
  const int32_t only3_state = only3->GetState();
  ASSERT_EQ(0, db.store.WriteDeviceList(&list));

  // Kinds 3 and 4 never reach the table; the records keep them.
  EXPECT_EQ(a_state, a->GetState());
  // Device 3 has no row at all, yet its record must come out of the write unchanged.
  EXPECT_EQ(only3_state, only3->GetState());
  EXPECT_EQ(std::to_string(DEVICE_STATE_CLOUD_ONLINE), db.Value("SELECT State FROM IPCDEVICE WHERE DeviceID = 1"));
  EXPECT_EQ("<none>", db.Value("SELECT State FROM IPCDEVICE WHERE DeviceID = 3"));
  // In SQL, joining with NULL gives NULL, which Value would return as "<null>". A lone "|"
  // therefore proves that both columns hold empty text.
  EXPECT_EQ("|", db.Value("SELECT Username || '|' || Password FROM IPCDEVICE "
                          "WHERE DeviceID = 1"));
  EXPECT_EQ("0",
            db.Value("SELECT VoiceCallMode FROM IPCDEVICE WHERE DeviceID = 1"));  // subtype
                                                                                  // 4 flips
  EXPECT_EQ("1", db.Value("SELECT VoiceCallMode FROM IPCDEVICE WHERE DeviceID = 2"));

  // An old row with a stored user name reads back without it.
  ASSERT_EQ(0, devdbtest::sql_exec(db.path, "UPDATE IPCDEVICE SET Username = 'root', Password = 'pw'"));
  // A row another build wrote without the service state reads as none.
  ASSERT_EQ(0, devdbtest::sql_exec(db.path, "UPDATE IPCDEVICE SET CloudServiceState = NULL WHERE DeviceID = 2"));
  IPCDEVICELIST loaded;
  ASSERT_EQ(0, db.store.LoadDeviceList(&loaded));
  ASSERT_EQ(2, loaded.count());
  // Picks the devices by id, so the test does not depend on the order in which the load returns
  // rows.
  IPCDevice* la = loaded.get(0)->GetDeviceId() == 1 ? loaded.get(0) : loaded.get(1);
  IPCDevice* lb = la == loaded.get(0) ? loaded.get(1) : loaded.get(0);
  EXPECT_STREQ("Tom's 'front' door", la->GetAlias());
  EXPECT_STREQ("", la->GetUsername());
  EXPECT_STREQ("", la->GetPassword());
  // The row of device 1 holds 0, but the load flips it back for subtype 4: 1 is stored as 0 and
  // read as 1. Device 2 has no such subtype and keeps 1 both ways.
  EXPECT_EQ(1, la->GetVoiceCallMode());
  EXPECT_EQ(1, lb->GetVoiceCallMode());
  EXPECT_STREQ("192.168.1.9", la->GetIP());
  EXPECT_STREQ("CLOUD-1", la->GetCloudDeviceId());
  // Only the first four characters are compared; what follows them in the loaded text is left
  // open.
  EXPECT_EQ(0, strncmp("0101", la->GetChannelsHidden(), 4));
  EXPECT_EQ(1, la->IsInList(0));
  // Kind 4 was set on the record before the write, but it was masked out of the stored state, so a
  // loaded device is not in that list.
  EXPECT_EQ(0, la->IsInList(4));
  EXPECT_EQ(0, la->GetHttpsSupport());  // NULL column reads 0
  EXPECT_EQ(3, la->GetCloudServiceState());
  // Device 2 was written with 4, so a 0 here comes from the NULL put into its row, while device 1
  // still reads its 3.
  EXPECT_EQ(0, lb->GetCloudServiceState());
}

// One device with capability data and one without are written, to show which of them gets
// capability and channel rows.
TEST(devdb_DeviceRows, CapabilityAndChannelRows) {
  DevDb db;
  ASSERT_EQ(0, db.Open());
  IPCDEVICELIST list;
  IPCDevice* rec = rows_device(&list, 10, DEVICE_STATE_CLOUD);
  rec->SetCapabilityComplete(1);
  rec->SetFirmwareVersion("V1.2");
  rec->GetAudioCapability()->control_flag = 0x5a;
  rec->SetLinkageSupportType(3);
  for (int32_t ch = 0; ch < 2; ++ch) {
    IPCChannel* c = new IPCChannel();
    c->GetBaseInfo()->channel_id = ch;
    // Gives each channel its own value, 0x10 and 0x11, so a load that mixes up the channels'
    // blocks fails the last check.
    c->GetImageSwitchConfig()->rotate_type = 0x10 + ch;
    rec->GetChannelList()->add(c);
  }
  IPCDevice* plain = rows_device(&list, 11, DEVICE_STATE_CLOUD);  // no capability data
  // This device has a channel too, yet the channel count below is 2 and not 3: without capability
  // data its channels are not stored either.
  plain->GetChannelList()->add(new IPCChannel());
  ASSERT_EQ(0, db.store.WriteDeviceList(&list));
  ASSERT_EQ(0, db.store.WriteDeviceCapability(&list));
  ASSERT_EQ(0, db.store.WriteChannelInfo(&list));
  EXPECT_EQ("1", db.Value("SELECT COUNT(*) FROM IPCDeviceCapability"));
  EXPECT_EQ("2", db.Value("SELECT COUNT(*) FROM IPCChannelInfo"));
  EXPECT_EQ("",
            db.Value("SELECT CommonModuleSpec FROM IPCDeviceCapability"));  // single sensor
  // The block is stored as hex text, two characters for each byte, hence twice the size of the
  // struct.
  EXPECT_EQ(std::to_string(2 * sizeof(ModuleSpec)), db.Value("SELECT length(ModuleSpec) FROM IPCDeviceCapability"));
  EXPECT_EQ("16", db.Value("SELECT length(ScaleCapability) FROM IPCDeviceCapability"));

  IPCDEVICELIST loaded;
  ASSERT_EQ(0, db.store.LoadDeviceList(&loaded));
  // Must follow the list load, as it fills the devices already in the list.
  ASSERT_EQ(0, db.store.LoadDeviceCapability(&loaded));
  ASSERT_EQ(0, db.store.LoadChannelInfo(&loaded));
  IPCDevice* lr = loaded.get(0)->GetDeviceId() == 10 ? loaded.get(0) : loaded.get(1);
  EXPECT_STREQ("V1.2", lr->GetFirmwareVersion());
  EXPECT_EQ(0x5a, lr->GetAudioCapability()->control_flag);
  EXPECT_EQ(3, lr->GetLinkageSupportType());
  // The load marks the device, so its capability data can be told apart as coming from the store.
  EXPECT_EQ(1, lr->GetCapabilityFromStore());
  ASSERT_EQ(2, lr->GetChannelList()->count());
  EXPECT_EQ(1, lr->GetChannelList()->get(1)->GetChannelId());
  EXPECT_EQ(0x11, lr->GetChannelList()->get(1)->GetImageSwitchConfig()->rotate_type);
}

// After the list's load the pages it read leave the cache; what is loaded
// stays, and the next load reads the file again. A store never opened refuses.
TEST(devdb_DeviceRows, ReleaseCacheGivesBackThePagesOfALoad) {
  DevDb db;
  ASSERT_EQ(0, db.Open());
  IPCDEVICELIST list;
  // Forty devices with four channels each give the loads 40 capability rows and 160 channel rows
  // to read.
  for (int64_t id = 1; id <= 40; ++id) {
    IPCDevice* d = rows_device(&list, id, DEVICE_STATE_CLOUD);
    d->SetCapabilityComplete(1);
    d->SetFirmwareVersion("V1.2");
    for (int32_t ch = 0; ch < 4; ++ch) {
      IPCChannel* c = new IPCChannel();
      c->GetBaseInfo()->channel_id = ch;
      d->GetChannelList()->add(c);
    }
  }
  ASSERT_EQ(0, db.store.WriteDeviceList(&list));
  ASSERT_EQ(0, db.store.WriteDeviceCapability(&list));
  ASSERT_EQ(0, db.store.WriteChannelInfo(&list));
  // The second round loads through the same open store after its cache was released, which shows
  // that the release does not break the connection.
  for (int round = 0; round < 2; ++round) {
    IPCDEVICELIST loaded;
    ASSERT_EQ(0, db.store.LoadDeviceList(&loaded));
    ASSERT_EQ(0, db.store.LoadDeviceCapability(&loaded));
    ASSERT_EQ(0, db.store.LoadChannelInfo(&loaded));
    // SQLite counts the memory it holds across the whole process. Nothing else uses SQLite between
    // the two readings, so a drop comes from ReleaseCache.
    const sqlite3_int64 cached = sqlite3_memory_used();
    ASSERT_EQ(0, db.store.ReleaseCache());
    EXPECT_LT(sqlite3_memory_used(), cached) << "round " << round;
    ASSERT_EQ(40, loaded.count());
    EXPECT_EQ(4, loaded.get(39)->GetChannelList()->count());
    EXPECT_STREQ("V1.2", loaded.get(39)->GetFirmwareVersion());
  }
  IPCSqlContext closed;
  EXPECT_EQ(-1, closed.ReleaseCache());
}

// Corrupt or tampered hex never writes past a block: the block is zeroed
// instead.
TEST(devdb_DeviceRows, CorruptHexLeavesBlocksZeroed) {
  DevDb db;
  ASSERT_EQ(0, db.Open());
  IPCDEVICELIST list;
  IPCDevice* d = rows_device(&list, 5, DEVICE_STATE_CLOUD);
  d->SetCapabilityComplete(1);
  d->GetAudioCapability()->control_flag = 7;
  d->GetChannelList()->add(new IPCChannel());
  ASSERT_EQ(0, db.store.WriteDeviceList(&list));
  ASSERT_EQ(0, db.store.WriteDeviceCapability(&list));
  ASSERT_EQ(0, db.store.WriteChannelInfo(&list));
  // Decodes to 1500 bytes of 0xaa.
  const std::string long_hex(3000, 'a');
  // Each entry breaks the hex in a different way: too long for the block, one digit short of whole
  // bytes, and the right length with characters that are not hex digits.
  struct Case {
    const char* column;
    std::string text;
  } cases[] = {
      {"ModuleSpec", long_hex},
      {"AudioCapability", std::string(2 * sizeof(AudioCapability) - 1, 'a')},  // odd length
      {"MotorCapability", std::string(2 * sizeof(MotorCapability), 'z')},      // not hex
  };
  // The table has a single row here, so the updates need no WHERE. The texts are only letters and
  // can go between quotes as they are.
  for (const Case& c : cases) {
    ASSERT_EQ(0, devdbtest::sql_exec(
                     db.path, std::string("UPDATE IPCDeviceCapability SET ") + c.column + " = '" + c.text + "'"));
  }
  ASSERT_EQ(0, devdbtest::sql_exec(db.path, "UPDATE IPCChannelInfo SET AICapability = '" + long_hex + "'"));
  IPCDEVICELIST loaded;
  ASSERT_EQ(0, db.store.LoadDeviceList(&loaded));
  IPCDevice* l = loaded.get(0);
  l->GetAudioCapability()->control_flag = 9;  // proves the block is rewritten
  // Returns 0 although the columns are corrupt: a bad block costs only its own data and does not
  // fail the load.
  ASSERT_EQ(0, db.store.LoadDeviceCapability(&loaded));
  ASSERT_EQ(0, db.store.LoadChannelInfo(&loaded));
  const ModuleSpec zero_spec{};
  // The whole block must be zero. Keeping the part of the long text that fits would leave 0xaa
  // bytes and fail here.
  EXPECT_EQ(0, memcmp(&zero_spec, l->GetDeviceModuleSpec(), sizeof zero_spec));
  EXPECT_EQ(0, l->GetAudioCapability()->control_flag);
  const AICapability zero_ai{};
  ASSERT_EQ(1, l->GetChannelList()->count());
  EXPECT_EQ(0, memcmp(&zero_ai, l->GetChannelList()->get(0)->GetAICapability(), sizeof zero_ai));
}

// Takes a tree with a nested group through write, load, rename and a second write after a group is
// removed.
TEST(devdb_GroupRows, WriteLoadRenameAndRewrite) {
  DevDb db;
  ASSERT_EQ(0, db.Open());
  std::unique_ptr<IPCGroupTreeNode> root(IPCGroupTreeNode::CreateRoot());
  IPCGroupTreeNode* g1 = tree_add_group(root.get(), "G1", "Bob's room");
  tree_add_group(root.get(), "G2");
  tree_add_leaf(g1, "D1", -1);
  tree_add_leaf(g1, "REC", -2);
  IPCGroupTreeNode* sub = tree_add_group(g1, "S");
  tree_add_leaf(sub, "D9", 3);
  ASSERT_EQ(0, db.store.WriteGroupTree(root.get(), 0, 0));
  // One row for each node below the root: G1, G2, D1, REC, S and D9. The root itself has none and
  // appears only as a parent id.
  EXPECT_EQ("6", db.Value("SELECT COUNT(*) FROM IPCDEVICEGROUP"));
  EXPECT_EQ("<none>", db.Value("SELECT 1 FROM IPCDEVICEGROUP WHERE GroupID = 'Root_Group_ID'"));
  // A group row carries a placeholder device id and channel -1 where a leaf has its own. G2 is the
  // second child of the root, so its order is 1, counted from 0.
  EXPECT_EQ("Default_Device_ID_For_Group|-1|Root_Group_ID|1", db.Value("SELECT DeviceID || '|' || ChannelID || '|' || "
                                                                       "ParentGroupID || '|' || IDOrder "
                                                                       "FROM IPCDEVICEGROUP WHERE GroupID = 'G2'"));

  std::unique_ptr<IPCGroupTreeNode> loaded(IPCGroupTreeNode::CreateRoot());
  ASSERT_EQ(0, db.store.LoadGroupTree(loaded.get(), 0));
  EXPECT_EQ((std::vector<std::string>{"G1", "G2"}), tree_names(loaded.get()));
  IPCGroupTreeNode* lg1 = loaded->FindGroup("G1", 0);
  // Leaves show as id and channel, groups as the id alone; D1 and REC keep their negative
  // channels.
  EXPECT_EQ((std::vector<std::string>{"D1/-1", "REC/-2", "S"}), tree_names(lg1));
  EXPECT_STREQ("Bob's room", lg1->GetGroupInfo()->GroupName);
  // Both counts cover the two leaves D1 and REC; the subgroup S is not included.
  EXPECT_EQ(2, lg1->GetGroupInfo()->itemCount);
  EXPECT_EQ(2, lg1->GetGroupInfo()->deviceCount);
  EXPECT_EQ((std::vector<std::string>{"D9/3"}), tree_names(loaded->FindGroup("S", 1)));
  // The other list type is apart.
  std::unique_ptr<IPCGroupTreeNode> other(IPCGroupTreeNode::CreateRoot());
  ASSERT_EQ(0, db.store.LoadGroupTree(other.get(), 1));
  EXPECT_EQ(0, other->GetChildCount());

  g1->GetGroupInfo()->SetName("Ann's 'den'");
  // Updates the stored name without another WriteGroupTree; the quotes in the new name must
  // survive here as well.
  ASSERT_EQ(0, db.store.RenameGroup(g1, 0));
  EXPECT_EQ("Ann's 'den'", db.Value("SELECT GroupName FROM IPCDEVICEGROUP WHERE GroupID = 'G1'"));

  // G1 removed: no row keeps it, or its subgroup, as parent.
  std::unique_ptr<IPCGroupTreeNode> g1_probe(new IPCGroupTreeNode(*g1));
  // The probe is a separate copy, so the node used for matching is not the one being taken out of
  // the tree.
  root->RemoveMatching(g1_probe.get(), 0);
  ASSERT_EQ(0, db.store.WriteGroupTree(root.get(), 0, 0));
  // Only G2 is left. The rows of D1, REC, S and D9 went with G1, though the tree passed in no
  // longer mentions any of them.
  EXPECT_EQ("1", db.Value("SELECT COUNT(*) FROM IPCDEVICEGROUP"));
}

// Stores one order, then applies it to a tree built in another order that also has nodes the file
// does not know.
TEST(devdb_GroupRows, StoredOrderIsApplied) {
  DevDb db;
  ASSERT_EQ(0, db.Open());
  std::unique_ptr<IPCGroupTreeNode> stored(IPCGroupTreeNode::CreateRoot());
  tree_add_group(stored.get(), "B");
  IPCGroupTreeNode* sa = tree_add_group(stored.get(), "A");
  tree_add_leaf(sa, "y", 0);
  tree_add_leaf(sa, "x", 0);
  ASSERT_EQ(0, db.store.WriteGroupTree(stored.get(), 0, 0));

  std::unique_ptr<IPCGroupTreeNode> now(IPCGroupTreeNode::CreateRoot());
  IPCGroupTreeNode* a = tree_add_group(now.get(), "A");
  tree_add_group(now.get(), "B");
  tree_add_group(now.get(), "C");
  tree_add_leaf(a, "x", 0);
  tree_add_leaf(a, "y", 0);
  tree_add_leaf(a, "z", 0);
  // Known nodes take their stored order, B before A and y before x. Nodes without a row, C and z,
  // come ahead of them, so A, B, C becomes C, B, A.
  EXPECT_EQ(0, db.store.ApplyStoredGroupOrder(now.get(), nullptr, 0));
  EXPECT_EQ((std::vector<std::string>{"C", "B", "A"}), tree_names(now.get()));
  EXPECT_EQ((std::vector<std::string>{"z/0", "y/0", "x/0"}), tree_names(a));

  // Written with the reorder flag, the stored rows follow the applied order.
  ASSERT_EQ(0, db.store.WriteGroupTree(now.get(), 0, 1));
  EXPECT_EQ("C,B,A", db.Value("SELECT group_concat(GroupID, ',') FROM (SELECT GroupID FROM "
                              "IPCDEVICEGROUP "
                              "WHERE ParentGroupID = 'Root_Group_ID' ORDER BY IDOrder)"));
}

// A tampered file whose group is its own parent loads a bounded tree.
TEST(devdb_GroupRows, CyclicRowsStayBounded) {
  DevDb db;
  ASSERT_EQ(0, db.Open());
  // The first row puts L under the root and the second puts L under itself, so following children
  // by parent id would lead back to L without end.
  ASSERT_EQ(0, devdbtest::sql_exec(db.path,
                                   "INSERT INTO IPCDEVICEGROUP VALUES (0, "
                                   "'Default_Device_ID_For_Group', -1, 'L', "
                                   "'Root_Group_ID', 'loop', 0, '');"
                                   "INSERT INTO IPCDEVICEGROUP VALUES (0, "
                                   "'Default_Device_ID_For_Group', -1, 'L', "
                                   "'L', 'loop', 0, '')"));
  std::unique_ptr<IPCGroupTreeNode> root(IPCGroupTreeNode::CreateRoot());
  // The load reports the loop with -1 but still leaves a usable tree, in which L hangs once under
  // the root.
  EXPECT_EQ(-1, db.store.LoadGroupTree(root.get(), 0));
  EXPECT_EQ(1, root->GetChildCount());
  ASSERT_EQ(0, db.store.WriteGroupTree(root.get(), 0, 0));  // still writable
}

// Counts the node itself and everything below it, so a root with two groups gives 3. It ends only
// on a tree without loops, which the load has to deliver.
int32_t TreeNodes(IPCGroupTreeNode* node) {
  int32_t n = 1;
  for (int32_t i = 0; i < node->GetChildCount(); ++i) n += TreeNodes(node->GetChild(i));
  return n;
}

// A group stored in several places (under two parents, under itself, or in a
// loop of two) is loaded once, the load reporting the file as corrupt, and a
// rewrite deletes its rows once and succeeds.
TEST(devdb_GroupRows, GroupStoredInSeveralPlacesIsWalkedOnce) {
  // The values shared by every group row; each case appends the group id, the parent id and the
  // rest.
  const std::string row = "INSERT INTO IPCDEVICEGROUP VALUES (0, 'Default_Device_ID_For_Group', -1, ";
  // The expected count follows the distinct groups, not the rows: "two parents" has three rows,
  // but A and B plus the root make 3, and "own child" has two rows for L alone, giving 2.
  const struct {
    const char* name;
    std::string rows;
    int32_t nodes;  // the root and each stored group once
  } cases[] = {
      {"two parents",
       row + "'A', 'Root_Group_ID', 'a', 0, '');" + row + "'B', 'Root_Group_ID', 'b', 1, '');" + row +
           "'A', 'B', 'a', 0, '')",
       3},
      {"own child", row + "'L', 'Root_Group_ID', 'l', 0, '');" + row + "'L', 'L', 'l', 0, '')", 2},
      {"loop of two",
       row + "'A', 'Root_Group_ID', 'a', 0, '');" + row + "'B', 'A', 'b', 0, '');" + row + "'A', 'B', 'a', 0, '')", 3},
  };
  for (const auto& c : cases) {
    // A new database for each case, so rows of an earlier case cannot add to the counts.
    DevDb db;
    ASSERT_EQ(0, db.Open());
    ASSERT_EQ(0, devdbtest::sql_exec(db.path, c.rows)) << c.name;
    std::unique_ptr<IPCGroupTreeNode> root(IPCGroupTreeNode::CreateRoot());
    EXPECT_EQ(-1, db.store.LoadGroupTree(root.get(), 0)) << c.name;
    EXPECT_EQ(c.nodes, TreeNodes(root.get())) << c.name;

    // A root without children means that no stored group is wanted, so the write has to find and
    // delete every row, including those that point at each other.
    std::unique_ptr<IPCGroupTreeNode> empty(IPCGroupTreeNode::CreateRoot());
    EXPECT_EQ(0, db.store.WriteGroupTree(empty.get(), 0, 0)) << c.name;
    EXPECT_EQ("0", db.Value("SELECT COUNT(*) FROM IPCDEVICEGROUP")) << c.name;
  }
}

// Covers the size limits of the parameter blob, the skipping of ids below 1, the order on load and
// the capacity of the load into an array.
TEST(devdb_Presets, BlobsNamesAndOrder) {
  DevDb db;
  ASSERT_EQ(0, db.Open());
  HvArrayList<IPCPRESET_s> list;
  // Ids and orders are deliberately out of step with the list order: the entries go in as 3, 1, 2
  // and must come back as 1, 2, 3.
  struct Case {
    int32_t id, order, size;
  } cases[] = {{3, 2, 0}, {1, 0, 256}, {0, 5, 4}, {-2, 6, 4}, {2, 1, 17}};
  for (const Case& c : cases) {
    IPCPRESET_s p{};
    p.PresetID = c.id;
    p.IDOrder = c.order;
    p.DisplayParamsSize = c.size;
    // Each byte depends on its index and the preset id. For id 1, index 254 holds 255 and index
    // 255 wraps to 0.
    for (int32_t i = 0; i < c.size; ++i) p.DisplayParams[i] = static_cast<uint8_t>(i + c.id);
    snprintf(p.PresetName, sizeof p.PresetName, "gate %d", c.id);
    // The list takes a copy, as p is a local that ends with each pass.
    list.addCopy(p);
  }
  // The load and the delete below must name the same 7 and -1 to reach these presets.
  ASSERT_EQ(0, db.store.WritePresetOrder(&list, 7, -1));
  // Starts at a value no count can have, so a call that leaves it untouched is noticed.
  int32_t count = -1;
  ASSERT_EQ(0, db.store.CountPresetOrder(&count));
  EXPECT_EQ(3, count);  // ids 0 and below are skipped
  EXPECT_EQ("0", db.Value("SELECT length(DisplayParams) FROM IPCPRESETORDER "
                          "WHERE PresetID = 3"));
  // Empty parameters are stored as a blob of length 0 and not as NULL, for which typeof would give
  // "null".
  EXPECT_EQ("blob", db.Value("SELECT typeof(DisplayParams) FROM IPCPRESETORDER "
                             "WHERE PresetID = 3"));

  HvArrayList<IPCPRESET_s> loaded;
  ASSERT_EQ(0, db.store.LoadPresetOrder(&loaded, 7, -1));
  ASSERT_EQ(3, loaded.count());
  EXPECT_EQ(1, loaded.get(0)->PresetID);  // IDOrder order
  EXPECT_EQ(256, loaded.get(0)->DisplayParamsSize);
  EXPECT_EQ(255, loaded.get(0)->DisplayParams[254]);
  EXPECT_STREQ("gate 1", loaded.get(0)->PresetName);
  EXPECT_EQ(17, loaded.get(1)->DisplayParamsSize);
  EXPECT_EQ(0, loaded.get(2)->DisplayParamsSize);

  // A stored size above the field or above the blob is clamped to both.
  ASSERT_EQ(0, devdbtest::sql_exec(db.path,
                                   "UPDATE IPCPRESETORDER SET DisplayParamsSize = 300 "
                                   "WHERE PresetID = 1;"
                                   "UPDATE IPCPRESETORDER SET DisplayParamsSize = 300 "
                                   "WHERE PresetID = 2"));
  HvArrayList<IPCPRESET_s> clamped;
  ASSERT_EQ(0, db.store.LoadPresetOrder(&clamped, 7, -1));
  // Preset 1 comes down from 300 to its 256 bytes and preset 2 to the 17 its blob holds. A larger
  // size would claim bytes that were never loaded.
  EXPECT_EQ(256, clamped.get(0)->DisplayParamsSize);
  EXPECT_EQ(17, clamped.get(1)->DisplayParamsSize);

  ASSERT_EQ(0, db.store.DeletePreset(7, -1, 2));
  IPCPresetFileEntry entries[4];
  int32_t n = 0;
  // Two presets, 1 and 3, remain after the delete. Filling the array with the first is still a
  // success, not an error.
  ASSERT_EQ(0, db.store.LoadAllPresetOrder(entries, 1, &n));
  EXPECT_EQ(1, n);  // stops at the capacity
  // Cleared so the second result does not lean on the first.
  n = 0;
  ASSERT_EQ(0, db.store.LoadAllPresetOrder(entries, 4, &n));
  EXPECT_EQ(2, n);
  // No preset here was given a file URL, and the entry reads as empty text.
  EXPECT_STREQ("", entries[0].FileUrl);
}

}  // namespace
