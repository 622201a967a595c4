// The image, capability, OSD, privacy-mask and ROI readers against replies of
// the device stand-in on the delivered dictionary: the recorder's OSD labels
// (names, "on", percent escapes, texts longer than their field), capped
// region lists, night vision bits and the AI enhance defaults.
#include <gtest/gtest.h>

#include <string>

#include "delivered_device_fixture.h"
#include "devicemodel/capability_blocks.h"
#include "devicemodel/image_records.h"

namespace imageread {

// Feeds JSON bodies to the image-side readers and checks the structs they fill. R turns a module,
// its section names and a body into a comm id, by default for the kCamera target, and the matching
// OnGet call reads that id into a zeroed or pre-marked struct. Label builds the recorder's label
// elements for the OSD test. The checks centre on values the reply leaves out, spells differently
// or gives outside their range.
const IpcRequestTarget kCamera(0, -1, 0);

class ImageReaders : public readtest::DeliveredDevice {
 protected:
  // tmpl names the sections of the body, separated by spaces, as in "cover region_info" for a body
  // with those two members.
  int32_t R(const char* module, const char* tmpl, const std::string& body, IpcRequestTarget target = kCamera) {
    return ModuleReply(module, tmpl, body, target);
  }
};

// A recorder label element as the device lists it (a JSON object as text).
std::string Label(const std::string& name, const std::string& enabled, const std::string& text) {
  // The coordinates are fixed so that one is kept and one is out of range. The text goes in as it
  // stands, so callers write the escapes themselves.
  return "{\"" + name + "\":{\"x_coor\":\"120\",\"y_coor\":\"20000\",\"enabled\":\"" + enabled + "\",\"text\":\"" +
         text + "\"}}";
}

TEST_F(ImageReaders, RecorderLabelsAreMatchedByNameDecodedAndBounded) {
  const std::string long_text(170, 'a');  // the element stays within its 255 characters
  // Channel argument 1 of the reader pairs with the chn2_ prefix, and 0 with chn1_ further down.
  // The list holds labels 1, 2 and 4, leaving a gap at 3.
  const std::string body =
      "{\"chn2_font\":{\"display\":\"tb\",\"size\":\"auto\",\"color\":\"red\",\"color_type\":\"adapt\"},"
      "\"chn2_date\":{\"enabled\":\"on\",\"x_coor\":\"1\",\"y_coor\":\"2\"},"
      "\"chn2_week\":{\"enabled\":\"off\",\"x_coor\":\"3\",\"y_coor\":\"4\"},\"label_info\":[" +
      Label("chn2_label_info_1", "On", "Gate+1%21") + "," + Label("chn2_label_info_2", "on", long_text) + "," +
      Label("chn2_label_info_4", "on", "skipped") + "]}";
  HvWOsdInfo_s osd{};
  const int32_t id = R("OSD", "chn2_font chn2_week chn2_date label_info", body);
  EXPECT_EQ(0, ipc->OnGetOsd(id, &osd, 0, 1, 3));
  // "tb" is read letter by letter into two flags, one for t and one for b.
  EXPECT_TRUE(osd.display_t);
  EXPECT_TRUE(osd.display_b);
  EXPECT_TRUE(osd.date.enabled);
  // The week entry is off, but its position is still read.
  EXPECT_EQ(3, osd.week.x_coor);
  EXPECT_STREQ("Gate 1!", osd.label_texts[0]);
  EXPECT_FALSE(osd.labels[0].enabled);  // "On" is not "on"
  EXPECT_EQ(120, osd.labels[0].x_coor);
  // Only the bad coordinate is dropped to 0; x_coor of the same label keeps its 120.
  EXPECT_EQ(0, osd.labels[0].y_coor);  // outside 0..10000
  EXPECT_TRUE(osd.labels[1].enabled);
  EXPECT_EQ(std::string(kOsdLabelTextLen - 1, 'a'), osd.label_texts[1]);  // cut to its field
  // The third element should be label 3 but is label 4, so its text is not taken.
  EXPECT_STREQ("", osd.label_texts[2]);

  // Label 1 expected, label 2 listed first: skipped, label 1 stays empty.
  HvWOsdInfo_s second{};
  // Labels are compared with the number expected at their position; the reader does not search the
  // list for a match.
  const std::string out_of_order = "{\"label_info\":[" + Label("chn1_label_info_2", "on", "two") + "]}";
  ipc->OnGetOsd(R("OSD", "label_info", out_of_order), &second, 0, 0, 3);
  EXPECT_STREQ("", second.label_texts[0]);
  EXPECT_STREQ("", second.label_texts[1]);
}

TEST_F(ImageReaders, RegionCountsAreAsReportedAndRectanglesCapped) {
  std::string rows = "[";
  // Row i has x_coor i * 100, so the value shows which row a rectangle came from.
  for (int i = 1; i <= 6; ++i)
    rows += std::string(i > 1 ? "," : "") + "{\"region_info_" + std::to_string(i) + "\":{\"x_coor\":\"" +
            std::to_string(i * 100) + "\",\"y_coor\":\"1\",\"width\":\"2\",\"height\":\"3\"}}";
  rows += "]";
  HvWCoverRegionInfo_s cover{};
  EXPECT_EQ(0, ipc->OnGetCoverRegions(
                   R("cover", "cover region_info", "{\"cover\":{\"enabled\":\"on\"},\"region_info\":" + rows + "}"),
                   &cover, kCamera));
  EXPECT_EQ(1, cover.enabled);
  // The count is the length of the reported list and can exceed the rectangles stored, so it is no
  // bound for indexing regions. The fourth row gives 4 * 100 = 400.
  EXPECT_EQ(6, cover.region_count);
  EXPECT_EQ(400, cover.regions[3].x_coor);

  HvWImageScene_s scene{};
  const std::string area =
      "{\"day\":{\"luma\":\"55\",\"wb_type\":\"manual\"},\"common_area_compensation_region_info\":["
      "{\"common_area_compensation_region_info_1\":{\"x_coor\":\"10\",\"y_coor\":\"20\",\"width\":\"30\",\"height\":"
      "\"40\"}},"
      "{\"common_area_compensation_region_info_2\":{\"x_coor\":\"1\",\"y_coor\":\"1\",\"width\":\"1\",\"height\":\"1\"}"
      "},"
      "{\"common_area_compensation_region_info_3\":{\"x_coor\":\"2\",\"y_coor\":\"2\",\"width\":\"2\",\"height\":\"2\"}"
      "}]}";
  EXPECT_EQ(0, ipc->OnGetAreaCompensationRegion(R("image", "day common_area_compensation_region_info", area), 1, &scene,
                                                kCamera));
  EXPECT_EQ(55, scene.luma);
  EXPECT_EQ(6, scene.wb_type);
  // All three listed regions are counted, but the scene holds a single rectangle, here the first
  // one: 10, 20, 30, 40.
  EXPECT_EQ(3, scene.region_count);
  EXPECT_EQ(10, scene.region.x_coor);
  EXPECT_EQ(40, scene.region.height);
}

TEST_F(ImageReaders, CapabilitiesNightVisionBitsAndAiDefaults) {
  ImageCapability capability{};
  EXPECT_EQ(0, ipc->OnGetImageCapability(R("image_capability", "supplement_lamp",
                                           "{\"supplement_lamp\":{\"supplement_lamp_type\":[\"white_lamp\"],"
                                           "\"night_vision_mode_range\":[\"inf_night_vision\",\"auto\",\"Auto\"]}}"),
                                         &capability, 0, 0, 0, -1, 0));
  // 9 is 8 + 1, one bit for each of the two known names; "Auto" with a capital adds no further
  // bit.
  EXPECT_EQ(9, capability.night_vision_mode_range);
  EXPECT_EQ(0, capability.supplement_lamp_type1);  // lamp flag clear: not read

  AICapability ai{};
  ai.people_enhance_ver = 99;
  EXPECT_EQ(0, ipc->OnGetAiEnhanceCapability(R("ai_enhance_capability", "traditional_enhance face_enhance",
                                               "{\"traditional_enhance\":{\"vehicle_enhance_ver\":\"4\"},\"face_"
                                               "enhance\":{\"face_gallery_ver\":\"1.0\"}}"),
                                             &ai, -1, 0));
  EXPECT_EQ(0, ai.people_enhance_ver);  // cleared first
  EXPECT_EQ(4, ai.vehicle_enhance_ver);
  // The reply does not give this number, so a default of 5 is set and the valid flag stays 0.
  // Callers tell a default from a reported value by that flag.
  EXPECT_EQ(5, ai.family_face_max_num);
  EXPECT_EQ(0, ai.family_face_max_num_valid);
  // This version stays text, while vehicle_enhance_ver is turned into a number.
  EXPECT_STREQ("1.0", ai.face_gallery_ver);

  HvWMulticast_s multicast{};
  EXPECT_EQ(0, ipc->OnGetMulticast(R("multicast", "minor",
                                     "{\"minor\":{\"enabled\":\"on\",\"address\":\"239.1.1.1\",\"port\":\"5000\"}}"),
                                   &multicast, 1));
  EXPECT_STREQ("239.1.1.1", multicast.address);
  EXPECT_EQ(5000, multicast.port);
  // The last argument 1 went with the "minor" section; with 2 the call answers 0 even though the
  // id is a plain literal and not one returned by R.
  EXPECT_EQ(0, ipc->OnGetMulticast(1, &multicast, 2));
}

}  // namespace imageread
