// The recorder channel-management and video stream readers on replies of the
// device stand-in over the delivered dictionary: row numbers from row names,
// the add result, label positions, the stream-limit and stream-configuration
// tables and the resolution rows of a recorder channel.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "delivered_device_fixture.h"
#include "devicemodel/recorder_channel_records.h"
#include "devicemodel/video_stream_records.h"

namespace {

// Runs the readers on replies written out in the tests. Each test turns a JSON body into a reply
// id with R, passes that id to a reader of ipc and checks the record it filled.
class RecorderVideoReaders : public readtest::DeliveredDevice {
 protected:
  // Puts the body under the module's name next to an error_code of 0, so a test writes only the
  // module's content. The tmpl text lists the sections the reply holds, separated by spaces, as in
  // "added_list probe_list".
  int32_t R(const char* module, const char* tmpl, const std::string& body) {
    return Reply(module, tmpl, "{\"error_code\":0,\"" + std::string(module) + "\":" + body + "}");
  }
  // The codes of frame rates (fps + 65536).
  static void ExpectRates(const HvWVideoCapability_s& c, std::initializer_list<int32_t> fps) {
    size_t i = 0;
    // A rate of 25 is expected as the code 65561. The index is printed on failure because the
    // order of the rates is part of the check.
    for (int32_t f : fps) EXPECT_EQ(HVWCOMMHLIPC::FrameRateToCode(f), c.frame_rates[i++]) << i;
    // The list must end in a zero, so the caller has to pass a record that was zeroed before the
    // read.
    EXPECT_EQ(0, c.frame_rates[i]) << "one more than expected";
  }
};

TEST_F(RecorderVideoReaders, ChannelRowsAndAddResult) {
  // The row is named chn_info_5 while its id key says 0, so the test can tell which of the two the
  // reader uses.
  const int32_t id =
      R("chm", "chn_info",
        R"({"chn_info":[{"chn_info_5":{"id":"0","name":"Yard","online":"1","resolution":"704*576",)"
        R"("passwd_strength":"high","ip":"192.168.1.70","mac":"00-11-22-33-44-66","capability":"7"}}]})");
  HvWChmChannelInfo_s info{};
  EXPECT_EQ(0, ipc->OnGetChmChannelInfo(id, 0, &info));
  EXPECT_EQ(5, info.id);  // from the row's name
  EXPECT_STREQ("Yard", info.name);
  // Here "1" gives 1, while in the added list of the next test "2" gives 1. The two online texts
  // are therefore read differently.
  EXPECT_EQ(1, info.online);
  EXPECT_EQ(1, info.resolution);
  // The text "high" comes back as a number, as the resolution text does above.
  EXPECT_EQ(2, info.passwd_strength);
  EXPECT_EQ(static_cast<int32_t>(0xC0A80146), info.ip);
  // The capability stays text in this record; the added list below reads it as the number 12.
  EXPECT_STREQ("7", info.capability);

  // An add result without error_code leaves the other outputs.
  int32_t code = -7, channel = -7;
  // Seventeen bytes hold the longest dotted address, 15 characters, and its end. The starting text
  // and the -7 values show whether a failed read wrote anything.
  char ip[17] = "unchanged";
  // The row does carry chn_id and ip, yet without error_code the read fails with -1 and neither is
  // copied out.
  EXPECT_EQ(-1, ipc->OnGetChmAddResult(R("chm", "result", R"({"result":[{"result_1":{"chn_id":"3","ip":"1.2.3.4"}}]})"),
                                       &code, &channel, ip, sizeof ip));
  EXPECT_EQ(-7, channel);
  EXPECT_STREQ("unchanged", ip);
  // The return value tells only whether the reply could be read. It is 0 here although the
  // recorder itself reports -3, so a caller has to look at both.
  EXPECT_EQ(0, ipc->OnGetChmAddResult(
                   R("chm", "result", R"({"result":[{"result_1":{"error_code":"-3","chn_id":"3","ip":"1.2.3.4"}}]})"),
                   &code, &channel, ip, sizeof ip));
  EXPECT_EQ(-3, code);  // the caller judges the recorder's code
  EXPECT_EQ(3, channel);
  EXPECT_STREQ("1.2.3.4", ip);
}

TEST_F(RecorderVideoReaders, AddedAndDiscoveredCameras) {
  const int32_t id = R(
      "chm", "added_list probe_list",
      R"({"added_list":[{"added_list_1":{"id":"2","online":"2","capability":"12","port":"80",)"
      R"("mac":"00-11-22-33-44-55","username":"admin"}}],)"
      R"("probe_list":[{"probe_list_1":{"new_device":"1","ip":"192.168.1.9","status":"1","mac":"00-11-22-33-44-77"}}]})");
  // One slot for each table, matching the counts of 1 passed to the reader. Both tables are filled
  // from a single reply.
  HvWChmAddedDevice_s added[1] = {};
  HvWChmProbeDevice_s probed[1] = {};
  ipc->OnGetChmDeviceLists(id, added, 1, probed, 1);
  EXPECT_EQ(1, added[0].online);  // "2" is the second label
  EXPECT_EQ(12, added[0].capability);
  EXPECT_STREQ("80", added[0].port);
  // The six hex pairs are packed into one number with the first pair highest, so 00-11-22-33-44-55
  // becomes 0x001122334455.
  EXPECT_EQ(0x001122334455LL, added[0].mac);
  EXPECT_EQ(1, probed[0].new_device);
  EXPECT_STREQ("192.168.1.9", probed[0].ip);
  EXPECT_EQ(0x001122334477LL, probed[0].mac);
  // Null arrays with a count of 1 are an error, while a count of 0 in the next call is a valid
  // request for no rows.
  EXPECT_EQ(-1, ipc->OnGetChmDeviceLists(id, nullptr, 1, nullptr, 1));
  EXPECT_EQ(0, ipc->OnGetChmDeviceLists(id, added, 0, probed, 0));  // nothing to read
}

TEST_F(RecorderVideoReaders, LimitAndConfTablesFilterInTheirOwnOrder) {
  // Each row gives a range and the rates expected from the two readers. For 4..5 the limits reader
  // gives 4 then 5 and the configuration reader 5 then 4; for 25..30 only the limits reader offers
  // 30. Sorting or sharing one table would break these cases.
  const struct {
    int32_t low, high;
    std::initializer_list<int32_t> limits;
    std::initializer_list<int32_t> conf;
  } cases[] = {
      {5, 20, {5, 8, 10, 15, 20}, {5, 8, 10, 15, 20}},
      {4, 5, {4, 5}, {5, 4}},
      {25, 30, {25, 30}, {25}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.low) + ".." + std::to_string(c.high));
    const std::string lo = std::to_string(c.low), hi = std::to_string(c.high);
    HvWVideoCapability_s limits{};
    // The same range is sent as fr_llimit and fr_ulimit here, and as min_fr and max_fr to the
    // configuration reader below.
    ipc->OnGetVideoStreamLimits(R("video", "chn1_main",
                                  R"({"chn1_main":{"fr_llimit":")" + lo + R"(","fr_ulimit":")" + hi +
                                      R"(","bitrate_llimit":"100","bitrate_ulimit":"1000","support_h265":"0"}})"),
                                &limits, 0, 0);
    ExpectRates(limits, c.limits);
    // A new zeroed record for each range, because ExpectRates looks for a zero after the last
    // rate.
    HvWVideoCapability_s conf{};
    ipc->OnGetVideoStreamConf(R("video", "main_conf",
                                R"({"main_conf":{"res_num":"1","res_1_w":"1920","res_1_h":"1080","min_fr":")" + lo +
                                    R"(","max_fr":")" + hi + R"(","min_br":"100","max_br":"1000"}})"),
                              &conf, 0, Device());
    ExpectRates(conf, c.conf);
    // The separate width and height keys are joined with "*" into one text.
    EXPECT_STREQ("1920*1080", conf.resolutions[0]);
    // The bounds 100 and 1000 fall between steps: 128 is the first step inside and 768 the last.
    // The closing 0 shows that nothing above the upper bound was added.
    const int64_t bitrates[] = {128, 192, 256, 384, 512, 768, 0};
    for (int i = 0; i < 7; ++i) {
      EXPECT_EQ(bitrates[i], limits.bitrates[i]) << i;
      EXPECT_EQ(bitrates[i], conf.bitrates[i]) << i;
    }
    EXPECT_EQ(1, limits.encode_types[0]);
    EXPECT_EQ(0, limits.encode_types[1]);  // no H.265: left as the caller set it
  }
}

