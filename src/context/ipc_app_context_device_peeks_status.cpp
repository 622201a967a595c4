// The context's reply peeks of storage, network, cloud side and switch
// status: each reads a finished reply of the device's request object (by comm
// id) with its reader and stores it into the device record under the
// device-list lock (ipc_app_context_device_peeks.h tells the conventions).
#include <vector>

#include "context/internal/ipc_app_context_device_peeks.h"
#include "devicemodel/network_records.h"
#include "devicemodel/status_records.h"
#include "devicemodel/system_records.h"

using device_peeks::Rule;

namespace {

// Copies finished device replies into the device record. A peek either gives PeekDeviceReply a
// rule, optional log texts and a lambda, or forwards to a peek that does. The lambda reads the
// reply for comm_id into locals and touches the record only after the reader has returned 0, so a
// failed read leaves the old values; recorder disks and multicast streams are the exceptions and
// can be stored in part. The lambda's result goes back to PeekDeviceReply, to be treated by the
// rule. Pointers obtained from the device are used only inside the lambda, while the lock is held.
constexpr int kMinusOne = static_cast<int>(Rule::kMinusOne);
constexpr int kMapped = static_cast<int>(Rule::kMapped);
constexpr int kOr = static_cast<int>(Rule::kOr);

// The newer storage module keeps its disks under "harddisk_manage".
int UsesHardDiskModule(IPCDevice* device) {
  // A type other than DEVICE_TYPE_CAMERA gives 1 without asking for the module version; a camera
  // gives 1 only when IsStorageModuleVersion2(-1) holds. The conditional applies to the whole
  // or-expression, not just to its right side.
  return device->GetType() != DEVICE_TYPE_CAMERA || device->IsStorageModuleVersion2(-1) ? 1 : 0;
}

}  // namespace

// ---------------------------------------------------------------- storage

int IPCAppContext::PeekHardDiskInfo(int32_t* error_code, IPCDevice* device, int32_t comm_id) {
  // Both flags live outside the lambda, which returns 0 in these two cases. The outcomes therefore
  // bypass the kMinusOne rule and get their own log text and HV_RESULT_FAILED after the call.
  int too_many = 0;
  int row_failed = 0;
  const int r = PeekDeviceReply(error_code, device, kMinusOne, nullptr, nullptr, [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
    // The count is that of the reply's disk names, before anything is read.
    IpcReply counter(comm, comm_id, "harddisk_manage");
    counter.In("hd_info");
    const int32_t disks = counter.Count("disk_name");
    // Exactly kRecorderDiskEntries disks still fit. One more stops here, before SetStorageEntries,
    // so the record keeps the disks it had.
    if (disks > kRecorderDiskEntries) {
      too_many = 1;
      return 0;
    }
    std::vector<HvWDiskInfo_s> rows(kRecorderDiskEntries);
    int32_t read = 0;
    // The reader's return value is not looked at. The row count it leaves in read, which starts at
    // 0, is compared with the number of names instead.
    comm->OnGetHardDiskInfo(comm_id, rows.data(), &read, kRecorderDiskEntries);
    // The rows read before one that failed are kept; the entries after them
    // are cleared.
    d->SetStorageEntries(1, rows.data(), read);
    // With 4 names and a reader that stops after 2 rows, the record gets 2 entries and the flag
    // becomes 1. With no names and no rows, 0 < 0 is false, so an empty list counts as success.
    row_failed = read < disks ? 1 : 0;
    return 0;
  });
  // This comes before the flags because they stay 0 when the lambda has not run and would then
  // look like success.
  if (r != 0) return r;
  if (too_many) {
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppContext:: Too many hard disks\n");
    return HV_RESULT_FAILED;
  }
  if (row_failed) {
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppContext:: Failed to peek hard disk info from comm stash\n");
    return HV_RESULT_FAILED;
  }
  return 0;
}

// The camera counterpart of PeekHardDiskInfo: it fills storage list 0 instead of 1, with room for
// kCameraStorageEntries rows, and does not keep part of a list when the reader fails.
int IPCAppContext::PeekSdInfo(int32_t* error_code, IPCDevice* device, int32_t comm_id) {
  return PeekDeviceReply(error_code, device, kMinusOne, "IPCAppContext:: Failed to peek sd info\n", nullptr,
                         [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
                           HvWDiskInfo_s rows[kCameraStorageEntries] = {};
                           int32_t count = 0;
                           // The module version picks the reader, and both readers fill the same
                           // row type, so the code after this line need not know which one ran.
                           // Only the disk reader is told the capacity.
                           const int rc = d->IsStorageModuleVersion2(-1)
                                              ? comm->OnGetHardDiskInfo(comm_id, rows, &count, kCameraStorageEntries)
                                              : comm->OnGetSdCardInfo(comm_id, rows, &count);
                           if (rc != 0) return rc;
                           hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_INFO, "IPCAppContext:: sd info num %d\n",
                                        static_cast<int>(count));
                           d->SetStorageEntries(0, rows, count);
                           return 0;
                         });
}

