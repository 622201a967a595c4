// The capability decoders of the cloud's device rows: rows fed through the
// cloud engine's reply capture (getDeviceDetails, getIpcPage) and decoded into
// the row's blocks; the module summary compared byte for byte with what the
// device reader makes of the same section from the device stand-in; defaults,
// wrong JSON types, the recorder-channel rules and the capped lists.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "cloudapi/hvwcommhlcloud.h"
#include "cloudapi/reply_fixture.h"
#include "delivered_device_fixture.h"
#include "devicemodel/capability_blocks.h"
#include "devicereaders/cloud_row_decoder.h"
#include "support/log_capture.h"
#include "util/hvwlog.h"

namespace {

using cloudtest::FeedReply;
using cloudtest::List;
using cloudtest::Quoted;

constexpr char kRowDetails[] = "getDeviceDetails";

// A getDeviceDetails reply whose row holds the given members (each capability
// document as the JSON text value the cloud sends).
std::string RowDetailsReply(const std::string& members) {
  // The comma is added with the members, since the row already has two of its own. An empty string
  // therefore still gives valid JSON: a row with id and deviceName and no capability at all.
  return std::string(R"({"errorCode":0,"result":{"id":7,"deviceName":"gate")") +
         (members.empty() ? "" : "," + members) + "}}";
}
std::string RowMember(const char* key, const std::string& document) {
  // The document becomes one JSON string inside the row, not a nested object. A test that wants
  // the object form has to write its member by hand.
  return "\"" + std::string(key) + "\":" + Quoted(document);
}

// Looks at the raw storage, so padding bytes count as well as fields. It suits blocks inside a row
// from Row(), which start out zeroed; a block built on the stack without zeroing could fail on
// padding alone.
template <class T>
bool RowBlockZero(const T& block) {
  const auto* p = reinterpret_cast<const unsigned char*>(&block);
  for (size_t i = 0; i < sizeof block; ++i)
    if (p[i] != 0) return false;
  return true;
}

class CloudRowDecoders : public readtest::DeliveredDevice {
 protected:
  // The base step comes first because it loads the device dictionary and creates the ipc object
  // that the comparison tests read with. The cloud object gets a pointer to the fixture's decoder,
  // which the OnGet readers need to fill a row's capabilities.
  void SetUp() override {
    DeliveredDevice::SetUp();
    cloud = std::make_unique<HVWCOMMHLCLOUD>(&cloudtest::Schema(), "unused", "127.0.0.1", 443);
    cloud->SetRowDecoder(&decoder);
  }

  // Uses EXPECT because gtest's fatal ASSERT macros cannot be used in a function that returns a
  // value. A refused reply is thus reported with its first 200 characters, and the bad id still
  // goes on to the caller.
  int32_t Feed(const std::string& reply, const char* comm = kRowDetails) {
    const int32_t id = FeedReply(cloud->GetComm(), comm, reply);
    EXPECT_GT(id, 0) << reply.substr(0, 200);
    return id;
  }

  // A zeroed row as the readers make one, then one decoder call.
  std::unique_ptr<HvWRegionDevice_s> Row(int64_t parent_id = -1) {
    // make_unique value-initialises the row, so fields that a decoder leaves alone read as zero in
    // the tests. The default parent of -1 stands for a standalone device; the recorder-channel
    // tests pass 42.
    auto row = std::make_unique<HvWRegionDevice_s>();
    row->parentId = parent_id;
    return row;
  }

  HVWCOMMUNICATION* engine() { return cloud->GetComm(); }

