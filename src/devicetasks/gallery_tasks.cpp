// Lock order: the device-list lock alone (taken by the remote setting base
// around Build and Apply, here to find the record, and by the host's peeks and
// reload; never across a wait).
#include "devicetasks/gallery_tasks.h"

#include <algorithm>
#include <cstring>

#include "devicetasks/image_mask_peeks.h"
#include "tasks/sdk_utils.h"
#include "tasks/task_host.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

// The face-group bit of the linkage masks.
constexpr uint64_t kFaceGroupBit = 0x2000000;
// Divisor for the two calendar tasks, whose bounds arrive in milliseconds and go out in seconds.
// The face event task passes its bounds on undivided, so its caller must already give the unit the
// request takes.
constexpr int64_t kMsPerSecond = 1000;

// Copies the caller's ids into a vector the task owns, because Build reads them after the
// constructor has returned and the caller's array may be gone by then. A null pointer or a count
// below 1 gives an empty vector. There is no upper limit here, unlike FaceCount, which bounds
// copies into fixed arrays.
std::vector<int32_t> CopyIds(const int32_t* ids, int32_t count) {
  if (ids == nullptr || count < 1) return {};
  return std::vector<int32_t>(ids, ids + count);
}

// 0..kComparisonFacesMax of count.
int32_t FaceCount(int32_t count) { return std::min<int32_t>(std::max<int32_t>(count, 0), kComparisonFacesMax); }

}  // namespace

// ---------------------------------------------------------------- comparison lists

HvArrayList<FaceEntry>* ComparisonFaceList(IPCDevice* device, int32_t white) {
  // Any nonzero white picks list A, and 0 picks list B. StoreComparisonFaces uses the same test to
  // choose the count slot, so the two choices must change together.
  return white != 0 ? device->GetFaceListA() : device->GetFaceListB();
}

// Replaces one comparison list of the record with the rows of the reply comm_id. The rows go into
// a local vector first, then the old entries are dropped and the new ones copied in. It takes no
// lock itself, so the caller must hold the device-list lock. The caller must also know that the
// reply is good: a total that stays 0 empties the list.
void StoreComparisonFaces(IPCDevice* device, HVWCOMMHLIPC* comm, int32_t comm_id, int32_t white) {
  int32_t total = 0;
  comm->OnGetTotalFaceNum(comm_id, &total);
  if (total > kComparisonListMax) {
    // Logged before the clamp, so that the message shows the number the device reported and not
    // the limit.
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR,
                 "IPCAppHandler:: a comparison list of %d faces keeps its first %d\n", static_cast<int>(total),
                 static_cast<int>(kComparisonListMax));
    // From here on the clamped total sizes the vector, bounds the read and becomes the stored
    // count, so the three agree.
    total = kComparisonListMax;
  }
  // A negative total must be gone before the cast to size_t below: -1 would turn into the largest
  // size_t and the allocation would fail.
  if (total < 0) total = 0;
  std::vector<HvWFaceComparisonFaceInfo_s> faces(static_cast<size_t>(total));
  // Skipped for an empty list, where data() may be null and there are no rows to fetch.
  if (total > 0) comm->OnGetGroupFaces(comm_id, white, total, faces.data());
  HvArrayList<FaceEntry>* list = ComparisonFaceList(device, white);
  // Without this, a reload would append the device's rows to the ones from the previous load and
  // each face would appear twice.
  list->deleteAllItems();
  for (const HvWFaceComparisonFaceInfo_s& face : faces) list->addCopy(face);
  // Slot 0 counts the white list and slot 1 the black one, the reverse of the flag's own value.
  // With white = 1 and 12 faces, counts[0] becomes 12 and counts[1] is left alone.
  device->GetFaceComparisonConfig()->counts[white != 0 ? 0 : 1] = total;
}

// Fetches the white or black list again after a change and returns the value the calling task
// takes as its result. It sends a second request and waits for it on the task's thread, so it must
// be called without the device-list lock; the host's reload takes that lock itself for the short
// steps around the wait.
int32_t IPCFaceListTask::ReloadList(int32_t white) {
  GalleryTaskHost* host = GalleryHostOf(context_);
  if (host == nullptr) return HV_RESULT_FAILED;
  // The record the task holds stays valid past the unlock; the reload looks
  // it up again under the lock before it sends and before it stores.
  IPCDevice* device = AccessDevice().device();
  // The device may have left the list between the first request and this step, in which case there
  // is no model list to refresh.
  if (device == nullptr) return HV_RESULT_NO_DEVICE;
  int32_t error = 0;
  const int reloaded = host->DoGetGroupFaces(&error, device, &key_, white);
  // Stored on success as well, so the error code of the finished task is that of the reload and no
  // longer that of the add or delete before it.
  error_code_ = error;
  return reloaded;
}

