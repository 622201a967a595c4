// Capability blocks as a stored format (sizes, byte positions, hex text) and the
// IPCDevice rules that pick a block and test single capabilities.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "devicemodel/capability_blocks.h"
#include "devicemodel/device.h"
#include "util/bounded_copy.h"

namespace {

struct CapBlockCase {
  const char* name;
  size_t size;
};

// Gives the stored hex text of a block. The buffer is sized by capability_hex_cap, and the string
// ends at the terminator, so its size is the number of digits. It returns a value, so a failure
// can only be recorded with EXPECT.
std::string CapHexOf(const void* block, size_t size) {
  std::vector<char> text(capability_hex_cap(size));
  EXPECT_EQ(0, capability_block_to_hex(block, size, text.data(), text.size()));
  return std::string(text.data());
}

TEST(CapabilityBlocks, EveryBlockRoundTripsThroughHexAndZeroBlocksAreAllZeroDigits) {
  // The size counts bytes, and the text has two digits for each. The scale block is listed with
  // kScaleStoredBytes and not its sizeof, because only its beginning is stored.
  const CapBlockCase cases[] = {
      {"ModuleSpec", sizeof(ModuleSpec)},
      {"AudioCapability", sizeof(AudioCapability)},
      {"MotorCapability", sizeof(MotorCapability)},
      {"PTZCapability", sizeof(PTZCapability)},
      {"ImageCapability", sizeof(ImageCapability)},
      {"SmartDetection", sizeof(SmartDetection)},
      {"FishEyeCapability", sizeof(FishEyeCapability)},
      {"AICapability", sizeof(AICapability)},
      {"ImageSwitchConfig", sizeof(ImageSwitchConfig)},
      {"ChannelBaseInfo", sizeof(ChannelBaseInfo)},
      {"ScaleStored", kScaleStoredBytes},
  };
  for (const CapBlockCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> zero(c.size, 0);
    std::string zero_hex = CapHexOf(zero.data(), c.size);
    EXPECT_EQ(std::string(2 * c.size, '0'), zero_hex);

    std::vector<unsigned char> block(c.size);
    // The step 37 is odd, so values repeat only after 256 bytes: the block starts 11, 48, 85, in
    // hex 0b3055. Swapped or shifted bytes therefore change the result, and letters occur among
    // the digits.
    for (size_t i = 0; i < c.size; ++i) block[i] = static_cast<unsigned char>(i * 37 + 11);
    std::string hex = CapHexOf(block.data(), c.size);
    ASSERT_EQ(2 * c.size, hex.size());
    for (char ch : hex) EXPECT_FALSE(ch >= 'A' && ch <= 'F') << "stored hex is lower case";
    // Filled with 0xEE, so bytes the reader fails to write do not pass for zeros.
    std::vector<unsigned char> back(c.size, 0xEE);
    EXPECT_EQ(0, capability_block_from_hex(hex.c_str(), back.data(), c.size));
    EXPECT_EQ(0, memcmp(block.data(), back.data(), c.size));
  }
}

TEST(CapabilityBlocks, FieldsLandAtTheirStoredBytePositionsLittleEndian) {
  ModuleSpec ms{};
  ms.multi_sensor = 1;
  // Four different bytes make the order visible: the low byte 04 is stored first.
  ms.max_channels = 0x01020304;
  str_copy_field(ms.cloud_storage_version, "2.0");
  std::string hex = CapHexOf(&ms, sizeof(ms));
  // A byte offset times two is the digit position, and a 4-byte field takes 8 digits. These
  // offsets belong to the stored format: moving a field would make texts already stored load into
  // the wrong fields.
  EXPECT_EQ("01000000", hex.substr(796 * 2, 8));
  EXPECT_EQ("04030201", hex.substr(40 * 2, 8));
  // The characters '2', '.', '0' and the terminator.
  EXPECT_EQ("322e3000", hex.substr(740 * 2, 8));

  FishEyeCapability fe{};
  fe.top_display_mode_count = 5;
  fe.wall_display_mode_count = 3;
  fe.circle_center_x = 1.0f;
  std::string fe_hex = CapHexOf(&fe, sizeof(fe));
  EXPECT_EQ("05000000", fe_hex.substr(28 * 2, 8));
  EXPECT_EQ("03000000", fe_hex.substr(44 * 2, 8));
  // 1.0f has the bits 3f800000, stored from the low byte up.
  EXPECT_EQ("0000803f", fe_hex.substr(64 * 2, 8));

  PTZCapability ptz{};
  ptz.overlap_width_percent = 1.0;
  // A double takes 8 bytes, so 16 digits: 1.0 is 3ff0000000000000 read backwards by bytes.
  EXPECT_EQ("000000000000f03f", CapHexOf(&ptz, sizeof(ptz)).substr(80 * 2, 16));
}

TEST(CapabilityBlocks, StoredTextEdgeCases) {
  MotorCapability m;
  // Filled with a non-zero pattern, so the clearing by an empty text can be seen.
  memset(&m, 0x5A, sizeof(m));
  EXPECT_EQ(0, capability_block_from_hex("", &m, sizeof(m)));  // unused column
  MotorCapability zero{};
  EXPECT_EQ(0, memcmp(&zero, &m, sizeof(m)));
  EXPECT_EQ(0, capability_block_from_hex(nullptr, &m, sizeof(m)));

  // Text that is not hexadecimal gives -1, and the block holds zeros afterwards, so a caller that
  // goes on reads no capability.
  EXPECT_EQ(-1, capability_block_from_hex("zz000000", &m, sizeof(m)));
  EXPECT_EQ(0, memcmp(&zero, &m, sizeof(m)));

  // A short text fills what it covers; a long one stops at the block size.
  EXPECT_EQ(1, capability_block_from_hex("0700000008", &m, sizeof(m)));
  // The first four bytes, 07 00 00 00, make 7. The single byte 08 is the low byte of the next
  // field, whose other bytes are 0. The result 1 tells that text and block differ in length,
  // though the data was used.
  EXPECT_EQ(7, m.x_coord_min);
  EXPECT_EQ(8, m.x_coord_max);
  // Eight digits, that is four bytes, more than the block holds.
  std::string long_text(2 * sizeof(m) + 8, '1');
  EXPECT_EQ(1, capability_block_from_hex(long_text.c_str(), &m, sizeof(m)));

  char small[8];
  // 8 characters have room for only three bytes of a block and the terminator.
  EXPECT_EQ(-1, capability_block_to_hex(&m, sizeof(m), small, sizeof(small)));
}

TEST(CapabilityBlocks, ScaleCapabilityKeepsSixteenPairsButStoresOnlyTheFirst) {
  std::vector<std::string> texts;
  // Entry i reads (i + 1)/(i + 2), so the sixteenth and last one kept is 16/17, and 17/18 onwards
  // is dropped.
  for (int i = 0; i < 20; ++i) texts.push_back(std::to_string(i + 1) + "/" + std::to_string(i + 2));
  std::vector<const char*> ptrs;
  // The pointers are collected in a second loop, once texts has stopped growing; growth could move
  // the strings and leave them dangling.
  for (const std::string& t : texts) ptrs.push_back(t.c_str());
  IPCDevice dev;
  dev.SetPlaybackScaleCapability(ptrs.data(), 20);
  EXPECT_EQ(16, dev.GetScaleCount());
  EXPECT_EQ(16, dev.GetScaleCapability()->pairs[15].numerator);
  EXPECT_EQ(17, dev.GetScaleCapability()->pairs[15].denominator);

  std::string stored = CapHexOf(dev.GetScaleCapability(), kScaleStoredBytes);
  ScaleCapability back;
  // The result is 1 because the stored text covers only the start of the block. The first pair
  // comes back and the next one reads 0.
  ASSERT_EQ(1, capability_block_from_hex(stored.c_str(), &back, sizeof(back)));
  EXPECT_EQ(1, back.pairs[0].numerator);
  EXPECT_EQ(2, back.pairs[0].denominator);
  EXPECT_EQ(0, back.pairs[1].numerator);

  ScalePair p{};
  // A scale needs a '/' and a denominator that fits 32 bits; otherwise the result is -1.
  EXPECT_EQ(-1, capability_parse_scale("half", &p));
  EXPECT_EQ(0, capability_parse_scale("1/4", &p));
  EXPECT_EQ(4, p.denominator);
  EXPECT_EQ(-1, capability_parse_scale("1/99999999999", &p));
  EXPECT_EQ(-1, capability_parse_scale("1/", &p));
}

// The minor part is added as a whole number, so "1.10" is 10 + 10 = 20, equal to "2.0" and above
// "1.9". Reading stops at a second dot, and a minor part that is no number counts as 0. Results
// that do not fit stay at INT32_MAX: 214748364.6 gives 2147483646, and .7 and .8 both give the
// limit.
TEST(CapabilityBlocks, VersionsCompareAsMajorTimesTenPlusMinor) {
  const struct {
    const char* text;
    int32_t number;
  } cases[] = {{"1.10", 20},
               {"2.0", 20},
               {"1.9", 19},
               {"2", 20},
               {"1.0", 10},
               {"", 0},
               {"x", 0},
               {nullptr, 0},
               {"1.2.3", 12},
               {"1.x", 10},
               // Device texts with any number of digits never wrap below the real value.
               {"999999999", INT32_MAX},
               {"900000000", INT32_MAX},
               {"214748364.7", INT32_MAX},
               {"214748364.8", INT32_MAX},
               {"214748364.6", 2147483646},
               {"1.99999999999999999999", INT32_MAX},
               {"99999999999999999999999.1", INT32_MAX}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.number, capability_version_number(c.text)) << (c.text ? c.text : "(null)");
  }
}

