// The context's device reply peeks and synchronous device operations against
// the device stand-in: a real request, its reply read into the device model
// and compared with the fields it fills; counts the device sends beyond what
// the model holds are cut before anything is sized by them.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "device_task_fixture.h"
#include "devicemodel/audio_records.h"
#include "devicemodel/channel.h"
#include "devicemodel/network_records.h"
#include "devicemodel/smart_event_blocks.h"
#include "devicetasks/gallery_tasks.h"
#include "util/bounded_copy.h"
#include "util/scramble.h"

namespace devtasks_test {
namespace {

// One peek against one scripted reply of module: the request that asks for
// it, the peek, and what the stored record must hold afterwards.
struct PeekCase {
  // Passed to SCOPED_TRACE, so a failure inside the shared loop names the case that caused it.
  // Without it, a failed expectation in StoresEachReply would point at the same few lines for each
  // entry of the table.
  const char* name;
  const char* module;
  // Held as a std::string, not a literal, because some bodies are assembled at run time, such as
  // the cloud bind reply that embeds a 64-character user name.
  std::string body;
  // Issues the request through the device's own comm object and returns the request id. The peek
  // later finds the reply by that id, so the two must belong together: a peek given the id of
  // another request would read the wrong reply.
  ReplySend send;
  // The int32_t* is in and out. What it holds on entry matters for some peeks, which fail on an
  // incoming error, while others overwrite it. That is why the starting value is chosen per table
  // and not per case.
  std::function<int(IPCAppContext*, int32_t*, IPCDevice*, int32_t)> peek;
  // Runs inside WithDevice after the peek has returned, and so gets the record by looking up
  // device 1 in the local list again, not through the pointer that was handed to the peek.
  std::function<void(IPCDevice*)> check;
};

// Fixture for tests that let the scripted device answer one request, run the matching peek on the
// id of that request, and then inspect the device record. The camera of the base rig is device 1
// in the local list; tests that need channels add a recorder beside it. Each TEST_F gets a fresh
// fixture, but within one test the record keeps what earlier peeks stored, and several
// expectations build on that.
class device_peeks_replies : public OpenCameraRig {
 protected:
  // A fatal assertion in the base SetUp returns from that function alone, so this one must ask for
  // the failure itself. Going on without the check would look up a device the rig may not have
  // managed to set up, and record_ would stay null.
  void SetUp() override {
    OpenCameraRig::SetUp();
    if (HasFatalFailure()) return;
    // The pointer is carried out of the callback on purpose: the peeks take the raw record and
    // find out for themselves whether it is still listed. Direct reads and writes of the record in
    // the tests go through WithDevice instead.
    WithDevice(1, kLocal, [&](IPCDevice* d) { record_ = d; });
  }

  // Must differ from 1, the number of the rig's camera in the same local list, since the two are
  // told apart by this number in each WithDevice call.
  static constexpr int64_t kRecorder = 9;

  // A recorder (kRecorder) in the local list with one channel, id 1.
  IPCDevice* AddRecorderWithOneChannel() {
    AddDevice(kRecorder, kLocal, 1, DEVICE_TYPE_RECORDER);
    IPCDevice* recorder = nullptr;
    WithDevice(kRecorder, kLocal, [&](IPCDevice* d) {
      // The channel is handed to the device's list by pointer and is not deleted here. Its id 1 is
      // what FindById(1) looks for later, whereas the replies name the same channel by number, one
      // higher: id 1 is read from the sections that start with "chn2_".
      auto* c = new IPCChannel();
      c->SetChannelId(1);
      d->GetChannelList()->add(c);
      recorder = d;
    });
    return recorder;
  }

  // Builds a disk reply with n rows numbered from 1. DiskRows(2) gives
  // {"hd_info":[{"hd_info_1":{"disk_name":"sd1",...}},{"hd_info_2":{"disk_name":"sd2",...}}]}. Row
  // i lands in table entry i - 1, so with five rows the name "sd5" is expected at index 4.
  static std::string DiskRows(int n) {
    std::string rows;
    for (int i = 1; i <= n; ++i) {
      rows += std::string(i > 1 ? "," : "") + R"({"hd_info_)" + std::to_string(i) + R"(":{"disk_name":"sd)" +
              std::to_string(i) +
              R"(","rw_attr":"rw","free_space":"1GB","total_space":"2GB","status":"normal","detect_status":"normal",)"
              R"("type":"local"}})";
    }
    return R"({"hd_info":[)" + rows + "]}";
  }

  // Each case's reply read by its peek (the error code starting at incoming):
  // 0, the error code 0, and the record as the case checks it.
  template <size_t N>
  void StoresEachReply(const PeekCase (&cases)[N], int32_t incoming) {
    // The cases run in table order against the same record, and nothing is reset between them. A
    // case may therefore rely on what an earlier one stored, so reordering or removing entries can
    // break a later check.
    for (const PeekCase& c : cases) {
      SCOPED_TRACE(c.name);
      // A new reply is scripted and a new request sent for each case, so no peek can be satisfied
      // by the reply of the case before it.
      const int32_t id = Scripted(c.module, c.body, c.send);
      // An id of 0 or less means there is no reply to read. The fatal assertion leaves this
      // helper, so the remaining cases are not run, but the test body that called it carries on
      // with its next statement.
      ASSERT_GT(id, 0);
      // Set again for each case, so that the result of one peek does not become the incoming error
      // of the next. With -9 coming in, the later check for 0 also proves that the peek wrote the
      // code.
      int32_t error = incoming;
      EXPECT_EQ(0, c.peek(&ctx, &error, record_, id));
      EXPECT_EQ(0, error);
      WithDevice(1, kLocal, c.check);
    }
  }

  // The camera's record as the peeks take it. It is set once in SetUp and stays null if the rig
  // failed to start.
  IPCDevice* record_ = nullptr;
};

// ---------------------------------------------------------------- one reply per peek