// ---------------------------------------------------------------- gallery list reads

void IPCGalleryPeekTask::OnResponse() {
  // A request that has already failed or timed out keeps its own result; there is no good reply to
  // read, and a peek would replace the real cause with a reader's error.
  if (result_ != 0) return;
  GalleryTaskHost* host = GalleryHostOf(context_);
  if (host == nullptr) {
    // result_ is still 0 here, so leaving without setting it would report success for a reply that
    // was not read.
    result_ = HV_RESULT_FAILED;
    return;
  }
  // The record the task holds stays valid past the unlock; the peek looks it
  // up again under the lock before it reads.
  IPCDevice* device = AccessDevice().device();
  if (device == nullptr) {
    result_ = HV_RESULT_NO_DEVICE;
    return;
  }
  int32_t error = 0;
  // The subclass chooses the reader that fits the request its Build sent. This call runs without
  // the device-list lock, which the host's peek takes itself.
  const int peeked = Peek(host, &error, device);
  error_code_ = error;
  // A failed peek turns a request that succeeded into a failed task: with result_ 0 and a peek
  // result of -1 the task ends with -1. A peek of 0 leaves the result as it is.
  if (peeked != 0) result_ = peeked;
}

// ---------------------------------------------------------------- face comparison

IPCAPPDevGetFaceComparisonStatusTask::IPCAPPDevGetFaceComparisonStatusTask(int32_t* id_out, TaskHost* context,
                                                                           const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout) {}

int32_t IPCAPPDevGetFaceComparisonStatusTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->GetFaceComparison(replies, DeviceWide(device));
}

// Runs inside the lock the base takes around Apply, so the record is used directly. comm_id_ names
// the reply to read, and a reader result other than 0 is handed to the base as a failure.
void IPCAPPDevGetFaceComparisonStatusTask::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  const int r = PeekFaceComparisonLocked(device, comm, comm_id_);
  if (r != 0) ReaderFailed(r, nullptr);
}

IPCAPPDevSetFaceComparisonStatusTask::IPCAPPDevSetFaceComparisonStatusTask(int32_t* id_out, TaskHost* context,
                                                                           const IPCDeviceKey& key,
                                                                           int32_t enabled_flag, int32_t enabled,
                                                                           int32_t mode)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout),
      enabled_flag_(enabled_flag),
      enabled_(enabled),
      mode_(mode) {}

// One task changes one of two settings. A nonzero enabled_flag_ sends enabled_ and ignores mode_;
// 0 sends mode_ and ignores enabled_. Apply repeats the test, so that the model changes the same
// setting that was sent.
int32_t IPCAPPDevSetFaceComparisonStatusTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return enabled_flag_ != 0 ? comm->SetFaceComparisonEnabled(enabled_, replies, DeviceWide(device))
                            : comm->SetFaceComparisonMode(mode_, replies, DeviceWide(device));
}

void IPCAPPDevSetFaceComparisonStatusTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  // Slot 0 holds the on/off state and slot 1 the mode. The value stored is the one sent; the reply
  // is not read for it. The pointer leads into the record and must not be kept beyond the lock
  // around Apply.
  int32_t* status = device->GetSwitchStatusInfo()->face_comparison_status;
  if (enabled_flag_ != 0) {
    status[0] = enabled_;
  } else {
    status[1] = mode_;
  }
}

IPCAPPDevSetFaceComparisonGroupConfigTask::IPCAPPDevSetFaceComparisonGroupConfigTask(
    int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t white, int32_t push_flag, int32_t msg_push,
    int32_t sound_alarm, int32_t light_alarm)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout),
      white_(white),
      push_flag_(push_flag),
      msg_push_(msg_push),
      sound_alarm_(sound_alarm),
      light_alarm_(light_alarm) {}