  // Declared before cloud on purpose: members are destroyed in reverse order, so the cloud object
  // that holds a pointer to the decoder goes first.
  CloudRowDecoder decoder;
  std::unique_ptr<HVWCOMMHLCLOUD> cloud;
};

TEST_F(CloudRowDecoders, ModuleSpecEqualsTheDeviceReadersBlockByteForByte) {
  // One section serves both roads, so a difference in the blocks can come only from the readers.
  // It mixes numbers sent as text ("led":"1") with bare numbers ("motor":1), word lists and
  // version lists.
  const std::string section =
      R"({"app_version":"2.1.0","led":"1","motor":1,"ptz":"1","max_channels":"16","network":["wifi","ethernet"],)"
      R"("events":["motion","tamper"],"playback":["local","relay"],"preview":["p2p","local_rtsp_net_adapt"],)"
      R"("video_codec":["h264","h265"],"audio":["speaker"],"record_type":["timing","motion"],)"
      R"("download":["video","thumbnail"],"device_share":["preview","cloud_storage"],)"
      R"("streaming_support_versions":["1.0","2.0"],"stream_max_sessions":"4","relay_support_versions":["3.1"],)"
      R"("p2p_support_versions":["1.2","1.3","1.4"],"exstreams":["third_stream","jpeg_stream","single_stream"],)"
      R"("image_list":["expose","main_scene_mode"],"msg_alarm_list":["light"],"msg_alarm_separate_list":["sound"],)"
      R"("support_get_by_page":["chn_info","none"],"heatmap":"1.0","passenger_flow":"2.0","greeter":"1.1",)"
      R"("ai_enhance_range":["face_enhance","people_gallery"],"hums_config":"1","playback_scale":"1",)"
      R"("flicker_support_version":"2","timing_reboot_version":"1.0","audio_capability":"1","smart_codec":"1"})";
  // The device's own reply.
  ModuleSpec from_device;
  // Both blocks start with the same 0xab filler, here and in the row below. Padding then compares
  // equal, and a field that one reader writes and the other skips shows up as a difference unless
  // the value written is itself the filler.
  std::memset(&from_device, 0xab, sizeof from_device);
  const int32_t device_id =
      Reply("function", "module_spec", R"({"error_code":0,"function":{"module_spec":)" + section + "}}");
  ASSERT_EQ(0, ipc->OnGetModuleSpec(device_id, &from_device, "module_spec", -1, 1));
  // The same section as a cloud row's member.
  auto row = Row();
  std::memset(&row->caps.moduleSpec, 0xab, sizeof row->caps.moduleSpec);
  const int32_t id = Feed(RowDetailsReply(RowMember("module_spec", section)));
  // The last argument is 0, a standalone device, which keeps the recorder-channel values out of
  // the block. With 1 the decoder would replace playback and playback_scale, and the device's
  // block has no such step to match.
  ASSERT_EQ(0, CloudRowDecoder::DecodeModuleSpec(engine(), id, row.get(), "result", kRowDetails, -1, 1, 0));
  EXPECT_EQ(0, std::memcmp(&from_device, &row->caps.moduleSpec, sizeof(ModuleSpec)));
  // Equal blocks alone would not show that anything was decoded, because two untouched blocks are
  // equal too. These checks pin real values: wifi and ethernet together give 3, and the two lists
  // of three entries each give a count of 3.
  EXPECT_EQ(3, row->caps.moduleSpec.network);
  EXPECT_EQ(3, row->caps.moduleSpec.p2p_version_count);
  EXPECT_EQ(3, row->caps.moduleSpec.exstream_count);
  EXPECT_EQ(1, row->caps.moduleSpec.support_get_by_page[0]);  // "chn_info", as the device reader stores it
}

// The smart-detection block from a device's own reply and from a cloud row's
// member holding the same section: equal byte for byte.
TEST_F(CloudRowDecoders, SmartDetectionEqualsTheDeviceReadersBlock) {
  const std::string smart = R"({"capability":{"intrusion_detection":"1","face_detection":"1","cry_detection":"1"}})";
  auto row = Row();
  // Goes through DecodeRow instead of the single decoder, so it also shows that the row pass
  // reaches the smart_detection member while the row has none of the other capability members.
  decoder.DecodeRow(engine(), Feed(RowDetailsReply(RowMember("smart_detection", smart))), row.get(), "result",
                    kRowDetails, -1, 0);

  // Zeroed to match the block in the fresh row, since the comparison below covers every byte,
  // including fields that the section does not name.
  SmartDetection smart_block{};
  ASSERT_EQ(0, ipc->OnGetSmartDetectionCapability(
                   Reply("smart_detection", "capability", R"({"error_code":0,"smart_detection":)" + smart + "}"),
                   &smart_block, -1, 0));
  EXPECT_EQ(0, std::memcmp(&smart_block, &row->caps.smartDetection, sizeof smart_block));
  // Guards against two blocks that are equal because both stayed empty.
  EXPECT_EQ(1, smart_block.cry_detection);
}

TEST_F(CloudRowDecoders, ModuleSpecListsAndCaps) {
  // Builds the list v0 to v11, four more than the table holds. The names carry their index, so the
  // last kept slot must read v7; a reader that kept the tail of the list would show another name
  // there.
  std::string twelve = "[";
  for (int i = 0; i < 12; ++i) twelve += std::string(i > 0 ? "," : "") + "\"v" + std::to_string(i) + "\"";
  twelve += "]";
  const std::string doc = R"({"streaming_support_versions":)" + twelve + R"(,"stream_max_sessions":"9",)" +
                          R"("relay_support_versions":["r"],"exstreams":["jpeg_stream","fifth_stream"],)" +
                          R"("network":{"wifi":1,"ethernet":1},"video_codec":["H264"]})";
  auto row = Row();
  // Created before the first decode and alive to the end of the test, so it also collects the line
  // that the second decode writes about the exstreams.
  testsupport::LogCapture log(HVLOG_MODULE_ENGINE, HVLOG_ERROR);
  ASSERT_EQ(0, CloudRowDecoder::DecodeModuleSpec(engine(), Feed(RowDetailsReply(RowMember("module_spec", doc))),
                                                 row.get(), "result", kRowDetails, -1, 1, 0));
  const ModuleSpec& m = row->caps.moduleSpec;
  EXPECT_EQ(8, m.streaming_version_count);  // twelve children, eight kept
  EXPECT_STREQ("v7", m.streaming_support_versions[7]);
  EXPECT_EQ(9, m.stream_max_sessions);  // the field right after the table is not overwritten
  EXPECT_EQ(1, m.relay_version_count);
  EXPECT_STREQ("r", m.relay_support_versions[0]);
  // An unknown word still takes its place in the list: jpeg_stream is stored as 2, fifth_stream as
  // -1, and the count is 2. Code that walks this table must therefore expect -1 among the entries.
  EXPECT_EQ(2, m.exstream_count);
  EXPECT_EQ(2, m.exstreams[0]);
  EXPECT_EQ(-1, m.exstreams[1]);  // a word outside the list
  EXPECT_EQ(3, m.network);        // members named by the words
  // The document says H264 in capitals while the known word is h264, so no bit is set and the
  // result stays 0. Member names are more lenient, as the smart-detection check in
  // SmallBlocksFromTheirDocuments shows.
  EXPECT_EQ(0, m.video_codec);    // words compare exactly

  // Ten exstreams: eight kept, one log line.
  std::string ten = "[";
  for (int i = 0; i < 10; ++i) ten += std::string(i > 0 ? "," : "") + "\"ive_stream\"";
  ten += "]";
  // Decodes into the same row again, so the count must move from the earlier 2 to the new 8
  // instead of adding to it or keeping the old value.
  ASSERT_EQ(0, CloudRowDecoder::DecodeModuleSpec(
                   engine(), Feed(RowDetailsReply(RowMember("module_spec", R"({"exstreams":)" + ten + "}"))), row.get(),
                   "result", kRowDetails, -1, 1, 0));
  EXPECT_EQ(8, row->caps.moduleSpec.exstream_count);
  EXPECT_EQ(3, row->caps.moduleSpec.exstreams[7]);
  EXPECT_NE(std::string::npos, log.Text().find("module capabilities have too many exstreams"));
}

TEST_F(CloudRowDecoders, RecorderChannelRules) {
  // The values are chosen to differ from what a channel gets, so an override is visible:
  // playback_scale and audio_capability are "0", and playback lists just "local", which decodes to
  // 1.
  const std::string doc = R"({"playback_scale":"0","playback":["local"],"audio":["speaker"],"audio_capability":"0"})";
  const struct {
    int64_t parent_id;
    int32_t is_channel;
    int32_t playback_scale, playback, audio_capability;
  } cases[] = {
      {42, 1, 1, 7, 1},  // a recorder channel
      {-1, 0, 0, 1, 0},  // a standalone device keeps the document's values
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.is_channel);
    auto row = Row(c.parent_id);
    ASSERT_EQ(0, CloudRowDecoder::DecodeModuleSpec(engine(), Feed(RowDetailsReply(RowMember("module_spec", doc))),
                                                   row.get(), "result", kRowDetails, -1, 1, c.is_channel));
    EXPECT_EQ(c.playback_scale, row->caps.moduleSpec.playback_scale);
    EXPECT_EQ(c.playback, row->caps.moduleSpec.playback);
    EXPECT_EQ(c.audio_capability, row->caps.moduleSpec.audio_capability);
  }
  // A channel row without the member still gets the channel's values.
  auto row = Row(42);
  // The result is -1 because the row has no module_spec, yet the row is changed all the same. A
  // caller must not take -1 to mean that the block was left untouched.
  EXPECT_EQ(-1, CloudRowDecoder::DecodeModuleSpec(engine(), Feed(RowDetailsReply("")), row.get(), "result", kRowDetails,
                                                  -1, 1, 1));
  EXPECT_EQ(1, row->caps.moduleSpec.playback_scale);
  EXPECT_EQ(7, row->caps.moduleSpec.playback);
}

