/*
 * Checks two records that carry device data. A channel entry is filled from a device and an
 * optional channel, copied, and turned into a summary of fixed-size fields. A layout window holds
 * plain words and a blob of its own, and has full and partial copies that differ in the fields
 * they take over.
 */
#include "context/internal/sdk_utils_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "devicemodel/channel.h"
#include "devicemodel/device.h"

namespace {

TEST(sdk_texts_utils_Records, ChannelEntryFromDeviceAndChannel) {
  IPCDevice device;
  device.SetDeviceId(4711);
  device.SetCloudDeviceId("CLOUD-0001");
  device.SetAlias("Front door");
  device.SetType(0);
  device.SetListState(1, 0);
  IPCChannel channel;
  channel.SetChannelId(3);
  channel.SetAlias("Gate");
  channel.SetOnline(1);

  IPCDeviceChannelEntry entry;
  // Without a channel the entry keeps channel id 0 and an empty channel alias, while the flag
  // still follows the list state of the device.
  entry.Fill(&device, nullptr);
  EXPECT_EQ(4711, entry.deviceId);
  EXPECT_STREQ("CLOUD-0001", entry.cloudDeviceId);
  EXPECT_STREQ("Front door", entry.alias);
  EXPECT_STREQ("", entry.channelAlias);
  EXPECT_EQ(0, entry.channelId);
  EXPECT_EQ(1, entry.channelFlag);
  EXPECT_EQ(0, entry.deviceType);

  entry.Fill(&device, &channel);
  EXPECT_STREQ("Gate", entry.channelAlias);
  EXPECT_EQ(3, entry.channelId);
  EXPECT_EQ(1, entry.channelFlag);

  IPCDeviceChannelEntry copy;
  copy.Clear();
  copy.CopyFrom(entry);
  // Compares the whole array, including the bytes after the terminator.
  EXPECT_EQ(0, std::memcmp(&copy.cloudDeviceId, &entry.cloudDeviceId, sizeof copy.cloudDeviceId));
  EXPECT_EQ(entry.deviceId, copy.deviceId);
  EXPECT_STREQ(entry.channelAlias, copy.channelAlias);
  EXPECT_EQ(entry.channelId, copy.channelId);

  IPCDeviceChannelSummary summary;
  // The filling with 0x55 proves that the zero at index 64 was written by ToSummary.
  std::memset(&summary, 0x55, sizeof summary);
  entry.ToSummary(&summary);
  EXPECT_STREQ("CLOUD-0001", summary.cloudDeviceId);
  EXPECT_EQ('\0', summary.cloudDeviceId[64]) << "zero-padded";
  EXPECT_EQ(3, summary.channelId);
  // A negative channel id becomes 0 in the summary.
  entry.channelId = -4;
  entry.ToSummary(&summary);
  EXPECT_EQ(0, summary.channelId);

  device.SetListState(-1, 5);
  entry.Fill(&device, nullptr);
  EXPECT_EQ(0, entry.channelFlag) << "a device in no list";
}

TEST(sdk_texts_utils_Records, ChannelEntryCutsLongAliasesOnCharacters) {
  IPCDevice device;
  device.SetType(1);  // a recorder names itself by its channel 0
  auto* channel = new IPCChannel();
  channel->SetChannelId(0);
  std::string name;
  for (int i = 0; i < 30; ++i) name += "\xE9\x97\xA8";  // 90 bytes of three-byte characters
  channel->SetDisplayName(name.c_str());
  ASSERT_EQ(0, device.GetChannelList()->add(0, channel));
  // The device still gives the full name, so the cut happens in Fill.
  ASSERT_STREQ(name.c_str(), device.GetChannelAlias(0));
  IPCDeviceChannelEntry entry;
  entry.Fill(&device, nullptr);
  // 65 bytes leave 64 for text, and 64 / 3 gives 21 characters or 63 bytes; a plain byte cut would
  // keep 64 and split the last one.
  EXPECT_EQ(63u, std::strlen(entry.alias)) << "21 whole characters fit in 65 bytes";
  EXPECT_EQ(0, std::strncmp(name.c_str(), entry.alias, 63));
}

TEST(sdk_texts_utils_Records, LayoutWindowEmptyingAndCopies) {
  IPCLayoutWindow a;
  EXPECT_EQ(-1, a.slot);
  EXPECT_EQ(-1, a.deviceId);
  EXPECT_EQ(-1, a.further[3]);
  // Length -1 means no blob at all, while 0 further down means an empty one.
  EXPECT_EQ(-1, a.GetBlobLength());

  a.slot = 2;
  a.deviceId = 77;
  a.channelId = 1;
  for (int i = 0; i < 4; ++i) a.further[i] = 10 + i;
  a.word64 = 5;
  ASSERT_EQ(0, a.SetBlob("abc", 3));

  IPCLayoutWindow b;
  b.CopyFrom(a);
  EXPECT_EQ(13, b.further[3]);
  EXPECT_EQ(3, b.GetBlobLength());
  char bytes[4] = {};
  EXPECT_EQ(3, b.ReadBlob(bytes));
  EXPECT_STREQ("abc", bytes);
  EXPECT_TRUE(b.SameChannel(a));

  IPCLayoutWindow placement;
  // 99 marks the one further word that a placement copy leaves alone.
  placement.further[3] = 99;
  placement.CopyPlacementFrom(a);
  EXPECT_EQ(99, placement.further[3]);
  EXPECT_EQ(77, placement.deviceId);
  EXPECT_EQ(12, placement.further[2]);
  EXPECT_EQ(3, placement.GetBlobLength());

  IPCLayoutWindow settings;
  // The settings copy leaves the device id at -1 but takes the fourth further word, word64 and the
  // blob.
  settings.CopySettingsFrom(a);
  EXPECT_EQ(-1, settings.deviceId);
  EXPECT_EQ(13, settings.further[3]);
  EXPECT_EQ(5, settings.word64);
  EXPECT_EQ(3, settings.GetBlobLength());
  EXPECT_FALSE(settings.SameDevice(a));

  a.Clear();
  EXPECT_EQ(-1, a.slot);
  EXPECT_EQ(-1, a.deviceId);
  EXPECT_EQ(-1, a.further[2]);
  EXPECT_EQ(13, a.further[3]) << "emptying keeps the fourth further word";
  EXPECT_EQ(-1, a.GetBlobLength());
  EXPECT_EQ(0, a.ReadBlob(bytes));
  EXPECT_EQ(3, b.GetBlobLength()) << "the copy owns its own bytes";

  b.CopyFrom(b);  // self-copy keeps the blob
  EXPECT_EQ(3, b.ReadBlob(bytes));
  // Swap exchanges the blobs along with the words, so a gets the three bytes and b is left with
  // none.
  b.Swap(a);
  EXPECT_EQ(3, a.GetBlobLength());
  EXPECT_EQ(-1, b.GetBlobLength());
  EXPECT_EQ(77, a.deviceId);

  // A null pointer gives an empty blob whatever the length says, and so does length 0 with a valid
  // pointer.
  ASSERT_EQ(0, a.SetBlob(nullptr, 5));
  EXPECT_EQ(0, a.GetBlobLength());
  ASSERT_EQ(0, a.SetBlob("x", 0));
  EXPECT_EQ(0, a.GetBlobLength());
  // Copy construction takes everything, including the 99 that the placement copy had left in
  // place.
  IPCLayoutWindow assigned = placement;
  EXPECT_EQ(3, assigned.GetBlobLength());
  EXPECT_EQ(99, assigned.further[3]);
}

}  // namespace
