// Lock order: the device-list lock alone (the request object's engine locks
// inside it while a request is handed over or a reply read back). The preview
// lists are refreshed after the lock is released (they take it themselves).
#include "devicetasks/recorder_tasks.h"

#include <cstring>
#include <new>

#include "devicemodel/device_basic_info.h"
#include "devicemodel/device_list_context.h"
#include "devicereaders/ipc_reply.h"
#include "devicemodel/capability_read_records.h"
#include "tasks/sdk_utils.h"
#include "tasks/sub_result_drain_task.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/secret_wipe.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr char kChm[] = "chm";
// Step numbers are local to a task: 10 is the add in one task and the discovery in another. They
// must be distinct only within the same task.
constexpr int32_t kStepAdd = 10;
constexpr int32_t kStepTable = 11;
constexpr int32_t kStepFishEye = 12;
constexpr int32_t kStepBasicInfo = 13;
constexpr int32_t kStepDiscover = 10;
constexpr int32_t kStepRefresh = 11;
constexpr int32_t kStepIdle = 12;  // sends nothing: the whole-task time-out ends the task
constexpr int32_t kAddTypePaged = 1;
constexpr int32_t kCameraTypeOfChannel = 1;  // a channel target's device type: forwarded
constexpr size_t kCiphertextCap = kChmCiphertextLen;
// Sent as the result value when the task only refreshed the table and there is no added channel to
// name.
constexpr int32_t kValueRefreshOnly = -2;
// The account a recorder's cameras are added with.
constexpr char kChannelCameraUser[] = "admin";

// Takes the channel id as the device's channel list uses it and converts it to the number requests
// use; the route follows the device and the list kind.
IpcRequestTarget ChannelTarget(const IPCDevice* device, int32_t list_kind, int32_t channel_id, int32_t device_type) {
  return IpcRequestTarget(device->IsCloudRoute(list_kind, 0), ChannelIdToNumber(channel_id), device_type);
}

// The fish-eye reply as the channel's capability block; 0 or the reader's result.
int StoreFishEye(IPCDevice* device, HVWCOMMHLIPC* comm, int32_t comm_id, int32_t channel_id) {
  // The reply is read into a local record first, so a failed read leaves the channel's earlier
  // capability as it was.
  HvWFishEyeCapability_s read{};
  const int rc = comm->OnGetFishEyeConfig(comm_id, &read, ChannelIdToNumber(channel_id), kCameraTypeOfChannel);
  if (rc != 0) return rc;
  int32_t values[20];
  static_assert(sizeof(values) == sizeof(read), "the fish-eye reply record is the 20 reply values");
  memcpy(values, &read, sizeof values);
  IPCChannel* channel = device->GetChannelList()->FindById(channel_id);
  // A channel that is no longer in the list is passed over and still counts as success.
  if (channel != nullptr) channel->SetFishEyeCapability(values);
  return 0;
}

// The basic-information reply's camera type into the channel; 0 or -1. With
// barcode given, the reply's barcode too.
int StoreCameraType(IPCDevice* device, HVWCOMMHLIPC* comm, int32_t comm_id, int32_t channel_id) {
  // The record lives on the heap and is freed at the single exit below. Whatever code the reader
  // fails with, the caller sees -1.
  auto* info = new (std::nothrow) HvWDeviceBasicInfo_s();
  if (info == nullptr) return -1;
  const int rc = comm->OnGetDeviceBasicInfo(comm_id, info);
  if (rc == 0) {
    IPCChannel* channel = device->GetChannelList()->FindById(channel_id);
    if (channel != nullptr) channel->SetDeviceType(ChmCameraType(info->device_type));
  }
  delete info;
  return rc != 0 ? -1 : 0;
}

template <class T>
void ReplaceList(HvArrayList<T>* list, const T* rows, int32_t count) {
  // The old rows go first, so the list holds only the new reply's rows. If memory runs out at row
  // i, the i rows before it stay.
  list->deleteAllItems();
  for (int32_t i = 0; i < count; ++i) {
    T* copy = new (std::nothrow) T(rows[i]);
    // The list owns a row once add succeeds; until then the copy belongs to this loop and has to
    // be deleted here.
    if (copy == nullptr || list->add(list->count(), copy) != 0) {
      delete copy;
      hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: chm list row %d not kept: no memory\n",
                   static_cast<int>(i));
      return;
    }
  }
}