TEST_F(device_peeks_replies, EachPeekStoresItsReplyIntoTheModel) {
  // Each entry pairs the request with the peek that reads its reply. Both must name the same
  // module and section: "display", for example, serves three different requests here, each with
  // its own part of the reply. The lambdas capture nothing and get the context, record and id as
  // arguments, which lets one loop drive them all.
  const PeekCase cases[] = {
      {"display screen", "display", R"({"screen":{"brightness":"70","stretch_mode":"1"}})",
       [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) { return c->GetDisplayScreen(q, t); },
       [](IPCAppContext* x, int32_t* e, IPCDevice* d, int32_t id) { return x->PeekDisplayScreen(e, d, id); },
       [](IPCDevice* d) {
         // The device sends numbers as text; "70" has to arrive as the integer 70. This value is
         // also the reference for the failed read at the end of the test, which must leave it at
         // 70, so no case in between may change the brightness.
         EXPECT_EQ(70, d->GetRingtoneConfig()->settings[kDisplayBrightness]);
         EXPECT_EQ(1, d->GetRingtoneConfig()->settings[kDisplayStretchMode]);
       }},
      {"smart awake", "display", R"({"smart_awake":{"enable":"on"}})",
       [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) { return c->GetSmartAwake(q, t); },
       [](IPCAppContext* x, int32_t* e, IPCDevice* d, int32_t id) { return x->PeekSmartAwake(e, d, id); },
       [](IPCDevice* d) { EXPECT_EQ(1, d->GetRingtoneConfig()->settings[kDisplaySmartAwake]); }},
      {"display polling", "display", R"({"polling":{"enable":"on","interval":"15"}})",
       [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) { return c->GetDisplayPolling(q, t); },
       [](IPCAppContext* x, int32_t* e, IPCDevice* d, int32_t id) { return x->PeekDisplayPolling(e, d, id); },
       [](IPCDevice* d) { EXPECT_EQ(15, d->GetRingtoneConfig()->settings[kDisplayPollingInterval]); }},
      {"voice control", "voice_control", R"({"info":{"enabled":"on"}})",
       [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) { return c->GetVoiceControl(q, t); },
       [](IPCAppContext* x, int32_t* e, IPCDevice* d, int32_t id) { return x->PeekVoiceControl(e, d, id); },
       [](IPCDevice* d) { EXPECT_EQ(1, d->GetRingtoneConfig()->leading[kRingtoneVoiceControl]); }},
      {"video message", "video_message", R"({"video_message":{"enabled":"on"}})",
       [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) { return c->GetVideoMessage(q, t); },
       [](IPCAppContext* x, int32_t* e, IPCDevice* d, int32_t id) { return x->PeekVideoMessage(e, d, id); },
       [](IPCDevice* d) { EXPECT_EQ(1, d->GetSwitchStatusInfo()->video_message_switch); }},
      {"led", "led", R"({"config":{"enabled":"on"}})",
       [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) { return c->GetLedConfig(q, t); },
       [](IPCAppContext* x, int32_t* e, IPCDevice* d, int32_t id) { return x->PeekLedStatus(e, d, id); },
       [](IPCDevice* d) { EXPECT_EQ(1, d->GetSwitchStatusInfo()->led_switch); }},
      {"default access point", "wlan", R"({"default_ap":{"ssid":"cam-ap","status":"on"}})",
       [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) { return c->GetDefaultAp(q, t); },
       [](IPCAppContext* x, int32_t* e, IPCDevice* d, int32_t id) { return x->PeekDefaultAp(e, d, id); },
       [](IPCDevice* d) {
         EXPECT_STREQ("cam-ap", d->GetWlanApInfo()->ssid);
         EXPECT_EQ(1, d->GetWlanApInfo()->access_point);
       }},
      {"face gallery", "face_gallery", R"({"face_gallery":{"enabled":"1","cloud_enabled":"0"}})",
       [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) { return c->GetFaceGallery(q, t); },
       [](IPCAppContext* x, int32_t* e, IPCDevice* d, int32_t id) { return x->PeekFaceGallery(e, d, id); },
       [](IPCDevice* d) {
         EXPECT_EQ(1, d->GetSwitchStatusInfo()->face_gallery_switch[0]);
         EXPECT_EQ(0, d->GetSwitchStatusInfo()->face_gallery_switch[1]);
       }},
      {"weather forecast", "weather_forecast", R"({"weather_forecast_info":{"enabled":"on","city_id":"2988507"}})",
       [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) { return c->GetWeatherForecastInfo(q, t); },
       [](IPCAppContext* x, int32_t* e, IPCDevice* d, int32_t id) { return x->PeekWeatherForecast(e, d, id); },
       [](IPCDevice* d) {
         EXPECT_EQ(1, d->GetSwitchStatusInfo()->weather_forecast_switch);
         EXPECT_STREQ("2988507", d->GetSwitchStatusInfo()->location);
       }},
      {"motion detection", "motion_detection",
       R"({"motion_det":{"enabled":"on","sensitivity":"high","digital_sensitivity":"80","people_enabled":"on",)"
       R"("vehicle_enabled":"off"}})",
       [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) { return c->GetMotionDetection(q, t); },
       [](IPCAppContext* x, int32_t* e, IPCDevice* d, int32_t id) { return x->PeekMotionDetection(e, d, id, -1); },
       [](IPCDevice* d) {
         // One reply fills two records: the switch and the digital sensitivity go to the smart
         // event settings for motion, the people switch to the motion detection record. The check
         // looks at both, since a peek that filled just one of them would otherwise pass.
         const SmartEventSettings* s = d->GetSmartEventSettings(SMART_EVENT_MOTION);
         EXPECT_EQ(1, s->enabled);
         EXPECT_EQ(80, s->digital_sensitivity);
         EXPECT_EQ(1, d->GetMotionDetectionInfo()->people_enabled);
       }},
      {"video capability: each list as given, no third stream", "video_capability",
       R"({"main":{"encode_types":["H264","H265"],"resolutions":["1920*1080","1280*720"],)"
       R"("bitrate_types":["cbr","vbr"],"qualitys":["1","3"],"frame_rates":["25","15"],"bitrates":["4096","2048"]},)"
       R"("minor":{"encode_types":["H264"],"resolutions":["640*360"],"frame_rates":["15"],"bitrates":["512"]}})",
       [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) { return c->GetVideoCapability(q, t); },
       [](IPCAppContext* x, int32_t* e, IPCDevice* d, int32_t id) {
         // A third record left from before is emptied: the reply carries none.
         str_copy_field(d->GetAvCapability3()->resolutions[0], "old");
         // The old text is planted here because the peek step runs after the request was answered
         // and right before the read. A value left empty from the start could not show whether the
         // read clears the third record.
         return x->PeekVideoCapability(e, d, id);
       },
       [](IPCDevice* d) {
         const AvCapabilityInfo* main = d->GetAvCapability1();
         // Codec names are stored as codes in the order given: "H264" becomes 1 and "H265" becomes
         // 2. The list keeps the positions of the reply, so a swapped order in the reply would
         // swap these two entries.
         EXPECT_EQ(1, main->encode_types[0]);
         EXPECT_EQ(2, main->encode_types[1]);
         EXPECT_STREQ("1280*720", main->resolutions[1]);
         EXPECT_STREQ("vbr", main->bitrate_types[1]);
         EXPECT_EQ(25, main->frame_rates[0]);
         EXPECT_EQ(2048, main->bitrates[1]);
         // The "minor" section goes to the second capability record, the "main" one to the first.
         // The minor section here has no "bitrate_types" or "qualitys", which shows that a section
         // may leave lists out without failing the peek.
         EXPECT_STREQ("640*360", d->GetAvCapability2()->resolutions[0]);
         EXPECT_EQ(15, d->GetAvCapability2()->frame_rates[0]);
         EXPECT_STREQ("", d->GetAvCapability3()->resolutions[0]);
       }},
      {"video configuration: resolutions and the limits' frame-rate codes", "video",
       R"({"main_conf":{"res_num":"2","res_1_w":"1920","res_1_h":"1080","res_2_w":"1280","res_2_h":"720",)"
       R"("min_fr":"1","max_fr":"25","min_br":"256","max_br":"4096"},)"
       R"("minor_conf":{"res_num":"1","res_1_w":"640","res_1_h":"360","min_fr":"1","max_fr":"15","min_br":"64",)"
       R"("max_br":"512"}})",
       [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) { return c->GetVideoStreamConf(q, t, nullptr); },
       [](IPCAppContext* x, int32_t* e, IPCDevice* d, int32_t id) { return x->PeekVideoConfigCapability(e, d, id); },
       [](IPCDevice* d) {
         const AvCapabilityInfo* main = d->GetAvCapability1();
         // This reply gives width and height apart, and the peek joins them with an asterisk:
         // res_1_w 1920 and res_1_h 1080 become "1920*1080". The result has the same form as the
         // texts that the capability reply delivers ready made.
         EXPECT_STREQ("1920*1080", main->resolutions[0]);
         EXPECT_STREQ("1280*720", main->resolutions[1]);
         // The configuration's rates 1, 2, 5, 4, 8, 10, 15, 20, 25 within 1..25, as the protocol's codes.
         EXPECT_EQ(HVWCOMMHLIPC::FrameRateToCode(1), main->frame_rates[0]);
         // All nine rates of the table lie within 1..25, so they fill indexes 0 to 8 with 25 in
         // the last, and index 9 is the zero that ends the list. The order is that of the table,
         // with 5 before 4, and not a sorted one.
         EXPECT_EQ(HVWCOMMHLIPC::FrameRateToCode(25), main->frame_rates[8]);
         EXPECT_EQ(0, main->frame_rates[9]);
         // The limits are inclusive at both ends: the smallest bitrate, 256, is the first entry
         // and the largest, 4096, is the ninth. The values between them are made by the peek, as
         // the reply holds nothing but the two limits.
         EXPECT_EQ(256, main->bitrates[0]);
         EXPECT_EQ(4096, main->bitrates[8]);
         EXPECT_STREQ("640*360", d->GetAvCapability2()->resolutions[0]);
         // With an upper limit of 15 the table is cut after 1, 2, 5, 4, 8, 10, 15, which puts 15
         // at index 6.
         EXPECT_EQ(HVWCOMMHLIPC::FrameRateToCode(15), d->GetAvCapability2()->frame_rates[6]);
         EXPECT_EQ(512, d->GetAvCapability2()->bitrates[6]);
         EXPECT_STREQ("", d->GetAvCapability3()->resolutions[0]);
       }},
      {"OSD capability", "osd_capability",
       R"({"capability":{"label_info_num":"3","label_info_max_length":["16","32"],"position_lock":"1",)"
       R"("date_support":"1","week_support":"0","display_mode":["tb","tnb"],"font_size":["16*16"],)"
       R"("font_color":["white","black"]}})",
       [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) { return c->GetOsdCapability(q, t); },
       [](IPCAppContext* x, int32_t* e, IPCDevice* d, int32_t id) { return x->PeekOsdCapability(e, d, id); },
       [](IPCDevice* d) {
         EXPECT_EQ(3, d->GetOsdCapability()->label_info_num);
         // The reply's list is "16", "32" and keeps its order, so index 1 holds 32. The display
         // modes and font colours below are checked at their second entry for the same reason: it
         // proves that more than the first element was read.
         EXPECT_EQ(32, d->GetOsdCapability()->label_info_max_length[1]);
         EXPECT_EQ(1, d->GetOsdCapability()->position_lock);
         EXPECT_STREQ("tnb", d->GetOsdCapability()->display_modes[1]);
         EXPECT_STREQ("black", d->GetOsdCapability()->font_colors[1]);
       }},
      {"privacy mask regions with the camera's switch", "cover",
       R"({"cover":{"enabled":"on"},"region_info":[{"region_info_1":{"x_coor":"1","y_coor":"2","width":"3",)"
       R"("height":"4"}},{"region_info_2":{"x_coor":"5","y_coor":"6","width":"7","height":"8"}}]})",
       [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) {
         // The target is passed by value, so this change stays in the lambda and does not reach
         // the requests of other cases.
         t.device_type = DEVICE_TYPE_CAMERA;  // a camera asks for its regions and switch by a get
         return c->GetCoverRegions(q, t);
       },
       [](IPCAppContext* x, int32_t* e, IPCDevice* d, int32_t id) { return x->PeekCoverRegions(e, d, id, -1); },
       [](IPCDevice* d) {
         EXPECT_EQ(1, d->GetCoverRegionInfo()->enabled);
         // The count comes from the number of rows, since the reply has no count field. The next
         // case expects to find these two regions still stored.
         EXPECT_EQ(2, d->GetCoverRegionInfo()->region_count);
         EXPECT_EQ(8, d->GetCoverRegionInfo()->regions[1].height);
       }},
      {"privacy mask switch of the first row", "cover", R"({"cover_info":[{"cover_info_1":{"enabled":"off"}}]})",
       [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) { return c->GetCoverInfo(q, t); },
       [](IPCAppContext* x, int32_t* e, IPCDevice* d, int32_t id) { return x->PeekCoverEnabled(e, d, id, -1); },
       [](IPCDevice* d) {
         // The switch goes from the 1 stored by the case above to 0, while the two regions of that
         // case stay. This pins down that PeekCoverEnabled writes the switch alone, and it makes
         // the case depend on its place in the table.
         EXPECT_EQ(0, d->GetCoverRegionInfo()->enabled);
         EXPECT_EQ(2, d->GetCoverRegionInfo()->region_count);
       }},
      {"ROI records", "ROI",
       R"({"roi_enable":{"main_enabled":"off","minor_enabled":"on"},"main_roi":[{"main_roi_1":{"x_coor":"10",)"
       R"("y_coor":"20","width":"30","height":"40","level":"2"}}],"minor_roi":[]})",
       [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) { return c->GetRoi(q, t); },
       [](IPCAppContext* x, int32_t* e, IPCDevice* d, int32_t id) { return x->PeekRoiRegions(e, d, id, -1); },
       [](IPCDevice* d) {
         // Switch and regions are independent of each other. The main stream is off yet has one
         // region, the minor stream is on yet has none, so neither value can have been derived
         // from the other. Main goes to the first record, minor to the second.
         EXPECT_EQ(0, d->GetROIRegionInfo()->enabled);
         EXPECT_EQ(1, d->GetROIRegionInfo()->region_count);
         EXPECT_EQ(40, d->GetROIRegionInfo()->region.height);
         EXPECT_EQ(2, d->GetROIRegionInfo()->level);
         EXPECT_EQ(1, d->GetROIRegionInfo2()->enabled);
         EXPECT_EQ(0, d->GetROIRegionInfo2()->region_count);
       }},
      {"pan-tilt capability of channel id 1 reads the section of channel number 2", "ptz",
       R"({"chn2_capability":{"position_pan_range":["-1","1"],"position_tilt_range":["-0.5","0.5"],)"
       R"("speed_pan_max":"1","speed_tilt_max":"1","home_position_mode":"configurable"}})",
       [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) { return c->GetPtzCapability(q, t); },
       [](IPCAppContext* x, int32_t* e, IPCDevice* d, int32_t id) {
         d->GetPTZCapability(-1)->preset_supported = 1;  // not in this reply: the read replaces it
         *e = 0;                                         // the caller's incoming code joins the reader's ("or")
         // The peek gets channel id 1 and must look for the section "chn2_capability". The result
         // is still stored in the record that GetPTZCapability(-1) returns, which is where the
         // check reads it.
         return x->PeekPtzCapability(e, d, id, 1);
       },
       [](IPCDevice* d) {
         // The mode is a text in the reply, and "configurable" is stored as 2.
         EXPECT_EQ(2, d->GetPTZCapability(-1)->home_position_mode);
         EXPECT_FLOAT_EQ(-0.5f, d->GetPTZCapability(-1)->position_tilt_range[0]);
         EXPECT_EQ(0, d->GetPTZCapability(-1)->preset_supported);
       }},
      {"face comparison switch, mode and source", "face_comparison",
       R"({"face_comparison":{"enabled":"on","mode":"white","alarm_source":"cloud"}})",
       [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) { return c->GetFaceComparison(q, t); },
       [](IPCAppContext* x, int32_t* e, IPCDevice* d, int32_t id) {
         return x->PeekFaceComparisonAlarmSource(e, d, id);
       },
       [](IPCDevice* d) {
         // Three texts of one section end up as numbers: "on" as the first status, "white" as the
         // second, and "cloud" as the alarm source. All three are expected to be 1, so this case
         // does not tell swapped fields apart.
         EXPECT_EQ(1, d->GetSwitchStatusInfo()->face_comparison_status[0]);
         EXPECT_EQ(1, d->GetSwitchStatusInfo()->face_comparison_status[1]);
         EXPECT_EQ(1, d->GetSwitchStatusInfo()->face_comparison_alarm_source);
       }},
  };
  // The incoming error code is overwritten by the reader's result.
  StoresEachReply(cases, -9);
  // "cover" has no ROI switch in the device dictionary: its get is refused
  // with nothing sent.
  device.ClearRequests();
  // The request list was cleared just before, so the count of 0 that follows speaks for this call
  // alone and not for the many requests the table has sent.
  WithDevice(1, kLocal, [&](IPCDevice* d) {
    EXPECT_EQ(-1, d->GetComm()->GetCoverRoi(ctx.GetCommOutQueue(1), IpcRequestTarget(0, -1, -1)));
  });
  EXPECT_EQ(0u, device.RequestCount());
  // A reply that lacks the values: the mapped convention, the model untouched.
  const int32_t id = Scripted("display", R"({"other":{}})",
                              [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) { return c->GetDisplayScreen(q, t); });
  ASSERT_GT(id, 0);
  int32_t error = 0;
  // The code starts at 0 here, so the non-zero value checked next must have been written by the
  // peek. The request itself was answered without error; what fails is reading the "screen" values
  // that the reply does not have.
  EXPECT_EQ(HV_RESULT_FAILED, ctx.PeekDisplayScreen(&error, record_, id));
  EXPECT_NE(0, error);
  WithDevice(1, kLocal, [](IPCDevice* d) { EXPECT_EQ(70, d->GetRingtoneConfig()->settings[kDisplayBrightness]); });
  // A record that is no longer listed is not touched.
  IPCDevice stray;
  // The id belongs to a request that was answered, so the record is the reason for the refusal:
  // stray was built on the stack and never added to a list.
  EXPECT_EQ(HV_RESULT_NO_DEVICE, ctx.PeekLedStatus(&error, &stray, id));
}

