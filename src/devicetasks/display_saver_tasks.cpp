// Lock order: the device-list lock alone (taken around each send and each
// read of a reply; the engine's value store locks inside it).
#include "devicetasks/display_saver_tasks.h"

#include <algorithm>

#include "devicereaders/ipc_reply.h"
#include "tasks/sdk_utils.h"
#include "util/hvwlog.h"

namespace {

// Reads a device's screen saver settings and picture list into the model, and deletes pictures in
// chunks. Both tasks run as steps: a reply is stored under the device-list lock, then the next
// step is chosen, and a step with nothing left to send moves on from SendRequest itself. The read
// task takes the settings first, because they give the first picture id and the count that drive
// the paging. The delete task ends by reading the settings again, so that the stored counts match
// what the device now holds.
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr int32_t kStepStore = 10;
constexpr int32_t kStepPictures = 11;
constexpr int32_t kStepDelete = 10;
constexpr int32_t kStepReread = 11;

}  // namespace

// Reads into locals and touches the display settings only after success, so a failed read changes
// nothing. It returns the unmapped result; both callers pass it through MapCommResult.
int StoreDisplaySaverLocked(IPCDevice* device, HVWCOMMHLIPC* comm, int32_t comm_id) {
  int32_t mode = 0;
  int32_t enabled = 0;
  DisplaySaverInfo saver{};
  const int r = comm->OnGetScreensaver(comm_id, &mode, &enabled, &saver.base_pic_id, &saver.pic_total_count,
                                       &saver.pic_free_size, &saver.pic_total_size);
  if (r != 0) return r;
  RingtoneConfig* display = device->GetRingtoneConfig();
  display->settings[kDisplaySaverMode] = mode;
  display->settings[kDisplaySaverSwitch] = enabled;
  display->saver = saver;
  return 0;
}

// ---------------------------------------------------------------- read

IPCAppGetDisplaySaverPicTask::IPCAppGetDisplaySaverPicTask(int32_t* id_out, TaskHost* context, IPCDevice* device,
                                                           int32_t list_kind)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind) {
  SetTaskTimeout(kSaverReadTimeoutS);
  step_ = kStepStore;
}

int32_t IPCAppGetDisplaySaverPicTask::SendRequest(int32_t step) {
  // Either condition ends the list: the announced number has been read, or the last page named no
  // following id. The task then finishes without another request, which also covers a device with
  // no pictures.
  if (step == kStepPictures && (pictures_left_ <= 0 || next_pic_id_ == 0)) {
    GoToStep(-1);
    return kCommIdNotSent;
  }
  return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    if (step == kStepStore) return comm->GetScreensaver(ReplyQueue(), DeviceTarget(device));
    return comm->GetScreensaverPictureInfo(next_pic_id_, std::min<int32_t>(pictures_left_, kSaverPicturePage),
                                           ReplyQueue(), DeviceTarget(device));
  });
}

void IPCAppGetDisplaySaverPicTask::OnResponse(int32_t step) {
  GoToStep(-1);
  if (result_ != 0) return;
  if (step == kStepPictures) {
    OnPage();
    return;
  }
  const int r = WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    const int stored = StoreDisplaySaverLocked(device, comm, comm_id_);
    if (stored != 0) return IPCUtils::MapCommResult(stored);
    // Emptied once, before the first page, because OnPage only appends.
    device->GetRingtoneListB()->deleteAllItems();
    next_pic_id_ = device->GetRingtoneConfig()->saver.base_pic_id;
    pictures_left_ = device->GetRingtoneConfig()->saver.pic_total_count;
    return 0;
  });
  if (r != 0) {
    result_ = r;
    return;
  }
  GoToStep(kStepPictures);
}