// Bounds a count taken from a reply before it sizes an array: a negative count becomes 0, and one
// above kChmListMax is cut to it with a log line.
int32_t CappedRows(int32_t n, const char* what) {
  if (n <= kChmListMax) return n < 0 ? 0 : n;
  hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: chm %s of %d rows cut to %d\n", what, static_cast<int>(n),
               static_cast<int>(kChmListMax));
  return kChmListMax;
}

}  // namespace

// ---------------------------------------------------------------- reply peeks

int32_t ChmCameraType(const char* device_type) {
  // Preset so that a type string the parser gets nothing from reads as -1.
  int32_t type = -1;
  IPCUtils::SplitDeviceType(nullptr, &type, IPCUtils::ParseDeviceType(device_type));
  return type;
}

// The return value only tells whether there was a device with a comm object. The reader's own
// result goes out through error_code, so a failed read still returns 0. Each output pointer may be
// null.
int PeekChmDiscoverStatusLocked(IPCDevice* device, int32_t comm_id, int32_t* error_code, int32_t* bandwidth,
                                int32_t* finished) {
  HVWCOMMHLIPC* comm = device != nullptr ? device->GetComm() : nullptr;
  if (comm == nullptr) return -1;
  int32_t b = 0;
  int32_t f = 0;
  const int rc = comm->OnGetChmDiscoverState(comm_id, &b, &f);
  if (error_code != nullptr) *error_code = rc;
  if (bandwidth != nullptr) *bandwidth = b;
  if (finished != nullptr) *finished = f;
  return 0;
}

// Counts both lists in the reply, reads them into temporary arrays and then replaces the device's
// two lists. The caller holds the device-list lock, since the lists belong to the device record.
int PeekChmDeviceListsLocked(IPCDevice* device, int32_t comm_id, int32_t* error_code) {
  HVWCOMMHLIPC* comm = device != nullptr ? device->GetComm() : nullptr;
  if (comm == nullptr) return -1;
  const int32_t added_count = CappedRows(IpcReply(comm, comm_id, kChm).In("added_list").Count("id"), "added list");
  const int32_t probe_count =
      CappedRows(IpcReply(comm, comm_id, kChm).In("probe_list").Count("new_device"), "found list");
  // One row more than asked for, so an empty list still has an array to point at.
  auto* added = new (std::nothrow) HvWChmAddedDevice_s[added_count + 1]();
  auto* probed = new (std::nothrow) HvWChmProbeDevice_s[probe_count + 1]();
  // Either allocation may have failed alone; deleting a null array does nothing, so both can be
  // released without a check.
  if (added == nullptr || probed == nullptr) {
    delete[] added;
    delete[] probed;
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppContext:: chm lists not read: no memory\n");
    return -1;
  }
  const int rc = comm->OnGetChmDeviceLists(comm_id, added, added_count, probed, probe_count);
  // A reader failure is reported here and not through the return value; the device's lists are
  // replaced in either case, and rows the reader did not fill are zero.
  if (error_code != nullptr) *error_code = rc;
  for (int32_t i = 0; i < added_count; ++i)
    IPCUtils::FormatMac(static_cast<uint64_t>(added[i].mac), added[i].mac_text, sizeof added[i].mac_text);
  for (int32_t i = 0; i < probe_count; ++i)
    IPCUtils::FormatMac(static_cast<uint64_t>(probed[i].mac), probed[i].mac_text, sizeof probed[i].mac_text);
  // ReplaceList copies each row, so the temporary arrays can be freed right after.
  ReplaceList(device->GetChmAddedList(), added, added_count);
  ReplaceList(device->GetChmProbeList(), probed, probe_count);
  delete[] added;
  delete[] probed;
  return 0;
}

// ---------------------------------------------------------------- add cameras

IPCAppDevChmAddDeviceTask::IPCAppDevChmAddDeviceTask(int32_t* id_out, TaskHost* context, IPCDevice* device,
                                                     int32_t list_kind, int32_t count,
                                                     const HvWChmDeviceEntry_s* entries, uint8_t refresh_only)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind), refresh_only_(refresh_only) {
  // Adding needs a camera (the added channel's password is the first entry's).
  const int32_t least = refresh_only != 0 ? 0 : 1;
  // A refresh may come with no entries. On a refused count the constructor returns before ready_
  // is set.
  if (count < least || count > kChmChannelsMax || (count > 0 && entries == nullptr)) return;
  if (count > 0) {
    entries_ = new (std::nothrow) HvWChmDeviceEntry_s[count];
    // The pointers start as null, so the destructor can release the array even when OnStart
    // stopped partway or never ran.
    ciphertexts_ = new (std::nothrow) char*[count]();
    if (entries_ == nullptr || ciphertexts_ == nullptr) return;
    memcpy(entries_, entries, sizeof(HvWChmDeviceEntry_s) * static_cast<size_t>(count));
  }
  // Raised only once both arrays exist and the entries are copied, since the loops over the
  // entries rely on it as their bound.
  entry_count_ = count;
  ready_ = 1;
}