int IPCAppContext::PeekStorageLoopStatus(int32_t* error_code, IPCDevice* device, int32_t comm_id) {
  return PeekDeviceReply(error_code, device, kMinusOne, "IPCAppContext:: Failed to peek storage loop status\n", nullptr,
                         [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
                           int32_t loop = 0;
                           // The same choice of module as for the disk list, but it also covers
                           // recorders, so one method serves both kinds of device.
                           const int rc = UsesHardDiskModule(d) ? comm->OnGetHardDiskLoop(comm_id, &loop)
                                                                : comm->OnGetSdLoop(comm_id, &loop);
                           if (rc != 0) return rc;
                           hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_INFO, "IPCAppContext:: storage loop status %d\n",
                                        static_cast<int>(loop));
                           d->SetStorageLoopStatus(loop);
                           return 0;
                         });
}

// ---------------------------------------------------------------- network

int IPCAppContext::PeekWanAddress(int32_t* error_code, IPCDevice* device, int32_t comm_id) {
  // Uses the same reader as PeekNetStatus but stores only the address, as the device's IP text;
  // the other WAN fields of the record stay untouched.
  return PeekDeviceReply(error_code, device, kMinusOne, nullptr, nullptr, [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
    HvWWanStatus_s status{};
    const int rc = comm->OnGetWanStatus(comm_id, &status);
    if (rc != 0) return rc;
    char address[16] = "";
    if (IPCUtils::FormatIPv4(static_cast<uint32_t>(status.ipaddr), address, sizeof address) != 0) return -1;
    d->SetIP(address);
    return 0;
  });
}

// Stores the whole WAN status structure and does not update the IP text that PeekWanAddress sets.
// The device task name PeekWanStatus ends up here too.
int IPCAppContext::PeekNetStatus(int32_t* error_code, IPCDevice* device, int32_t comm_id) {
  return PeekDeviceReply(error_code, device, kOr, "IPCAppContext:: Failed to peek WanStatus\n",
                         "IPCAppContext:: Get WanStatus Successful\n", [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
                           HvWWanStatus_s status{};
                           const int rc = comm->OnGetWanStatus(comm_id, &status);
                           if (rc == 0) d->SetWanStatus(status);
                           return rc;
                         });
}

int IPCAppContext::PeekWanType(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t type) {
  return PeekDeviceReply(error_code, device, kOr, "IPCAppContext:: Failed to peek WanStatus\n",
                         "IPCAppContext:: Get WanStatus Successful\n", [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
                           HvWWanProtocol_s protocol{};
                           // The type is handed to the reader along with the comm id, so it has to
                           // match the section that was requested under that id.
                           const int rc = comm->OnGetWanProtocol(comm_id, &protocol, type);
                           if (rc == 0) d->SetWanConfig(protocol);
                           return rc;
                         });
}

// Replaces the complete firewall configuration, switch and filter mode included. Use PeekFirewall
// when those two must survive the reply.
int IPCAppContext::PeekFirewallStatus(int32_t* error_code, IPCDevice* device, int32_t comm_id) {
  return PeekDeviceReply(error_code, device, kOr, "IPCAppContext:: Failed to peek hvwFireWall\n",
                         "IPCAppContext:: Get hvwFireWall Successful\n", [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
                           HvWFirewallConfig_s config{};
                           const int rc = comm->OnGetFirewall(comm_id, &config);
                           if (rc == 0) d->SetFirewallConfig(config);
                           return rc;
                         });
}

int IPCAppContext::PeekFirewall(int32_t* error_code, IPCDevice* device, int32_t comm_id) {
  // The lists only: the switch and filter mode stay as the user last set them.
  return PeekDeviceReply(error_code, device, kOr, "IPCAppContext:: Failed to peek hvwFireWall\n",
                         "IPCAppContext:: Get hvwFireWall Successful\n", [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
                           HvWFirewallConfig_s config{};
                           const int rc = comm->OnGetFirewall(comm_id, &config);
                           // The reader fills a whole configuration here too; the choice of
                           // SetFirewallEntries over SetFirewallConfig is all that protects the
                           // user's switch and filter mode.
                           if (rc == 0) d->SetFirewallEntries(config);
                           return rc;
                         });
}

