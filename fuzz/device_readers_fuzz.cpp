// Device replies as the network, cloud-side, recorder-channel and video stream
// readers take them: the input's first byte picks the reply's module and what
// was asked; the rest is the reply text, captured into the device object's
// engine on the delivered dictionary as a finished request's reply would be.
// Every reader of that reply then runs over it into zeroed records.
#include <cstdint>
#include <cstring>
#include <string>

#include "comm/comm_config.h"
#include "comm/hvwcommunication.h"
#include "comm/internal/comm_method.h"
#include "devicemodel/cloud_side_records.h"
#include "devicemodel/device_basic_info.h"
#include "devicemodel/hvwcommhlipc.h"
#include "devicemodel/network_records.h"
#include "devicemodel/recorder_channel_records.h"
#include "devicemodel/video_stream_records.h"
#include "devicemodel/wifi_records.h"
#include "devicerequests/schema/device_schema.h"
#include "fuzz_input.h"

namespace {

struct Dictionary {
  Dictionary() {
    if (devicerequests::LoadDeviceSchema(&schema) != 0) __builtin_trap();
  }
  CommConfig schema;
};

struct Asked {
  const char* module;
  const char* tmpl;
};
const Asked kAsked[] = {
    {"network", "wan_status lan"},
    {"protocol", "pppoe static dhcp wan"},
    {"wireless", "wlan_wds_2g wlan_wds_5g_status wlan_fresh_scanlist_2g wlan_motor_scan_5g"},
    {"firewall", "ipctrl blacklist whitelist"},
    {"upnpc", "upnp_status upnpc_info"},
    {"chm", "chn_info added_list probe_list result"},
    {"video", "chn1_main chn2_minor main_res main_conf common"},
    {"device_info", "basic_info info"},
    {"cloud_config", "hums_info"},
    {"video_capability", "main minor"},
};

void ReadAll(HVWCOMMHLIPC* ipc, int32_t id) {
  const IpcRequestTarget device(0, -1, 0);
  HvWWanStatus_s wan{};
  ipc->OnGetWanStatus(id, &wan);
  HvWLanInfo_s lan{};
  ipc->OnGetLanInfo(&lan, id);
  for (int32_t type = 0; type < 4; ++type) {
    HvWWanProtocol_s protocol{};
    ipc->OnGetWanProtocol(id, &protocol, type);
  }
  HvWWdsInfo_s wds{};
  ipc->OnGetWdsInfo(&wds, 0, id);
  HvWWdsStatus_s status{};
  ipc->OnGetWdsStatus(&status, 1, id);
  HvWOnboardWifiInfo aps[4] = {};
  ipc->OnGetBridgeScanList(aps, 4, 0, 1, id);
  ipc->OnGetBridgeScanList(aps, 4, 1, 0, id);
  HvWFirewallConfig_s firewall{};
  ipc->OnGetFirewall(id, &firewall);
  HvWUpnpStatus_s upnp{};
  ipc->OnGetUpnpStatus(id, &upnp);
  HvWChmChannelInfo_s channels[4] = {};
  for (int32_t row = 0; row < 4; ++row) ipc->OnGetChmChannelInfo(id, row, &channels[row]);
  HvWChmAddedDevice_s added[4] = {};
  HvWChmProbeDevice_s probed[4] = {};
  ipc->OnGetChmDeviceLists(id, added, 4, probed, 4);
  int32_t code = 0, channel = 0;
  char ip[17] = "";
  ipc->OnGetChmAddResult(id, &code, &channel, ip, sizeof ip);
  HvWVideoStream_s stream{};
  ipc->OnGetVideoStream(id, &stream, 0, 0);
  HvWVideoCapability_s limits{};
  ipc->OnGetVideoStreamLimits(id, &limits, 0, 0);
  HvWVideoCapability_s conf{};
  ipc->OnGetVideoStreamConf(id, &conf, 0, device);
  HvWVideoCapability_s capability{};
  ipc->OnGetVideoCapability(id, &capability, 1, device);
  HvWDeviceBasicInfo_s info{};
  ipc->OnGetDeviceBasicInfo(id, &info);
  ipc->OnGetDeviceInfo(id, &info);
  HvWHumsInfo_s hums{};
  ipc->OnGetHumsInfo(id, &hums, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Dictionary dictionary;
  fuzz::Input in(data, size);
  const Asked& asked = kAsked[in.Byte() % (sizeof kAsked / sizeof kAsked[0])];
  const std::string reply = in.Rest();
  HVWCOMMHLIPC ipc(nullptr, &dictionary.schema, "127.0.0.1", 80, HVWCOMMHLIPC_PROTOCOL_HTTP);
  HVWCOMMUNICATION* engine = ipc.GetComm();
  if (engine == nullptr) return 0;
  CommMethod* m = comm_method_new();
  if (m != nullptr && engine->ParseMethod(m, asked.tmpl, asked.module) == 0) {
    m->commId = HVWCOMMUNICATION::NewCommID();
    if (engine->ParseResponse(reply.c_str(), m) == 0) ReadAll(&ipc, m->commId);
  }
  comm_method_delete(m);
  return 0;
}