int32_t IPCAPPDevSetFaceComparisonGroupConfigTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  const LinkageCapability* linkage = device->GetMsgPushInfo();
  if (push_flag_ != 0 && (linkage->msg_push_capability & kFaceGroupBit) != 0) {
    return comm->SetFaceGroupMsgPush(white_, msg_push_, replies, DeviceWide(device));
  }
  // Tells the request whether the device's mask has the face-group bit, apart from the wanted
  // value, which travels beside it. The bit is number 25: a mask of 0x2000001 gives 1, while
  // 0x1000000 gives 0. Light is worked out the same way from its own mask.
  const int32_t sound = (linkage->sound_alarm_capability & kFaceGroupBit) != 0 ? 1 : 0;
  const int32_t light = (linkage->light_alarm_capability & kFaceGroupBit) != 0 ? 1 : 0;
  return comm->SetFaceGroupAlarms(white_, sound, light, sound_alarm_, light_alarm_, replies, DeviceWide(device));
}

void IPCAPPDevSetFaceComparisonGroupConfigTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  SwitchStatusInfo* status = device->GetSwitchStatusInfo();
  if (push_flag_ != 0) {
    status->face_group_msg_push = msg_push_;
  } else {
    status->face_group_sound_alarm = sound_alarm_;
    status->face_group_light_alarm = light_alarm_;
  }
}

IPCAPPDevAddFaceComparisonTask::IPCAPPDevAddFaceComparisonTask(int32_t* id_out, TaskHost* context,
                                                               const IPCDeviceKey& key, int32_t white, const char* name,
                                                               const char* age, const char* gender, int32_t force_add,
                                                               const int32_t* family_flags, const int32_t* face_ids,
                                                               int32_t count)
    : IPCFaceListTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout),
      white_(white),
      force_add_(force_add) {
  // The texts are copied into the task's own fields because Build uses them later. A null argument
  // leaves its field at its initial value.
  if (name != nullptr) str_copy_field(name_, name);
  if (age != nullptr) str_copy_field(age_, age);
  if (gender != nullptr) str_copy_field(gender_, gender);
  // Flag i belongs to face id i, so the two arrays count only as a pair: if either is null,
  // neither is copied and count_ keeps its initial value.
  if (family_flags != nullptr && face_ids != nullptr) {
    // Clamped before the copies, which write into fixed arrays. A count of -3 becomes 0 and copies
    // nothing; a count above kComparisonFacesMax is cut to it and the faces beyond are not sent.
    count_ = FaceCount(count);
    std::copy(face_ids, face_ids + count_, face_ids_);
    std::copy(family_flags, family_flags + count_, family_flags_);
  }
}

int32_t IPCAPPDevAddFaceComparisonTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->AddComparisonFaces(white_, name_, age_, gender_, force_add_, family_flags_, face_ids_, count_, replies,
                                  DeviceWide(device));
}

// After a successful add the whole list is read back from the device, so the model holds the
// device's rows and not a guess built from the ids sent. The task's result is then that of the
// reload: an add the device accepted still ends in failure when the list cannot be read back.
void IPCAPPDevAddFaceComparisonTask::OnResponse() {
  // A failed add leaves the model's list as it was.
  if (result_ == 0) result_ = ReloadList(white_);
}

IPCAPPDevDeleteFaceComparisonTask::IPCAPPDevDeleteFaceComparisonTask(int32_t* id_out, TaskHost* context,
                                                                     const IPCDeviceKey& key, int32_t white,
                                                                     const int32_t* face_ids, int32_t count)
    : IPCFaceListTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout), white_(white) {
  if (face_ids != nullptr) {
    // The same clamp as for the add, again ahead of a copy into a fixed array.
    count_ = FaceCount(count);
    std::copy(face_ids, face_ids + count_, face_ids_);
  }
}

int32_t IPCAPPDevDeleteFaceComparisonTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->DeleteComparisonFaces(white_, face_ids_, count_, replies, DeviceWide(device));
}

// As after an add, the list is fetched again instead of taking the deleted ids out of the model by
// hand, which keeps the rows and the stored count in step with the device. A failed delete skips
// the reload and keeps its own result.
void IPCAPPDevDeleteFaceComparisonTask::OnResponse() {
  if (result_ == 0) result_ = ReloadList(white_);
}

// ---------------------------------------------------------------- face gallery

