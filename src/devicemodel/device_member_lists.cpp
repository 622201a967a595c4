/*
 * Edits, replaces, clears and copies out the element lists a device record owns, together with the
 * greeter, ringtone and face-comparison records around them. Most paths store copies:
 * replace_with_copies empties the target and refills it through addCopy, so source and target hold
 * separate elements, while AddAudioAlarmClockPlan takes over the pointer it is given. Plans and
 * greeter files are matched by the index or id inside the element, not by their position in the
 * list. Greeter files come from the caller's array and, on a full replacement, also from message
 * texts that greeter_builtin_parse splits into a name and two numbers.
 */
#include "devicemodel/device_member_lists.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "util/bounded_copy.h"
#include "util/num_parse.h"

namespace {

// The length of the decimal number text starts with (a sign, then digits);
// what follows it (the sentence's full stop) is not part of it.
size_t leading_number_len(const char* text) {
  // "12." gives 2 and "-5" gives 2; text without a leading number gives 0, or 1 for a lone sign.
  size_t n = (text[0] == '-' || text[0] == '+') ? 1 : 0;
  while (text[n] >= '0' && text[n] <= '9') ++n;
  return n;
}

// "name_first_id" of a built-in greeter file: the name up to the first '_'
// (kept as written, trailing blank included), then two decimal numbers, the
// second possibly followed by a full stop; a missing number stays 0.
void greeter_builtin_parse(const char* text, char* name, size_t cap, int* first, int* id) {
  // For example "Bell _1_7." gives the name "Bell ", first 1 and id 7; the full stop is left out
  // by leading_number_len.
  const char* us = strchr(text, '_');
  size_t name_len = us != nullptr ? static_cast<size_t>(us - text) : strlen(text);
  str_copy_bounded_n(name, cap, text, name_len);
  // Without a '_' the whole text is the name and both numbers keep what the caller put there.
  if (us == nullptr) return;
  const char* second = strchr(us + 1, '_');
  size_t first_len = second != nullptr ? static_cast<size_t>(second - (us + 1)) : strlen(us + 1);
  int64_t v = 0;
  // The outputs are written only after a successful parse, so the caller must set them beforehand;
  // the int32 limits make the narrowing cast lossless.
  if (num_parse_i64(us + 1, first_len, INT32_MIN, INT32_MAX, &v) == NUM_PARSE_OK) *first = static_cast<int>(v);
  if (second != nullptr &&
      num_parse_i64(second + 1, leading_number_len(second + 1), INT32_MIN, INT32_MAX, &v) == NUM_PARSE_OK) {
    *id = static_cast<int>(v);
  }
}

}  // namespace

namespace {

template <typename T>
void replace_with_copies(HvArrayList<T>* dst, HvArrayList<T>* src) {
  // Copying a list onto itself has to stop here, because the clearing below would delete the
  // elements before they could be copied.
  if (dst == nullptr || dst == src) return;
  dst->deleteAllItems();
  // A null source therefore leaves the target empty rather than unchanged.
  if (src == nullptr) return;
  for (int32_t i = 0; i < src->count(); ++i) {
    const T* e = src->get(i);
    if (e != nullptr) dst->addCopy(*e);  // a refused copy is deleted by addCopy
  }
}

}  // namespace

const char* greeter_file_name(const GreeterFile& f) { return f.name; }

void greeter_file_set_name(GreeterFile* f, const char* name) { str_copy_bounded(f->name, sizeof f->name, name); }

void IPCDevice::AddAudioAlarmClockPlan(AudioAlarmClockPlan* plan) {
  if (plan == nullptr) return;
  // Ownership of plan passes in on both outcomes: the list keeps it, or it is deleted here when
  // the list refuses it. The caller must not delete it afterwards.
  if (GetAudioAlarmClockPlans()->add(plan) != 0) delete plan;
}

void IPCDevice::ModifyAudioAlarmClockPlan(const AudioAlarmClockPlan& plan) {
  // Overwrites the first plan with the same index in place, keeping its position; a plan with an
  // unknown index is not added.
  HvArrayList<AudioAlarmClockPlan>* list = GetAudioAlarmClockPlans();
  for (int32_t i = 0; i < list->count(); ++i) {
    AudioAlarmClockPlan* p = list->get(i);
    if (p != nullptr && alarm_clock_plan_index(*p) == alarm_clock_plan_index(plan)) {
      *p = plan;
      return;
    }
  }
}

void IPCDevice::DeleteAudioAlarmClockPlans(const int32_t* ids, int32_t count) {
  if (ids == nullptr || count <= 0) return;
  HvArrayList<AudioAlarmClockPlan>* list = GetAudioAlarmClockPlans();
  // Positions are gathered first and removed in one call, so removal cannot shift elements during
  // the scan. Plans with indexes 5, 8, 9 and ids {9, 5, 5} give positions 0 and 2, ascending
  // whatever the order of ids.
  std::vector<int32_t> positions;
  for (int32_t i = 0; i < list->count(); ++i) {
    const AudioAlarmClockPlan* p = list->get(i);
    if (p == nullptr) continue;
    for (int32_t k = 0; k < count; ++k) {
      if (alarm_clock_plan_index(*p) == ids[k]) {
        positions.push_back(i);
        // One match is enough; going on would push the same position twice when ids holds a
        // repeated value.
        break;
      }
    }
  }
  if (!positions.empty()) list->removeAll(positions.data(), static_cast<int32_t>(positions.size()));
}

void IPCDevice::SetAudioAlarmClockPlans(HvArrayList<AudioAlarmClockPlan>* plans) {
  replace_with_copies(GetAudioAlarmClockPlans(), plans);
}

