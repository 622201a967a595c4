// Lock order: the caller holds the device-list lock; the engine's value store
// locks inside each read.
#include "devicetasks/ptz_peeks.h"

#include <memory>
#include <new>

#include "comm/comm_config.h"
#include "devicemodel/channel.h"
#include "devicereaders/ipc_reply.h"
#include "devicetasks/reply_sections.h"
#include "util/bounded_copy.h"

namespace {

// PeekPtzPlanLocked uses these both as section names in the reply and, by index, as bit positions.
// Reordering them would change the weekday bits it stores.
constexpr const char* kWeekdays[7] = {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};

// The list readers end with 0 whatever they found, so a reply that sent the
// module or the list's section as a number, a text or a list of numbers would
// read as an empty list. A device leaves an empty list out, and with it a
// module that holds nothing else: that reads as no entries. The section is
// named as the reader names it for the target.
int ListCarried(HVWCOMMHLIPC* comm, int32_t comm_id, const char* module, const IpcRequestTarget& target) {
  char section[COMM_NAME_LEN * 2];
  // Without a section name only the module itself can be tested. With one, the section inside the
  // module is tested as well.
  if (comm->ChannelSectionOf(section, sizeof section, module, module, target.channel, target.device_type) != 0)
    return ReplyCarriesTables(comm, comm_id, module, {});
  return ReplyCarriesTables(comm, comm_id, module, {section});
}

// Returns null when memory runs out instead of throwing, so callers have to test the result. The
// elements are value-initialised, so plain fields a reader does not fill read as zero. The array
// is freed on each return path of its caller.
template <class T>
std::unique_ptr<T[]> ZeroedArray(int32_t n) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[static_cast<size_t>(n)]());
}

}  // namespace

// Replaces the tour with the same id or inserts it before the first larger id. With ids 1, 3, 7,
// tour 5 goes in at index 2 and tour 9 at the end. The search stops at the first larger id, so it
// relies on ascending order; a match further on would not be found.
int PlaceTourById(HvArrayList<IPCTOUR_s>* list, const IPCTOUR_s& tour) {
  int32_t at = list->count();
  for (int32_t i = 0; i < list->count(); ++i) {
    IPCTOUR_s* t = list->get(i);
    if (t->id == tour.id) {
      // Neither an add nor a read of single tours says what the tour is
      // doing: it keeps the state the list read gave it.
      const int32_t status = t->status;
      *t = tour;
      t->status = status;
      return 0;
    }
    if (t->id > tour.id) {
      at = i;
      break;
    }
  }
  auto* copy = new (std::nothrow) IPCTOUR_s(tour);
  // The list owns the copy once add returns 0. Until then it belongs to this function, so a failed
  // add must free it; deleting null after a failed allocation does nothing.
  if (copy == nullptr || list->add(at, copy) != 0) {
    delete copy;
    return -1;
  }
  return 0;
}

// Replaces the channel's preset list with the one in the reply. The order is check, read, clear,
// add, and the old list survives a failure in either of the first two steps.
int PeekPresetsLocked(IPCDevice* device, HVWCOMMHLIPC* comm, int32_t comm_id, int32_t channel,
                      const IpcRequestTarget& target, int32_t* count) {
  // Set before the checks, so a caller that gets an error from them finds 0 and not an old number.
  if (count != nullptr) *count = 0;
  HvArrayList<IPCPRESET_s>* list = device != nullptr ? device->GetPresetList(channel) : nullptr;
  if (list == nullptr || comm == nullptr || ListCarried(comm, comm_id, "preset", target) != 0) return -1;
  // Read before the list is emptied: a reply that cannot be read changes nothing.
  auto read = ZeroedArray<HvWPtzPreset_s>(kPtzPresetMax);
  if (read == nullptr) return -1;
  int32_t n = 0;
  const int rc = comm->OnGetPresets(comm_id, read.get(), &n, target);
  if (rc != 0) return rc;
  list->deleteAllItems();
  // The old entries are gone by now. If adding stops halfway, the list holds the first part of the
  // reply and count tells how many that is.
  return AddPresetsLocked(list, read.get(), n, kPtzPresetMax, count, nullptr);
}