TEST(CapabilityBlocks, FishEyeFillUsesTheGetterLayoutAndCutsCounts) {
  // The flat value list is read by position. r0 and r1 hold installation modes and r2 tells how
  // many of them count; r3 to r7 hold the top display modes with their count in r8, and r9 to r11
  // the wall modes with theirs in r12.
  int32_t r[20] = {};
  r[0] = 1;
  r[1] = 0;
  r[2] = 2;                                        // two installation modes: 1 and 0
  for (int i = 0; i < 9; ++i) r[3 + i] = 100 + i;  // r8 overwritten below
  // More than the five top modes there is room for, so the count is cut to 5; the 7 in r12 is cut
  // to 3 in the same way.
  r[8] = 9;
  r[9] = 21;
  r[10] = 22;
  r[11] = 23;
  r[12] = 7;
  r[13] = 5000;
  // Fractions come as whole ten-thousandths: 5000 is 0.5, and r17 to r19 give 1.0, 2.0 and 0.25.
  r[14] = 3;
  r[15] = 0;
  // This one is turned round: 0 gives video_type 1, and 1 gives 0.
  r[16] = 4;
  r[17] = 10000;
  r[18] = 20000;
  r[19] = 2500;
  FishEyeCapability fe;
  fish_eye_capability_from_values(r, &fe);
  // The mode's value picks the flag, not its position: r0 = 1 sets set_mode1 and r1 = 0 sets
  // set_mode0.
  EXPECT_EQ(1, fe.set_mode0);
  EXPECT_EQ(1, fe.set_mode1);
  EXPECT_EQ(5, fe.top_display_mode_count);
  EXPECT_EQ(100, fe.top_display_modes[0]);
  EXPECT_EQ(104, fe.top_display_modes[4]);
  EXPECT_EQ(3, fe.wall_display_mode_count);
  EXPECT_EQ(21, fe.wall_display_modes[0]);
  EXPECT_EQ(23, fe.wall_display_modes[2]);
  EXPECT_FLOAT_EQ(0.5f, fe.invalid_pixel);
  EXPECT_EQ(3, fe.osd_in_video);
  EXPECT_EQ(1, fe.video_type);
  EXPECT_EQ(4, fe.center_calibration);
  EXPECT_FLOAT_EQ(1.0f, fe.circle_center_x);
  EXPECT_FLOAT_EQ(2.0f, fe.circle_center_y);
  EXPECT_FLOAT_EQ(0.25f, fe.radius);

  r[2] = 1;  // only r0 counts
  r[15] = 1;
  // A negative count becomes 0, so loops over the modes do not run.
  r[8] = -3;
  // fe is used again with its old content, so the fill must also clear set_mode0 and not just set
  // flags.
  fish_eye_capability_from_values(r, &fe);
  EXPECT_EQ(0, fe.set_mode0);
  EXPECT_EQ(1, fe.set_mode1);
  EXPECT_EQ(0, fe.video_type);
  EXPECT_EQ(0, fe.top_display_mode_count);
}