IPCAppDevChmAddDeviceTask::~IPCAppDevChmAddDeviceTask() {
  if (ciphertexts_ != nullptr) {
    for (int32_t i = 0; i < entry_count_; ++i) delete[] ciphertexts_[i];
    delete[] ciphertexts_;
  }
  if (entries_ != nullptr) {
    // The cameras' passwords leave no copy behind.
    secret_wipe(entries_, sizeof(HvWChmDeviceEntry_s) * static_cast<size_t>(entry_count_));
    delete[] entries_;
  }
}

// Prepares a ciphertext for each entry, then starts with the add or, for a refresh, straight with
// the channel table. Any entry that cannot be prepared ends the task before a request is sent.
void IPCAppDevChmAddDeviceTask::OnStart() {
  page_index_ = 1;
  for (int32_t i = 0; i < entry_count_; ++i) {
    ciphertexts_[i] = new (std::nothrow) char[kCiphertextCap]();
    if (ciphertexts_[i] == nullptr) {
      result_ = HV_RESULT_FAILED;
      GoToStep(-1);
      return;
    }
    const char* password = entries_[i].password;
    // An empty password is sent as the literal text null and is not encrypted.
    if (password[0] == '\0') {
      str_copy_bounded(ciphertexts_[i], kCiphertextCap, "null");
      continue;
    }
    // The terminator is encrypted with the text, as the recorder expects.
    const int length = static_cast<int>(strnlen(password, sizeof entries_[i].password - 1)) + 1;
    if (IPCUtils::EncryptPasswordKey2(password, length, ciphertexts_[i]) <= 0) {
      // Never sent in the clear: without its ciphertext the camera is not added.
      hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorDev:: Failed to encrypt the password of camera %d\n",
                   static_cast<int>(i));
      result_ = HV_RESULT_FAILED;
      GoToStep(-1);
      return;
    }
  }
  GoToStep(refresh_only_ != 0 ? kStepTable : kStepAdd);
}

// added_channel_id_ counts from 1, as the table's rows do, while channel ids count from 0; hence
// the minus one here and wherever the channel is looked up.
IpcRequestTarget IPCAppDevChmAddDeviceTask::AddedChannelTarget(IPCDevice* device) const {
  return ChannelTarget(device, list_kind_, added_channel_id_ - 1, kCameraTypeOfChannel);
}

// An add runs through add, table, fish-eye and basic information; a refresh uses the table step
// alone, repeated for each page.
int32_t IPCAppDevChmAddDeviceTask::SendRequest(int32_t step) {
  switch (step) {
    case kStepAdd:
      return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
        return comm->AddChmDevices(entry_count_, entries_, ciphertexts_, ReplyQueue(), DeviceTarget(device));
      });
    case kStepTable:
      return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
        // Paging needs both the recorder's support and more channels than fit on one page. The
        // choice is kept in paged_ because IsLastPage must judge the reply by the way it was asked
        // for.
        paged_ = device->IsChmAddTypeSupported(kAddTypePaged) != 0 && device->GetChannelCount() > kChmPageSize;
        return paged_ ? comm->GetChmChannelInfoByPage(page_index_, kChmPageSize, ReplyQueue(), DeviceTarget(device))
                      : comm->GetChmChannelInfo(ReplyQueue(), DeviceTarget(device));
      });
    case kStepFishEye: {
      // The bit comes from the channel table read one step earlier. If the device is gone the
      // value stays 0 and the step is skipped.
      int fish_eye = 0;
      WithDevice([&](IPCDevice* device, HVWCOMMHLIPC*) {
        fish_eye = device->HasChannelCapabilityBit(added_channel_id_ - 1, kChmFishEyeBit);
        return 0;
      });
      if (fish_eye == 0) {
        // Moving on without sending avoids asking a camera for a capability its table row does not
        // list.
        GoToStep(kStepBasicInfo);
        return kCommIdNotSent;
      }
      return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
        return comm->GetFishEyeCapability(ReplyQueue(), AddedChannelTarget(device));
      });
    }
    case kStepBasicInfo:
      return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
        return comm->GetDeviceBasicInfo(ReplyQueue(), AddedChannelTarget(device), nullptr, 0, nullptr);
      });
    default:
      result_ = HV_RESULT_FAILED;
      GoToStep(-1);
      return kCommIdNotSent;
  }
}