TEST_F(RecorderVideoReaders, ResolutionRowsCountOnlyThisChannelsRows) {
  // Rows of channel 2's main stream; others are skipped without advancing the number.
  const std::string rows =
      R"([{"chn2_main_res_1":{"resolution":"2560*1440"}},{"chn1_main_res_1":{"resolution":"other"}},)"
      R"({"chn2_main_res_3":{"resolution":"skipped"}},{"chn2_main_res_2":{}},{"chn2_main_res_3":{"resolution":"640*360"}}])";
  HvWVideoCapability_s c{};
  // The last argument counts channels from 0, so 1 selects the chn2 rows.
  EXPECT_EQ(0, ipc->OnGetVideoStreamLimits(R("video", "chn2_main main_res",
                                             R"({"chn2_main":{"fr_llimit":"1","fr_ulimit":"30","bitrate_llimit":"64",)"
                                             R"("bitrate_ulimit":"8192","support_h265":"1"},"main_res":)" +
                                                 rows + "}"),
                                           &c, 0, 1));
  // The reader waits for number 1, then 2, then 3. Row chn2_main_res_1 fills slot 0, the chn1 row
  // and the early chn2_main_res_3 do not match, the empty chn2_main_res_2 uses up slot 1, and the
  // second chn2_main_res_3 fills slot 2.
  EXPECT_STREQ("2560*1440", c.resolutions[0]);
  EXPECT_STREQ("", c.resolutions[1]);  // a matching row without a resolution
  EXPECT_STREQ("640*360", c.resolutions[2]);
  EXPECT_STREQ("", c.resolutions[3]);
  EXPECT_EQ(2, c.encode_types[1]);
  // The upper limit belongs to the range: with bitrate_ulimit 8192 the step 8192 is still listed,
  // in the fifteenth slot.
  EXPECT_EQ(8192, c.bitrates[14]);
}

TEST_F(RecorderVideoReaders, StreamSettingsAndEncodeTexts) {
  // Of these texts only "h265" and "H265" give 2. Any other text here gives 1, even "HEVC", so 1
  // also serves as the fall-back.
  const struct {
    const char* encode;
    int32_t type;
  } cases[] = {{"H264", 1}, {"h265", 2}, {"H265", 2}, {"HEVC", 1}, {"h264", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encode);
    HvWVideoStream_s s{};
    // The arguments 1 and 2 select the minor stream and, counted from 0, the third channel, which
    // is the section chn3_minor.
    EXPECT_EQ(0, ipc->OnGetVideoStream(R("video", "chn3_minor",
                                         std::string(R"({"chn3_minor":{"encode_type":")") + c.encode +
                                             R"(","frame_rate":"65561","bitrate":"3072","bitrate_type":"vbr",)"
                                             R"("resolution":"1280*720","quality":"4"}})"),
                                       &s, 1, 2));
    EXPECT_EQ(c.type, s.encode_type);
    EXPECT_EQ(3072, s.bitrate);
    EXPECT_STREQ("1280*720", s.resolution);
    EXPECT_EQ(0, s.smart_codec);  // absent, and not part of the result
  }
}

}  // namespace
