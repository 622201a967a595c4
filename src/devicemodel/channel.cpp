/*
 * Keeps the state of device channels and copies it between channel lists. An IPCChannel holds
 * fixed records and capability blocks next to lists of owned items, and IPCChannelList owns its
 * channels and deletes them. CopyChannels rebuilds a list from another one and MergeChannels adds
 * to a list; both build on CopyFrom for a whole channel and CopyBlocks for the capability blocks
 * alone. FindById and CopyChannels take a list's semaphore, while MergeChannels takes none, so its
 * caller has to keep both lists stable.
 */
#include "devicemodel/channel.h"

#include <cstring>

#include "util/bounded_copy.h"

IPCChannel::IPCChannel() {
  // Fields Reset leaves alone start zeroed too.
  memset(spare_text_, 0, sizeof(spare_text_));
  // Reset does not touch this count, roi_ or the spare record, so without these lines a new
  // channel would start with undefined values in them.
  plan_count_ = 0;
  memset(&roi_, 0, sizeof(roi_));
  memset(&spare_record_, 0, sizeof(spare_record_));
  Reset();
}

// The channel owns the items in its three lists, and deletes them here.
IPCChannel::~IPCChannel() {
  plans_.deleteAllItems();
  tours_.deleteAllItems();
  presets_.deleteAllItems();
}

// Clears the channel for reuse and deletes its presets. The plans, the tours and the fields zeroed
// in the constructor keep their contents.
void IPCChannel::Reset() {
  memset(&base_, 0, sizeof(base_));
  // Has to follow the memset, which would otherwise turn the -1 back into 0.
  base_.share_permission = -1;
  memset(model_text_, 0, sizeof(model_text_));
  push_switch_ = 0;
  memset(push_plans_, 0, sizeof(push_plans_));
  memset(plan_entry_count_, 0, sizeof(plan_entry_count_));
  upgrade_info_.clear();
  memset(&upgrade_status_, 0, sizeof(upgrade_status_));
  memset(sw_version_, 0, sizeof(sw_version_));
  osd_.clear();
  memset(&cover_region_, 0, sizeof(cover_region_));
  image_options_.clear();
  memset(&main_stream_, 0, sizeof(main_stream_));
  memset(&sub_stream_, 0, sizeof(sub_stream_));
  av_cap_[0].clear();
  av_cap_[1].clear();
  memset(&speaker_, 0, sizeof(speaker_));
  memset(&microphone_, 0, sizeof(microphone_));
  memset(&microphone_copy_, 0, sizeof(microphone_copy_));
  spare_word_ = 0;
  memset(&module_spec_, 0, sizeof(module_spec_));
  memset(&motor_, 0, sizeof(motor_));
  memset(&ptz_, 0, sizeof(ptz_));
  memset(&image_switch_, 0, sizeof(image_switch_));
  memset(&reserved_, 0, sizeof(reserved_));
  memset(&ai_, 0, sizeof(ai_));
  memset(&fish_eye_, 0, sizeof(fish_eye_));
  memset(&image_, 0, sizeof(image_));
  memset(&smart_detection_, 0, sizeof(smart_detection_));
  presets_.deleteAllItems();
}

// Copies the nine capability blocks and nothing else, so identity, names and streams of d stay as
// they are. The list functions use it to combine blocks from one channel with the base data of
// another.
void IPCChannel::CopyBlocks(const IPCChannel* s, IPCChannel* d) {
  if (s == nullptr || d == nullptr || s == d) return;
  d->module_spec_ = s->module_spec_;
  d->motor_ = s->motor_;
  d->ptz_ = s->ptz_;
  d->image_switch_ = s->image_switch_;
  d->reserved_ = s->reserved_;
  d->ai_ = s->ai_;
  d->fish_eye_ = s->fish_eye_;
  d->image_ = s->image_;
  d->smart_detection_ = s->smart_detection_;
}