int IPCAppDevChmAddDeviceTask::IsLastPage(IPCDevice* device) const {
  // page_index_ is the number of a page's first channel, not a page count. With pages of 8 and 20
  // channels they begin at 1, 9 and 17, and 17 + 8 = 25 >= 21 ends the read; with 16 channels 9 +
  // 8 = 17 >= 17 ends it at the second page.
  return paged_ == 0 || page_index_ + kChmPageSize >= device->GetChannelCount() + 1;
}

// Writes one table reply into the device's channels. Rows stored before a bad one stay stored; the
// caller learns of the failure by the -1 and goes on with the next page.
int IPCAppDevChmAddDeviceTask::ReadChannelTableLocked(IPCDevice* device, HVWCOMMHLIPC* comm) {
  const int32_t rows = IpcReply(comm, comm_id_, kChm).In("chn_info").Count("id");
  if (rows > kChmTableRowsMax) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorDev:: Too many device channel\n");
    return -1;
  }
  device->EnsureChannels();
  IPCChannelList* channels = device->GetChannelList();
  // Only the first page resets the channels. A reset on a later page would disable those that
  // earlier pages had just filled; channels that no page names stay disabled.
  if (page_index_ == 1) {
    for (int32_t i = 0; i < channels->count(); ++i) {
      IPCChannel* c = channels->get(i);
      if (c == nullptr) continue;
      c->SetEnabled(0);
      c->ClearCapabilityFlags();
    }
  }
  const int32_t channel_count = device->GetChannelCount();
  auto* row = new (std::nothrow) HvWChmChannelInfo_s();
  if (row == nullptr) return -1;
  int rc = 0;
  for (int32_t i = 0; i < rows; ++i) {
    // Cleared for each row so that a field the reply leaves out does not keep the previous row's
    // value.
    memset(row, 0, sizeof *row);
    if (comm->OnGetChmChannelInfo(comm_id_, i, row) != 0) {
      hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorDev:: Failed to peek channel info from comm stash\n");
      rc = -1;
      break;
    }
    // Valid row ids run from 1 to the channel count and map to list positions 0 to count - 1; the
    // check comes before the lookup.
    IPCChannel* c = row->id >= 1 && row->id <= channel_count ? channels->get(row->id - 1) : nullptr;
    if (c == nullptr) {
      hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorDev:: Channel id is too big or too small\n");
      rc = -1;
      break;
    }
    c->SetOnline(row->online);
    c->SetMac(row->mac);
    c->SetEnabled(1);
    c->ClearCapabilityFlags();
    c->SetCapabilityFlags(row->capability);
    c->SetAlias(row->name);
    str_copy_bounded(c->GetManufacturer(), sizeof c->GetBaseInfo()->name, row->manufacturers);
    // Only the camera just added gets a password, taken from the first entry; the other channels
    // keep theirs.
    if (row->id == added_channel_id_ && entry_count_ > 0) c->SetPassword(entries_[0].password);
  }
  // The loop leaves by break and never by return, so the row is wiped and freed after a failure
  // too.
  secret_wipe(row, sizeof *row);
  delete row;
  if (rc == 0) error_code_ = 0;
  // A display name depends on the alias and on whether the channel is enabled, and both are
  // settled only after the last page. Disabled channels are named again as well.
  if (IsLastPage(device)) {
    for (int32_t i = 0; i < channels->count(); ++i) {
      IPCChannel* c = channels->get(i);
      if (c == nullptr) continue;
      IPCUtils::FormatChannelName(c->GetDisplayName(), sizeof c->GetBaseInfo()->display_name, c->GetChannelId(),
                                  c->GetAlias(), c->IsEnabled());
    }
  }
  return rc;
}

