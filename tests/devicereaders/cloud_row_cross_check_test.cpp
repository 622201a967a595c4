// The cloud row decoders against the device readers: one capability document
// as a device's own reply and as a cloud row's member must give the same block
// byte for byte (pan-tilt, motor, image, AI enhance and fish-eye capabilities),
// words of the device's enumerations included.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cloud_row_fixture.h"
#include "devicemodel/capability_blocks.h"
#include "devicemodel/capability_read_records.h"

namespace {

using rowtest::CloudRowDecoders;
using rowtest::kRowDetails;
using rowtest::RowDetailsReply;
using rowtest::RowMember;

// Each test writes one capability document and sends it down two paths: DeviceReply wraps it as a
// device's reply for a reader of ipc, and Decoded wraps it as a member of a cloud row for the row
// decoder. The two resulting blocks are then compared as raw memory. Agreement alone would not
// catch a mistake both paths share, so some tests also pin a few values to literal numbers.
class CloudRowCrossCheck : public CloudRowDecoders {
 protected:
  // The row decoded from a getDeviceDetails reply holding document as member.
  std::unique_ptr<HvWRegionDevice_s> Decoded(const char* member, const std::string& document) {
    auto row = Row();
    // The wrapping runs from the inside out: the document becomes a row member, the member a
    // details reply, and the fed reply is decoded into row. The caller owns the returned row and
    // has to keep it alive while it looks at caps.
    decoder.DecodeRow(engine(), Feed(RowDetailsReply(RowMember(member, document))), row.get(), "result", kRowDetails,
                      -1, 0);
    return row;
  }