// ---------------------------------------------------------------- block rules

class CapRuleTest : public ::testing::Test {
 protected:
  // Adds channels with ids 0..n-1.
  void AddCapChannels(int n) {
    // The id is set before the channel is added, since Ch and the device look channels up by id. A
    // failed ASSERT leaves only this helper, and the test continues with fewer channels.
    for (int i = 0; i < n; ++i) {
      IPCChannel* c = new IPCChannel();
      c->SetChannelId(i);
      ASSERT_EQ(0, dev.GetChannelList()->add(c));
    }
  }
  IPCChannel* Ch(int id) { return dev.GetChannelList()->FindById(id); }
  IPCDevice dev;
};

TEST_F(CapRuleTest, ModuleSpecRulePicksDeviceCommonOrChannelBlock) {
  AddCapChannels(4);
  // Blocks are compared by address: the getter returns the device's own block, which other tests
  // here write through. A single camera gives that block whatever channel is asked for.
  EXPECT_EQ(dev.GetDeviceModuleSpec(), dev.GetModuleSpec(3));  // single camera
  dev.SetMultiSensor(1);
  EXPECT_EQ(dev.GetCommonModuleSpec(), dev.GetModuleSpec(-1));
  EXPECT_EQ(Ch(2)->GetModuleSpec(), dev.GetModuleSpec(2));
  // With several sensors, an unknown channel gives null and does not fall back to the common
  // block, so callers have to check.
  EXPECT_EQ(nullptr, dev.GetModuleSpec(9));
}