// Reads the finished step's reply and chooses the next step. The whole chain shares comm_id_, so
// each reply has to be read before the next request goes out.
void IPCAppDevChmAddDeviceTask::OnResponse(int32_t step) {
  // A request that failed or that the recorder refused ends the task.
  if (result_ < 0) {
    GoToStep(-1);
    return;
  }
  switch (step) {
    case kStepAdd: {
      int32_t recorder_code = 0;
      const int rc = WithDevice([&](IPCDevice*, HVWCOMMHLIPC* comm) {
        return comm->OnGetChmAddResult(comm_id_, &recorder_code, &added_channel_id_, result_address_,
                                       sizeof result_address_);
      });
      // There are two kinds of refusal: a reply that cannot be read is a plain failure, while a
      // negative code from the recorder is passed on in error_code_ with its own result.
      if (rc < 0) {
        result_ = HV_RESULT_FAILED;
        GoToStep(-1);
      } else if (recorder_code < 0) {
        result_ = HV_RESULT_SERVER_CODE;
        error_code_ = recorder_code;
        GoToStep(-1);
      } else {
        // The table is read next because the added channel's flags, name and password are stored
        // from its row.
        GoToStep(kStepTable);
      }
      return;
    }
    case kStepTable: {
      // Starts as 1 so that paging stops if the device has gone and the lambda never runs.
      int last = 1;
      const int rc = WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
        const int read = ReadChannelTableLocked(device, comm);
        last = IsLastPage(device);
        return read;
      });
      // Remembered across pages: a later page that reads well does not hide an earlier failure.
      if (rc != 0) table_failed_ = 1;
      if (!last) {
        // Moves to the first channel of the next page, for example from 1 to 9 with pages of 8.
        page_index_ += kChmPageSize;
        GoToStep(kStepTable);
        return;
      }
      IPCDeviceListContext* list = context_ != nullptr ? context_->GetDeviceListContext() : nullptr;
      // Done outside WithDevice because the refresh takes the device-list lock itself; only the
      // preview list of this task's list kind is rebuilt.
      if (list != nullptr && list_kind_ == 0) list->RefreshPreviewList();
      if (list != nullptr && list_kind_ == 1) list->RefreshLocalPreviewList();
      result_ = table_failed_ != 0 ? HV_RESULT_FAILED : 0;
      // In add mode the reads of the added camera decide the result.
      GoToStep(refresh_only_ != 0 ? -1 : kStepFishEye);
      return;
    }
    case kStepFishEye: {
      const int rc = WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
        return StoreFishEye(device, comm, comm_id_, added_channel_id_ - 1);
      });
      // Not stored; the basic-information step follows all the same and decides.
      if (rc != 0)
        hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorDev:: Failed to peek fish eye capability, %d\n", rc);
      GoToStep(kStepBasicInfo);
      return;
    }
    case kStepBasicInfo: {
      const int rc = WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
        return StoreCameraType(device, comm, comm_id_, added_channel_id_ - 1);
      });
      // Overwrites the result left by the table step, so an add succeeds or fails by this last
      // read.
      result_ = rc != 0 ? HV_RESULT_FAILED : 0;
      error_code_ = 0;
      GoToStep(-1);
      return;
    }
    default:
      result_ = HV_RESULT_FAILED;
      GoToStep(-1);
      return;
  }
}

void IPCAppDevChmAddDeviceTask::OnStop() {
  // The listener gets the 0-based id of the added channel, together with the address the add reply
  // gave.
  const int32_t value = refresh_only_ != 0 ? kValueRefreshOnly : added_channel_id_ - 1;
  PostResultMessage(ok_text_, fail_text_, timeout_text_, kResultKindValueText, static_cast<uint32_t>(value), -1,
                    result_address_);
}

// ---------------------------------------------------------------- delete cameras

IPCAppDevChmDeleteDeviceTask::IPCAppDevChmDeleteDeviceTask(int32_t* id_out, TaskHost* context, IPCDevice* device,
                                                           int32_t list_kind, int32_t count, const int32_t* ids)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind) {
  // The ids are copied into a fixed array, so a count above kChmDeleteIdsMax is refused as a whole
  // and not cut.
  if (ids == nullptr || count < 1 || count > kChmDeleteIdsMax) return;
  memcpy(ids_, ids, sizeof(int32_t) * static_cast<size_t>(count));
  id_count_ = count;
}