IPCAPPDevGetFaceGallerySwitchTask::IPCAPPDevGetFaceGallerySwitchTask(int32_t* id_out, TaskHost* context,
                                                                     const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout) {}

int32_t IPCAPPDevGetFaceGallerySwitchTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->GetFaceGallery(replies, DeviceWide(device));
}

void IPCAPPDevGetFaceGallerySwitchTask::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  // The reader's first output goes to slot 1 and its second to slot 0. The order of the two
  // pointers matters, since both are plain int32_t and a swap would compile.
  int32_t* switches = device->GetSwitchStatusInfo()->face_gallery_switch;
  // A value the reply lacks keeps the stored one; the reader's result is the error code only.
  error_code_ = comm->OnGetFaceGallery(&switches[1], &switches[0], comm_id_);
}

IPCAPPDevSetFaceGallerySwitchTask::IPCAPPDevSetFaceGallerySwitchTask(int32_t* id_out, TaskHost* context,
                                                                     const IPCDeviceKey& key, int32_t value,
                                                                     int32_t cloud)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout), value_(value), cloud_(cloud) {}

int32_t IPCAPPDevSetFaceGallerySwitchTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->SetFaceGallerySwitch(cloud_, value_, replies, DeviceWide(device));
}

// Stores the pair that Build sent, with cloud_ choosing the switch and value_ its new state. The
// reply itself is not read.
void IPCAPPDevSetFaceGallerySwitchTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  device->SetFaceGallerySwitch(cloud_, value_);
}

IPCAPPDevGetFaceGalleryFamilyFaceListTask::IPCAPPDevGetFaceGalleryFamilyFaceListTask(int32_t* id_out, TaskHost* context,
                                                                                     const IPCDeviceKey& key)
    : IPCGalleryPeekTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout) {}

int32_t IPCAPPDevGetFaceGalleryFamilyFaceListTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // The capability may be null, which is treated like a device that tells no maximum.
  const AICapability* ai = device->GetAICapability(-1);
  const int32_t ranged = ai != nullptr && ai->family_face_max_num_valid != 0 ? 1 : 0;
  // ai is dereferenced only when ranged is 1, which already implies that it is not null. A valid
  // maximum of 50 sends (1, 50); a null capability or an invalid maximum sends (0, 0).
  return comm->GetFamilyFaces(ranged, ranged ? ai->family_face_max_num : 0, replies, DeviceWide(device));
}

// The null output means that the reply is read and checked but no faces are handed out. The peek
// therefore contributes just the task's result and error code, as in the other gallery list tasks
// below.
int IPCAPPDevGetFaceGalleryFamilyFaceListTask::Peek(GalleryTaskHost* host, int32_t* error_code, IPCDevice* device) {
  return host->PeekFamilyFaces(error_code, device, comm_id_, nullptr);
}

IPCAPPDevGetFaceGallerySelectedFamilyFaceTask::IPCAPPDevGetFaceGallerySelectedFamilyFaceTask(
    int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t face_id, int32_t first, int32_t second)
    : IPCGalleryPeekTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout),
      face_id_(face_id),
      first_(first),
      second_(second) {}

int32_t IPCAPPDevGetFaceGallerySelectedFamilyFaceTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->GetFamilyFace(face_id_, replies, DeviceWide(device));
}

// The id must be the one Build asked for, because it names the section the reader looks up: face 7
// is read from family_face_7.
int IPCAPPDevGetFaceGallerySelectedFamilyFaceTask::Peek(GalleryTaskHost* host, int32_t* error_code, IPCDevice* device) {
  return host->PeekSelectedFamilyFace(error_code, device, comm_id_, face_id_, nullptr);
}

IPCAPPDevGetFaceGalleryStrangeFaceListTask::IPCAPPDevGetFaceGalleryStrangeFaceListTask(
    int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t start_index, int32_t end_index)
    : IPCGalleryPeekTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout),
      start_index_(start_index),
      end_index_(end_index) {}

int32_t IPCAPPDevGetFaceGalleryStrangeFaceListTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // Both indexes go out as the caller gave them; nothing here checks their order or range.
  return comm->GetStrangeFaces(start_index_, end_index_, replies, DeviceWide(device));
}

int IPCAPPDevGetFaceGalleryStrangeFaceListTask::Peek(GalleryTaskHost* host, int32_t* error_code, IPCDevice* device) {
  return host->PeekStrangeFaces(error_code, device, comm_id_, nullptr);
}

