// Readers of the media-encryption, service-port, UPnP and firewall replies.
#include "devicemodel/hvwcommhlipc.h"

#include "devicemodel/network_records.h"
#include "devicereaders/ipc_reply.h"
#include "util/bounded_copy.h"

// Both sections name their value "port", so In() has to move to the right section before each
// read.
int HVWCOMMHLIPC::OnGetCetPorts(int32_t comm_id, HvWServicePorts_s* ports) {
  if (ports == nullptr) return -1;
  IpcReply r(this, comm_id, "cet");
  r.In("rtsp");
  r.Int("port", &ports->rtsp_port);
  r.In("vhttpd");
  r.Int("port", &ports->vhttpd_port);
  return r.result();
}

int HVWCOMMHLIPC::OnGetHttpdPort(int32_t comm_id, HvWServicePorts_s* ports) {
  if (ports == nullptr) return -1;
  IpcReply r(this, comm_id, "uhttpd");
  r.In("main");
  // HTTPS counts as supported only if the value was read and is not 0; an absent value falls back
  // to the plain HTTP port. The return is that of the port read, so it does not by itself tell
  // whether https_support was there.
  const bool https = r.Int("https_support", &ports->https_support) == 0 && ports->https_support != 0;
  return r.Int(https ? "listen_https" : "listen_http", &ports->listen_port);
}

int HVWCOMMHLIPC::OnGetUpnpcInfo(int32_t comm_id, HvWUpnpcInfo_s* info) {
  if (info == nullptr) return -1;
  IpcReply r(this, comm_id, "upnpc");
  r.In("upnpc_info");
  r.Int("enabled", &info->enabled);
  r.Int("mode", &info->mode);
  return r.result();
}

int HVWCOMMHLIPC::OnGetUpnpStatus(int32_t comm_id, HvWUpnpStatus_s* status) {
  if (status == nullptr) return -1;
  IpcReply r(this, comm_id, "upnpc");
  r.In("upnp_status");
  // Rows by service number: 0 the web server, 1 RTSP, 3 the video server.
  const int32_t rows[kUpnpSlotCount] = {0, 1, 3};
  // Slots are packed while service numbers are not: slot 2 takes row 3, and row 2 is not read.
  for (int32_t s = 0; s < kUpnpSlotCount; ++s) {
    HvWUpnpSlot_s& slot = status->slot[s];
    r.IntAt("ipaddr", rows[s], &slot.ipaddr);
    r.IntAt("inner_port", rows[s], &slot.inner_port);
    r.IntAt("ext_port", rows[s], &slot.ext_port);
    r.IntAt("status", rows[s], &slot.status);
  }
  return r.result();
}

int HVWCOMMHLIPC::OnGetFirewall(int32_t comm_id, HvWFirewallConfig_s* config) {
  if (config == nullptr) return -1;
  // The switch and the filter mode go through head, whose result is not returned; the return value
  // speaks for the two lists alone.
  IpcReply head(this, comm_id, "firewall");
  head.In("ipctrl");
  head.Int("enabled", &config->enabled);
  head.Int("filter_mode", &config->filter_mode);
  IpcReply r(this, comm_id, "firewall");
  const struct {
    const char* table;
    int32_t* count;
    HvWFirewallEntry_s* entries;
  } lists[] = {{"blacklist", &config->blacklist_count, config->blacklist},
               {"whitelist", &config->whitelist_count, config->whitelist}};
  // Both lists are read by the same steps: move to the table, cap the count at the array's
  // capacity, then copy row by row.
  for (const auto& l : lists) {
    r.In(l.table);
    *l.count = r.CountUpTo("start_ip", kFirewallListMax);
    for (int32_t i = 0; i < *l.count; ++i) {
      // The row's section name, "<list>_<instance>", from the name the reply
      // gave the row.
      int32_t instance = 0;
      // Instance 4 of the blacklist becomes "blacklist_4". The instance comes from the reply and
      // not from i, as the two need not be equal. If it cannot be read, the name stays as it was.
      if (r.RowNumber("start_ip", i, &instance) == 0)
        str_format_bounded(l.entries[i].name, sizeof l.entries[i].name, "%s_%d", l.table, static_cast<int>(instance));
      r.TextAt("desc", i, l.entries[i].desc);
      r.TextAt("start_ip", i, l.entries[i].start_ip);
      r.TextAt("end_ip", i, l.entries[i].end_ip);
    }
  }
  return r.result();
}

int HVWCOMMHLIPC::OnGetVideoPort(int32_t comm_id, int32_t* port, int32_t kind, int32_t rtsp) {
  if (port == nullptr) return -1;
  // A nonzero rtsp wins over kind. Otherwise kind 1 picks "main", kind 0 picks "vhttpd", and
  // another kind returns -1 with port untouched.
  const char* section = rtsp != 0 ? "rtsp" : kind == 1 ? "main" : kind == 0 ? "vhttpd" : nullptr;
  if (section == nullptr) return -1;
  return IpcReply(this, comm_id).In(section).Int("port", port);
}

// Takes nothing from the reply and reports success, as does OnSetUhttpdListen.
int HVWCOMMHLIPC::OnSetCetPorts(int32_t /*comm_id*/) { return 0; }

int HVWCOMMHLIPC::OnSetUhttpdListen(int32_t /*comm_id*/) { return 0; }

int HVWCOMMHLIPC::OnGetMediaEncrypt(int32_t comm_id, int32_t* enabled) {
  if (enabled == nullptr) return -1;
  // Only the module depends on whether there is a parent device; section and key are the same in
  // both.
  IpcReply r(this, comm_id, GetParentDeviceNumber() > 0 ? "media_server" : "cet");
  r.In("media_encrypt");
  return r.Int("enabled", enabled);
}
