// Channel records and the channel list: lookup, reset, copies that keep
// capability blocks, plans and the fish-eye fill.
#include <gtest/gtest.h>

#include <cstring>

#include "devicemodel/channel.h"

namespace {

// The same number goes into two separate blocks, the motor capability and the module spec, so a
// test can tell from either which record a block came from. Each caller hands the new record
// straight to a list's add and does not delete it.
IPCChannel* ChanMake(int32_t id, int32_t motor_preset) {
  IPCChannel* c = new IPCChannel();
  c->SetChannelId(id);
  c->GetMotorCapability()->preset = motor_preset;
  c->GetModuleSpec()->max_channels = motor_preset;
  c->SetOnline(1);
  return c;
}

// The list accepts two records with id 4, and the lookup gives a because it was added first. Both
// records are online from the start, yet IsChannelInUse(4) is 0 until SetEnabled(1), so the answer
// follows the enabled flag and not the online one. An unknown id gives 0.
TEST(ChannelList, FindByIdReturnsTheFirstMatchOrNull) {
  IPCChannelList list;
  IPCChannel* a = ChanMake(4, 1);
  IPCChannel* b = ChanMake(4, 2);
  ASSERT_EQ(0, list.add(a));
  ASSERT_EQ(0, list.add(b));
  EXPECT_EQ(a, list.FindById(4));
  EXPECT_EQ(nullptr, list.FindById(5));
  EXPECT_EQ(0, list.IsChannelInUse(4));
  a->SetEnabled(1);
  EXPECT_EQ(1, list.IsChannelInUse(4));
  EXPECT_EQ(0, list.IsChannelInUse(5));
}

TEST(ChannelList, CopyChannelsWithoutReplaceKeepsTheBlocksOfKnownIds) {
  IPCChannelList source;
  source.add(ChanMake(0, 10));
  source.add(ChanMake(1, 11));
  source.add(ChanMake(2, 12));
  source.get(1)->SetAlias("from source");
  IPCChannelList dest;
  // The destination shares only id 1 with the source and has an id 7 of its own. After the copy
  // the list follows the source's order 0, 1, 2, and id 7 is gone.
  dest.add(ChanMake(1, 91));
  dest.add(ChanMake(7, 97));

  ASSERT_EQ(0, IPCChannelList::CopyChannels(&source, &dest, 0));
  ASSERT_EQ(3, dest.count());
  EXPECT_EQ(0, dest.get(0)->GetChannelId());
  EXPECT_EQ(10, dest.get(0)->GetMotorCapability()->preset);  // new id: source blocks
  EXPECT_EQ(91, dest.get(1)->GetMotorCapability()->preset);  // known id keeps its blocks
  EXPECT_EQ(91, dest.get(1)->GetModuleSpec()->max_channels);
  EXPECT_STREQ("from source", dest.get(1)->GetAlias());  // base info from the source
  EXPECT_EQ(12, dest.get(2)->GetMotorCapability()->preset);
  EXPECT_EQ(nullptr, dest.FindById(7));
  EXPECT_NE(source.get(1), dest.get(1));  // copies, not shared records

  // With the last argument 1 the source's blocks win for known ids too, so the preset of id 1 goes
  // from 91 to 11.
  ASSERT_EQ(0, IPCChannelList::CopyChannels(&source, &dest, 1));
  EXPECT_EQ(11, dest.get(1)->GetMotorCapability()->preset);
}

TEST(ChannelList, CopyOntoItselfKeepsTheList) {
  IPCChannelList list;
  list.add(ChanMake(0, 1));
  list.add(ChanMake(1, 2));
  // The same list on both sides must be caught before the destination is emptied, or its two
  // records would be lost. It counts as success, while a null source gives -1.
  EXPECT_EQ(0, IPCChannelList::CopyChannels(&list, &list, 0));
  EXPECT_EQ(2, list.count());
  EXPECT_EQ(-1, IPCChannelList::CopyChannels(nullptr, &list, 0));
}

TEST(ChannelList, MergeCopiesBlocksIntoKnownIdsAndAppendsOthers) {
  IPCChannelList source;
  source.add(ChanMake(1, 21));
  source.add(ChanMake(5, 25));
  source.get(0)->SetAlias("new alias");
  IPCChannelList dest;
  dest.add(ChanMake(1, 1));
  dest.get(0)->SetAlias("old alias");
  // Id 1 is known, so its preset goes from 1 to 21 in place. Id 5 is unknown, so it is appended as
  // a whole record at index 1.
  ASSERT_EQ(0, IPCChannelList::MergeChannels(&source, &dest));
  ASSERT_EQ(2, dest.count());
  EXPECT_EQ(21, dest.get(0)->GetMotorCapability()->preset);
  EXPECT_STREQ("old alias", dest.get(0)->GetAlias());  // only blocks move
  EXPECT_EQ(5, dest.get(1)->GetChannelId());
  EXPECT_EQ(25, dest.get(1)->GetMotorCapability()->preset);
}

TEST(Channel, ResetClearsSettingsButKeepsRoiSpareAndTours) {
  IPCChannel c;
  EXPECT_EQ(-1, c.GetSharePermission());
  ROIRegionInfo roi{};
  roi.level = 77;
  c.SetROIRegionInfo(roi);
  c.SetSpareText("spare");
  c.SetModelText("model");
  c.SetSharePermission(3);
  c.GetPresetList()->addCopy(IPCPRESET_s{1, 0, 0, "p", 0, 0, {}});
  c.GetTourList()->addCopy(IPCTOUR_s{});
  c.GetAICapability()->family_face_max_num = 9;
  c.Reset();
  // The reset value is -1, the same as in a new record, and not 0 as for the other cleared
  // settings.
  EXPECT_EQ(-1, c.GetSharePermission());
  EXPECT_EQ(77, c.GetROIRegionInfo()->level);
  EXPECT_STREQ("spare", c.GetSpareText());
  EXPECT_STREQ("", c.GetModelText());
  EXPECT_EQ(0, c.GetPresetList()->count());
  EXPECT_EQ(1, c.GetTourList()->count());
  EXPECT_EQ(0, c.GetAICapability()->family_face_max_num);
}

TEST(Channel, SetFishEyeCapabilityCopiesAtMostFiveTopModes) {
  IPCChannel c;
  int32_t r[20] = {};
  r[8] = 9;
  // Words 3 to 7 get 40 to 44 while word 8 asks for nine modes. The count is held at five, so the
  // last mode kept is word 7 with 44.
  for (int i = 0; i < 5; ++i) r[3 + i] = 40 + i;
  r[15] = 0;
  c.SetFishEyeCapability(r);
  const FishEyeCapability* f = c.GetFishEyeCapability();
  EXPECT_EQ(5, f->top_display_mode_count);
  EXPECT_EQ(44, f->top_display_modes[4]);
  EXPECT_EQ(1, f->video_type);
}

TEST(Channel, SetPlansKeepsAtMostSeven) {
  const struct {
    int given;
    int kept;
  } cases[] = {{3, 3}, {7, 7}, {9, 7}, {0, 0}};
  for (const auto& k : cases) {
    HvArrayList<HvWPlan_s> plans;
    for (int i = 0; i < k.given; ++i) plans.addCopy(HvWPlan_s{1, i, 2, 0, 1});
    IPCChannel c;
    // A plan already in the list shows that SetPlans replaces and does not append: three given
    // plans leave three, not four, and an empty list leaves none.
    c.GetPlanList()->addCopy(HvWPlan_s{});
    c.SetPlans(&plans);
    EXPECT_EQ(k.kept, c.GetPlanList()->count()) << k.given;
    if (k.kept > 0) {
      EXPECT_NE(plans.get(0), c.GetPlanList()->get(0));
    }
  }
}

TEST(Channel, ValuePairsAndVmsAudioWords) {
  IPCChannel c;
  c.SetValueA(5, 1);
  c.SetValueA(6, 2);
  c.SetValueB(7, 3);  // any kind other than 1 is the kind-2 member
  EXPECT_EQ(5, c.GetValueA(1));
  EXPECT_EQ(6, c.GetValueA(2));
  EXPECT_EQ(7, c.GetValueB(2));
  // The offset of value_a inside the base info is fixed at 736 bytes. A field added or resized
  // ahead of it can shift it and fail here.
  EXPECT_EQ(736, static_cast<int>(reinterpret_cast<char*>(&c.GetBaseInfo()->value_a[0]) -
                                  reinterpret_cast<char*>(c.GetBaseInfo())));

  const int32_t mic[kMicrophoneVmsWords] = {1, 2, 3, 4, 5, 6, 7, 8};
  c.SetMicrophoneFromVms(mic);
  // The copy is taken from the current microphone words, so it has to follow SetMicrophoneFromVms.
  // Eight words were given, so word 7 is 8 and word 8 stays 0.
  c.KeepMicrophoneCopy();
  EXPECT_EQ(8, c.GetMicrophoneCopy()->words[7]);
  EXPECT_EQ(0, c.GetMicrophoneCopy()->words[8]);
  const int32_t spk[kSpeakerVmsWords] = {9, 8, 7};
  c.SetSpeakerFromVms(spk);
  EXPECT_EQ(7, c.GetSpeakerInfo()->words[2]);
}

TEST(Channel, CopyFromLeavesListsAndModelText) {
  IPCChannel s;
  s.SetChannelId(3);
  s.SetModelText("src model");
  s.SetSwVersion("V1.2");
  s.GetSmartDetection()->cry_detection = 1;
  s.GetPresetList()->addCopy(IPCPRESET_s{1, 0, 0, "p", 0, 0, {}});
  IPCChannel d;
  d.SetModelText("dst model");
  // The base info and the smart detection block are copied, but the model text and the preset list
  // stay as the destination had them.
  IPCChannel::CopyFrom(&s, &d);
  EXPECT_EQ(3, d.GetChannelId());
  EXPECT_STREQ("V1.2", d.GetSwVersion());
  EXPECT_EQ(1, d.GetSmartDetection()->cry_detection);
  EXPECT_STREQ("dst model", d.GetModelText());
  EXPECT_EQ(0, d.GetPresetList()->count());
}

}  // namespace
