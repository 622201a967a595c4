// The request methods of the face and people gallery tasks: each checks what
// it copies (face counts, text lengths, filter counts), then copies its
// arguments into a new remote device task and posts it to the handler thread;
// the task finds the device itself. No lock is taken here.
#include "context/ipc_app_context.h"

#include <cstring>

#include "context/internal/remote_task_post.h"
#include "devicetasks/face_list_tasks.h"
#include "devicetasks/gallery_tasks.h"
#include "util/hvwlog.h"

namespace {

// -1 (logged) for a refused argument; no task is created.
int Refused(const char* method, const char* why) {
  // Both texts go through %s, so callers must pass terminated strings; the ones here are literals.
  hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppContext:: %s refused: %s\n", method, why);
  return HV_RESULT_FAILED;
}

// A text that fits a field of cap bytes with its terminator.
bool Fits(const char* text, size_t cap) { return text != nullptr && std::strlen(text) < cap; }

// 0..100 faces with their arrays.
bool FacesGiven(const int32_t* ids, int32_t count) {
  // The null test applies only when count is above 0, so an empty request may come without an
  // array: count 0 with null passes, count 1 with null fails.
  return count >= 0 && count <= kComparisonFacesMax && (count == 0 || ids != nullptr);
}

// Each attribute count within its list.
bool FilterFits(const HvWPeopleAttr_s& f) {
  // Pairs each count with the number of entries its list may have. A new attribute list in the
  // filter needs a row here, or its count goes on unchecked.
  const struct {
    int32_t count;
    int32_t cap;
  } lists[] = {{f.gender_count, 2},
               {f.hair_length_count, 2},
               {f.upper_cloth_color_count, 10},
               {f.lower_cloth_color_count, 10},
               {f.sleeve_length_count, 2},
               {f.upper_cloth_type_count, 3},
               {f.lower_cloth_type_count, 6}};
  // Negative counts are refused along with those above the cap. For example, gender_count 2
  // passes, 3 fails and -1 fails; 0 is accepted for each list.
  for (const auto& l : lists)
    if (l.count < 0 || l.count > l.cap) return false;
  return true;
}

}  // namespace

int IPCAppContext::DevGetFaceComparisonStatus(int32_t* id_out, const IPCDeviceKey* key) {
  return PostRemoteDeviceTask<IPCAPPDevGetFaceComparisonStatusTask>(this, id_out, key);
}

// The three values go on unchecked and in this order. They share one type, so a swapped pair would
// still compile.
int IPCAppContext::DevSetFaceComparisonStatus(int32_t* id_out, const IPCDeviceKey* key, int32_t enabled_flag,
                                              int32_t enabled, int32_t mode) {
  return PostRemoteDeviceTask<IPCAPPDevSetFaceComparisonStatusTask>(this, id_out, key, enabled_flag, enabled, mode);
}

// Five neighbouring int32_t values are forwarded by position alone; keep this order in step with
// the task's constructor.
int IPCAppContext::DevSetFaceComparisonGroupConfig(int32_t* id_out, const IPCDeviceKey* key, int32_t white,
                                                   int32_t push_flag, int32_t msg_push, int32_t sound_alarm,
                                                   int32_t light_alarm) {
  return PostRemoteDeviceTask<IPCAPPDevSetFaceComparisonGroupConfigTask>(this, id_out, key, white, push_flag, msg_push,
                                                                         sound_alarm, light_alarm);
}

int IPCAppContext::DevAddFaceComparison(int32_t* id_out, const IPCDeviceKey* key, int32_t white, const char* name,
                                        const char* age, const char* gender, int32_t force_add,
                                        const int32_t* family_flags, const int32_t* face_ids, int32_t count) {
  // One count covers both arrays, so with count above 0 both must be given. FacesGiven tests the
  // ids, and the flags are tested here; with count 0 both may be null.
  if (!FacesGiven(face_ids, count) || (count > 0 && family_flags == nullptr)) {
    return Refused("DevAddFaceComparison", "0 to 100 faces with their ids and flags");
  }
  // Lengths are counted in bytes, so a name in a multi-byte encoding reaches the limit with fewer
  // characters. Age has its own, separate limit. An empty text passes, a null one does not.
  if (!Fits(name, kFaceTextLen) || !Fits(gender, kFaceTextLen) || !Fits(age, kFaceAgeLen)) {
    return Refused("DevAddFaceComparison", "name, age or gender missing or too long");
  }
  return PostRemoteDeviceTask<IPCAPPDevAddFaceComparisonTask>(this, id_out, key, white, name, age, gender, force_add,
                                                              family_flags, face_ids, count);
}