IPCAPPDevGetStrangerFaceByIdTask::IPCAPPDevGetStrangerFaceByIdTask(int32_t* id_out, TaskHost* context,
                                                                   const IPCDeviceKey& key, int32_t face_id,
                                                                   int32_t first, int32_t second)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout),
      face_id_(face_id),
      first_(first),
      second_(second) {}

int32_t IPCAPPDevGetStrangerFaceByIdTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->GetStrangeFaceById(face_id_, replies, DeviceWide(device));
}

IPCAPPDevSetFaceGalleryFaceCommentTask::IPCAPPDevSetFaceGalleryFaceCommentTask(int32_t* id_out, TaskHost* context,
                                                                               const IPCDeviceKey& key, int32_t face_id,
                                                                               const char* comment, int32_t family)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout),
      face_id_(face_id),
      family_(family) {
  if (comment != nullptr) str_copy_field(comment_, comment);
}

// family_ decides which kind of face the id refers to. The wrong flag would address the comment to
// a face of the other kind, since the id alone does not tell them apart.
int32_t IPCAPPDevSetFaceGalleryFaceCommentTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return family_ != 0 ? comm->SetFamilyFaceComment(face_id_, comment_, replies, DeviceWide(device))
                      : comm->SetStrangeComment(face_id_, comment_, replies, DeviceWide(device));
}

IPCAPPDeleteFaceGalleryFamilyFaceTask::IPCAPPDeleteFaceGalleryFamilyFaceTask(int32_t* id_out, TaskHost* context,
                                                                             const IPCDeviceKey& key,
                                                                             const int32_t* face_ids, int32_t count)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout),
      face_ids_(CopyIds(face_ids, count)) {}

int32_t IPCAPPDeleteFaceGalleryFamilyFaceTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // The count comes from the vector, so it cannot disagree with the pointer. A null or empty input
  // to the constructor arrives here as a count of 0, and the request call is made all the same.
  return comm->DeleteFamilyFaces(face_ids_.data(), static_cast<int32_t>(face_ids_.size()), replies, DeviceWide(device));
}

IPCAPPAddFaceGalleryFamilyFaceFromStrangeFaceTask::IPCAPPAddFaceGalleryFamilyFaceFromStrangeFaceTask(
    int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, const int32_t* stranger_ids, int32_t count,
    int32_t force_add)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout),
      stranger_ids_(CopyIds(stranger_ids, count)),
      force_add_(force_add) {}

int32_t IPCAPPAddFaceGalleryFamilyFaceFromStrangeFaceTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  const AICapability* ai = device->GetAICapability(-1);
  // Here the flag alone goes into the request, not the maximum itself, unlike in the family face
  // list.
  const int32_t with_maximum = ai != nullptr && ai->family_face_max_num_valid != 0 ? 1 : 0;
  return comm->StrangeToFamily(stranger_ids_.data(), static_cast<int32_t>(stranger_ids_.size()), force_add_,
                               with_maximum, replies, DeviceWide(device));
}

IPCAPPDevGetFaceGalleryCalendarDateListTask::IPCAPPDevGetFaceGalleryCalendarDateListTask(
    int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int64_t start_ms, int64_t end_ms)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout),
      start_ms_(start_ms),
      end_ms_(end_ms) {}

// Turns the millisecond bounds into whole seconds by integer division, which drops the rest: 61999
// becomes 61, and 999 becomes 0.
int32_t IPCAPPDevGetFaceGalleryCalendarDateListTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // The builder sends each time only above 0: under a second is no time.
  return comm->GetFaceVideoList(0, 0, start_ms_ / kMsPerSecond, end_ms_ / kMsPerSecond, replies, DeviceWide(device));
}

IPCAPPDevGetSpecificFaceGalleryCalendarDateListTask::IPCAPPDevGetSpecificFaceGalleryCalendarDateListTask(
    int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t family, int32_t face_id, int64_t start_ms,
    int64_t end_ms)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout),
      family_(family),
      face_id_(face_id),
      start_ms_(start_ms),
      end_ms_(end_ms) {}