// Adds the presets of a reply behind those already in the list, where PeekPresetsLocked starts
// from an empty one. Here max_total limits the whole list, not the number taken from this reply.
int AppendPresetsLocked(IPCDevice* device, HVWCOMMHLIPC* comm, int32_t comm_id, int32_t channel,
                        const IpcRequestTarget& target, int32_t max_total, int32_t* count,
                        std::vector<int32_t>* read_only) {
  if (count != nullptr) *count = 0;
  HvArrayList<IPCPRESET_s>* list = device != nullptr ? device->GetPresetList(channel) : nullptr;
  auto read = ZeroedArray<HvWPtzPreset_s>(kPtzPresetMax);
  if (list == nullptr || comm == nullptr || read == nullptr) return -1;
  int32_t n = 0;
  const int rc = comm->OnGetPresets(comm_id, read.get(), &n, target);
  if (rc != 0) return rc;
  return AddPresetsLocked(list, read.get(), n, max_total, count, read_only);
}

int AddPresetsLocked(HvArrayList<IPCPRESET_s>* list, const HvWPtzPreset_s* read, int32_t n, int32_t max_total,
                     int32_t* count, std::vector<int32_t>* read_only) {
  if (n < 0) n = 0;
  if (n > kPtzPresetMax) n = kPtzPresetMax;
  // Only the free room is used. With max_total 12 and 10 presets present, 5 new ones are cut to 2;
  // with 14 present the room is negative and none is added.
  if (n > max_total - list->count()) n = max_total - list->count() > 0 ? max_total - list->count() : 0;
  for (int32_t i = 0; i < n; ++i) {
    auto* p = new (std::nothrow) IPCPRESET_s{};
    if (p == nullptr) return -1;
    p->PresetID = read[i].id;
    // The order number is the list position the preset is about to take, so it must be read before
    // the add. Appending to 8 presets continues with 8.
    p->IDOrder = list->count();
    str_copy_field(p->PresetName, read[i].name);
    p->DisplayMode = -1;
    // A preset the list did not accept is still owned here and has to be freed.
    if (list->add(p) != 0) {
      delete p;
      return -1;
    }
    // Reached only after a successful add, so the read-only ids and the count cover just the
    // presets that are really in the list.
    if (read_only != nullptr && read[i].read_only != 0) read_only->push_back(read[i].id);
    if (count != nullptr) ++*count;
  }
  return 0;
}

int PeekToursLocked(IPCDevice* device, HVWCOMMHLIPC* comm, int32_t comm_id, int32_t channel,
                    const IpcRequestTarget& target, int32_t* count) {
  if (count != nullptr) *count = 0;
  HvArrayList<IPCTOUR_s>* list = device != nullptr ? device->GetTourList(channel) : nullptr;
  auto read = ZeroedArray<HvWPtzTourSummary_s>(kPtzTourMax);
  if (list == nullptr || comm == nullptr || read == nullptr || ListCarried(comm, comm_id, "tour", target) != 0)
    return -1;
  int32_t n = 0;
  const int rc = comm->OnGetTours(comm_id, read.get(), &n, target);
  if (rc != 0) return rc;
  if (n < 0) n = 0;
  if (n > kPtzTourMax) n = kPtzTourMax;
  // Cleared only after the reply has been read, so a failed read keeps the old tours.
  list->deleteAllItems();
  for (int32_t i = 0; i < n; ++i) {
    // The summary gives id, name and status. The remaining fields start value-initialised;
    // PeekSpecificToursLocked fills in the spots.
    IPCTOUR_s t{};
    t.id = read[i].id;
    str_copy_field(t.name, read[i].name);
    t.status = read[i].status;
    if (list->addCopy(t) != 0) return -1;
    if (count != nullptr) ++*count;
  }
  return 0;
}