// ---------------------------------------------------------------- masks and capabilities

TEST_F(device_peeks_replies, AFailedSwitchReadKeepsTheStoredSwitch) {
  // Both switches start at 1 because a failed read that stored a default of 0 would go unnoticed
  // if they were 0 already.
  WithDevice(1, kLocal, [](IPCDevice* d) {
    d->GetCoverRegionInfo()->enabled = 1;
    d->GetROIRegionInfo()->enabled = 1;
  });
  // Simpler than PeekCase because both entries use the same module and the same body, and the
  // stored values are checked once after the loop. These lambdas capture the fixture, so they need
  // the error code and the id alone.
  struct Case {
    const char* name;
    ReplySend send;
    std::function<int(int32_t*, int32_t)> peek;
  };
  const Case cases[] = {
      {"cover switch", [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) { return c->GetCoverInfo(q, t); },
       [&](int32_t* e, int32_t id) { return ctx.PeekCoverEnabled(e, record_, id, -1); }},
      // No reply can hold the ROI switch ("cover" has none): a cover reply stands in.
      {"ROI switch", [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) { return c->GetCoverInfo(q, t); },
       [&](int32_t* e, int32_t id) { return ctx.PeekRoiEnabled(e, record_, id, -1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reply arrives intact but has no switch in it. The failure therefore comes from reading
    // the values and not from the request, whose id is still valid.
    const int32_t id = Scripted("cover", R"({"other":{}})", c.send);
    ASSERT_GT(id, 0);
    int32_t error = 0;
    const int r = c.peek(&error, id);
    // The reader's own result comes back, and goes to the error code.
    EXPECT_NE(0, r);
    // Other peeks map a reader's failure to HV_RESULT_FAILED, as PeekDisplayScreen does. These two
    // hand the same value back both ways, so a caller must not compare their result with that one
    // code.
    EXPECT_EQ(r, error);
  }
  WithDevice(1, kLocal, [](IPCDevice* d) {
    EXPECT_EQ(1, d->GetCoverRegionInfo()->enabled);
    EXPECT_EQ(1, d->GetROIRegionInfo()->enabled);
  });
}

TEST_F(device_peeks_replies, ARecorderKeepsStreamLimitsAndMasksPerChannel) {
  IPCDevice* recorder = AddRecorderWithOneChannel();
  WithDevice(kRecorder, kLocal, [&](IPCDevice* d) {
    // The value 3 differs from the single region in the reply below, so a peek that wrote the
    // regions to the recorder instead of its channel would show up at the end of the test.
    d->GetCoverRegionInfo()->region_count = 3;  // the recorder's own record stays as it is
  });
  // Sends to the recorder and waits for the answer. The body is wrapped under the module name:
  // module "video" with a body {...} becomes {"error_code":0,"video":{...}}. A failed wait is
  // turned into id 0, so the one check for an id above 0 after each call covers both a request
  // that was not sent and one that was not answered.
  auto sent = [&](const std::string& module, const std::string& body, const ReplySend& send) {
    device.ScriptReply(module, R"({"error_code":0,")" + module + R"(":)" + body + "}");
    int32_t id = 0;
    // The request goes out while the device is looked up, since the comm object belongs to the
    // record. The wait comes after the callback has ended, and on the same queue that was given to
    // the request.
    WithDevice(kRecorder, kLocal,
               [&](IPCDevice* d) { id = send(d->GetComm(), ctx.GetCommOutQueue(1), IpcRequestTarget(0, -1, 1)); });
    int32_t error = 0;
    return IPCUtils::WaitForResultCode(&error, static_cast<uint32_t>(id), 15000, nullptr, ctx.GetCommOutQueue(1)) == 0
               ? id
               : 0;
  };
  // The limits of channel id 1 (sections of channel number 2): frame rates 1..25 and bitrates 256..2048.
  int32_t id = sent("video",
                    R"({"chn2_main":{"fr_llimit":"1","fr_ulimit":"25","bitrate_llimit":"256","bitrate_ulimit":"2048",)"
                    R"("support_h265":"1"},"chn2_minor":{"fr_llimit":"1","fr_ulimit":"15","bitrate_llimit":"64",)"
                    R"("bitrate_ulimit":"512","support_h265":"0"},"main_res":[{"chn2_main_res_1":)"
                    R"({"resolution":"2560*1440"}}],"minor_res":[{"chn2_minor_res_1":{"resolution":"640*360"}}]})",
                    [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) { return c->GetVideoStreamLimits(1, q, t); });
  ASSERT_GT(id, 0);
  int32_t error = -9;
  EXPECT_EQ(0, ctx.PeekStreamCapability(&error, recorder, id, 1));
  // A channel the recorder does not have is skipped without error.
  EXPECT_EQ(0, ctx.PeekStreamCapability(&error, recorder, id, 7));
  int32_t cover_id = sent("cover",
                          R"({"region_info":[{"region_info_1":{"x_coor":"9","y_coor":"8","width":"7",)"
                          R"("height":"6","channel":"2"}}]})",
                          [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) {
                            // The target counts channels by number, so the recorder's channel id 1
                            // is asked for as 2, the same value the reply carries in "channel".
                            // The peek below takes the id, 1. Mixing up the two would read or
                            // store the regions of another channel.
                            t.channel = 2;
                            return c->GetCoverRegions(q, t);
                          });
  ASSERT_GT(cover_id, 0);
  // Has to be set before the peek. The reply has no switch, so a 1 that is still there afterwards
  // shows that the stored switch was left alone.
  WithDevice(kRecorder, kLocal,
             [](IPCDevice* d) { d->GetChannelList()->FindById(1)->GetCoverRegionInfo()->enabled = 1; });
  EXPECT_EQ(0, ctx.PeekCoverRegions(&error, recorder, cover_id, 1));
  WithDevice(kRecorder, kLocal, [](IPCDevice* d) {
    IPCChannel* c = d->GetChannelList()->FindById(1);
    // Ends the callback if the channel is missing, before the pointer is used. A fatal assertion
    // inside the lambda leaves the lambda and not the test.
    ASSERT_NE(nullptr, c);
    const AvCapabilityInfo* main = c->GetAVCapability();
    EXPECT_EQ(1, main->encode_types[0]);
    // A recorder sends no list of codecs, just the flag support_h265. With "1" the second entry
    // becomes 2, the code of H265. The minor section sends "0", and its second entry is expected
    // to stay 0.
    EXPECT_EQ(2, main->encode_types[1]);
    // The recorder's table 1, 2, 4, 5, 8, 10, 15, 20, 25, 30 within 1..25, as the protocol's codes.
    EXPECT_EQ(HVWCOMMHLIPC::FrameRateToCode(1), main->frame_rates[0]);
    // The table is in ascending order here, unlike the camera's: 1, 2, 4, 5, 8, 10, 15, 20, 25
    // fill indexes 0 to 8. The last rate, 30, is above the limit of 25 and is dropped, which
    // leaves index 9 at zero.
    EXPECT_EQ(HVWCOMMHLIPC::FrameRateToCode(25), main->frame_rates[8]);
    EXPECT_EQ(0, main->frame_rates[9]);
    // The upper limit is part of the list: 2048 is the seventh entry, counted from 256 at index 0.
    EXPECT_EQ(2048, main->bitrates[6]);
    EXPECT_STREQ("2560*1440", main->resolutions[0]);
    EXPECT_EQ(0, c->GetAVCapability2()->encode_types[1]);
    EXPECT_STREQ("640*360", c->GetAVCapability2()->resolutions[0]);
    // The regions go to the channel, its switch (read apart) stays.
    EXPECT_EQ(1, c->GetCoverRegionInfo()->enabled);
    EXPECT_EQ(1, c->GetCoverRegionInfo()->region_count);
    EXPECT_EQ(6, c->GetCoverRegionInfo()->regions[0].height);
    // The recorder's own records keep what they had, the 3 planted at the start and an empty codec
    // list. What was read for a channel belongs to the channel.
    EXPECT_EQ(3, d->GetCoverRegionInfo()->region_count);
    EXPECT_EQ(0, d->GetAvCapability1()->encode_types[0]);
  });
}

// ---------------------------------------------------------------- storage

TEST_F(device_peeks_replies, HardDisksBeyondTheTableChangeNothingAndFewerClearTheRest) {
  // One request is shared by the three replies of this test, which differ in the number of rows
  // alone: five that fit, 33 that do not, and then two.
  const ReplySend get = [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) { return c->GetHardDiskInfo(q, t); };
  int32_t error = -9;
  int32_t id = Scripted("harddisk_manage", DiskRows(5), get);
  ASSERT_GT(id, 0);
  ASSERT_EQ(0, ctx.PeekHardDiskInfo(&error, record_, id));
  // These five disks are the state against which the next two replies are measured.
  WithDevice(1, kLocal, [](IPCDevice* d) { EXPECT_EQ(5, d->GetDiskCount()); });

  id = Scripted("harddisk_manage", DiskRows(33), get);
  ASSERT_GT(id, 0);
  error = -9;
  // Result and error code differ here on purpose. The reply was read without error, so the code
  // goes from -9 to 0, yet the rows do not fit the table and the peek returns a failure. A caller
  // that looks at the code alone would take the refused reply for a stored one.
  EXPECT_EQ(HV_RESULT_FAILED, ctx.PeekHardDiskInfo(&error, record_, id));
  EXPECT_EQ(0, error);
  WithDevice(1, kLocal, [](IPCDevice* d) {
    // Too many rows are not cut to the size of the table, as the motion regions are. The whole
    // reply is dropped and the earlier count of five stays.
    EXPECT_EQ(5, d->GetDiskCount());
    EXPECT_STREQ("sd5", d->GetDiskInfo()[4].name);
  });

  id = Scripted("harddisk_manage", DiskRows(2), get);
  ASSERT_GT(id, 0);
  EXPECT_EQ(0, ctx.PeekHardDiskInfo(&error, record_, id));
  WithDevice(1, kLocal, [](IPCDevice* d) {
    EXPECT_EQ(2, d->GetDiskCount());
    EXPECT_STREQ("sd2", d->GetDiskInfo()[1].name);
    // After five disks, two are stored, so the entries at index 2 to 4 must lose their old names
    // "sd3" to "sd5". The loop runs to the end of the table, and the index is added to the message
    // because the expectation is the same for each entry.
    for (int i = 2; i < kRecorderDiskEntries; ++i) EXPECT_STREQ("", d->GetDiskInfo()[i].name) << i;
  });
}

// ---------------------------------------------------------------- firewall

TEST_F(device_peeks_replies, FirewallKeepsTheSwitchTheUserSet) {
  // The same reply serves three requests, so the different outcomes below come from the peeks and
  // from the incoming error code, not from the data.
  const std::string reply =
      R"({"ipctrl":{"enabled":"on","filter_mode":"whitelist"},"blacklist":[{"blacklist_1":{"start_ip":"10.0.0.1",)"
      R"("end_ip":"10.0.0.9","desc":"lab"}}],"whitelist":[]})";
  const ReplySend get = [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) { return c->GetFirewall(q, t); };
  // Both fields are set to the opposite of what the device reports, "on" and "whitelist". Had they
  // matched the reply, a peek that overwrites them could not be told from one that keeps them.
  WithDevice(1, kLocal, [](IPCDevice* d) {
    d->GetFirewallConfig()->enabled = 0;
    d->GetFirewallConfig()->filter_mode = 0;
  });
  int32_t id = Scripted("firewall", reply, get);
  ASSERT_GT(id, 0);
  int32_t error = 0;
  EXPECT_EQ(0, ctx.PeekFirewall(&error, record_, id));
  WithDevice(1, kLocal, [](IPCDevice* d) {
    EXPECT_EQ(0, d->GetFirewallConfig()->enabled);
    EXPECT_EQ(0, d->GetFirewallConfig()->filter_mode);
    // The address ranges are taken from the device even though the switch and the mode are not.
    // PeekFirewall thus mixes two sources: the lists come from the reply, the other two fields
    // from the record.
    EXPECT_EQ(1, d->GetFirewallConfig()->blacklist_count);
    EXPECT_STREQ("10.0.0.1", d->GetFirewallConfig()->blacklist[0].start_ip);
  });
  // The whole record takes the device's switch; an incoming failure fails it.
  id = Scripted("firewall", reply, get);
  ASSERT_GT(id, 0);
  error = 0;
  EXPECT_EQ(0, ctx.PeekFirewallStatus(&error, record_, id));
  WithDevice(1, kLocal, [](IPCDevice* d) { EXPECT_EQ(1, d->GetFirewallConfig()->enabled); });
  id = Scripted("firewall", reply, get);
  // The reply is the same well-formed one that succeeded above, so the -1 brought in is what makes
  // the peek fail. Callers have to set the code to 0 before they use PeekFirewallStatus.
  error = -1;
  EXPECT_EQ(HV_RESULT_FAILED, ctx.PeekFirewallStatus(&error, record_, id));
}

// ---------------------------------------------------------------- the device tasks' names

TEST_F(device_peeks_replies, TheDeviceTasksPeeksStoreTheirReplies) {
  // The longest account name the device dictionary allows is kept whole.
  const std::string user = std::string(60, 'u') + "@x.y";
  // The user name is 60 letters plus "@x.y", 64 characters in all, and appears both in the body
  // and in the check. That check captures the string by reference, which holds because the string
  // outlives the table and the loop over it.
  const PeekCase cases[] = {
      {"cloud bind", "cloud_config", R"({"bind":{"username":")" + user + R"("}})",
       [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) { return c->GetCloudBind(q, t); },
       [](IPCAppContext* x, int32_t* e, IPCDevice* d, int32_t id) { return x->PeekCloudBind(e, d, id, -1); },
       [&](IPCDevice* d) { EXPECT_EQ(user, d->GetCloudBindUser()); }},
      {"cloud device status", "cloud_config",
       R"({"device_status":{"bind_status":"1","login_status":"1","account_status":"2"}})",
       [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) { return c->GetCloudDeviceStatus(q, t); },
       [](IPCAppContext* x, int32_t* e, IPCDevice* d, int32_t id) { return x->PeekCloudDeviceStatus(e, d, id, -1); },
       [](IPCDevice* d) {
         // The three states are stored by position: bind, login, account. The account status is 2
         // where the others are 1, so a shift of that value by one place would be noticed.
         EXPECT_EQ(1, d->GetCloudStatus()[0]);
         EXPECT_EQ(1, d->GetCloudStatus()[1]);
         EXPECT_EQ(2, d->GetCloudStatus()[2]);
       }},
      {"firewall, the whole record", "firewall",
       R"({"ipctrl":{"enabled":"on","filter_mode":"whitelist"},"blacklist":[],"whitelist":[{"whitelist_1":)"
       R"({"start_ip":"10.0.0.1","end_ip":"10.0.0.9","desc":"lab"}}]})",
       [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) { return c->GetFirewall(q, t); },
       [](IPCAppContext* x, int32_t* e, IPCDevice* d, int32_t id) { return x->PeekFirewallConfig(e, d, id); },
       [](IPCDevice* d) {
         // In contrast to PeekFirewall, this peek takes the switch and the mode from the reply as
         // well. "whitelist" is stored as mode 1.
         EXPECT_EQ(1, d->GetFirewallConfig()->enabled);
         EXPECT_EQ(1, d->GetFirewallConfig()->filter_mode);
         EXPECT_EQ(1, d->GetFirewallConfig()->whitelist_count);
         EXPECT_STREQ("10.0.0.9", d->GetFirewallConfig()->whitelist[0].end_ip);
       }},
      {"management platform", "cloud_config",
       R"({"hums_info":{"enable":"on","server":"h.example","port":"2000","mfrs_id":"m","comment":"c"}})",
       [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) { return c->GetHumsInfo(q, t, 0); },
       [](IPCAppContext* x, int32_t* e, IPCDevice* d, int32_t id) { return x->PeekHumsConfig(e, d, id); },
       [](IPCDevice* d) {
         EXPECT_EQ(1, d->GetHumsConfig()->enable);
         EXPECT_STREQ("h.example", d->GetHumsConfig()->server);
         EXPECT_EQ(2000, d->GetHumsConfig()->port);
       }},
      {"UPnP settings", "upnpc", R"({"upnpc_info":{"enabled":"on","mode":"manual"}})",
       [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) { return c->GetUpnpcConfig(q, t); },
       [](IPCAppContext* x, int32_t* e, IPCDevice* d, int32_t id) { return x->PeekUpnpcInfo(e, d, id); },
       [](IPCDevice* d) { EXPECT_EQ(1 | (int64_t{1} << 32), d->GetUpnpInfo()->status); }},
      {"WAN status", "network", R"({"wan_status":{"proto":"pppoe","ipaddr":"192.168.1.20","link_status":"2"}})",
       [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) { return c->GetWanStatus(q, t); },
       [](IPCAppContext* x, int32_t* e, IPCDevice* d, int32_t id) { return x->PeekWanStatus(e, d, id); },
       [](IPCDevice* d) {
         // The address is packed with its first part in the highest byte: 192, 168, 1, 20 are C0,
         // A8, 01, 14. The top bit is set, so the value does not fit a positive int32_t, and the
         // cast turns the constant into the negative number the field holds.
         EXPECT_EQ(static_cast<int32_t>(0xC0A80114), d->GetWanStatus()->ipaddr);
         EXPECT_EQ(2, d->GetWanStatus()->link_status);
       }},
      {"WAN configuration of the PPPoE section", "protocol",
       R"({"pppoe":{"username":"u1","mtu":"1480","dial_mode":"special2"}})",
       [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) { return c->GetWanProtocol(kWanTypePppoe, q, t); },
       [](IPCAppContext* x, int32_t* e, IPCDevice* d, int32_t id) { return x->PeekWanConfig(e, d, kWanTypePppoe, id); },
       [](IPCDevice* d) {
         // The WAN type is given twice, once to the request and once to the peek, and must be the
         // same in both: it selects the "pppoe" section of the reply and the matching part of the
         // configuration record.
         EXPECT_STREQ("u1", d->GetWanConfig()->pppoe.username);
         EXPECT_EQ(1480, d->GetWanConfig()->pppoe.mtu);
       }},
      {"motion detection regions", "motion_detection",
       R"({"region_info":[{"region_info_1":{"x_coor":"1","y_coor":"2","width":"3","height":"4"}},)"
       R"({"region_info_2":{"x_coor":"5","y_coor":"6","width":"7","height":"8"}}]})",
       [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) { return c->GetMotionDetection(q, t); },
       [](IPCAppContext* x, int32_t* e, IPCDevice* d, int32_t id) {
         return x->PeekMotionDetectionRegions(e, d, id, -1);
       },
       [](IPCDevice* d) {
         EXPECT_EQ(2, d->GetMotionRegions()->count);
         // Rows count from 1 and entries from 0, so rects[1] is region_info_2 with x 5 and height
         // 8.
         EXPECT_EQ(5, d->GetMotionRegions()->rects[1].x_coor);
         EXPECT_EQ(8, d->GetMotionRegions()->rects[1].height);
       }},
  };
  // Some of them fail on an incoming failure: none is brought in.
  StoresEachReply(cases, 0);
  // A reply without the bound name fails the bind peek and keeps the name.
  int32_t id = Scripted("cloud_config", R"({"other":{}})",
                        [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) { return c->GetCloudBind(q, t); });
  ASSERT_GT(id, 0);
  int32_t error = 0;
  // The code comes in as 0, so this failure stems from the missing name and not from the rule on
  // incoming errors that is tested further down.
  EXPECT_EQ(HV_RESULT_FAILED, ctx.PeekCloudBind(&error, record_, id, -1));
  EXPECT_NE(0, error);
  // The name was stored by the first case of the table and not changed by a later one. Comparing
  // all 64 characters also shows that the failed read did not shorten it.
  WithDevice(1, kLocal, [&](IPCDevice* d) { EXPECT_EQ(user, d->GetCloudBindUser()); });
  // The members that fail on the caller's incoming failure keep that rule.
  id = Scripted("network", R"({"wan_status":{"link_status":"1"}})",
                [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) { return c->GetWanStatus(q, t); });
  ASSERT_GT(id, 0);
  // The reply holds a valid link status, and a peek starting from 0 would accept it, as the table
  // above showed. The incoming -1 alone brings about the failure.
  error = -1;
  EXPECT_EQ(HV_RESULT_FAILED, ctx.PeekWanStatus(&error, record_, id));
}

TEST_F(device_peeks_replies, ChannelAudioPeeksReadARecorderChannel) {
  IPCDevice* recorder = AddRecorderWithOneChannel();
  // Channel id 1 is the device's section number 2.
  const std::string reply =
      R"({"error_code":0,"audio_capability":{"chn2_device_microphone":{"volume":"1","mute":"1","vad":"1",)"
      R"("aec":"1"},"chn2_device_speaker":{"volume":"1","mute":"1"}}})";
  // Sends one capability request to the given device and returns its id, or 0 if the wait failed.
  // The scripted reply always holds both the microphone and the speaker section, so the request
  // does not decide which one is stored: each peek has to pick its own.
  auto sent = [&](IPCDevice* to, int microphone) {
    device.ScriptReply("audio_capability", reply);
    int32_t id = 0;
    // WithDevice looks devices up by number, so the pointer is translated back: the recorder is
    // kRecorder and any other record is taken to be the camera, number 1.
    const int64_t number = to == recorder ? kRecorder : 1;
    WithDevice(number, kLocal, [&](IPCDevice* d) {
      // The target carries the type of the device the request goes to, because this helper serves
      // a recorder and a camera.
      const IpcRequestTarget t(0, -1, d->GetType());
      id = microphone != 0 ? d->GetComm()->GetChannelMicrophoneCapability(1, ctx.GetCommOutQueue(1), t)
                           : d->GetComm()->GetChannelSpeakerCapability(1, ctx.GetCommOutQueue(1), t);
    });
    int32_t error = 0;
    return IPCUtils::WaitForResultCode(&error, static_cast<uint32_t>(id), 15000, nullptr, ctx.GetCommOutQueue(1)) == 0
               ? id
               : 0;
  };
  int32_t id = sent(recorder, 1);
  ASSERT_GT(id, 0);
  int32_t error = 0;
  EXPECT_EQ(0, ctx.PeekChannelMicrophoneCapability(&error, recorder, 1, id));
  id = sent(recorder, 0);
  ASSERT_GT(id, 0);
  EXPECT_EQ(0, ctx.PeekChannelSpeakerCapability(&error, recorder, 1, id));
  WithDevice(kRecorder, kLocal, [](IPCDevice* d) {
    IPCChannel* c = d->GetChannelList()->FindById(1);
    ASSERT_NE(nullptr, c);
    const int32_t* mic = c->GetMicrophoneInfo()->words;
    EXPECT_EQ(1, mic[kChannelAudioVolumeWord]);
    EXPECT_EQ(1, mic[kChannelAudioMuteWord]);
    EXPECT_EQ(1, mic[kChannelAudioVadWord]);
    EXPECT_EQ(1, mic[kChannelAudioAecWord]);
    EXPECT_EQ(1, c->GetSpeakerInfo()->words[kChannelAudioMuteWord]);
    // The speaker section has no "vad", while the microphone section sets it to 1. A zero here
    // shows that the speaker peek did not pick up values from the microphone's part of the same
    // reply.
    EXPECT_EQ(0, c->GetSpeakerInfo()->words[kChannelAudioVadWord]);
  });
  // A failure the caller brings in fails the peek; a camera has no recorder
  // channel to read into.
  id = sent(recorder, 1);
  ASSERT_GT(id, 0);
  // The reply is the one that was stored without trouble before, so the result depends on this
  // value alone.
  error = -1;
  EXPECT_EQ(HV_RESULT_FAILED, ctx.PeekChannelMicrophoneCapability(&error, recorder, 1, id));
  id = sent(record_, 1);
  ASSERT_GT(id, 0);
  error = 0;
  // The camera answers the request as well, but there is nowhere to store the answer. This counts
  // as nothing to do: the result and the code are both 0, just as for an unknown channel in
  // PeekStreamCapability.
  EXPECT_EQ(0, ctx.PeekChannelMicrophoneCapability(&error, record_, 1, id));
  EXPECT_EQ(0, error);
}

// ---------------------------------------------------------------- oversized counts

TEST_F(device_peeks_replies, CountsTheDeviceSendsAreCutToWhatTheModelHolds) {
  // 1000 motion rectangles: 64 kept.
  std::string rows;
  // Each row gets its own number as its height, so a kept rectangle tells which row it came from.
  for (int i = 1; i <= 1000; ++i) {
    rows += std::string(i > 1 ? "," : "") + R"({"region_info_)" + std::to_string(i) +
            R"(":{"x_coor":"1","y_coor":"2","width":"3","height":")" + std::to_string(i) + R"("}})";
  }
  int32_t id = Scripted("motion_detection", R"({"region_info":[)" + rows + "]}",
                        [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) { return c->GetMotionDetection(q, t); });
  ASSERT_GT(id, 0);
  int32_t error = -9;
  // The -9 brought in does not fail this peek. The surplus rows do not either: the reply is cut,
  // and the caller gets no sign that rows were left out.
  EXPECT_EQ(0, ctx.PeekMotionRegions(&error, record_, id, -1));
  WithDevice(1, kLocal, [](IPCDevice* d) {
    EXPECT_EQ(kMotionRectMax, d->GetMotionRegions()->count);
    // The last entry kept has height 64, so it is row 64. The first rows are stored in order, and
    // the cut is made at the end of the list.
    EXPECT_EQ(64, d->GetMotionRegions()->rects[63].height);
  });

  // 100 ringtone names: 64 kept.
  std::string tones;
  for (int i = 1; i <= 100; ++i) {
    tones += std::string(i > 1 ? "," : "") + R"({"ringtone_item_)" + std::to_string(i) + R"(":{"id":")" +
             std::to_string(i) + R"(","name":"tone)" + std::to_string(i) + R"("}})";
  }
  id = Scripted("ringtone", R"({"info":{"volume":"5","selected":"2"},"ringtone_item":[)" + tones + "]}",
                [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) { return c->GetRingtones(q, t); });
  ASSERT_GT(id, 0);
  // Rows beyond the limit do not spoil the rest of the reply: the volume from the "info" section
  // is stored by the same peek and is checked next to the count.
  EXPECT_EQ(0, ctx.PeekRingtone(&error, record_, id));
  WithDevice(1, kLocal, [](IPCDevice* d) {
    EXPECT_EQ(64, d->GetRingtoneListA()->count());
    EXPECT_EQ(5, d->GetRingtoneConfig()->leading[kRingtoneVolume]);
  });

  // Ten weather plans: the list keeps its four; a reply without rows empties it.
  std::string plans;
  for (int i = 1; i <= 10; ++i) {
    plans += std::string(i > 1 ? "," : "") + R"({"plan_)" + std::to_string(i) +
             R"(":{"enabled":"on","time":"08:00","type":"1"}})";
  }
  const ReplySend weather = [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) {
    return c->GetWeatherForecastPlans(q, t);
  };
  id = Scripted("weather_forecast", R"({"plan":[)" + plans + "]}", weather);
  ASSERT_GT(id, 0);
  EXPECT_EQ(0, ctx.PeekWeatherForecastPlan(&error, record_, id));
  WithDevice(1, kLocal, [](IPCDevice* d) { EXPECT_EQ(kWeatherPlanMax, d->GetSwitchStatusInfo()->weather_plan_count); });
  id = Scripted("weather_forecast", R"({"plan":[]})", weather);
  ASSERT_GT(id, 0);
  // An empty list is a valid answer and not a failed read, so the result is 0 and the count drops
  // to zero. Were it treated as missing data, plans deleted on the device would stay in the
  // record.
  EXPECT_EQ(0, ctx.PeekWeatherForecastPlan(&error, record_, id));
  WithDevice(1, kLocal, [](IPCDevice* d) { EXPECT_EQ(0, d->GetSwitchStatusInfo()->weather_plan_count); });

  // A million faces announced: the comparison list keeps 1000.
  device.ScriptReply("face_comparison", R"({"error_code":0,"face_comparison":{"total_face_num":1000000}})");
  // This operation sends its own request and waits for the answer, so there is no id to pass. The
  // announced total decides how many entries the list gets, which is why it must be limited before
  // the list is filled: 1000000 becomes kComparisonListMax.
  EXPECT_EQ(0, ctx.DoGetGroupFaces(&error, record_, &key_, 1));
  WithDevice(1, kLocal, [](IPCDevice* d) {
    EXPECT_EQ(kComparisonListMax, d->GetFaceListA()->count());
    // The limited number is stored, not the announced one. List and count have to agree, or a loop
    // that runs up to the count would go past the end of the list.
    EXPECT_EQ(kComparisonListMax, d->GetFaceComparisonConfig()->counts[0]);
  });
}