TEST_F(CloudRowDecoders, ARowWithoutMembersLeavesOnlyTheDefaults) {
  List<HvWRegionDevice_s> list;
  // siteId is no capability member, so this row has nothing to decode. The reader
  // OnGetDeviceDetails is used instead of a direct decoder call, which shows that the defaults
  // also arrive by the path the program takes.
  ASSERT_EQ(0, cloud->OnGetDeviceDetails(Feed(RowDetailsReply(R"("siteId":3)")), &list));
  ASSERT_EQ(1, list.size());
  const VmsRowCapabilities& caps = list[0]->caps;
  EXPECT_EQ(1, caps.fishEye.center_calibration);
  EXPECT_EQ(5, caps.aiEnhance.family_face_max_num);
  // The maximum of 5 is a default and not a value from the cloud, and the valid flag staying 0
  // tells the two apart. When a document sends the number, as with 10 in the next test but one,
  // the flag becomes 1.
  EXPECT_EQ(0, caps.aiEnhance.family_face_max_num_valid);
  // The whole block is compared with a default-built one in which just two fields are set. A
  // decoder that starts writing something for an absent member fails here, so a new default has to
  // be added to this expected block too.
  VmsRowCapabilities expected;
  expected.fishEye.center_calibration = 1;
  expected.aiEnhance.family_face_max_num = 5;
  EXPECT_EQ(0, std::memcmp(&expected, &caps, sizeof caps));
  EXPECT_EQ(0, list[0]->msgPushEnabled);
  EXPECT_EQ(0, list[0]->mediaEncrypt);
}