// A single camera serves these blocks from the device, even for a channel id. A recorder or a
// multi-sensor device serves them from the channel, and an unknown channel gives null.
TEST_F(CapRuleTest, ChannelBlockRuleServesRecordersAndMultiSensorFromTheChannel) {
  AddCapChannels(3);
  EXPECT_EQ(dev.GetMotorCapability(-1), dev.GetMotorCapability(2));  // camera: device block
  dev.SetType(DEVICE_TYPE_RECORDER);
  EXPECT_EQ(Ch(2)->GetMotorCapability(), dev.GetMotorCapability(2));
  EXPECT_NE(Ch(2)->GetFishEyeCapability(), dev.GetFishEyeCapability(-1));
  EXPECT_EQ(nullptr, dev.GetImageCapability(7));
  dev.SetType(DEVICE_TYPE_CAMERA);
  dev.SetMultiSensor(1);
  EXPECT_EQ(Ch(1)->GetAICapability(), dev.GetAICapability(1));
}

TEST_F(CapRuleTest, CommonFirstTakesTheCommonKeyThenTheChannelKey) {
  AddCapChannels(2);
  dev.SetMultiSensor(1);
  EXPECT_EQ(0, dev.IsSupportFishEyePrivate(1));
  Ch(1)->GetModuleSpec()->fish_eye = 1;
  EXPECT_EQ(1, dev.IsSupportFishEyePrivate(1));
  EXPECT_EQ(0, dev.IsSupportFishEyePrivate(0));
  // With -1 only the common key can answer, because there is no channel to fall back to.
  EXPECT_EQ(0, dev.IsSupportFishEyePrivate(-1));  // no common key, no channel
  // A common key that is set answers for all channels, so channel 0 now gives 1 though its own key
  // is still 0.
  dev.GetCommonModuleSpec()->fish_eye = 1;
  EXPECT_EQ(1, dev.IsSupportFishEyePrivate(0));
  EXPECT_EQ(1, dev.IsSupportFishEyePrivate(-1));
  // A single device reads only its own key.
  dev.SetMultiSensor(0);
  // The common key and channel 1's key are both still 1 here; the result is 0 because the device's
  // own block was not touched.
  EXPECT_EQ(0, dev.IsSupportFishEyePrivate(1));
}

