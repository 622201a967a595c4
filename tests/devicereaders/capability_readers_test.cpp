// The capability summaries read from replies of the device stand-in on the
// delivered dictionary: the ModuleSpec block byte for byte, list words to bits,
// capped lists, reads without the clear flag, multi-sensor rows over the common
// block, and a router's wireless summary.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "delivered_device_fixture.h"
#include "devicemodel/capability_blocks.h"
#include "devicemodel/capability_records.h"
#include "support/log_capture.h"
#include "util/hvwlog.h"

namespace {

using readtest::DeliveredDevice;

// Each test hands the fixture a JSON reply as text, gets back the comm id it is stored under, and
// passes that id to a reader of ipc, which fills a struct the caller owns. The reply therefore has
// to exist before the read. Several tests fill the struct with junk or earlier values first, so
// that a check can tell a field the reader wrote or cleared from one it left alone. The helpers
// build the reply's envelope and turn a whole ModuleSpec into hex for comparison.
class CapabilityReaders : public DeliveredDevice {
 protected:
  // The comm id of a reply whose module object is body.
  int32_t R(const char* module, const char* tmpl, const std::string& body) {
    // body is pasted in as raw JSON, so it must be a complete object. With module "function" and
    // body "{}" the reply is {"error_code":0,"function":{}}: a success whose module lacks the
    // section.
    return Reply(module, tmpl, "{\"error_code\":0,\"" + std::string(module) + "\":" + body + "}");
  }
  // keys is a run of JSON members without braces, such as "led":"1", which ends up two objects
  // deep, under function and then module_spec.
  int32_t Summary(const std::string& keys) { return R("function", "module_spec", "{\"module_spec\":{" + keys + "}}"); }