TEST_F(CloudRowDecoders, AMemberSentAsAnObjectDecodesToNothing) {
  auto row = Row();
  // Written by hand instead of through RowMember, so that the members are nested objects. Their
  // contents would set fields if they came as text.
  const int32_t id = Feed(RowDetailsReply(R"("ptz":{"capability":{"preset_supported":"1"}},)"
                                          R"("smart_detection":{"capability":{"face_detection":"1"}})"));
  // A member of the wrong type is not an error: the result is 0 and the block stays zero. This
  // differs from an absent module_spec, which gives -1 in RecorderChannelRules.
  EXPECT_EQ(0, CloudRowDecoder::DecodePtzCapability(engine(), id, row.get(), "result", kRowDetails, -1));
  EXPECT_EQ(0, CloudRowDecoder::DecodeSmartDetection(engine(), id, row.get(), "result", kRowDetails, -1));
  EXPECT_TRUE(RowBlockZero(row->caps.ptz));
  EXPECT_TRUE(RowBlockZero(row->caps.smartDetection));
  // A text that is no JSON decodes to nothing as well.
  EXPECT_EQ(0, CloudRowDecoder::DecodeMotorCapability(engine(), Feed(RowDetailsReply(R"("motor":"{not json")")),
                                                      row.get(), "result", kRowDetails, -1));
  EXPECT_TRUE(RowBlockZero(row->caps.motor));
  // A null row gives -1, unlike unusable content, which gives 0.
  EXPECT_EQ(-1, CloudRowDecoder::DecodeMotorCapability(engine(), id, nullptr, "result", kRowDetails, -1));
}

TEST_F(CloudRowDecoders, SmallBlocksFromTheirDocuments) {
  auto row = Row();
  // Seven documents share one row so that a single DecodeRow call has to find each of them by its
  // key. Values come as text, as bare numbers and as true, to cover the forms that the decoders
  // accept.
  const int32_t id = Feed(RowDetailsReply(
      RowMember(
          "image_capability",
          R"({"supplement_lamp":{"supplement_lamp_type":["white_lamp"],"night_vision_mode_range":["auto","wtl_night_vision"]},)"
          R"("clear_licence":{"clear_licence_supported":"1"},"smart_white_lamp":{"smart_white_lamp_supported":true}})") +
      "," +
      RowMember("smart_detection", R"({"Capability":{"face_detection":"1","cry_detection":1,"people_detection":{}}})") +
      "," + RowMember("msg_push", R"({"chn1_msg_push_info":{"enabled":"on"}})") + "," +
      RowMember("cet", R"({"media_encrypt":{"enabled":"ON"}})") + "," +
      RowMember("ai_enhance_capability", R"({"traditional_enhance":{"people_enhance_ver":"7"},)"
                                         R"("face_enhance":{"family_face_max_num":10,"face_gallery_ver":"1.2"}})") +
      "," +
      RowMember("fish_eye", R"({"capability":{"set_mode":["wall","top"],)"
                            R"("top_display_mode":["360D","180D","cylinder","win_plane_top","360D","180D"],)"
                            R"("center_calibration":"0","invalid_pixel":"9","circle_center_x":"5000","radius":"100",)"
                            R"("video_type":"cut_up_down"}})")));
  decoder.DecodeRow(engine(), id, row.get(), "result", kRowDetails, -1, 0);
  const VmsRowCapabilities& c = row->caps;
  EXPECT_EQ(0, c.image.supplement_lamp_type0);
  EXPECT_EQ(1, c.image.supplement_lamp_type1);
  // Two words give two bits: 12 is 8 + 4.
  EXPECT_EQ(12, c.image.night_vision_mode_range);
  EXPECT_EQ(1, c.image.clear_licence_supported);
  EXPECT_EQ(1, c.image.smart_white_lamp_supported);
  EXPECT_EQ(1, c.smartDetection.face_detection);  // member names ignore letter case
  EXPECT_EQ(1, c.smartDetection.cry_detection);
  EXPECT_EQ(0, c.smartDetection.people_detection);  // an object gives 0
  // The push and encryption switches are fields of the row itself, not of caps. The first comes
  // from "on" and gives 1; the second comes from "ON", matches no known word and gives -1.
  EXPECT_EQ(1, row->msgPushEnabled);
  EXPECT_EQ(-1, row->mediaEncrypt);  // words compare exactly
  EXPECT_EQ(7, c.aiEnhance.people_enhance_ver);
  EXPECT_EQ(10, c.aiEnhance.family_face_max_num);
  EXPECT_EQ(1, c.aiEnhance.family_face_max_num_valid);
  EXPECT_STREQ("1.2", c.aiEnhance.face_gallery_ver);
  // The modes keep the order of the document and are stored as codes, so "wall" followed by "top"
  // becomes 1, 0.
  EXPECT_EQ(2, c.fishEye.set_mode_num);
  EXPECT_EQ(1, c.fishEye.set_mode[0]);
  EXPECT_EQ(0, c.fishEye.set_mode[1]);
  EXPECT_EQ(5, c.fishEye.top_display_mode_num);  // six listed, five kept
  EXPECT_EQ(0, c.fishEye.top_display_mode[3]);
  // The document's "0" must win over the default of 1 that a row without this member gets.
  EXPECT_EQ(0, c.fishEye.center_calibration);
  // The document does send invalid_pixel as "9", but it also has circle_center_x and radius. With
  // the circle present the pixel value is not taken and the field stays 0.
  EXPECT_EQ(0, c.fishEye.invalid_pixel);  // the circle is read instead
  EXPECT_EQ(5000, c.fishEye.circle_center_x);
  EXPECT_EQ(100, c.fishEye.radius);
  EXPECT_EQ(1, c.fishEye.video_type);  // the device's word by its position
}

TEST_F(CloudRowDecoders, PtzMotorAudioAndDeviceInfo) {
  auto row = Row();
  // Covers the number forms in one pass: floats as text, ranges with bare numbers, negative
  // values, codes from word lists, and texts that are longer than their field.
  const int32_t id = Feed(RowDetailsReply(
      RowMember("ptz", R"({"capability":{"position_pan_range":["-1.5","2.25","9"],"tour_stay_time_range":[5,60],)"
                       R"("speed_pan_max":"1.5","speed_tilt_max":"2.5","speed_zoom_max":3.5,"preset_number_max":"256",)"
                       R"("overlap_width_percent":"0.25","park_support_mode_list":["tour","preset"]}})") +
      "," +
      RowMember("motor", R"({"capability":{"x_coord_min":"-150","panorama":"1","distortion_correction_k1":"-0.5"}})") +
      "," +
      RowMember("audio_capability", R"({"device_speaker":{"sampling_rate":["8","48"],"decode_type":["G711","MP3"],)"
                                    R"("volume":"1"},"device_microphone":{"encode_type":["PCM"],"bitrate":["AAC_64"],)"
                                    R"("aec":"1"}})") +
      "," +
      RowMember("device_info", R"({"basic_info":{"device_model":"C210","features":"3","mac":"00-1A-2B-3C-4D-5E",)"
                               R"("device_alias":")" +
                                   std::string(80, 'a') + R"("},"info":{"md_reg_num":"4"}})")));
  decoder.DecodeRow(engine(), id, row.get(), "result", kRowDetails, -1, 0);
  const VmsRowCapabilities& c = row->caps;
  EXPECT_FLOAT_EQ(-1.5f, c.ptz.position_pan_range[0]);
  EXPECT_FLOAT_EQ(2.25f, c.ptz.position_pan_range[1]);  // a third value is not stored
  // A range accepts bare numbers as well as texts, so [5,60] is stored as it stands. The single
  // speed fields are stricter: speed_zoom_max is sent as the bare number 3.5 and ends up as 0.
  EXPECT_EQ(5, c.ptz.tour_stay_time_range[0]);
  EXPECT_EQ(60, c.ptz.tour_stay_time_range[1]);
  EXPECT_FLOAT_EQ(1.5f, c.ptz.speed_pan_max);
  EXPECT_FLOAT_EQ(2.5f, c.ptz.speed_tilt_max);
  EXPECT_FLOAT_EQ(0.0f, c.ptz.speed_zoom_max);  // a number where a text is expected
  EXPECT_EQ(256, c.ptz.preset_number_max);
  EXPECT_DOUBLE_EQ(0.25, c.ptz.overlap_width_percent);
  // One bit for each listed word: 0x18 is 0x10 + 0x08, for tour and preset.
  EXPECT_EQ(0x18, c.ptz.park_support_mode_list);
  EXPECT_EQ(-150, c.motor.x_coord_min);
  EXPECT_EQ(1, c.motor.panorama);
  EXPECT_DOUBLE_EQ(-0.5, c.motor.distortion_correction_k1);
  EXPECT_EQ(2, c.speaker.sampling_rate_num);
  // The rates are stored as codes and not as the rate itself: "8" becomes 0 and "48" becomes 4. A
  // stored 0 is thus a real entry, and the count tells how many entries are valid.
  EXPECT_EQ(0, c.speaker.sampling_rate[0]);
  EXPECT_EQ(4, c.speaker.sampling_rate[1]);
  EXPECT_EQ(2, c.speaker.decode_type_num);
  EXPECT_EQ(1, c.speaker.decode_type[0]);
  // The unknown MP3 keeps its place as -1 and is counted, the same rule as for the exstreams.
  EXPECT_EQ(-1, c.speaker.decode_type[1]);  // a codec outside the list
  EXPECT_EQ(1, c.speaker.volume);
  EXPECT_EQ(6, c.microphone.encode_type[0]);
  EXPECT_EQ(2, c.microphone.bitrate[0]);
  EXPECT_EQ(1, c.microphone.aec);
  EXPECT_STREQ("C210", c.deviceInfo.device_model);
  EXPECT_EQ(3, c.deviceInfo.features);
  EXPECT_EQ(4, c.deviceInfo.md_reg_num);
  // The dashes are dropped and the six pairs are read as one hexadecimal number, with the first
  // pair highest.
  EXPECT_EQ(0x001A2B3C4D5ELL, c.deviceInfo.mac);
  // Eighty letters go in and 64 come out. The comparison with a std::string also requires the text
  // to end right after the 64th letter.
  EXPECT_EQ(std::string(64, 'a'), c.deviceInfo.device_alias);  // cut to 64
}

