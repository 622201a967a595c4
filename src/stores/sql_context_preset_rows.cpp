// Preset rows of dev.db (the preset order of every camera channel).
#include <algorithm>
#include <cstring>
#include <new>

#include "devicemodel/channel.h"
#include "stores/sql_context.h"
#include "util/bounded_copy.h"

namespace {

// Columns are looked up by name while reading, so the place where a migration step adds a column
// to the table does not matter here.
constexpr char kLoadPresets[] =
    "SELECT * FROM IPCPRESETORDER WHERE DeviceID = "
    "? AND ChannelID = ? ORDER BY IDOrder ASC";
constexpr char kDeletePresets[] = "DELETE FROM IPCPRESETORDER WHERE DeviceID = ? AND ChannelID = ?";
constexpr char kInsertPreset[] =
    "INSERT INTO IPCPRESETORDER (DeviceID, ChannelID, PresetID, IDOrder, "
    "PresetName, DisplayMode, "
    "DisplayParamsSize, DisplayParams) VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
constexpr char kDeletePreset[] =
    "DELETE FROM IPCPRESETORDER WHERE DeviceID = "
    "? AND ChannelID = ? AND PresetID = ?";
constexpr char kCountPresets[] = "SELECT COUNT(*) FROM IPCPRESETORDER";
constexpr char kLoadAllPresets[] = "SELECT * FROM IPCPRESETORDER";

// Compares in 64 bits before narrowing, so a huge stored number is cut to the field length instead
// of wrapping into a small or negative int32.
int32_t clamp_params_size(int64_t size) {
  if (size < 0) return 0;
  return size > kPresetDisplayParamsLen ? kPresetDisplayParamsLen : static_cast<int32_t>(size);
}

}  // namespace

// Appends the channel's presets in IDOrder; entries already in the list stay. On -1 the rows added
// before the failure stay too.
int IPCSqlContext::LoadPresetOrder(HvArrayList<IPCPRESET_s>* list, int64_t device_id, int32_t channel_id) {
  if (list == nullptr || store_mutex_ == nullptr) return -1;
  SemGuard g(&store_mutex_);
  SqlStmt st(&db_, kLoadPresets);
  st.Int(device_id).Int(channel_id);
  int step;
  while ((step = st.Step()) == 1) {
    IPCPRESET_s* p = new (std::nothrow) IPCPRESET_s{};
    if (p == nullptr) return -1;
    p->PresetID = static_cast<int32_t>(st.GetInt(st.Column("PresetID")));
    p->IDOrder = static_cast<int32_t>(st.GetInt(st.Column("IDOrder")));
    p->DisplayMode = static_cast<int32_t>(st.GetInt(st.Column("DisplayMode")));
    str_copy_field(p->PresetName, st.GetText(st.Column("PresetName")));
    // Never more than the field holds nor more than the blob has.
    const int blob = st.Column("DisplayParams");
    // A stored size of 40 over a 16-byte blob copies 16 bytes. A NULL blob counts 0 bytes, so
    // memcpy is not reached with its null pointer.
    const int32_t size = std::min(clamp_params_size(st.GetInt(st.Column("DisplayParamsSize"))), st.GetBytes(blob));
    if (size > 0) memcpy(p->DisplayParams, st.GetBlob(blob), static_cast<size_t>(size));
    p->DisplayParamsSize = size;
    // The list owns the object only once add has returned 0; until then it is freed here.
    if (list->add(list->count(), p) != 0) {
      delete p;
      return -1;
    }
  }
  return step == 0 ? 0 : -1;
}

// Replaces the channel's whole preset set: old rows are deleted and the list is inserted under one
// hold of the mutex, so other users of this store do not meet the gap between the two. A failed
// insert does not stop the rows after it; -1 tells that at least one statement failed.
int IPCSqlContext::WritePresetOrder(HvArrayList<IPCPRESET_s>* list, int64_t device_id, int32_t channel_id) {
  if (list == nullptr || store_mutex_ == nullptr) return -1;
  SemGuard g(&store_mutex_);
  Begin();
  int rc;
  {
    SqlStmt del(&db_, kDeletePresets);
    rc = del.Int(device_id).Int(channel_id).Run();
  }
  for (int32_t i = 0; i < list->count(); ++i) {
    const IPCPRESET_s* p = list->get(i);
    // Null entries and ids of 0 or below are passed over without an error, so a list of only such
    // entries just clears the channel.
    if (p == nullptr || p->PresetID <= 0) continue;
    const int32_t size = clamp_params_size(p->DisplayParamsSize);
    SqlStmt st(&db_, kInsertPreset);
    // Values bind by position, so this chain must keep the order of the column list in
    // kInsertPreset. The name is measured within its array and need not end in a zero byte.
    st.Int(device_id)
        .Int(channel_id)
        .Int(p->PresetID)
        .Int(p->IDOrder)
        .Text(p->PresetName, strnlen(p->PresetName, sizeof p->PresetName))
        .Int(p->DisplayMode)
        .Int(size)
        .Blob(p->DisplayParams, static_cast<size_t>(size));
    if (st.Run() != 0) rc = -1;
  }
  Commit();
  return rc != 0 ? -1 : 0;
}

// Deleting a preset that has no row still gives 0, since Run only tells whether the statement
// completed.
int IPCSqlContext::DeletePreset(int64_t device_id, int32_t channel_id, int32_t preset_id) {
  if (store_mutex_ == nullptr) return -1;
  SemGuard g(&store_mutex_);
  SqlStmt st(&db_, kDeletePreset);
  return st.Int(device_id).Int(channel_id).Int(preset_id).Run();
}

// Counts the rows of every device and channel, the same set LoadAllPresetOrder walks.
int IPCSqlContext::CountPresetOrder(int32_t* count) {
  if (count == nullptr || store_mutex_ == nullptr) return -1;
  SemGuard g(&store_mutex_);
  SqlStmt st(&db_, kCountPresets);
  if (st.Step() != 1) return -1;
  *count = static_cast<int32_t>(st.GetInt(0));
  return 0;
}

// *counter is input and output: filling starts at its current value, so the caller must set it
// first. With capacity 3 and *counter 1, at most two rows are read, into entries[1] and
// entries[2].
int IPCSqlContext::LoadAllPresetOrder(IPCPresetFileEntry* entries, int32_t capacity, int32_t* counter) {
  if (entries == nullptr || counter == nullptr || store_mutex_ == nullptr) return -1;
  SemGuard g(&store_mutex_);
  SqlStmt st(&db_, kLoadAllPresets);
  // Stays 0 when the array is already full, so that case returns success without reading a row.
  int step = 0;
  while (*counter < capacity && (step = st.Step()) == 1) {
    IPCPresetFileEntry* e = &entries[*counter];
    e->DeviceID = st.GetInt(st.Column("DeviceID"));
    e->ChannelID = static_cast<int32_t>(st.GetInt(st.Column("ChannelID")));
    e->PresetID = static_cast<int32_t>(st.GetInt(st.Column("PresetID")));
    str_copy_field(e->FileUrl, st.GetText(st.Column("FileUrl")));
    ++*counter;
  }
  return step < 0 ? -1 : 0;
}