int32_t IPCAppDevChmDeleteDeviceTask::SendRequest(int32_t) {
  int32_t numbers[kChmDeleteIdsMax];
  // ids_ keeps the list's own ids because OnResponse compares them with the channels; only this
  // copy is converted for the request.
  for (int32_t i = 0; i < id_count_; ++i) numbers[i] = ChannelIdToNumber(ids_[i]);
  return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    return comm->DeleteChmDevices(numbers, id_count_, ReplyQueue(), DeviceTarget(device));
  });
}

// After an accepted delete the channels are changed here directly, without reading the table
// again.
void IPCAppDevChmDeleteDeviceTask::OnResponse(int32_t) {
  GoToStep(-1);
  if (result_ != 0) return;  // a refused delete changes nothing
  WithDevice([&](IPCDevice* device, HVWCOMMHLIPC*) {
    IPCChannelList* channels = device->GetChannelList();
    for (int32_t i = 0; i < channels->count(); ++i) {
      IPCChannel* c = channels->get(i);
      if (c == nullptr) continue;
      bool listed = false;
      for (int32_t k = 0; k < id_count_ && !listed; ++k) listed = ids_[k] == c->GetChannelId();
      if (!listed) continue;
      // Disabled before the name is formatted, since the formatter is given the enabled state. The
      // channel object itself stays in the list.
      c->SetEnabled(0);
      c->ClearCapabilityFlags();
      IPCUtils::FormatChannelName(c->GetDisplayName(), sizeof c->GetBaseInfo()->display_name, c->GetChannelId(),
                                  c->GetAlias(), c->IsEnabled());
    }
    return 0;
  });
  IPCDeviceListContext* list = context_ != nullptr ? context_->GetDeviceListContext() : nullptr;
  if (list != nullptr) {
    // Both preview lists are rebuilt, whichever list the task was started from, and after
    // WithDevice has returned because they take the lock themselves.
    list->RefreshPreviewList();
    list->RefreshLocalPreviewList();
  }
  // Sent last, when the channels and the preview lists already show the deletion.
  if (context_ != nullptr) context_->BroadcastMessage(18, 0, 1, 0);
}

// ---------------------------------------------------------------- discovery

int32_t IPCAppDevChmDiscoverDeviceTask::SendRequest(int32_t step) {
  if (step == kStepIdle) return kCommIdNotSent;
  if (step == kStepDiscover) {
    return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
      return comm->ChmDeviceDiscovery(ReplyQueue(), DeviceTarget(device));
    });
  }
  return SendToDevice(
      [&](IPCDevice* device, HVWCOMMHLIPC* comm) { return comm->ChmAutoRefresh(ReplyQueue(), DeviceTarget(device)); });
}

// Starts the search once, then repeats the refresh request until the recorder reports that it has
// finished; only then are the found cameras read.
void IPCAppDevChmDiscoverDeviceTask::OnResponse(int32_t step) {
  if (step == kStepDiscover) {
    // Whatever the recorder said, its state is asked next.
    result_ = 0;
    error_code_ = 0;
    GoToStep(kStepRefresh);
    return;
  }
  if (result_ != 0) {
    // Not reported at once: the task idles until its whole-task time-out.
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorDev:: chm refresh failed, %d\n", static_cast<int>(result_));
    GoToStep(kStepIdle);
    return;
  }
  int32_t finished = 0;
  int32_t bandwidth = 0;
  WithDevice([&](IPCDevice* device, HVWCOMMHLIPC*) {
    return PeekChmDiscoverStatusLocked(device, comm_id_, &error_code_, &bandwidth, &finished);
  });
  // Also the way taken when the state could not be read: finished stays 0 and the recorder is
  // asked again, until the task's time-out at the latest.
  if (finished == 0) {
    GoToStep(kStepRefresh);
    return;
  }
  // The lists are read from the same reply that said finished, so comm_id_ must still be that
  // request's. The null keeps the error code from the state read.
  WithDevice([&](IPCDevice* device, HVWCOMMHLIPC*) { return PeekChmDeviceListsLocked(device, comm_id_, nullptr); });
  GoToStep(-1);
}

// ---------------------------------------------------------------- a channel's camera as a device

IPCAppAddChannelDevTask::IPCAppAddChannelDevTask(int32_t* id_out, TaskHost* context, IPCDevice* device,
                                                 int32_t list_kind, int32_t channel, const char* password)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind), channel_(channel) {
  const char* given = password != nullptr ? password : "";
  // A password that does not fit its field leaves the task not ready, so a shortened one is never
  // used. A null password counts as empty, which OnStart fills from the channel.
  ready_ = str_copy_field(password_, given) == 0 ? 1 : 0;
}