void IPCAppGetDisplaySaverPicTask::OnPage() {
  int32_t read_count = 0;
  const int r = WithDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    // A device that sends more than were asked for is read up to the page.
    read_count = IpcReply(comm, comm_id_, "display").In("screen_saver_pic_info").CountUpTo("pic_id", kSaverPicturePage);
    // A reply without pictures is no failure: the list and the display text stay, and the task
    // ends with success at the check below.
    if (read_count == 0) return 0;
    char path[kRingtoneDisplayTextLen] = {};
    int32_t pairs[kSaverPicturePage][2] = {};
    int32_t next = 0;
    // The page is read whole into a local array first, so a failed read adds none of its pictures.
    const int read = comm->OnGetScreensaverPictureInfo(comm_id_, path, sizeof path, pairs, read_count, &next);
    if (read != 0) return read;
    HvArrayList<HvWSaverPicInfo_s>* pictures = device->GetRingtoneListB();
    for (int32_t i = 0; i < read_count; ++i) {
      if (pictures->addCopy(HvWSaverPicInfo_s{pairs[i][0], pairs[i][1]}) != 0) return -1;
    }
    device->SetDisplayText(path);
    next_pic_id_ = next;
    return 0;
  });
  if (r != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorDev:: Failed to read screen saver pictures\n");
    result_ = HV_RESULT_FAILED;
    return;
  }
  if (read_count == 0) return;
  // Each further round lowers the number left, so a device that keeps naming a next id cannot keep
  // the paging going. The value may drop below 0, which SendRequest treats as finished.
  pictures_left_ -= read_count;
  GoToStep(kStepPictures);
}

// ---------------------------------------------------------------- removal

IPCAppDevDelDisplayPicInfoTask::IPCAppDevDelDisplayPicInfoTask(int32_t* id_out, TaskHost* context, IPCDevice* device,
                                                               int32_t list_kind)
    : IPCAppExecutorDevTask(id_out, context, device, list_kind) {
  step_ = kStepDelete;
}

int IPCAppDevDelDisplayPicInfoTask::SetIds(const int32_t* ids, int32_t count) {
  // An empty list is refused here, unlike in the preset and tour removals.
  if (ids == nullptr || count < 1 || count > kSaverDeleteMax) return -1;
  ids_.assign(ids, ids + count);
  return 0;
}

int32_t IPCAppDevDelDisplayPicInfoTask::SendRequest(int32_t step) {
  if (step == kStepDelete) {
    // One id more than kSaverDeleteChunk gives a full chunk, then a chunk of 1, then 0, which
    // switches to the final read without sending anything. The size is kept in chunk_ because
    // OnResponse needs it.
    chunk_ = std::min<int32_t>(kSaverDeleteChunk, static_cast<int32_t>(ids_.size()) - done_);
    if (chunk_ <= 0) {
      GoToStep(kStepReread);
      return kCommIdNotSent;
    }
  }
  return SendToDevice([&](IPCDevice* device, HVWCOMMHLIPC* comm) {
    if (step == kStepReread) return comm->GetScreensaver(ReplyQueue(), DeviceTarget(device));
    return comm->DeleteScreensaverPictures(ids_.data() + done_, chunk_, ReplyQueue(), DeviceTarget(device));
  });
}

void IPCAppDevDelDisplayPicInfoTask::OnResponse(int32_t step) {
  GoToStep(-1);
  // A refused chunk stops the task: later chunks are not sent, while pictures of the earlier ones
  // have already left the list.
  if (result_ != 0) return;
  if (step == kStepReread) {
    result_ = IPCUtils::MapCommResult(WithDevice(
        [&](IPCDevice* device, HVWCOMMHLIPC* comm) { return StoreDisplaySaverLocked(device, comm, comm_id_); }));
    return;
  }
  WithDevice([&](IPCDevice* device, HVWCOMMHLIPC*) {
    HvArrayList<HvWSaverPicInfo_s>* pictures = device->GetRingtoneListB();
    for (int32_t k = done_; k < done_ + chunk_; ++k) {
      // Takes out the first entry with this id and stops, as removeAt has shifted the rest. An id
      // that is not in the list is passed over.
      for (int32_t i = 0; i < pictures->count(); ++i) {
        if (pictures->get(i)->pic_id != ids_[static_cast<size_t>(k)]) continue;
        pictures->removeAt(i);
        break;
      }
    }
    return 0;
  });
  // Advances only after the reply has been handled, since done_ marks the start of the chunk under
  // way for both the request and the list update.
  done_ += chunk_;
  GoToStep(kStepDelete);
}
