// Readers of a recorder's channel management replies: the channel table, the
// result of adding cameras, the added and discovered cameras (also row by
// row) and the state of a discovery.
#include "devicemodel/hvwcommhlipc.h"

#include "devicemodel/recorder_channel_records.h"
#include "devicemodel/status_records.h"
#include "devicereaders/ipc_reply.h"

namespace {

// Module name shared by the "chm" readers below.
constexpr char kChm[] = "chm";

}  // namespace

// Fills one record from the parallel columns of "chn_info", with row selecting the same element in
// each. Once info is non-null the return is 0, so a column or row that is missing from the reply
// is not reported.
int HVWCOMMHLIPC::OnGetChmChannelInfo(int32_t comm_id, int32_t row, HvWChmChannelInfo_s* info) {
  if (info == nullptr) return -1;
  IpcReply r(this, comm_id, kChm);
  r.In("chn_info");
  r.TextAt("capability", row, info->capability);
  // The id is read before the name-based fallback, which replaces it when it is 0 or negative. For
  // a row named chn_info_5 whose id is 0, the record ends up with id 5.
  r.IntAt("id", row, &info->id);
  // A row without its number is numbered by its name (chn_info_5 is channel 5).
  if (info->id <= 0) r.RowNumber("name", row, &info->id);
  r.IntAt("ip", row, &info->ip);
  r.IntAt("fps", row, &info->fps);
  r.IntAt("port", row, &info->port);
  r.IntAt("vender", row, &info->vender);
  r.IntAt("online", row, &info->online);
  r.IntAt("record", row, &info->record);
  r.IntAt("stream", row, &info->stream);
  r.IntAt("motion_det", row, &info->motion_det);
  r.IntAt("resolution", row, &info->resolution);
  r.IntAt("passwd_strength", row, &info->passwd_strength);
  // A MAC address has 48 bits, too many for the int32_t of the neighbouring fields, hence the
  // 64-bit read.
  r.LongAt("mac", row, &info->mac);
  r.TextAt("preview_policy", row, info->preview_policy);
  r.TextAt("connect_prot", row, info->connect_prot);
  r.TextAt("manufacturers", row, info->manufacturers);
  r.TextAt("name", row, info->name);
  r.TextAt("rate", row, info->rate);
  return 0;
}

// Tells whether the reply could be read, not whether the camera was added: the device's verdict is
// in *error_code, which the caller has to check separately. ip may be null when the address is not
// wanted.
int HVWCOMMHLIPC::OnGetChmAddResult(int32_t comm_id, int32_t* error_code, int32_t* channel_id, char* ip,
                                    size_t ip_cap) {
  if (error_code == nullptr || channel_id == nullptr) return -1;
  IpcReply r(this, comm_id, kChm);
  r.In("result");
  // The verdict comes first. Without it the method returns at once and does not look for the
  // channel id or address.
  const int rc = r.IntAt("error_code", 0, error_code);
  if (rc != 0) return rc;
  int more = r.IntAt("chn_id", 0, channel_id);
  // The codes are combined with OR, so the return is 0 only if both values were read. Treat it as
  // zero or nonzero, since two different failure codes would mix. *error_code is already set by
  // then.
  if (ip != nullptr) more |= r.TextAt("ip", 0, ip, ip_cap);
  return more;
}

// Fills either list or both from one reply; a null pointer skips its list, and two nulls are
// refused. The counts come from the caller and are not checked against the reply, so they should
// match the number of rows it holds.
int HVWCOMMHLIPC::OnGetChmDeviceLists(int32_t comm_id, HvWChmAddedDevice_s* added, int32_t added_count,
                                      HvWChmProbeDevice_s* probed, int32_t probe_count) {
  if (added == nullptr && probed == nullptr) return -1;
  IpcReply r(this, comm_id, kChm);
  if (added != nullptr) {
    // The section applies to the reads that follow it, so it must be chosen before the loop.
    r.In("added_list");
    for (int32_t i = 0; i < added_count; ++i) {
      HvWChmAddedDevice_s& d = added[i];
      r.IntAt("id", i, &d.id);
      r.IntAt("online", i, &d.online);
      r.IntAt("auth_result", i, &d.auth_result);
      r.IntAt("conn_status", i, &d.conn_status);
      r.TextAt("name", i, d.name);
      r.TextAt("alias", i, d.alias);
      r.TextAt("username", i, d.username);
      r.TextAt("ciphertext", i, d.ciphertext);
      r.TextAt("ip", i, d.ip);
      r.TextAt("passwd_strength", i, d.passwd_strength);
      r.TextAt("rtsp_prot", i, d.rtsp_prot);
      r.IntAt("add_by_url", i, &d.add_by_url);
      r.TextAt("manufacturers", i, d.manufacturers);
      // The dictionary keeps the capability as text: read as a decimal number.
      r.IntFromText("capability", i, &d.capability);
      r.TextAt("port", i, d.port);
      r.IntAt("vender", i, &d.vender);
      r.TextAt("uuid", i, d.uuid);
      r.LongAt("mac", i, &d.mac);
      r.TextAt("connect_prot", i, d.connect_prot);
      r.IntAt("ifidx", i, &d.ifidx);
    }
  }
  if (probed != nullptr) {
    // Moves the same reader from the added list to the probed one. Several column names occur in
    // both lists, so without this step the loop would read added cameras again.
    r.In("probe_list");
    for (int32_t i = 0; i < probe_count; ++i) {
      HvWChmProbeDevice_s& d = probed[i];
      r.IntAt("new_device", i, &d.new_device);
      r.TextAt("port", i, d.port);
      r.IntAt("vender", i, &d.vender);
      r.TextAt("ip", i, d.ip);
      r.TextAt("name", i, d.name);
      r.TextAt("uuid", i, d.uuid);
      r.TextAt("connect_prot", i, d.connect_prot);
      r.IntAt("factory_default", i, &d.factory_default);
      r.LongAt("mac", i, &d.mac);
      r.IntAt("status", i, &d.status);
      r.IntAt("ifidx", i, &d.ifidx);
    }
  }
  // One reader served both lists, so the result covers both and does not tell which of them had a
  // missing value.
  return r.result();
}

// Both keys are read without choosing a section first. The result covers the two together, so a
// reply with one of them missing is not a full success.
int HVWCOMMHLIPC::OnGetChmDiscoverState(int32_t comm_id, int32_t* bandwidth, int32_t* finished) {
  if (bandwidth == nullptr || finished == nullptr) return -1;
  IpcReply r(this, comm_id, kChm);
  r.Int("discover_finished", finished);
  r.Int("bandwidth", bandwidth);
  return r.result();
}

int HVWCOMMHLIPC::OnGetAddedDevice(int32_t comm_id, int32_t row, HvWAddedDevice_s* device) {
  if (device == nullptr) return -1;
  IpcReply r(this, comm_id);
  r.In("added_dev");
  r.IntAt("id", row, &device->id);
  r.IntAt("ip", row, &device->ip);
  r.IntAt("port", row, &device->port);
  r.LongAt("mac", row, &device->mac);
  r.IntAt("vender", row, &device->vender);
  r.IntAt("online", row, &device->online);
  r.IntAt("passwd_strength", row, &device->passwd_strength);
  r.TextAt("connect_prot", row, device->connect_prot);
  r.TextAt("name", row, device->name);
  r.TextAt("preview_policy", row, device->preview_policy);
  r.TextAt("manufacturers", row, device->manufacturers);
  return 0;
}