TEST_F(CapRuleTest, RecorderFallbackReadsTheChannelCapabilityFlags) {
  AddCapChannels(3);
  dev.SetType(DEVICE_TYPE_RECORDER);
  // Flag positions count from 1, so position n is character n - 1 of the text. Positions 0 and 257
  // lie outside the 256 flags and give 0.
  std::string flags(256, '0');
  flags[15] = '1';  // position 16: motor
  Ch(2)->SetCapabilityFlags(flags.c_str());
  // The first argument is the force switch, the second the channel id. The recorder's module keys
  // are unset, so the answer comes from the flags of channel 2 alone.
  EXPECT_EQ(1, dev.IsSupportMotorPrivate(0, 2));
  EXPECT_EQ(0, dev.IsSupportMotorPrivate(0, 1));
  EXPECT_EQ(0, dev.IsSupportPTZPrivate(0, 2));
  flags[7] = '1';  // position 8: PTZ
  Ch(2)->SetCapabilityFlags(flags.c_str());
  EXPECT_EQ(1, dev.IsSupportPTZPrivate(0, 2));
  EXPECT_EQ(0, Ch(2)->HasCapabilityFlag(0));
  EXPECT_EQ(0, Ch(2)->HasCapabilityFlag(257));
  // A camera never falls back.
  dev.SetType(DEVICE_TYPE_CAMERA);
  EXPECT_EQ(0, dev.IsSupportMotorPrivate(0, 2));
}

TEST_F(CapRuleTest, SharedCloudDevicesAreGatedByThePermissionBitUnlessForced) {
  AddCapChannels(3);
  dev.SetType(DEVICE_TYPE_RECORDER);
  std::string flags(256, '0');
  flags[15] = '1';
  Ch(2)->SetCapabilityFlags(flags.c_str());
  dev.SetListState(1, 0);
  dev.SetShareFlag(1);
  // The channel does have the motor flag; the missing permission bit alone turns the answer to 0,
  // and force skips that check.
  Ch(2)->SetSharePermission(0);
  EXPECT_EQ(0, dev.IsSupportMotorPrivate(0, 2));
  EXPECT_EQ(1, dev.IsSupportMotorPrivate(1, 2));
  Ch(2)->SetSharePermission(SHARE_PERM_PTZ);
  EXPECT_EQ(1, dev.IsSupportMotorPrivate(0, 2));
  // All bits but the PTZ one, so the test depends on that bit and not on the word being non-zero.
  Ch(2)->SetSharePermission(~SHARE_PERM_PTZ);
  EXPECT_EQ(0, dev.IsSupportMotorPrivate(0, 2));

  // Tests without a permission bit give 0 to shared devices.
  dev.GetDeviceModuleSpec()->download = MS_DOWNLOAD_CONDENSE_VIDEO;
  dev.SetType(DEVICE_TYPE_CAMERA);
  EXPECT_EQ(0, dev.IsSupportCondenseVideo(0));
  EXPECT_EQ(1, dev.IsSupportCondenseVideo(1));
  // With the share flag off the capability shows again without force.
  dev.SetShareFlag(0);
  EXPECT_EQ(1, dev.IsSupportCondenseVideo(0));
  // Local storage: the device word's bit 1.
  dev.SetShareFlag(1);
  dev.GetDeviceModuleSpec()->local_storage = 1;
  // Channel -1 addresses the permission word of the device itself.
  dev.SetSharePermission(SHARE_PERM_LOCAL_STORAGE, -1);
  EXPECT_EQ(1, dev.IsSupportLocalStorage(0, -1));
  dev.SetSharePermission(0, -1);
  EXPECT_EQ(0, dev.IsSupportLocalStorage(0, -1));
}