TEST_F(CloudRowDecoders, ScaleSpeedsCappedAndPercentDecoded) {
  std::string entries;
  // Entry i has the value "1%2F" followed by i + 1 and a change_pts of i % 2, so a slot can be
  // checked from its index: entry 15 must read 1/16 with change_pts 1.
  for (int i = 0; i < 20; ++i)
    entries += std::string(i > 0 ? "," : "") + R"({"scale_)" + std::to_string(i) + R"(":{"value":"1%2F)" +
               std::to_string(i + 1) + R"(","change_pts":")" + std::to_string(i % 2) + R"("}})";
  const std::string doc = R"({"scale_capability":[)" + entries + "]}";
  const struct {
    int32_t is_channel;
    const char* member;
    // The channel flag decides which member is read: playback for a standalone device,
    // nvr_scale_capability for a channel. The other member holds a single entry, so reading the
    // wrong one gives a count of 1 instead of 16.
    const char* other;
  } cases[] = {{0, "playback", "nvr_scale_capability"}, {1, "nvr_scale_capability", "playback"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.member);
    auto row = Row();
    const int32_t id = Feed(RowDetailsReply(RowMember(c.member, doc) + "," +
                                            RowMember(c.other, R"({"scale_capability":[{"s":{"value":"a+b"}}]})")));
    ASSERT_EQ(
        0, CloudRowDecoder::DecodeNvrScaleCapability(engine(), id, row.get(), "result", kRowDetails, -1, c.is_channel));
    EXPECT_EQ(16, row->caps.scaleNum);
    // The value is percent-decoded on the way in, so %2F becomes a slash.
    EXPECT_STREQ("1/1", row->caps.scale[0].value);
    EXPECT_STREQ("1/16", row->caps.scale[15].value);
    EXPECT_EQ(1, row->caps.scale[15].change_pts);
  }
  auto row = Row();
  ASSERT_EQ(
      0, CloudRowDecoder::DecodeNvrScaleCapability(
             engine(), Feed(RowDetailsReply(RowMember("playback", R"({"scale_capability":[{"s":{"value":"a+b"}}]})"))),
             row.get(), "result", kRowDetails, -1, 0));
  // A plus sign turns into a space, as in form encoding, so a literal plus in a value would have
  // to arrive as %2B.
  EXPECT_STREQ("a b", row->caps.scale[0].value);
}