IPCAppAddChannelDevTask::~IPCAppAddChannelDevTask() { secret_wipe(password_, sizeof password_); }

void IPCAppAddChannelDevTask::OnStart() {
  // A password given by the caller takes precedence over the one stored with the channel. If
  // neither exists it stays empty and the task goes on.
  if (password_[0] == '\0') {
    WithDevice([&](IPCDevice* device, HVWCOMMHLIPC*) {
      IPCChannel* c = channel_ >= 0 ? device->GetChannelList()->get(channel_) : nullptr;
      if (c != nullptr) str_copy_field(password_, c->GetPassword());
      return 0;
    });
  }
  GoToStep(kStepBasicInfo);
}

// The first step asks the camera behind the channel for its basic information through the
// recorder; the second uses the code from that reply to add it as a device.
int32_t IPCAppAddChannelDevTask::SendRequest(int32_t step) {
  if (step == kStepBasicInfo) {
    return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
      return comm->GetDeviceBasicInfo(ReplyQueue(), ChannelTarget(device, list_kind_, channel_, -1), nullptr, 0,
                                      nullptr);
    });
  }
  // The camera joins the cloud list by its code; the step machine then waits
  // for that add's result as it waits for a login's.
  int32_t add_id = kCommIdNotSent;
  const int posted = context_ != nullptr
                         ? context_->AddDeviceByQRCode(&add_id, barcode_, kChannelCameraUser, password_, "", 0, 0, 1)
                         : static_cast<int>(HV_RESULT_FAILED);
  if (posted != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR,
                 "IPCAppExecutorDev:: Failed to add the camera of channel %d by its code, %d\n",
                 static_cast<int>(channel_), posted);
    // The refusal's own code becomes the result, and since add_pending_ was not set OnStop has
    // nothing to drain.
    result_ = posted;
    GoToStep(-1);
    return kCommIdNotSent;
  }
  // The id is what the step machine waits on, and add_pending_ tells OnStop whether that result is
  // still to come.
  sub_request_id_ = add_id;
  add_pending_ = 1;
  // The add asks the cloud and connects the camera, each wait bounded by its
  // own time-out; this task's clock starts again so as not to report a
  // time-out while that add goes on (and may well succeed).
  ResetCreatedTime();
  SetTaskTimeout(kAddByCodeTimeoutS);
  return kCommIdNotSent;
}

void IPCAppAddChannelDevTask::OnResponse(int32_t step) {
  if (step == kStepAddByCode) {
    // The add's result ends the task; on success its 64-bit value was the new
    // device's id, not an error code.
    add_pending_ = 0;
    if (result_ == 0) error_code_ = 0;
    GoToStep(-1);
    return;
  }
  // The camera is added only after its information was read; a failed request ends the task with
  // the result it already has.
  if (step != kStepBasicInfo || result_ != 0) {
    GoToStep(-1);
    return;
  }
  const int rc = WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    auto* info = new (std::nothrow) HvWDeviceBasicInfo_s();
    if (info == nullptr) return -1;
    const int read = comm->OnGetDeviceBasicInfo(comm_id_, info);
    if (read == 0) {
      IPCChannel* c = device->GetChannelList()->FindById(channel_);
      if (c != nullptr) c->SetDeviceType(ChmCameraType(info->device_type));
      // Copied into the task because the record is freed here and the next step runs outside this
      // access to the device.
      str_copy_field(barcode_, info->barcode);
    }
    delete info;
    return read;
  });
  if (rc != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorDev:: Failed to peek basic info\n");
    result_ = HV_RESULT_FAILED;
    GoToStep(-1);
    return;
  }
  // The add goes by this code alone, so an empty one ends the task before anything is posted.
  if (barcode_[0] == '\0') {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorDev:: The camera of channel %d told no code\n",
                 static_cast<int>(channel_));
    result_ = HV_RESULT_FAILED;
    GoToStep(-1);
    return;
  }
  GoToStep(kStepAddByCode);
}