HvArrayList<LinkageEntry>* IPCDevice::GetMultiSensorLinkageList(int32_t type) {
  if (type == 1) return GetLinkageListA();
  if (type == 2) return GetLinkageListB();
  return nullptr;
}

void IPCDevice::SetMultiSensorLinkageList(int32_t type, HvArrayList<LinkageEntry>* list) {
  // A type other than 1 or 2 has no list, and the call then changes nothing.
  HvArrayList<LinkageEntry>* target = GetMultiSensorLinkageList(type);
  if (target != nullptr) replace_with_copies(target, list);
}

void IPCDevice::SetGreeterFileList(const GreeterFile* files, int32_t count, int replace,
                                   const char* const builtin_texts[kGreeterBuiltInFiles]) {
  HvArrayList<GreeterFile>* list = GetGreeterFiles();
  // With replace set the old files go first; otherwise the new ones are merged into the list by
  // id.
  if (replace) list->deleteAllItems();
  for (int32_t i = 0; files != nullptr && i < count; ++i) {
    bool overwritten = false;
    // The scan covers files added earlier in this same call too, so when an id is repeated in the
    // array the last one wins.
    for (int32_t j = 0; j < list->count(); ++j) {
      GreeterFile* f = list->get(j);
      if (f != nullptr && greeter_file_id(*f) == greeter_file_id(files[i])) {
        *f = files[i];
        overwritten = true;
        break;
      }
    }
    if (!overwritten) list->addCopy(files[i]);
  }
  // A merge stops here and adds no built-in entries, which would otherwise pile up with each call.
  if (!replace) return;
  // One entry is added for each built-in slot, even when its text is null: that entry has an empty
  // name and zero numbers. These are appended without the id match used above.
  for (int n = 0; n < kGreeterBuiltInFiles; ++n) {
    GreeterFile f = {};
    char name[kGreeterFileNameLen] = {};
    int first = 0;
    int id = 0;
    const char* text = builtin_texts != nullptr && builtin_texts[n] != nullptr ? builtin_texts[n] : "";
    greeter_builtin_parse(text, name, sizeof(name), &first, &id);
    f.type = kGreeterFileBuiltIn;
    f.dir = first;
    greeter_file_set_id(&f, id);
    greeter_file_set_name(&f, name);
    list->addCopy(f);
  }
}

int IPCDevice::IsNewGreeterFileId(int32_t id) {
  // Id 0 is reported as not new without looking at the list.
  if (id == 0) return 0;
  HvArrayList<GreeterFile>* list = GetGreeterFiles();
  for (int32_t i = 0; i < list->count(); ++i) {
    const GreeterFile* f = list->get(i);
    if (f != nullptr && greeter_file_id(*f) == id) return 0;
  }
  return 1;
}

// Appends to out without clearing it, so a caller wanting an exact copy passes an empty list.
void IPCDevice::CopyGreeterFilesTo(HvArrayList<GreeterFile>* out) {
  if (out == nullptr) return;
  HvArrayList<GreeterFile>* list = GetGreeterFiles();
  for (int32_t i = 0; i < list->count(); ++i) {
    const GreeterFile* f = list->get(i);
    if (f != nullptr) out->addCopy(*f);
  }
}

void IPCDevice::CopyGreeterConfigTo(GreeterSettings* out, HvArrayList<GreeterFile>* out_files) {
  if (out != nullptr) GetGreeterSettings(out);
  // The device's own list must not be passed on: CopyGreeterFilesTo appends while its loop runs up
  // to the list's current count, so the end would move along with each element added.
  if (out_files != GetGreeterFiles()) CopyGreeterFilesTo(out_files);
}

void IPCDevice::ClearGreeterConfig() {
  GreeterSettings zero;
  memset(&zero, 0, sizeof(zero));
  SetGreeterSettings(zero);
  GetGreeterFiles()->deleteAllItems();
}

void IPCDevice::CopyRingtoneConfigTo(RingtoneConfig* out) {
  if (out == nullptr) return;
  RingtoneConfig* src = GetRingtoneConfig();
  if (out == src) return;
  // The plain fields are copied one by one because the record also holds two lists, whose elements
  // must be duplicated rather than shared.
  memcpy(out->leading, src->leading, sizeof(out->leading));
  memcpy(out->settings, src->settings, sizeof(out->settings));
  memcpy(out->display_text, src->display_text, sizeof(out->display_text));
  // Ends the text even if the source filled the whole array.
  out->display_text[sizeof(out->display_text) - 1] = '\0';
  out->saver = src->saver;
  replace_with_copies(&out->ringtones, &src->ringtones);
  replace_with_copies(&out->saver_pictures, &src->saver_pictures);
}

void IPCDevice::ClearRingtoneConfig() {
  RingtoneConfig* r = GetRingtoneConfig();
  // The lists are emptied through their own method, and only the plain fields are zeroed with
  // memset, which would wipe the lists' internal state if run over the whole record.
  r->ringtones.deleteAllItems();
  r->saver_pictures.deleteAllItems();
  memset(r->leading, 0, sizeof(r->leading));
  memset(r->settings, 0, sizeof(r->settings));
  memset(r->display_text, 0, sizeof(r->display_text));
  memset(&r->saver, 0, sizeof(r->saver));
}

void IPCDevice::CopyFaceComparisonTo(FaceComparisonConfig* out) {
  if (out == nullptr) return;
  FaceComparisonConfig* src = GetFaceComparisonConfig();
  // Both pointers being the same record means there is nothing to copy.
  if (out == src) return;
  replace_with_copies(&out->faces_a, &src->faces_a);
  replace_with_copies(&out->faces_b, &src->faces_b);
  memcpy(out->counts, src->counts, sizeof(out->counts));
  out->settings = src->settings;
}