  static std::string Hex(const ModuleSpec& summary) {
    char hex[capability_hex_cap(sizeof(ModuleSpec))];
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value. The hex must come back null-terminated, since the return builds a string
    // from it.
    EXPECT_EQ(0, capability_block_to_hex(&summary, sizeof summary, hex, sizeof hex));
    return hex;
  }
};

TEST_F(CapabilityReaders, ModuleSpecReplyGivesTheGoldenBytes) {
  const int32_t id = Summary(
      "\"app_version\":\"2.1.0\",\"motor\":\"1\",\"network\":[\"wifi\",\"ethernet\"],\"events\":[\"motion\"],"
      "\"fish_eye\":\"1\",\"audio\":[\"speaker\",\"microphone\"],\"streaming_support_versions\":[\"1.0\",\"2.0\"],"
      "\"exstreams\":[\"third_stream\",\"jpeg_stream\"],\"heatmap\":\"1.0\",\"ai_enhance_range\":[\"face_enhance\"],"
      "\"flicker_support_version\":\"2\"");
  ModuleSpec summary;
  std::memset(&summary, 0xab, sizeof summary);  // the clear flag zeroes it first
  // Any byte the reader failed to clear would still be ab here and would break the comparison
  // below, padding between fields included.
  ASSERT_EQ(0, ipc->OnGetModuleSpec(id, &summary, "module_spec", -1, 1));
  // Zeros with these bytes at these offsets (little-endian words, texts with
  // their terminator).
  const struct {
    // Counted in bytes from the start of the struct. Moving, adding or resizing a field shifts the
    // offsets behind it. The eight version texts start at 100 and take 16 bytes each, which puts
    // their count at 228.
    size_t offset;
    const char* hex;
  } patches[] = {
      {0, "322e312e30"},  // app_version "2.1.0"
      {20, "01"},         // motor
      {36, "03"},         // network: ethernet 1 | wifi 2
      {48, "01"},         // event_motion
      {60, "01"},         // fish_eye
      {80, "03"},         // audio: speaker 1 | microphone 2
      {100, "312e30"},    // streaming_support_versions[0] "1.0"
      {116, "322e30"},    // streaming_support_versions[1] "2.0"
      {228, "02"},        // streaming_version_count
      {504, "02"},        // exstreams: third_stream 0, jpeg_stream 2
      {532, "02"},        // exstream_count
      {676, "312e30"},    // heatmap "1.0"
      {788, "01"},        // ai_face_enhance
      {872, "02"},        // flicker_support_version
  };
  // Two hex digits stand for one byte. The first exstream, third_stream, has code 0 and so needs
  // no patch of its own; that it was read shows in the count of 2 at offset 532.
  std::string golden(2 * sizeof(ModuleSpec), '0');
  // As many digits are replaced as are put in, so the length stays fixed. Offset 36 with "03"
  // overwrites characters 72 and 73, the low byte of the network word, and its other three bytes
  // stay zero.
  for (const auto& p : patches) golden.replace(2 * p.offset, std::strlen(p.hex), p.hex);
  EXPECT_EQ(golden, Hex(summary));
}

TEST_F(CapabilityReaders, ListWordsBecomeBitsExactlyAsSpelled) {
  const struct {
    const char* network;
    // ethernet is 1 and wifi is 2, so both give 3. "WiFi" gives 0 because case counts, and the
    // unknown "lte" is skipped without losing the ethernet beside it.
    int32_t bits;
  } cases[] = {
      {"[\"wifi\",\"ethernet\"]", 3},
      {"[\"WiFi\"]", 0},
      {"[\"ethernet\",\"lte\"]", 1},
      {"[]", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.network);
    ModuleSpec summary{};
    const int32_t id = Summary(std::string("\"app_version\":\"1\",\"network\":") + c.network);
    EXPECT_EQ(0, ipc->OnGetModuleSpec(id, &summary, "module_spec", -1, 1));
    EXPECT_EQ(c.bits, summary.network);
  }
}

TEST_F(CapabilityReaders, LongListsAreCutToEightWithOneLogLine) {
  std::string ten = "[";
  // Exstreams are kept as a list of codes, not as bits, so equal words are not merged: ten times
  // jpeg_stream still fills eight entries with 2.
  for (int i = 0; i < 10; ++i) ten += std::string(i > 0 ? "," : "") + "\"jpeg_stream\"";
  ten += "]";
  std::string versions = "[";
  // The versions are numbered v0 to v9 so that the entry at index 7 shows which ones survive the
  // cut: "v7" means the first eight, while keeping the last eight would give "v9".
  for (int i = 0; i < 10; ++i) versions += std::string(i > 0 ? "," : "") + "\"v" + std::to_string(i) + "\"";
  versions += "]";
  const int32_t id = Summary("\"app_version\":\"1\",\"exstreams\":" + ten + ",\"p2p_support_versions\":" + versions);
  ModuleSpec summary{};
  // The capture has to be in place before the read, or the line logged during it would be missed.
  testsupport::LogCapture log(HVLOG_MODULE_ENGINE, HVLOG_ERROR);
  EXPECT_EQ(0, ipc->OnGetModuleSpec(id, &summary, "module_spec", -1, 1));
  EXPECT_EQ(8, summary.exstream_count);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(2, summary.exstreams[i]) << i;
  EXPECT_EQ(8, summary.p2p_version_count);
  EXPECT_STREQ("v7", summary.p2p_support_versions[7]);
  const std::string text = log.Text();
  const std::string line = "module summary has too many exstreams";
  // This must be fatal: if the line were missing, find would return npos, npos + 1 wraps to 0, and
  // the next check would pass for the wrong reason.
  ASSERT_NE(std::string::npos, text.find(line));
  EXPECT_EQ(std::string::npos, text.find(line, text.find(line) + 1));
}

TEST_F(CapabilityReaders, ReadWithoutClearKeepsEarlierBitsAndFields) {
  ModuleSpec summary{};
  ASSERT_EQ(0, ipc->OnGetModuleSpec(Summary("\"app_version\":\"1\",\"network\":[\"wifi\"],\"led\":\"1\","
                                            "\"flicker_support_version\":\"3\""),
                                    &summary, "module_spec", -1, 1));
  // Confirms there is a 3 to lose, otherwise the 0 expected after the second read would prove
  // nothing.
  ASSERT_EQ(3, summary.flicker_support_version);
  // Clear flag 0 makes this read build on the block of the first one: network already holds 2 for
  // wifi, and ethernet adds 1.
  ASSERT_EQ(0, ipc->OnGetModuleSpec(Summary("\"app_version\":\"2\",\"network\":[\"ethernet\"]"), &summary,
                                    "module_spec", -1, 0));
  EXPECT_EQ(3, summary.network);                  // bits are only ever ORed in
  EXPECT_EQ(1, summary.led);                      // a key the reply lacks keeps its field
  EXPECT_EQ(0, summary.flicker_support_version);  // zeroed before every read
  EXPECT_STREQ("2", summary.app_version);
  // A reply without the section: -1, the block as it was.
  EXPECT_EQ(-1, ipc->OnGetModuleSpec(R("function", "module_spec", "{}"), &summary, "module_spec", -1, 0));
  EXPECT_EQ(1, summary.led);
  EXPECT_EQ(-1, ipc->OnGetModuleSpec(-1, nullptr, "module_spec", -1, 0));
}

TEST_F(CapabilityReaders, SensorRowsOverrideTheCommonBlock) {
  // The third linkage word, "Zoom_dual", differs from the second by its capital and must add no
  // bit. The two rows differ on purpose in which keys they carry, so each shows a different part
  // of the merge with the common block.
  const int32_t id = R("multi_sensor", "capability common_module_spec chn_info",
                       "{\"capability\":{\"sensor_num\":\"2\",\"linkage_support_type\":[\"panorama_closeup\","
                       "\"zoom_dual\",\"Zoom_dual\"]},"
                       "\"common_module_spec\":{\"led\":\"1\",\"linkage_capability\":\"1\","
                       "\"device_share\":[\"preview\"]},"
                       "\"chn_info\":[{\"chn_info_1\":{\"sensor_id\":\"10\",\"sensor_type\":\"1\","
                       "\"linkage_capability\":\"0\",\"motor\":\"1\",\"device_share\":[\"msg\"]}},"
                       "{\"chn_info_2\":{\"sensor_id\":\"11\",\"sensor_type\":\"2\",\"fish_eye\":\"1\"}}]}");
  int32_t count = 0, linkage = 0;
  ModuleSpec common;
  std::memset(&common, 0x5a, sizeof common);
  std::vector<HvWSensorChannelInfo_s> sensors;
  EXPECT_EQ(0, ipc->OnGetMultiSensorInfo(id, &count, &linkage, &common, &sensors));
  EXPECT_EQ(2, count);
  EXPECT_EQ(kLinkagePanoramaCloseup | kLinkageZoomDual, linkage);
  EXPECT_EQ(1, common.led);
  EXPECT_EQ(0, common.fish_eye);  // cleared before the read
  EXPECT_EQ(1, common.device_share);
  ASSERT_EQ(2u, sensors.size());
  EXPECT_EQ(10, sensors[0].sensor_id);
  EXPECT_EQ(1, sensors[0].sensor_type);
  EXPECT_EQ(1, sensors[0].module_spec.led);                 // a key the row lacks keeps the common value
  EXPECT_EQ(0, sensors[0].module_spec.linkage_capability);  // the row's own value wins
  EXPECT_EQ(1, sensors[0].module_spec.motor);
  // "preview" in the common block is 1 and "msg" in the row is 4, giving 5.
  EXPECT_EQ(1 | 4, sensors[0].module_spec.device_share);  // row words ORed over the common ones
  EXPECT_EQ(11, sensors[1].sensor_id);
  EXPECT_EQ(2, sensors[1].sensor_type);
  EXPECT_EQ(1, sensors[1].module_spec.fish_eye);
  // This row has no linkage_capability and takes the common 1, although the row before it set its
  // own to 0.
  EXPECT_EQ(1, sensors[1].module_spec.linkage_capability);
  // The motor of the first row must not leak into the second: each row starts from the common
  // block, not from the row before.
  EXPECT_EQ(0, sensors[1].module_spec.motor);
  EXPECT_EQ(-1, ipc->OnGetMultiSensorInfo(id, nullptr, &linkage, &common, &sensors));
}

TEST_F(CapabilityReaders, RouterWirelessSummary) {
  const struct {
    const char* section;
    const char* wlan_bs;
    // A wlan_bs of "1" reads as 1, but "2" reads as 0, so the number is not passed through as it
    // is.
    int32_t want;
  } cases[] = {{"module_spec", "1", 1}, {"module_spec", "2", 0}, {"new_module_spec", "1", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.section) + " " + c.wlan_bs);
    const int32_t id = R("function", c.section,
                         std::string("{\"") + c.section + "\":{\"wlan_bs\":\"" + c.wlan_bs +
                             "\",\"wireless5g_mode\":[\"1\",\"4\",\"6\"]}}");
    HvWRouterWirelessSpec_s summary{};
    // Leftovers in a list the reply doesn't mention. The reader has to empty both the vector and
    // its count, or a caller reusing the struct would see modes of an earlier reply.
    summary.wireless5g_4_mode = {9, 9};
    summary.wireless5g_4_mode_num = 2;
    // Each section name has its own reader, and both must give the same result for the same
    // content.
    const bool fresh = std::string(c.section) == "module_spec";
    EXPECT_EQ(0, fresh ? ipc->OnGetRouterModuleSpec(id, &summary) : ipc->OnGetRouterNewModuleSpec(id, &summary));
    EXPECT_EQ(c.want, summary.wlan_bs);
    EXPECT_EQ(3, summary.wireless5g_mode_num);
    EXPECT_EQ((std::vector<int32_t>{1, 4, 6}), summary.wireless5g_mode);
    EXPECT_EQ(0, summary.wireless5g_4_mode_num);  // replaced by what the reply holds
    EXPECT_TRUE(summary.wireless5g_4_mode.empty());
  }
  EXPECT_EQ(-1, ipc->OnGetRouterModuleSpec(-1, nullptr));
}

}  // namespace