// Shares the face limit of DevAddFaceComparison through FacesGiven, so kComparisonFacesMax ids are
// the most that one call can remove.
int IPCAppContext::DevDeleteFaceComparison(int32_t* id_out, const IPCDeviceKey* key, int32_t white,
                                           const int32_t* face_ids, int32_t count) {
  if (!FacesGiven(face_ids, count)) return Refused("DevDeleteFaceComparison", "0 to 100 faces with their ids");
  return PostRemoteDeviceTask<IPCAPPDevDeleteFaceComparisonTask>(this, id_out, key, white, face_ids, count);
}

int IPCAppContext::DevGetFaceGallerySwitch(int32_t* id_out, const IPCDeviceKey* key) {
  return PostRemoteDeviceTask<IPCAPPDevGetFaceGallerySwitchTask>(this, id_out, key);
}

int IPCAppContext::DevSetFaceGallerySwitch(int32_t* id_out, const IPCDeviceKey* key, int32_t value, int32_t cloud) {
  return PostRemoteDeviceTask<IPCAPPDevSetFaceGallerySwitchTask>(this, id_out, key, value, cloud);
}

int IPCAppContext::DevGetFaceGalleryFamilyFaceList(int32_t* id_out, const IPCDeviceKey* key) {
  return PostRemoteDeviceTask<IPCAPPDevGetFaceGalleryFamilyFaceListTask>(this, id_out, key);
}

// face_id, first and second are passed on as given; no range is tested before the post.
int IPCAppContext::DevGetFaceGallerySelectedFamilyFace(int32_t* id_out, const IPCDeviceKey* key, int32_t face_id,
                                                       int32_t first, int32_t second) {
  return PostRemoteDeviceTask<IPCAPPDevGetFaceGallerySelectedFamilyFaceTask>(this, id_out, key, face_id, first, second);
}

// The two indexes are neither ordered nor bounded here, so a start beyond the end still becomes a
// task.
int IPCAppContext::DevGetFaceGalleryStrangeFaceList(int32_t* id_out, const IPCDeviceKey* key, int32_t start_index,
                                                    int32_t end_index) {
  return PostRemoteDeviceTask<IPCAPPDevGetFaceGalleryStrangeFaceListTask>(this, id_out, key, start_index, end_index);
}

int IPCAppContext::DevGetStrangerFaceById(int32_t* id_out, const IPCDeviceKey* key, int32_t face_id, int32_t first,
                                          int32_t second) {
  return PostRemoteDeviceTask<IPCAPPDevGetStrangerFaceByIdTask>(this, id_out, key, face_id, first, second);
}

int IPCAppContext::DevSetFaceGalleryFaceComment(int32_t* id_out, const IPCDeviceKey* key, int32_t face_id,
                                                const char* comment, int32_t family) {
  // The + 1 turns the longest allowed text into a field size with its terminator: Fits wants
  // strlen below the cap, so exactly kFaceCommentSentMax bytes pass and one more is refused. An
  // empty comment passes.
  if (!Fits(comment, kFaceCommentSentMax + 1)) {
    return Refused("DevSetFaceGalleryFaceComment", "comment missing or longer than the device takes");
  }
  return PostRemoteDeviceTask<IPCAPPDevSetFaceGalleryFaceCommentTask>(this, id_out, key, face_id, comment, family);
}

int IPCAppContext::DeleteFaceGalleryFamilyFace(int32_t* id_out, const IPCDeviceKey* key, const int32_t* face_ids,
                                               int32_t count) {
  // Unlike DevDeleteFaceComparison this sets no upper limit on count; only a negative count, or
  // ids missing for a count above 0, is refused.
  if (count < 0 || (count > 0 && face_ids == nullptr)) return Refused("DeleteFaceGalleryFamilyFace", "no face ids");
  return PostRemoteDeviceTask<IPCAPPDeleteFaceGalleryFamilyFaceTask>(this, id_out, key, face_ids, count);
}

int IPCAppContext::AddFaceGalleryFamilyFaceFromStrangeFace(int32_t* id_out, const IPCDeviceKey* key,
                                                           const int32_t* stranger_ids, int32_t count,
                                                           int32_t force_add) {
  // The same test as in DeleteFaceGalleryFamilyFace: null ids are accepted only with count 0, and
  // there is no upper limit.
  if (count < 0 || (count > 0 && stranger_ids == nullptr)) {
    return Refused("AddFaceGalleryFamilyFaceFromStrangeFace", "no face ids");
  }
  return PostRemoteDeviceTask<IPCAPPAddFaceGalleryFamilyFaceFromStrangeFaceTask>(this, id_out, key, stranger_ids, count,
                                                                                 force_add);
}

// The time range is 64-bit from end to end, so millisecond values are not cut to 32 bits. Its
// order is not tested.
int IPCAppContext::DevGetFaceGalleryCalendarDateList(int32_t* id_out, const IPCDeviceKey* key, int64_t start_ms,
                                                     int64_t end_ms) {
  return PostRemoteDeviceTask<IPCAPPDevGetFaceGalleryCalendarDateListTask>(this, id_out, key, start_ms, end_ms);
}