int32_t IPCAPPDevGetSpecificFaceGalleryCalendarDateListTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm,
                                                                   msgq* replies) {
  // Uses the same conversion to seconds as the whole-gallery date list, with family_ and face_id_
  // narrowing the request to one face.
  return comm->GetFaceVideoListOfFace(family_, face_id_, 0, 0, start_ms_ / kMsPerSecond, end_ms_ / kMsPerSecond,
                                      replies, DeviceWide(device));
}

IPCAPPGetFaceGalleryFaceEventTask::IPCAPPGetFaceGalleryFaceEventTask(int32_t* id_out, TaskHost* context,
                                                                     const IPCDeviceKey& key)
    : IPCGalleryPeekTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout) {}

// Completes the task after construction, since the constructor takes just the key. It must be
// called before the task runs, because Build and Peek both read these fields. With a nonzero
// whole_gallery, family and face_id have no effect.
void IPCAPPGetFaceGalleryFaceEventTask::Fill(int32_t whole_gallery, int32_t family, int32_t face_id, int64_t start_time,
                                             int64_t end_time) {
  whole_gallery_ = whole_gallery;
  family_ = family;
  face_id_ = face_id;
  start_time_ = start_time;
  end_time_ = end_time;
}

int32_t IPCAPPGetFaceGalleryFaceEventTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // Peek tests the same flag. The two branches must stay paired, because the whole-gallery reply
  // is read together with the faces it shows and the reply for one face is not.
  if (whole_gallery_ != 0) return comm->GetFaceVideoList(0, 0, start_time_, end_time_, replies, DeviceWide(device));
  return comm->GetFaceVideoListOfFace(family_, face_id_, 0, 0, start_time_, end_time_, replies, DeviceWide(device));
}

int IPCAPPGetFaceGalleryFaceEventTask::Peek(GalleryTaskHost* host, int32_t* error_code, IPCDevice* device) {
  if (whole_gallery_ != 0) return host->PeekFaceVideoList(error_code, device, comm_id_, nullptr);
  return host->PeekFaceVideoListOfFace(error_code, device, comm_id_, nullptr);
}

// ---------------------------------------------------------------- people gallery

IPCAPPDevSetPeopleGallerySwitchTask::IPCAPPDevSetPeopleGallerySwitchTask(int32_t* id_out, TaskHost* context,
                                                                         const IPCDeviceKey& key, int32_t enabled)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout), enabled_(enabled) {}

int32_t IPCAPPDevSetPeopleGallerySwitchTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->SetPeopleGallerySwitch(enabled_, replies, DeviceWide(device));
}

void IPCAPPDevSetPeopleGallerySwitchTask::Apply(IPCDevice* device, HVWCOMMHLIPC*) {
  // The sent value becomes the model's value, so the record matches the device without another
  // read.
  device->GetSwitchStatusInfo()->people_gallery_switch = enabled_;
}

IPCAPPDevGetPeopleGallerySwitchTask::IPCAPPDevGetPeopleGallerySwitchTask(int32_t* id_out, TaskHost* context,
                                                                         const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout) {}

int32_t IPCAPPDevGetPeopleGallerySwitchTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->GetPeopleGallery(replies, DeviceWide(device));
}

void IPCAPPDevGetPeopleGallerySwitchTask::Apply(IPCDevice* device, HVWCOMMHLIPC* comm) {
  // The reader writes straight into the record, which is why this belongs inside the lock around
  // Apply. Its result goes to error_code_ alone and does not turn the task into a failure.
  error_code_ = comm->OnGetPeopleGallery(&device->GetSwitchStatusInfo()->people_gallery_switch, comm_id_);
}

IPCAPPDevGetPeopleGalleryAttrCapabilityTask::IPCAPPDevGetPeopleGalleryAttrCapabilityTask(int32_t* id_out,
                                                                                         TaskHost* context,
                                                                                         const IPCDeviceKey& key)
    : IPCGalleryPeekTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout) {}

int32_t IPCAPPDevGetPeopleGalleryAttrCapabilityTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->GetPeopleAttrCapability(replies, DeviceWide(device));
}

int IPCAPPDevGetPeopleGalleryAttrCapabilityTask::Peek(GalleryTaskHost* host, int32_t* error_code, IPCDevice* device) {
  return host->PeekPeopleAttrCapability(error_code, device, comm_id_, nullptr);
}