// Copies the blocks, base data, push plans and media settings. The plan, tour and preset lists are
// not copied: d keeps its own, so a newly built copy has them empty. model_text_, spare_text_ and
// roi_ also stay as d has them.
void IPCChannel::CopyFrom(const IPCChannel* s, IPCChannel* d) {
  if (s == nullptr || d == nullptr || s == d) return;
  CopyBlocks(s, d);
  d->base_ = s->base_;
  d->push_switch_ = s->push_switch_;
  memcpy(d->push_plans_, s->push_plans_, sizeof(d->push_plans_));
  memcpy(d->plan_entry_count_, s->plan_entry_count_, sizeof(d->plan_entry_count_));
  d->upgrade_info_.CopyFrom(s->upgrade_info_);
  d->upgrade_status_ = s->upgrade_status_;
  memcpy(d->sw_version_, s->sw_version_, sizeof(d->sw_version_));
  d->osd_.CopyFrom(s->osd_);
  d->cover_region_ = s->cover_region_;
  d->image_options_.CopyFrom(s->image_options_);
  d->main_stream_ = s->main_stream_;
  d->sub_stream_ = s->sub_stream_;
  d->av_cap_[0].CopyFrom(s->av_cap_[0]);
  d->av_cap_[1].CopyFrom(s->av_cap_[1]);
  d->speaker_ = s->speaker_;
  d->microphone_ = s->microphone_;
  d->microphone_copy_ = s->microphone_copy_;
  d->spare_word_ = s->spare_word_;
}

void IPCChannel::SetName(const char* text) { str_copy_field(base_.name, text); }
void IPCChannel::SetAlias(const char* text) { str_copy_field(base_.alias, text); }
void IPCChannel::SetDisplayName(const char* text) { str_copy_field(base_.display_name, text); }

// Overwrites as many flags as text has characters and leaves the rest: "01" over "1111" gives
// "0111". Call ClearCapabilityFlags first when the text is to replace the whole set. A null text
// changes nothing.
void IPCChannel::SetCapabilityFlags(const char* text) {
  if (text == nullptr) return;
  size_t n = strnlen(text, kCapabilityFlagCount);
  memcpy(base_.capability_flags, text, n);
}

int32_t IPCChannel::HasCapabilityFlag(int32_t n) const {
  // Flags are numbered from 1, so 1 reads index 0 and 256 reads index 255; 0 and 257 are answered
  // with 0.
  if (n < 1 || n > kCapabilityFlagCount) return 0;
  return base_.capability_flags[n - 1] == '1' ? 1 : 0;
}

void IPCChannel::ClearCapabilityFlags() { memset(base_.capability_flags, 0, sizeof(base_.capability_flags)); }

void IPCChannel::SetModelText(const char* text) { str_copy_field(model_text_, text); }
void IPCChannel::SetSpareText(const char* text) { str_copy_field(spare_text_, text); }
void IPCChannel::SetSwVersion(const char* text) { str_copy_field(sw_version_, text); }

void IPCChannel::SetSpeakerFromVms(const int32_t words[kSpeakerVmsWords]) {
  if (words == nullptr) return;
  for (int i = 0; i < kSpeakerVmsWords; ++i) speaker_.words[i] = words[i];
}

void IPCChannel::SetMicrophoneFromVms(const int32_t words[kMicrophoneVmsWords]) {
  if (words == nullptr) return;
  for (int i = 0; i < kMicrophoneVmsWords; ++i) microphone_.words[i] = words[i];
}

// Replaces the plans with copies, so the caller keeps its own list. A null argument just empties
// the plans, and records beyond kChannelPlanMax are dropped. The argument must not be this
// channel's own list, which is emptied first.
void IPCChannel::SetPlans(HvArrayList<HvWPlan_s>* plans) {
  plans_.deleteAllItems();
  if (plans == nullptr) return;
  int32_t n = plans->count() < kChannelPlanMax ? plans->count() : kChannelPlanMax;
  for (int32_t i = 0; i < n; ++i) {
    const HvWPlan_s* p = plans->get(i);
    if (p != nullptr) plans_.addCopy(*p);  // addCopy deletes a copy it cannot append
  }
}

void IPCChannel::SetFishEyeCapability(const int32_t values[20]) { fish_eye_capability_from_values(values, &fish_eye_); }

// Fills row 0 of the push plans. A null array or a negative count gives no entries, yet value is
// still stored as the switch.
void IPCChannel::SetMessagePushPlan(int32_t value, const MsgAlarmPlanEntry* entries, int32_t count) {
  int32_t n = (entries == nullptr || count < 0) ? 0 : (count > kPlanEntryMax ? kPlanEntryMax : count);
  // Clearing the whole row first keeps entries of a longer earlier plan from remaining behind a
  // shorter new one.
  memset(push_plans_[0], 0, sizeof(push_plans_[0]));
  for (int32_t i = 0; i < n; ++i) push_plans_[0][i] = entries[i];
  plan_entry_count_[0] = n;
  push_switch_ = value;
}

// ---------------------------------------------------------------- list

IPCChannelList::IPCChannelList() { sem_create_mutex(&sem_); }

