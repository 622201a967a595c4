// The capability get as the device stand-in receives it: which modules and
// sections a summary asks for, by mode and flags, per-channel names, the
// template of a device with every capability, and the requests never sent.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "delivered_device_fixture.h"
#include "devicemodel/capability_blocks.h"

namespace {

using readtest::DeliveredDevice;

class CapabilityRequests : public DeliveredDevice {
 protected:
  // The body the device received for GetCapabilities, or "" when nothing was sent.
  std::string Sent(int32_t mode, int32_t msg_push, int32_t default_ap, const ModuleSpec& summary,
                   IpcRequestTarget target = IpcRequestTarget(0, -1, 0)) {
    // Without this, the count checked below would include requests of earlier calls, and a refused
    // call could not be told from a sent one.
    device.ClearRequests();
    const int32_t id = ipc->GetCapabilities(mode, msg_push, default_ap, &summary, &queue, target);
    if (id < 0) {
      EXPECT_EQ(-1, id);
      EXPECT_EQ(0u, device.RequestCount());
      return "";
    }
    // The request log is read after this call. back() needs at least one entry, which is why the
    // refused case has already returned above.
    DeviceCode(id);
    return device.Requests().back().body;
  }

  // Starts from all zeros and lets the callback switch on what the case needs, so no capability is
  // asked for by accident.
  static ModuleSpec Caps(const std::function<void(ModuleSpec*)>& set) {
    ModuleSpec summary;
    std::memset(&summary, 0, sizeof summary);
    set(&summary);
    return summary;
  }
};

std::string Get(const std::string& parts) { return "{\"method\":\"get\"," + parts + "}"; }

TEST_F(CapabilityRequests, SectionsFollowTheSummary) {
  const struct {
    const char* name;
    std::function<void(ModuleSpec*)> set;
    int32_t mode;
    IpcRequestTarget target;
    // Compared with what Sent returns, where "" also implies that the call gave -1 and the request
    // count stayed 0.
    std::string body;  // "" nothing sent
  } cases[] = {
      {"fish-eye channel 1", [](ModuleSpec* s) { s->fish_eye = 1; }, 0, IpcRequestTarget(0, 1, 0),
       Get("\"fish_eye\":{\"name\":[\"capability\"]}")},
      {"fish-eye channel 2 of a camera", [](ModuleSpec* s) { s->fish_eye = 1; }, 0, IpcRequestTarget(0, 2, 0),
       Get("\"fish_eye\":{\"name\":[\"chn2_capability\"]}")},
      {"audio 3: microphone then speaker", [](ModuleSpec* s) { s->audio = 3; }, 0, IpcRequestTarget(0, -1, 0),
       Get("\"audio_capability\":{\"name\":[\"device_microphone\",\"device_speaker\"]}")},
      {"image list with only expose",
       [](ModuleSpec* s) {
         // The image capability is present, but its list names no section to ask for, so the
         // request would be empty and is not sent.
         s->image_capability = 1;
         s->image_list = MS_IMAGE_EXPOSE;
       },
       0, IpcRequestTarget(0, -1, 0), ""},
      {"image lamps",
       [](ModuleSpec* s) {
         s->image_capability = 1;
         s->image_list = MS_IMAGE_SUPPLEMENT_LAMP | MS_IMAGE_SMART_WHITE_LAMP;
       },
       0, IpcRequestTarget(0, -1, 0),
       Get("\"image_capability\":{\"name\":[\"supplement_lamp\",\"smart_white_lamp\"]}")},
      {"mode 1 with only motor and pan-tilt",
       [](ModuleSpec* s) {
         // Mode 1 leaves out motor and pan-tilt, and with nothing else set no request remains.
         s->motor = 1;
         s->ptz = 1;
       },
       1, IpcRequestTarget(0, -1, 0), ""},
      {"mode 1 media encryption through the media server",
       [](ModuleSpec* s) {
         // Motor is set again to show that it is left out while media encryption is still asked
         // for. In mode 1 that goes to media_server, in mode 2 to cet.
         s->motor = 1;
         s->media_encrypt = 1;
       },
       1, IpcRequestTarget(0, -1, 0), Get("\"media_server\":{\"name\":[\"media_encrypt\"]}")},
      {"mode 2 media encryption through cet", [](ModuleSpec* s) { s->media_encrypt = 1; }, 2,
       IpcRequestTarget(0, -1, 0), Get("\"cet\":{\"name\":[\"media_encrypt\"]}")},
      {"nothing listed", [](ModuleSpec*) {}, 0, IpcRequestTarget(0, -1, 0), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both flags are 1 throughout, so what is asked for depends on the summary, mode and target of
    // the case alone.
    EXPECT_EQ(c.body, Sent(c.mode, 1, 1, Caps(c.set), c.target));
  }
}

TEST_F(CapabilityRequests, FlagsGateMessagePushAndTheDefaultAccessPoint) {
  const ModuleSpec summary = Caps([](ModuleSpec* s) {
    s->msg_push = 1;
    s->wireless_hotspot = 1;
  });
  // The target's channel is -1, and message push then uses the name of channel 1.
  EXPECT_EQ(Get("\"wlan\":{\"name\":[\"default_ap\"]},\"msg_push\":{\"name\":[\"chn1_msg_push_info\"]}"),
            Sent(0, 1, 1, summary));
  EXPECT_EQ(Get("\"msg_push\":{\"name\":[\"chn1_msg_push_info\"]}"), Sent(0, 1, 0, summary));
  // The summary still lists both capabilities, but with both flags off no section is left and
  // nothing is sent.
  EXPECT_EQ("", Sent(0, 0, 0, summary));
}

TEST_F(CapabilityRequests, EveryCapabilityIsAskedForInOneRequest) {
  const ModuleSpec summary = Caps([](ModuleSpec* s) {
    s->audio = 3;
    s->motor = s->ptz = s->smart_detection = 1;
    s->image_capability = 1;
    s->image_list = MS_IMAGE_SUPPLEMENT_LAMP | MS_IMAGE_SMART_WHITE_LAMP;
    s->wireless_hotspot = s->msg_push = 1;
    s->ai_enhance_capability = s->ai_face_enhance = s->ai_people_gallery = 1;
    s->corridor_mode = s->playback_scale = s->personalized_audio_alarm = s->fish_eye = s->media_encrypt = 1;
  });
  // Channel 2 shows which names take the chn2_ prefix and which stay plain: default_ap, the
  // playback table, the alarm audio type and cet's media_encrypt have none. Mode 0 asks for media
  // encryption through cet, as mode 2 does.
  const std::string body = Sent(0, 1, 1, summary, IpcRequestTarget(0, 2, 0));
  // Longer than the 288-character buffers the template was once built in.
  const char* parts[] = {
      // The dispatcher names the channel's copies of the audio sections.
      "\"audio_capability\":{\"name\":[\"chn2_device_microphone\",\"chn2_device_speaker\"]}",
      "\"motor\":{\"name\":[\"chn2_capability\"]}",
      "\"ptz\":{\"name\":[\"chn2_capability\"]}",
      "\"smart_detection\":{\"name\":[\"chn2_capability\"]}",
      "\"image_capability\":{\"name\":[\"chn2_supplement_lamp\",\"chn2_smart_white_lamp\"]}",
      "\"wlan\":{\"name\":[\"default_ap\"]}",
      "\"msg_push\":{\"name\":[\"chn2_msg_push_info\"]}",
      "\"ai_enhance_capability\":{\"name\":[\"chn2_traditional_enhance\",\"chn2_face_enhance\","
      "\"chn2_people_gallery\"]}",
      "\"image\":{\"name\":[\"chn2_switch\"]}",
      "\"playback\":{\"table\":[\"scale_capability\"]}",  // a table section
      "\"alarm_audio_type_capability\":{\"name\":[\"capability\"]}",
      "\"fish_eye\":{\"name\":[\"chn2_capability\"]}",
      "\"cet\":{\"name\":[\"media_encrypt\"]}",
  };
  std::string all;
  // The comma goes before each part but the first. The array's order is the order expected in the
  // request, so a new section belongs at the place where it is sent.
  for (const char* p : parts) all += std::string(all.empty() ? "" : ",") + p;
  EXPECT_EQ(Get(all), body);
}

TEST_F(CapabilityRequests, MultiSensorSummary) {
  device.ClearRequests();
  DeviceCode(ipc->GetMultiSensorInfo(&queue, IpcRequestTarget(0, -1, 0)));
  // Sections holding one record go under "name" and the list of sensors under "table", both within
  // one module.
  EXPECT_EQ(Get("\"multi_sensor\":{\"name\":[\"capability\",\"common_module_spec\"],\"table\":[\"chn_info\"]}"),
            device.Requests().back().body);
  // Without a summary there is nothing to choose sections from, and the call returns -1.
  EXPECT_EQ(-1, ipc->GetCapabilities(0, 1, 1, nullptr, &queue, IpcRequestTarget(0, -1, 0)));
}

}  // namespace