TEST_F(CloudRowDecoders, AlarmAudioTypesAndImageSwitch) {
  std::string twenty;
  for (int i = 0; i < 20; ++i) twenty += std::string(i > 0 ? "," : "") + "\"" + std::to_string(i + 1) + "\"";
  const struct {
    const char* support;
    const char* max;
    int32_t want_max;
  } cases[] = {{"1", "0", 3}, {"1", nullptr, 3}, {"0", "0", 0}, {"1", "5", 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.support) + "/" + (c.max != nullptr ? c.max : "absent"));
    std::string doc =
        R"({"capability":{"alarm_type":[)" + twenty + R"(],"usr_def_audio_alarm_support":")" + c.support + "\"";
    if (c.max != nullptr) doc += R"(,"usr_def_audio_alarm_max_num":")" + std::string(c.max) + "\"";
    doc += "}}";
    auto row = Row();
    ASSERT_EQ(0, CloudRowDecoder::DecodeAlarmAudioTypeCapability(
                     engine(), Feed(RowDetailsReply(RowMember("alarm_audio_type_capability", doc))), row.get(),
                     "result", kRowDetails, -1));
    // Twenty types are listed and 13 are kept. The list counts up from 1, so the last kept slot,
    // index 12, holds 13.
    EXPECT_EQ(13, row->caps.alarmAudioType.alarm_type_num);
    EXPECT_EQ(13, row->caps.alarmAudioType.alarm_type[12]);
    EXPECT_EQ(c.want_max, row->caps.alarmAudioType.usr_def_audio_alarm_max_num);
  }
  // The image switch's enumerations as the device's words or as numbers.
  auto row = Row();
  // Words are translated to codes, for example schedule_switch to 2 and off to 3, while flip_type
  // comes as the bare number 1 and is taken as it is. Plain numbers sent as text, such as "3600",
  // are read as numbers.
  ASSERT_EQ(0, CloudRowDecoder::DecodeImageSwitch(
                   engine(),
                   Feed(RowDetailsReply(
                       RowMember("switch", R"({"switch_mode":"schedule_switch","rotate_type":"off",)"
                                           R"("flip_type":1,"night_vision_mode":"auto","wtl_intensity_level":"40",)"
                                           R"("clear_licence_plate_mode":"on","schedule_start_time":"3600"})"))),
                   row.get(), "result", kRowDetails, -1));
  const ImageSwitchConfig& s = row->caps.imageSwitch;
  EXPECT_EQ(2, s.switch_mode);
  EXPECT_EQ(3, s.rotate_type);
  EXPECT_EQ(1, s.flip_type);
  EXPECT_EQ(3, s.night_vision_mode);
  EXPECT_EQ(40, s.wtl_intensity_level);
  EXPECT_EQ(1, s.clear_licence_plate_mode);
  EXPECT_EQ(3600, s.schedule_start_time);
  EXPECT_EQ(0, s.image_list_main_scene_mode);  // the fifth word is not filled
}