IPCChannelList::~IPCChannelList() {
  // The channels go first, while the semaphore still exists.
  deleteAllItems();
  sem_close(&sem_);
}

// Returns the first channel with the id. The semaphore is released on return, so the pointer is
// good just as long as nobody removes that channel from the list.
IPCChannel* IPCChannelList::FindById(int32_t channel_id) {
  SemGuard guard(&sem_);
  for (int32_t i = 0; i < count(); ++i) {
    IPCChannel* c = get(i);
    if (c != nullptr && c->GetChannelId() == channel_id) return c;
  }
  return nullptr;
}

int32_t IPCChannelList::IsChannelInUse(int32_t channel_id) {
  IPCChannel* c = FindById(channel_id);
  return (c != nullptr && c->IsEnabled() != 0) ? 1 : 0;
}

namespace {
// Same search as FindById but without the semaphore, so it also works on the plain local list in
// CopyChannels.
IPCChannel* channel_list_find_plain(HvArrayList<IPCChannel>* list, int32_t id) {
  for (int32_t i = 0; i < list->count(); ++i) {
    IPCChannel* c = list->get(i);
    if (c != nullptr && c->GetChannelId() == id) return c;
  }
  return nullptr;
}

// Moves every channel of from into to, keeping the order, without deleting.
void channel_list_move_all(HvArrayList<IPCChannel>* from, HvArrayList<IPCChannel>* to) {
  for (int32_t i = 0; i < from->count(); ++i) to->add(from->get(i));
  // Empties from without deleting the channels, because to now holds the same pointers.
  from->free(0);
}
}  // namespace

// Makes destination hold copies of source's channels. With replace 0, a channel that was already
// there keeps its old capability blocks: destination 1, 2 and source 2, 3 give 2, 3, where 2 has
// new base data but old blocks, and 1 is gone. Only source's semaphore is taken, so the caller has
// to guard destination.
int IPCChannelList::CopyChannels(IPCChannelList* source, IPCChannelList* destination, int replace) {
  if (source == nullptr || destination == nullptr) return -1;
  // Copying a list onto itself would empty it: nothing to do.
  if (source == destination) return 0;
  SemGuard guard(&source->sem_);
  HvArrayList<IPCChannel> previous;
  // The old channels are set aside before the list is emptied; otherwise their blocks would be
  // deleted before they could be carried over.
  if (replace == 0 && !destination->isEmpty()) channel_list_move_all(destination, &previous);
  destination->deleteAllItems();
  for (int32_t i = 0; i < source->count(); ++i) {
    IPCChannel* from = source->get(i);
    if (from == nullptr) continue;
    IPCChannel* copy = new (std::nothrow) IPCChannel();
    if (copy == nullptr) continue;
    IPCChannel::CopyFrom(from, copy);
    if (replace == 0) {
      IPCChannel* old = channel_list_find_plain(&previous, from->GetChannelId());
      // Must come after CopyFrom, which has just written source's blocks into the copy.
      if (old != nullptr) IPCChannel::CopyBlocks(old, copy);
    }
    if (destination->add(copy) != 0) delete copy;
  }
  return 0;  // previous deletes the old channels as it goes out of scope
}

// Keeps what destination has and works the other way round from CopyChannels: a known id takes
// source's blocks but keeps its base data, and an unknown id is added as a full copy. Destination
// 1, 2 and source 2, 3 give 1, 2, 3. An id repeated in source matches the copy added earlier, so
// it is not added twice.
int IPCChannelList::MergeChannels(IPCChannelList* source, IPCChannelList* destination) {
  if (source == nullptr || destination == nullptr) return -1;
  if (source == destination) return 0;
  for (int32_t i = 0; i < source->count(); ++i) {
    IPCChannel* from = source->get(i);
    if (from == nullptr) continue;
    IPCChannel* same = channel_list_find_plain(destination, from->GetChannelId());
    if (same != nullptr) {
      IPCChannel::CopyBlocks(from, same);
      continue;
    }
    IPCChannel* copy = new (std::nothrow) IPCChannel();
    if (copy == nullptr) continue;
    IPCChannel::CopyFrom(from, copy);
    if (destination->add(copy) != 0) delete copy;
  }
  return 0;
}

// Reads kChannelPlanMax records from seven with no count to limit it, so the array must hold at
// least that many. A null pointer just clears the plans.
void IPCChannel::SetCloudUploadPlans(const HvWPlan_s* seven) {
  plans_.deleteAllItems();
  if (seven == nullptr) return;
  for (int32_t i = 0; i < kChannelPlanMax; ++i) plans_.addCopy(seven[i]);
}