// A stored 0 means no value was given, and 6 is used. A single device reads its own block; a
// multi-sensor device reads the common key first, then the channel's.
TEST_F(CapRuleTest, ArmingScheduleDefaultsToSix) {
  EXPECT_EQ(6, dev.GetArmingScheduleMaxNum(-1));
  dev.GetDeviceModuleSpec()->arming_schedule_max_num = 3;
  EXPECT_EQ(3, dev.GetArmingScheduleMaxNum(-1));
  AddCapChannels(1);
  dev.SetMultiSensor(1);
  // The 3 in the device block no longer counts once the device has several sensors, so the default
  // returns.
  EXPECT_EQ(6, dev.GetArmingScheduleMaxNum(0));
  Ch(0)->GetModuleSpec()->arming_schedule_max_num = 4;
  EXPECT_EQ(4, dev.GetArmingScheduleMaxNum(0));
  dev.GetCommonModuleSpec()->arming_schedule_max_num = 8;
  EXPECT_EQ(8, dev.GetArmingScheduleMaxNum(0));
}

TEST_F(CapRuleTest, VersionTests) {
  const struct {
    const char* version;
    int service2;
    int above10;
  } cases[] = {{"2.0", 1, 1}, {"1.9", 0, 1}, {"1.10", 1, 1}, {"1.0", 0, 0}, {"1.1", 0, 1}, {"", 0, 0}};
  // The expected values follow the number major times ten plus minor: service version 2 needs at
  // least 20, which "1.10" reaches, and the storage test needs more than 10, so "1.0" fails and
  // "1.1" passes.
  for (const auto& c : cases) {
    str_copy_field(dev.GetDeviceModuleSpec()->cloud_storage_version, c.version);
    EXPECT_EQ(c.service2, dev.IsCloudServiceVersion2()) << c.version;
    EXPECT_EQ(c.above10, dev.IsCloudStorageVersionAbove10()) << c.version;
  }
  // This check orders versions differently: as major times ten plus minor, "2.05" would be 25 and
  // pass 21, yet here it counts as below 2.1.
  const struct {
    const char* version;
    int v21;
  } api[] = {{"2.1", 1}, {"3.0", 1}, {"2.10", 1}, {"2.0", 0}, {"2.05", 0}, {"1.9", 0}};
  for (const auto& c : api) {
    str_copy_field(dev.GetDeviceModuleSpec()->storage_api_version, c.version);
    EXPECT_EQ(c.v21, dev.IsStorageApiVersion21()) << c.version;
  }
  // The greeter key holds a version text and not a flag; "1.0" is enough, "0.9" is not.
  str_copy_field(dev.GetDeviceModuleSpec()->greeter, "1.0");
  EXPECT_EQ(1, dev.IsSupportGreeter(-1));
  str_copy_field(dev.GetDeviceModuleSpec()->greeter, "0.9");
  EXPECT_EQ(0, dev.IsSupportGreeter(-1));
}