TEST_F(CloudRowDecoders, PageRowsAreDecodedEachAtItsIndex) {
  // Two rows with different members, so a decoder that reads the wrong row's path is caught: the
  // first row has led and no motor, the second the reverse. The parentId of 9 marks the first row
  // as a recorder channel.
  const std::string reply = R"({"errorCode":0,"result":{"page":{"number":1,"last":true},"content":[)"
                            R"({"id":1,"deviceName":"a","parentId":9,)" +
                            RowMember("module_spec", R"({"led":"1"})") +
                            R"(},)"
                            R"({"id":2,"deviceName":"b",)" +
                            RowMember("module_spec", R"({"motor":"1"})") + R"(}]}})";
  List<HvWRegionDevice_s> list;
  int32_t last = 0, number = 0, count = 0;
  ASSERT_EQ(0, cloud->OnGetIpcPage(Feed(reply, "getIpcPage"), &list, &last, &number, &count));
  ASSERT_EQ(2, list.size());
  EXPECT_EQ(1, list[0]->caps.moduleSpec.led);
  EXPECT_EQ(0, list[0]->caps.moduleSpec.motor);
  // No document here names playback_scale. The first row gets 1 from the channel rule, while the
  // second row has no parentId and stays at 0.
  EXPECT_EQ(1, list[0]->caps.moduleSpec.playback_scale);  // the row of a recorder channel
  EXPECT_EQ(1, list[1]->caps.moduleSpec.motor);
  EXPECT_EQ(0, list[1]->caps.moduleSpec.playback_scale);
}

}  // namespace