int IPCAppContext::PeekUpnpStatus(int32_t* error_code, IPCDevice* device, int32_t comm_id) {
  return PeekDeviceReply(error_code, device, kOr, "IPCAppContext:: Failed to peek hvwUpnpStatus\n",
                         "IPCAppContext:: Get hvwUpnpStatus Successful\n", [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
                           HvWUpnpStatus_s status{};
                           const int rc = comm->OnGetUpnpStatus(comm_id, &status);
                           if (rc != 0) return rc;
                           UpnpInfo* upnp = d->GetUpnpInfo();
                           // Bounded by both array sizes, because the record and the reply
                           // structure each have their own constant: the smaller one wins and
                           // neither array is overrun. Mappings beyond the reply's slots keep
                           // their old content.
                           for (int i = 0; i < kUpnpMappings && i < kUpnpSlotCount; ++i)
                             upnp->mappings[i] = status.slot[i];
                           return 0;
                         });
}

int IPCAppContext::PeekUpnpInfo(int32_t* error_code, IPCDevice* device, int32_t comm_id) {
  return PeekDeviceReply(error_code, device, kMinusOne, "IPCAppContext:: Failed to peek hvwUpnpcInfo\n",
                         "IPCAppContext:: Get hvwUpnpcInfo Successful\n", [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
                           // Both halves are cast to uint32_t before they are widened, otherwise a
                           // negative enabled would sign-extend and overwrite the mode. For
                           // example, enabled 1 and mode 2 give 0x200000001, while enabled -1 and
                           // mode 2 give 0x2FFFFFFFF.
                           HvWUpnpcInfo_s info{};
                           const int rc = comm->OnGetUpnpcInfo(comm_id, &info);
                           // One value: enabled in the low half, the mode in the high half.
                           if (rc == 0)
                             d->SetUpnpStatus(static_cast<int64_t>(static_cast<uint32_t>(info.enabled)) |
                                              (static_cast<int64_t>(static_cast<uint32_t>(info.mode)) << 32));
                           return rc;
                         });
}

int IPCAppContext::PeekMulticast(int32_t* error_code, IPCDevice* device, int32_t comm_id) {
  // Main (0) and minor (1), each stored when the reply carries it.
  return PeekDeviceReply(error_code, device, kMinusOne, "IPCAppContext:: Failed to peek hvwMulticast\n",
                         "IPCAppContext:: Get hvwMulticast Successful\n", [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
                           // Tells a reply with at least one stream from one with none, which ends
                           // in -1. A reply carrying only the minor section skips stream 0, stores
                           // stream 1 and returns 0.
                           int found = 0;
                           for (int32_t stream = 0; stream < kMulticastConfigCount; ++stream) {
                             IpcReply probe(comm, comm_id, "multicast");
                             probe.In(stream == 0 ? "main" : "minor");
                             // An absent stream is not an error: it is skipped and its stored
                             // configuration stays as it was.
                             if (probe.Count("enabled") <= 0) continue;
                             HvWMulticast_s multicast{};
                             // A stream that is present but unreadable ends the peek with -1. If
                             // this happens on the minor stream, the main one has already been
                             // stored and is not rolled back.
                             if (comm->OnGetMulticast(comm_id, &multicast, stream) != 0) return -1;
                             d->SetMulticastConfig(stream, multicast);
                             found = 1;
                           }
                           return found ? 0 : -1;
                         });
}

int IPCAppContext::PeekPlatformBinding(int32_t* error_code, IPCDevice* device, int32_t comm_id) {
  return PeekDeviceReply(error_code, device, kOr, "IPCAppContext:: Failed to peek hvwHUMSConfig\n",
                         "IPCAppContext:: Get hvwHUMSConfig Successful\n", [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
                           // hums_config or hums_info, as the module capabilities name it.
                           const ModuleSpec* modules = d->GetModuleSpec(-1);
                           // A device without a module specification is treated like one whose
                           // hums_config capability is 0.
                           const int hums = modules != nullptr && modules->hums_config != 0 ? 1 : 0;
                           // Starts from a copy of the recorded configuration rather than from
                           // zeros, so a field that the reader does not write keeps its recorded
                           // value when the structure is stored back.
                           HvWHumsInfo_s info = *d->GetHumsConfig();
                           const int rc = comm->OnGetHumsInfo(comm_id, &info, static_cast<uint8_t>(hums));
                           if (rc == 0) d->SetHumsConfig(info);
                           return rc;
                         });
}

// Fills two places from one reply: the SSID of the device and the access point status inside its
// WLAN information. Both are written only after a good read, so they come from the same reply.
int IPCAppContext::PeekDefaultAp(int32_t* error_code, IPCDevice* device, int32_t comm_id) {
  return PeekDeviceReply(error_code, device, kMinusOne, "IPCAppContext:: Failed to get wlan ap info\n", nullptr,
                         [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
                           HvWDefaultAp_s ap{};
                           const int rc = comm->OnGetDefaultAp(comm_id, &ap);
                           if (rc != 0) return rc;
                           d->SetSSID(ap.ssid);
                           d->GetWlanApInfo()->access_point = ap.status;
                           return 0;
                         });
}