// ---------------------------------------------------------------- synchronous operations

TEST_F(device_peeks_replies, ChangeUserInfoLogsALocalDeviceInAgain) {
  char old_wire[80] = "";
  char new_wire[80] = "";
  // The device gets passwords in scrambled form, while the new one is also passed in plain text
  // because that is what the record stores. The buffers must stay alive until the last call, since
  // the change structure just points to them.
  device_password_scramble("admin123", old_wire);
  device_password_scramble("newpass99", new_wire);
  IPCAppContext::DeviceUserChange change{};
  change.user = "admin";
  change.old_wire = old_wire;
  change.new_wire = new_wire;
  change.new_password = "newpass99";
  change.encrypt_type = 1;
  int32_t error = -9;
  // The login's result decides (its 64-bit value is the error code).
  ASSERT_EQ(0, ctx.DoChangeUserInfo(&error, record_, &key_, change));
  // What is stored is the plain text and not the scrambled form that was sent. The stored password
  // is replaced after a change the device has accepted.
  EXPECT_EQ("newpass99", StoredPassword(1, kLocal));
  WithDevice(1, kLocal, [](IPCDevice* d) { EXPECT_EQ(1, d->GetListState(kLocal)); });

  // A device whose session is gone: offline in its list, -10 with the code.
  device.ScriptError("user_management", -2500);
  EXPECT_EQ(HV_RESULT_SERVER_CODE, ctx.DoChangeUserInfo(&error, record_, &key_, change));
  // The result names the kind of failure, and the code of the device itself is found in error.
  // Callers need both to tell a lost session from another refusal.
  EXPECT_EQ(-2500, error);
  WithDevice(1, kLocal, [](IPCDevice* d) { EXPECT_EQ(0, d->GetListState(kLocal)); });

  // A password the record cannot hold whole is refused before sending.
  const std::string long_password(70, 'x');
  // The structure keeps a pointer into long_password, which therefore has to live until the call
  // below has returned. The other fields are still those of the change that succeeded.
  change.new_password = long_password.c_str();
  // The earlier changes in this test have sent the very text that is searched for below. Without
  // clearing them the search would find those requests.
  device.ClearRequests();
  EXPECT_EQ(HV_RESULT_FAILED, ctx.DoChangeUserInfo(&error, record_, &key_, change));
  EXPECT_FALSE(AnyBodyHas("change_user_info"));
}