// The result is a comparison and not an index. In these rows it agrees with the last, highest
// entry against the wanted 2.0: 2.1 gives 1, 2.0 gives 0 and 1.0 gives -1. An empty list gives -1
// too.
TEST_F(CapRuleTest, FindSortedRelayVersionTable) {
  const struct {
    std::vector<const char*> list;
    int result;
  } cases[] = {
      {{"1.0", "1.3", "2.1"}, 1}, {{"1.0", "2.0"}, 0}, {{"1.0", "2.0", "2.1"}, 1}, {{"1.0"}, -1}, {{}, -1},
  };
  for (const auto& c : cases) {
    ModuleSpec* ms = dev.GetDeviceModuleSpec();
    // All rows use the same block, so entries of a longer row before must not stay behind.
    memset(ms->relay_support_versions, 0, sizeof(ms->relay_support_versions));
    ms->relay_version_count = static_cast<int32_t>(c.list.size());
    for (size_t i = 0; i < c.list.size(); ++i) str_copy_field(ms->relay_support_versions[i], c.list[i]);
    EXPECT_EQ(c.result, dev.FindSortedRelayVersion("2.0")) << "list size " << c.list.size();
  }
  // A count beyond the list width reads only the eight entries.
  str_copy_field(dev.GetDeviceModuleSpec()->relay_support_versions[0], "1.0");
  dev.GetDeviceModuleSpec()->relay_version_count = 1000;
  EXPECT_EQ(-1, dev.FindSortedRelayVersion("9.9"));
  EXPECT_EQ(1, dev.HasRelayVersion("1.0"));
}

TEST_F(CapRuleTest, FishEyeSupportNeedsAnInstallationMode) {
  dev.GetDeviceModuleSpec()->fish_eye = 1;
  // The module key alone is not enough: no installation mode has been set yet. Below, r2 = 1 makes
  // r0 count, which sets mode 1.
  EXPECT_EQ(0, dev.IsSupportFishEye(-1));
  int32_t r[20] = {};
  r[0] = 1;
  r[2] = 1;
  dev.SetFishEyeCapabilityFromValues(r);
  EXPECT_EQ(1, dev.IsSupportFishEye(-1));
  EXPECT_EQ(0, dev.GetFishEyeModeWord(-1));
  EXPECT_EQ(1, dev.GetFishEyeModeCount(-1));
}

TEST_F(CapRuleTest, AudioCapabilityMapsRateCodesAndSetsVoiceCallMode) {
  AudioCapability in{};
  in.device_flag1 = 1;
  // The count comes from the caller and may exceed the five places, so it must be cut before it is
  // used to walk the rates.
  in.rate_count = 7;  // cut to 5
  const int32_t codes[5] = {0, 1, 2, 4, 9};
  memcpy(in.rates, codes, sizeof(codes));
  in.encode_count = 2;
  in.encode_types[0] = 5;
  in.encode_types[1] = 6;
  dev.SetAudioCapability(in);
  EXPECT_EQ(5, dev.GetAudioRateCount());
  // Rate codes are replaced by rates in hertz: 0 is 8000, 1 is 16000, 2 is 22050 and 4 is 48000.
  // The unknown code 9 becomes 0 but keeps its place, so a reader of the list has to expect zeros.
  const int32_t want[5] = {8000, 16000, 22050, 48000, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(want[i], dev.GetAudioRates()[i]);
  EXPECT_EQ(6, dev.GetAudioEncodeTypes()[1]);
  EXPECT_EQ(1, dev.GetBaseInfo()->VoiceCallMode);

  IPCDevice bell;
  // The subtype is set before the audio block goes in; with subtype 4 the same block leaves the
  // voice call mode at 0.
  bell.SetSubType(4);
  bell.SetAudioCapability(in);
  EXPECT_EQ(0, bell.GetBaseInfo()->VoiceCallMode);
}

}  // namespace