void IPCAppAddChannelDevTask::OnStop() {
  // When the task stops before the add has answered, a drain task takes over waiting for the
  // result on queue 1, so it does not stay there unread.
  if (add_pending_ && sub_request_id_ > 0 && context_ != nullptr) {
    IPCSubResultDrainTask::Post(context_, static_cast<uint32_t>(sub_request_id_), context_->GetAppOutQueue(1),
                                kAddByCodeTimeoutS);
    add_pending_ = 0;
  }
  IPCAppExecutorDevTask::OnStop();
}

// ---------------------------------------------------------------- channel connection information

IPCAppGetNVRChannelConnectInfoTask::IPCAppGetNVRChannelConnectInfoTask(int32_t* id_out, TaskHost* context,
                                                                       IPCDevice* device, int32_t list_kind,
                                                                       int32_t channel_id)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind), channel_id_(channel_id) {}

// Chooses the channels once for both steps: the one given, or for -1 those whose capability flags
// have the fish-eye bit.
void IPCAppGetNVRChannelConnectInfoTask::OnStart() {
  count_ = 0;
  if (channel_id_ != -1) {
    channel_ids_[count_++] = channel_id_;
  } else {
    WithDevice([&](IPCDevice* device, HVWCOMMHLIPC*) {
      int32_t channels = device->GetChannelCount();
      // Keeps count_ within the fixed per-channel arrays, whatever the device reports.
      if (channels > kChmChannelsMax) channels = kChmChannelsMax;
      for (int32_t id = 0; id < channels; ++id)
        if (device->HasChannelCapabilityBit(id, kChmFishEyeBit) != 0) channel_ids_[count_++] = id;
      return 0;
    });
  }
  GoToStep(10);
}

// Sends one request per chosen channel during a single access to the device: fish-eye capability
// in step 10, basic information in step 11.
int32_t IPCAppGetNVRChannelConnectInfoTask::SendRequest(int32_t step) {
  const int fish_eye = step == 10;
  const int sent = WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    for (int32_t i = 0; i < count_; ++i) {
      const IpcRequestTarget target = ChannelTarget(device, list_kind_, channel_ids_[i], kCameraTypeOfChannel);
      comm_ids_[i] = fish_eye ? comm->GetFishEyeCapability(ReplyQueue(), target)
                              : comm->GetDeviceBasicInfo(ReplyQueue(), target, nullptr, 0, nullptr);
      // A request that did not go out is marked failed and not pending; otherwise OnResponse would
      // wait for an answer that cannot come.
      pending_[i] = comm_ids_[i] > 0 ? 1 : 0;
      results_[i] = comm_ids_[i] > 0 ? 0 : HV_RESULT_FAILED;
    }
    return 0;
  });
  // The lambda itself returns 0, so any other value means the device could not be reached.
  if (sent != 0) {
    EndDeviceGone();
    return kCommIdNotSent;
  }
  // Nothing for the step machine to wait on: OnResponse collects the answers,
  // one look per request and tick.
  SetState(kStateWait);
  return kCommIdNotSent;
}

void IPCAppGetNVRChannelConnectInfoTask::OnResponse(int32_t step) {
  msgq* queue = ReplyQueue();
  bool waiting = false;
  for (int32_t i = 0; i < count_; ++i) {
    if (pending_[i] == 0) continue;
    HVMESSAGE m{};
    // A look without waiting; requests still open are looked for again on the next tick.
    if (IPCUtils::WaitForResult(static_cast<uint32_t>(comm_ids_[i]), 0, &m, queue) != 0) {
      waiting = true;
      continue;
    }
    pending_[i] = 0;
    // An answer counts only if both its code and its value report success.
    results_[i] = IPCUtils::MapCommResult(m.code) != 0 || m.value != 0 ? HV_RESULT_FAILED : 0;
  }
  // Nothing is stored until each request has an outcome, so the step's replies are written to the
  // device together.
  if (waiting) return;
  // Channels that answered keep what they got, whatever the others did.
  WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    for (int32_t i = 0; i < count_; ++i) {
      int rc = results_[i];
      if (rc == 0)
        rc = step == 10 ? StoreFishEye(device, comm, comm_ids_[i], channel_ids_[i])
                        : StoreCameraType(device, comm, comm_ids_[i], channel_ids_[i]);
      // Only ever set to failed, so one bad channel in either step marks the whole task while the
      // others are still stored.
      if (rc != 0) result_ = HV_RESULT_FAILED;
    }
    return 0;
  });
  // Basic information is asked for even when fish-eye reads failed. With no channels chosen both
  // steps pass straight through.
  GoToStep(step == 10 ? 11 : -1);
}