  // The comm id of the device's reply whose module object is document.
  int32_t DeviceReply(const char* module, const char* section, const std::string& document) {
    // The document goes in unchanged, so both paths parse the same text and a difference can't
    // come from the input.
    return Reply(module, section, "{\"error_code\":0,\"" + std::string(module) + "\":" + document + "}");
  }
};

template <class T>
bool SameBytes(const T& a, const T& b) {
  // Compares padding and the bit patterns of floating-point values as well, so 0.0 and -0.0 would
  // differ. Both blocks must have been zeroed before they were filled, and T must hold plain data,
  // since pointers would be compared by address.
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_F(CloudRowCrossCheck, PanTiltCapability) {
  const std::string document =
      R"({"capability":{"position_pan_range":["-1.5","2.25","9"],"position_tilt_range":["-0.5","0.5"],)"
      R"("position_zoom_range":["0","1"],"speed_pan_max":"1.5","speed_tilt_max":"0.75","speed_zoom_max":"0.5",)"
      R"("home_position_mode":"configurable","absolute_move_supported":"1","relative_move_supported":"1",)"
      R"("continuous_move_supported":"1","preset_supported":"1","preset_number_max":"256","tour_supported":"1",)"
      R"("tour_number_max":"8","tour_spots_number_max":"32","tour_stay_time_range":["5","60"],"park_supported":"1",)"
      R"("park_time_range":["5","720"],"park_support_mode_list":["tour","preset","scan"],"calibrate_supported":"1",)"
      R"("scan_tour_supported":"1","multipoint_tour_supported":"1","panorama_supported":"1","picture_number":"12",)"
      R"("overlap_width_percent":"12.5","panorama_x_coord_start":"-150","panorama_x_coord_end":"150",)"
      R"("distortion_correction_k1":"0.25","distortion_correction_k2":"-0.125"}})";
  PTZCapability from_device{};
  // Fatal, because comparing the blocks says nothing once the device's side has failed to read.
  ASSERT_EQ(0, ipc->OnGetPtzCapability(&from_device, DeviceReply("ptz", "capability", document), -1, 0));
  const auto row = Decoded("ptz", document);
  EXPECT_TRUE(SameBytes(from_device, row->caps.ptz));
  EXPECT_EQ(2, row->caps.ptz.home_position_mode);  // "configurable" by its position
  // 0x18 is 16 + 8, so the three words in the document's list set just two bits.
  EXPECT_EQ(0x18, row->caps.ptz.park_support_mode_list);
}

TEST_F(CloudRowCrossCheck, MotorCapability) {
  // The switches are spelled "enabled" and "disabled" here, not "1" and "0" as in the pan-tilt
  // document, and must come out as 1 and 0.
  const std::string document =
      R"({"capability":{"x_coord_min":"-150","x_coord_max":"150","y_coord_min":"-58","y_coord_max":"58",)"
      R"("x_max_speed":"100","y_max_speed":"80","simultaneous":"enabled","preset":"enabled","calibrate":"disabled",)"
      R"("scan_tour":"enabled","multipoint_tour":"disabled","panorama":"enabled","picture_number":"8",)"
      R"("overlap_width_percent":"20.5","panorama_x_coord_start":"-100","panorama_x_coord_end":"100",)"
      R"("distortion_correction_k1":"1.5","distortion_correction_k2":"-2"}})";
  MotorCapability from_device{};
  ASSERT_EQ(0, ipc->OnGetMotorCapability(DeviceReply("motor", "capability", document), &from_device, -1, 0));
  const auto row = Decoded("motor", document);
  EXPECT_TRUE(SameBytes(from_device, row->caps.motor));
  EXPECT_EQ(1, row->caps.motor.simultaneous);
  EXPECT_EQ(0, row->caps.motor.calibrate);
}

TEST_F(CloudRowCrossCheck, ImageCapability) {
  const std::string document =
      R"({"supplement_lamp":{"supplement_lamp_type":["infrared_lamp","white_lamp"],)"
      R"("night_vision_mode_range":["auto","wtl_night_vision","inf_night_vision"]},)"
      R"("clear_licence":{"clear_licence_supported":"1"},"smart_white_lamp":{"smart_white_lamp_supported":"1"}})";
  ImageCapability from_device{};
  ASSERT_EQ(0, ipc->OnGetImageCapability(DeviceReply("image_capability", "supplement_lamp", document), &from_device, 1,
                                         1, 1, -1, 0));
  const auto row = Decoded("image_capability", document);
  EXPECT_TRUE(SameBytes(from_device, row->caps.image));
  // 13 is 8 + 4 + 1: the three words of the range set three bits, and the bit worth 2 stays clear.
  EXPECT_EQ(13, row->caps.image.night_vision_mode_range);
}

TEST_F(CloudRowCrossCheck, AiEnhanceCapability) {
  const struct {
    const char* name;
    // The second document leaves face_enhance empty, so the two paths must also agree on what a
    // block holds when its values are absent.
    std::string document;
  } cases[] = {
      {"every value",
       R"({"traditional_enhance":{"people_enhance_ver":"2","vehicle_enhance_ver":"3"},)"
       R"("face_enhance":{"family_face_max_num":"20","face_gallery_ver":"1.2","face_compare_ver":"1.0"},)"
       R"("people_gallery":{"people_gallery_ver":"2.1"}})"},
      {"no family face maximum", R"({"traditional_enhance":{"people_enhance_ver":"1"},"face_enhance":{}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AICapability from_device;
    // Junk left by a reader that doesn't clear the block would show up as a difference from the
    // decoded row.
    std::memset(&from_device, 0xab, sizeof from_device);  // the reader clears it
    ASSERT_EQ(0, ipc->OnGetAiEnhanceCapability(DeviceReply("ai_enhance_capability", "traditional_enhance", c.document),
                                               &from_device, -1, 0));
    const auto row = Decoded("ai_enhance_capability", c.document);
    EXPECT_TRUE(SameBytes(from_device, row->caps.aiEnhance));
  }
}

TEST_F(CloudRowCrossCheck, FishEyeCapability) {
  const struct {
    const char* name;
    // The first document repeats words and gives long lists, so both paths must cut them at the
    // same place and treat repeats alike. It also gives a circle_center_x without
    // center_calibration, while the second sets that to "0" and gives centre and radius. Whether
    // the circle's values are taken or dropped, the two paths have to decide it the same way.
    std::string document;
  } cases[] = {
      {"calibrated by the device, lists over their caps",
       R"({"capability":{"set_mode":["wall","top","top"],)"
       R"("top_display_mode":["360D","180D","cylinder","win_plane_top","360D","180D"],)"
       R"("wall_display_mode":["longitude","calib"],"osd_in_video":"1","video_type":"cut_up_down",)"
       R"("invalid_pixel":"300","circle_center_x":"5000"}})"},
      {"the circle given",
       R"({"capability":{"set_mode":["top"],"osd_in_video":"0","video_type":"circle","center_calibration":"0",)"
       R"("circle_center_x":"5000","circle_center_y":"4000","radius":"2500","invalid_pixel":"9"}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Zeroed here because the byte comparison also covers what the reader leaves untouched.
    HvWFishEyeCapability_s from_device{};
    ASSERT_EQ(0, ipc->OnGetFishEyeConfig(DeviceReply("fish_eye", "capability", c.document), &from_device, -1, 0));
    const auto row = Decoded("fish_eye", c.document);
    EXPECT_TRUE(SameBytes(from_device, row->caps.fishEye));
  }
}

}  // namespace