// family comes before face_id, the reverse of DevSetFaceGalleryFaceComment, where face_id comes
// first. Both are int32_t, so a mix-up would not be caught by the compiler.
int IPCAppContext::DevGetSpecificFaceGalleryCalendarDateList(int32_t* id_out, const IPCDeviceKey* key, int32_t family,
                                                             int32_t face_id, int64_t start_ms, int64_t end_ms) {
  return PostRemoteDeviceTask<IPCAPPDevGetSpecificFaceGalleryCalendarDateListTask>(this, id_out, key, family, face_id,
                                                                                   start_ms, end_ms);
}

int IPCAppContext::DevSetPeopleGallerySwitch(int32_t* id_out, const IPCDeviceKey* key, int32_t enabled) {
  return PostRemoteDeviceTask<IPCAPPDevSetPeopleGallerySwitchTask>(this, id_out, key, enabled);
}

int IPCAppContext::DevGetPeopleGallerySwitch(int32_t* id_out, const IPCDeviceKey* key) {
  return PostRemoteDeviceTask<IPCAPPDevGetPeopleGallerySwitchTask>(this, id_out, key);
}

int IPCAppContext::DevGetPeopleGalleryAttrCapability(int32_t* id_out, const IPCDeviceKey* key) {
  return PostRemoteDeviceTask<IPCAPPDevGetPeopleGalleryAttrCapabilityTask>(this, id_out, key);
}

int IPCAppContext::DevGetPeopleGalleryPeopleListByAttr(int32_t* id_out, const IPCDeviceKey* key,
                                                       const HvWPeopleAttr_s* filter, int64_t start_time,
                                                       int64_t end_time) {
  // The null test has to stand first: || stops there, so FilterFits never gets a reference made
  // from a null filter.
  if (filter == nullptr || !FilterFits(*filter)) {
    return Refused("DevGetPeopleGalleryPeopleListByAttr", "no filter, or a count beyond its list");
  }
  // The filter is passed as an object and not as a pointer, which is possible only after the test
  // above.
  return PostRemoteDeviceTask<IPCAPPDevGetPeopleGalleryPeopleListByAttrTask>(this, id_out, key, *filter, start_time,
                                                                             end_time);
}

int IPCAppContext::DevGetPeopleGalleryLatestDay(int32_t* id_out, const IPCDeviceKey* key) {
  return PostRemoteDeviceTask<IPCAPPDevGetPeopleGalleryLatestDayTask>(this, id_out, key);
}

int IPCAppContext::DevGetPeopleGalleryDateByPeopleDetected(int32_t* id_out, const IPCDeviceKey* key, int64_t start_date,
                                                           int64_t end_date) {
  return PostRemoteDeviceTask<IPCAPPDevGetPeopleGalleryDateByPeopleDetectedTask>(this, id_out, key, start_date,
                                                                                 end_date);
}

int IPCAppContext::DevGetPeopleGalleryDateByPeopleId(int32_t* id_out, const IPCDeviceKey* key, const char* people_id,
                                                     int64_t start_date, int64_t end_date) {
  // People ids share the length limit of face comments. A null id is refused, while an empty one
  // passes this test.
  if (!Fits(people_id, kFaceCommentSentMax + 1)) {
    return Refused("DevGetPeopleGalleryDateByPeopleId", "people id missing or longer than the device takes");
  }
  return PostRemoteDeviceTask<IPCAPPDevGetPeopleGalleryDateByPeopleIdTask>(this, id_out, key, people_id, start_date,
                                                                           end_date);
}

// This and the methods after it post through PostExecutorDeviceTask, while those above use
// PostRemoteDeviceTask. Choose the helper to suit the task class when adding a method.
int IPCAppContext::DevGetFaceComparisonGroupInfo(int32_t* id_out, const IPCDeviceKey* key, int32_t selector) {
  return PostExecutorDeviceTask<IPCAPPDevGetFaceComparisonGroupInfoTask>(this, id_out, key, selector);
}

int IPCAppContext::DevGetAllFaceList(int32_t* id_out, const IPCDeviceKey* key) {
  return PostExecutorDeviceTask<IPCAPPDevGetAllFaceListTask>(this, id_out, key);
}

int IPCAppContext::DevSetFaceComparisonAlarmSource(int32_t* id_out, const IPCDeviceKey* key, int32_t alarm_source) {
  // 0: the device compares; 1: the cloud compares.
  if (alarm_source != 0 && alarm_source != 1) {
    return Refused("DevSetFaceComparisonAlarmSource", "alarm source is neither 0 nor 1");
  }
  // The channel is read from the key before the helper sees it, so a null key must be caught here;
  // it gives channel -1 and the null key itself is still passed on to the helper.
  const int32_t channel = key != nullptr ? key->channel_id : -1;
  return PostExecutorDeviceTask<IPCAPPDevSetFaceComparisonAlarmSourceTask>(this, id_out, key, channel, alarm_source);
}