TEST_F(device_peeks_replies, EncryptInfoNeedsTheKeyForTypeTwo) {
  // The device offers types 1 and 2 in both rounds, and the key alone differs. Without a key the
  // operation has to settle for type 1; with one it takes type 2.
  for (const bool with_key : {false, true}) {
    SCOPED_TRACE(with_key);
    device.SetEncryptTypes({1, 2});
    device.SetProbeKey(with_key);
    int32_t error = -9;
    // Zero is neither of the two expected types, so a call that succeeds without setting the type
    // cannot pass.
    int32_t type = 0;
    int32_t named = -1;
    char key_text[600] = "";
    char nonce[80] = "";
    ASSERT_EQ(
        0, ctx.DoGetEncryptInfo(&error, record_, &key_, &type, key_text, sizeof key_text, nonce, sizeof nonce, &named));
    EXPECT_EQ(with_key ? 2 : 1, type);
  }
  // Missing outputs: nothing sent.
  int32_t error = 0;
  EXPECT_EQ(HV_RESULT_FAILED, ctx.DoGetEncryptInfo(&error, record_, &key_, nullptr, nullptr, 0, nullptr, 0, nullptr));
}

TEST_F(device_peeks_replies, StorageInfoFollowsTheStorageModuleVersion) {
  // Both modules have a disk in both rounds, with different names. The name that ends up in the
  // record therefore tells which module was asked.
  device.AddRow("sd_manage", "sd_info",
                {{"disk_name", "mmcblk0"},
                 {"rw_attr", "rw"},
                 {"free_space", "1GB"},
                 {"total_space", "8GB"},
                 {"status", "normal"}});
  device.AddRow("harddisk_manage", "hd_info",
                {{"disk_name", "sda"},
                 {"rw_attr", "rw"},
                 {"free_space", "1GB"},
                 {"total_space", "2GB"},
                 {"status", "normal"},
                 {"detect_status", "normal"},
                 {"type", "local"}});
  // Version "1.5" leads to sd_manage and its "mmcblk0", version "2.0" to harddisk_manage and its
  // "sda".
  const struct {
    const char* version;
    const char* disk;
  } cases[] = {{"1.5", "mmcblk0"}, {"2.0", "sda"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    WithDevice(1, kLocal,
               [&](IPCDevice* d) { str_copy_field(d->GetDeviceModuleSpec()->storage_api_version, c.version); });
    int32_t error = -9;
    // The version has to be in the record before this call, since it decides which module the
    // request goes to.
    ASSERT_EQ(0, ctx.DoGetStorageInfo(&error, record_, &key_));
    WithDevice(1, kLocal, [&](IPCDevice* d) {
      // The SD card record is filled in both rounds, also when the data comes from the hard disk
      // module. The count is 1 again in the second round, so the new list replaces the old one and
      // is not added to it.
      EXPECT_EQ(1, d->GetSdCount());
      EXPECT_STREQ(c.disk, d->GetSdCardInfo()[0].name);
    });
  }
}

TEST_F(device_peeks_replies, SettingOperationsStoreWhatTheDeviceTook) {
  int32_t error = -9;
  ASSERT_EQ(0, ctx.DoSetMediaEncryptSwitch(&error, record_, &key_, 1));
  // The last argument is the digital sensitivity. An unusual 77 is used so that the value in the
  // record can be traced to this call.
  ASSERT_EQ(0, ctx.DoSetMotionDetection(&error, record_, &key_, 1, 2, 77));
  WithDevice(1, kLocal, [](IPCDevice* d) {
    EXPECT_EQ(1, d->GetMediaEncryptSwitch());
    EXPECT_EQ(77, d->GetSmartEventSettings(SMART_EVENT_MOTION)->digital_sensitivity);
  });
  // A device error: -10 with its code, nothing stored.
  device.ScriptError("cet", -40001);
  // Asks for 0 while 1 is stored, so that the two outcomes can be told apart: had the value been
  // written before the device answered, the record would now hold 0. The new value goes into the
  // record after the device has taken it.
  EXPECT_EQ(HV_RESULT_SERVER_CODE, ctx.DoSetMediaEncryptSwitch(&error, record_, &key_, 0));
  EXPECT_EQ(-40001, error);
  WithDevice(1, kLocal, [](IPCDevice* d) { EXPECT_EQ(1, d->GetMediaEncryptSwitch()); });
}

}  // namespace
}  // namespace devtasks_test