int IPCAppContext::PeekWlanApInfo(int32_t* error_code, IPCDevice* device, int32_t comm_id) {
  return PeekDefaultAp(error_code, device, comm_id);
}

int IPCAppContext::PeekLedStatus(int32_t* error_code, IPCDevice* device, int32_t comm_id) {
  return PeekDeviceReply(error_code, device, kMinusOne, "IPCAppContext:: Failed to peek led status\n", nullptr,
                         [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
                           int32_t enabled = 0;
                           const int rc = comm->OnGetLedConfig(comm_id, &enabled);
                           // Written straight into the record's switch status structure, which
                           // leaves the other switches in it alone.
                           if (rc == 0) d->GetSwitchStatusInfo()->led_switch = enabled;
                           return rc;
                         });
}

int IPCAppContext::PeekMediaEncrypt(int32_t* error_code, IPCDevice* device, int32_t comm_id) {
  // The only peek here that uses the kMapped rule, so its failures may not be reported to the
  // caller the way the neighbouring peeks report theirs.
  return PeekDeviceReply(error_code, device, kMapped, nullptr, nullptr, [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
    int32_t enabled = 0;
    const int rc = comm->OnGetMediaEncrypt(comm_id, &enabled);
    if (rc == 0) d->SetMediaEncryptSwitch(enabled);
    return rc;
  });
}

// ---------------------------------------------------------------- cloud side

int IPCAppContext::PeekCloudBindInfo(int32_t* error_code, IPCDevice* device, int32_t comm_id) {
  // The -1 is only a filler, since PeekCloudBind ignores its last argument.
  return PeekCloudBind(error_code, device, comm_id, -1);
}

int IPCAppContext::PeekCloudBind(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t) {
  // The binding is the device's whatever channel asked; the name is kept up
  // to the record's own length, never cut shorter on the way.
  return PeekDeviceReply(error_code, device, kMinusOne, nullptr, nullptr, [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
    // The buffer has the length of the record's own field, and the reader is given that size as
    // its limit. Changing one length without the other would cut names short.
    char user[kCloudBindUserLen] = "";
    const int rc = comm->OnGetBindUser(comm_id, user, sizeof user);
    if (rc == 0) d->SetCloudBindUser(user);
    return rc;
  });
}

int IPCAppContext::PeekCloudStatus(int32_t* error_code, IPCDevice* device, int32_t comm_id) {
  return PeekDeviceReply(error_code, device, kMinusOne, nullptr, nullptr, [&](IPCDevice* d, HVWCOMMHLIPC* comm) {
    // The order in the array is bind, login, account, the same as in SetCloudStatus. The values
    // are copied out first and serve as defaults: with 1, 1, 0 recorded and a reader that writes
    // only login 0, the record becomes 1, 0, 0.
    const int32_t* now = d->GetCloudStatus();
    int32_t bind = now[0];
    int32_t login = now[1];
    int32_t account = now[2];
    const int rc = comm->OnGetDeviceStatus(comm_id, &bind, &login, &account);
    if (rc == 0) d->SetCloudStatus(bind, login, account);
    return rc;
  });
}

// ---------------------------------------------------------------- the device tasks' names

int IPCAppContext::PeekCloudDeviceStatus(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t) {
  // The unnamed last argument is dropped; the cloud status is kept once for the device.
  return PeekCloudStatus(error_code, device, comm_id);
}

int IPCAppContext::PeekFirewallConfig(int32_t* error_code, IPCDevice* device, int32_t comm_id) {
  // Leads to the full configuration peek, not to the lists-only PeekFirewall, despite the similar
  // names.
  return PeekFirewallStatus(error_code, device, comm_id);
}

int IPCAppContext::PeekHumsConfig(int32_t* error_code, IPCDevice* device, int32_t comm_id) {
  return PeekPlatformBinding(error_code, device, comm_id);
}

int IPCAppContext::PeekUpnpcInfo(int32_t* error_code, IPCDevice* device, int32_t comm_id) {
  return PeekUpnpInfo(error_code, device, comm_id);
}

int IPCAppContext::PeekWanStatus(int32_t* error_code, IPCDevice* device, int32_t comm_id) {
  return PeekNetStatus(error_code, device, comm_id);
}

int IPCAppContext::PeekWanConfig(int32_t* error_code, IPCDevice* device, int32_t section_type, int32_t comm_id) {
  // The last two arguments change places: this method takes the section type before the comm id,
  // PeekWanType after it. Both are int32_t, so the compiler would not notice a mix-up.
  return PeekWanType(error_code, device, comm_id, section_type);
}