int PeekSpecificToursLocked(IPCDevice* device, HVWCOMMHLIPC* comm, int32_t comm_id, int32_t channel,
                            const int32_t* tour_ids, int32_t count, const IpcRequestTarget& target) {
  HvArrayList<IPCTOUR_s>* list = device != nullptr ? device->GetTourList(channel) : nullptr;
  // The upper limit also bounds the array allocated below. A null id list is accepted only with a
  // count of 0, which then succeeds without touching the reply.
  if (list == nullptr || comm == nullptr || count < 0 || count > kPtzTourMax || (tour_ids == nullptr && count > 0)) {
    return -1;
  }
  if (count == 0) return 0;
  auto read = ZeroedArray<HvWPtzTour_s>(count);
  if (read == nullptr) return -1;
  const int rc = comm->OnGetSpecificTours(comm_id, read.get(), tour_ids, count, target);
  if (rc != 0) return rc;
  for (int32_t i = 0; i < count; ++i) {
    IPCTOUR_s t{};
    // Results are matched to the request by index: read[i] belongs to tour_ids[i], and the id is
    // taken from the request.
    t.id = tour_ids[i];
    str_copy_field(t.name, read[i].name);
    int32_t spots = read[i].spot_count;
    if (spots < 0) spots = 0;
    // The spot count comes from the device, so it is limited before it drives the copy into the
    // fixed spots array.
    if (spots > kPtzTourSpotMax) spots = kPtzTourSpotMax;
    t.spot_count = spots;
    for (int32_t s = 0; s < spots; ++s) t.spots[s] = read[i].spots[s].id;
    // Tours already in the list keep their status; a new one gets the zero from t. When this
    // fails, the tours placed earlier in the loop stay changed.
    if (PlaceTourById(list, t) != 0) return -1;
  }
  return 0;
}

// Goes through the week from Sunday and stops at the first day that yields a row, so the list
// holds the rows of one day. If no day yields one, the list ends empty. The result is 0 in each
// case, even for a null device.
int PeekPtzPlanLocked(IPCDevice* device, HVWCOMMHLIPC* comm, int32_t comm_id) {
  if (device == nullptr || comm == nullptr) return 0;
  HvArrayList<PtzPlan>* plans = device->GetPtzPlanList();
  for (int32_t day = 0; day < 7; ++day) {
    plans->deleteAllItems();
    IpcReply counter(comm, comm_id, "ptz_plan");
    counter.In(kWeekdays[day]);
    const int32_t rows = counter.CountUpTo("start_time", kPtzPlanRowMax);
    for (int32_t row = 0; row < rows; ++row) {
      HvWPTZPLAN_s entry{};
      // A row that cannot be read is skipped. A day with only such rows leaves the list empty, and
      // the search goes on to the next day.
      if (comm->OnGetPtzPlanEntry(&entry, row, kWeekdays[day], comm_id) != 0) continue;
      // The bit is the index into kWeekdays: sunday gives 1, tuesday 4 and saturday 64.
      entry.weekday_bits = 1 << day;
      plans->addCopy(entry);
    }
    if (plans->count() > 0) break;
  }
  return 0;
}

int PeekParkConfigLocked(IPCDevice* device, HVWCOMMHLIPC* comm, int32_t comm_id, const IpcRequestTarget& target) {
  if (device == nullptr || comm == nullptr) return -1;
  HvWParkConfig_s park{};
  const int rc = comm->OnGetParkConfig(comm_id, &park, target);
  // Stored only after a successful read. The reader's result is returned unchanged, so the caller
  // sees its error code.
  if (rc == 0) device->SetParkConfig(park);
  return rc;
}

int PeekTargetTrackLocked(IPCDevice* device, HVWCOMMHLIPC* comm, int32_t comm_id, const IpcRequestTarget& target) {
  if (device == nullptr || comm == nullptr) return -1;
  SwitchStatusInfo* s = device->GetSwitchStatusInfo();
  // The locals start with the model's current values, so one that the reader leaves alone is
  // written back unchanged. Starting from 0 would turn that switch off in the model.
  int32_t enabled = s->target_tracking;
  int32_t people = s->target_track_people;
  int32_t vehicle = s->vehicle_tracking;
  const int rc = comm->OnGetTargetTrack(&enabled, &people, &vehicle, comm_id, target);
  // Leaving here keeps the three switches as they were, even if the reader had already changed
  // some of the locals.
  if (rc != 0) return rc;
  s->target_tracking = enabled;
  s->target_track_people = people;
  s->vehicle_tracking = vehicle;
  return 0;
}