IPCAPPDevGetPeopleGalleryPeopleListByAttrTask::IPCAPPDevGetPeopleGalleryPeopleListByAttrTask(
    int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, const HvWPeopleAttr_s& filter, int64_t start_time,
    int64_t end_time)
    : IPCGalleryPeekTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout),
      filter_(filter),
      start_time_(start_time),
      end_time_(end_time) {}

// filter_ is the task's own copy, so the pointer does not depend on the caller's object. The
// constructor does not set start_index_ and max_num_, so their values come from elsewhere than its
// arguments.
int32_t IPCAPPDevGetPeopleGalleryPeopleListByAttrTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->GetPeopleListByAttr(&filter_, start_time_, end_time_, start_index_, max_num_, replies,
                                   DeviceWide(device));
}

int IPCAPPDevGetPeopleGalleryPeopleListByAttrTask::Peek(GalleryTaskHost* host, int32_t* error_code, IPCDevice* device) {
  // The rows found are not handed out; a reply whose list has the wrong form still fails the task
  // through OnResponse.
  return host->PeekPeopleList(error_code, device, comm_id_, nullptr);
}

IPCAPPDevGetPeopleGalleryLatestDayTask::IPCAPPDevGetPeopleGalleryLatestDayTask(int32_t* id_out, TaskHost* context,
                                                                               const IPCDeviceKey& key)
    : IPCRemoteSettingTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout) {}

int32_t IPCAPPDevGetPeopleGalleryLatestDayTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->GetLatestDay(replies, DeviceWide(device));
}

void IPCAPPDevGetPeopleGalleryLatestDayTask::Apply(IPCDevice*, HVWCOMMHLIPC* comm) {
  // A reply without them keeps 0 and no day; the reader's result is not used.
  comm->OnGetLatestDay(day_, sizeof day_, &total_, comm_id_);
}

void IPCAPPDevGetPeopleGalleryLatestDayTask::Report() {
  // Sends the total as the number and the day as the text of the result message, both taken from
  // the fields Apply fills. The total travels as unsigned: 5 stays 5, but a negative -1 would
  // arrive as 4294967295.
  PostResultMessage(ok_text_, fail_text_, timeout_text_, kResultKindValueText, static_cast<uint32_t>(total_), -1, day_);
}

IPCAPPDevGetPeopleGalleryDateByPeopleDetectedTask::IPCAPPDevGetPeopleGalleryDateByPeopleDetectedTask(
    int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int64_t start_date, int64_t end_date)
    : IPCGalleryPeekTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout),
      start_date_(start_date),
      end_date_(end_date) {}

int32_t IPCAPPDevGetPeopleGalleryDateByPeopleDetectedTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  return comm->GetDateByPeopleDetected(start_date_, end_date_, start_index_, max_num_, replies, DeviceWide(device));
}

int IPCAPPDevGetPeopleGalleryDateByPeopleDetectedTask::Peek(GalleryTaskHost* host, int32_t* error_code,
                                                            IPCDevice* device) {
  // Reads a list of days, not of people. The search for one person's days uses the same reader, so
  // a change to that reader affects both tasks.
  return host->PeekPeopleDates(error_code, device, comm_id_, nullptr);
}

IPCAPPDevGetPeopleGalleryDateByPeopleIdTask::IPCAPPDevGetPeopleGalleryDateByPeopleIdTask(
    int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, const char* people_id, int64_t start_date,
    int64_t end_date)
    : IPCGalleryPeekTask(id_out, context, key, kMsgSuccess, kMsgFailed, kMsgTimeout),
      start_date_(start_date),
      end_date_(end_date) {
  // Copied for use in Build; a null id leaves the field at its initial value and does not stop the
  // task.
  if (people_id != nullptr) str_copy_field(people_id_, people_id);
}

int32_t IPCAPPDevGetPeopleGalleryDateByPeopleIdTask::Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) {
  // The dates are passed on without conversion, as in the search over all people, so both tasks
  // expect the same unit from their callers. people_id_ is what narrows this search to one person.
  return comm->GetDateByPeopleId(start_date_, end_date_, people_id_, start_index_, max_num_, replies,
                                 DeviceWide(device));
}

int IPCAPPDevGetPeopleGalleryDateByPeopleIdTask::Peek(GalleryTaskHost* host, int32_t* error_code, IPCDevice* device) {
  return host->PeekPeopleDates(error_code, device, comm_id_, nullptr);
}
