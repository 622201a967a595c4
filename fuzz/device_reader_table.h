// Every reader of HVWCOMMHLIPC (src/devicereaders) as one row: its name, the
// modules its request names (the reply is captured for those), and a call as a
// task makes it, into records of the size the caller gives. The device_readers
// target runs one row per input; tests/devicereaders checks that the table
// names every reader the device object declares, so a reader added later
// without its row is noticed.
//
// The checks here are what every caller relies on: counts stored within the
// capacity given, texts terminated inside their buffers. A failed check traps
// (a fault of the reader, like a sanitizer report).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "devicemodel/audio_records.h"
#include "devicemodel/capability_blocks.h"
#include "devicemodel/capability_read_records.h"
#include "devicemodel/capability_records.h"
#include "devicemodel/cloud_side_records.h"
#include "devicemodel/detection_records.h"
#include "devicemodel/device_basic_info.h"
#include "devicemodel/gallery_records.h"
#include "devicemodel/hvwcommhlipc.h"
#include "devicemodel/image_records.h"
#include "devicemodel/network_records.h"
#include "devicemodel/notification_records.h"
#include "devicemodel/ptz_records.h"
#include "devicemodel/recorder_channel_records.h"
#include "devicemodel/settings_records.h"
#include "devicemodel/status_records.h"
#include "devicemodel/storage_records.h"
#include "devicemodel/system_records.h"
#include "devicemodel/video_stream_records.h"
#include "devicemodel/wifi_records.h"
#include "devicerequests/detection_kinds.h"

namespace fuzz {

// What a caller chooses besides the reply, taken from the input.
struct ReaderKnobs {
  // Reaches the readers in two forms: inside the target that Target() builds, and as a bare
  // argument for those that take channel and device type separately. Readers get the value
  // unfiltered in both forms, with one exception: the OnGetMsgAlarmPlan row lifts anything below 1
  // to 1, so -1 is sent there as channel 1. With raw set it also fills the even entries of the
  // channel lists made by ListedChannel.
  int32_t channel = -1;     // 1-based, -1 the device
  // Besides going into the target, this is passed bare to readers that choose their section by it,
  // and the OnGetOsd row turns it into a flag by comparing with 0, so each value other than 0
  // counts as "not a camera" there.
  int32_t device_type = 0;  // 0 a camera, 1 a recorder
  // Most rows hand this over as it is, so a reader has to cope with -1 and with indices beyond
  // what the reply holds. ChannelIndex is the exception: unless raw is set it folds the value into
  // 0 to 3, so row -1 gives 0 and row 6 gives 2.
  int32_t row = -1;         // a row a caller names: -1 (plain) .. 63
  // Must not be negative. Rows would turn a negative value into an empty array, but the same value
  // is also the limit given to RequireCount, and no count can satisfy a limit below 0. It must
  // stay small as well, since some rows multiply it by a per-channel or per-day constant in 32-bit
  // arithmetic to size their arrays. Zero is a useful case: the reader gets a pointer to no
  // entries and may store nothing.
  int32_t count = 0;        // entries the caller's arrays hold: 0 .. kReaderCountMax
  // Must not be negative, because the rows reduce it with %, which keeps the sign: -1 % 3 is -1
  // and not a valid stream. One value can steer several arguments at once, as single bits are
  // tested as flags and often decide whether an optional output is null. For example choice 6
  // gives OnGetImageCapability the flags 0, 2 and 4, so a flag that is set is nonzero but not
  // necessarily 1, while choice 5 taken % 3 selects stream 2.
  int32_t choice = 0;       // the reader's small selector (stream, band, kind, flags)
  // Has to be at least 1: the text check looks for a terminator among exactly this many bytes, so
  // an empty buffer would trap whatever the reader did. At 1 the only text that fits is the empty
  // one, which makes a reader prove that it counts the terminator as part of the size.
  size_t cap = 1;           // the size of a caller's text buffer: 1 .. 64
  // Channel and row are any 32-bit values (channel numbers a device reported),
  // not only the small ones.
  bool raw = false;
  // Builds a fresh target on each call, so a row that calls two readers cannot have the first
  // one's changes leak into the second. The first argument is 0 in every case; only channel and
  // device type vary with the input. Values are not checked here, so with raw set a reader sees a
  // target whose channel can be any 32-bit number.
  IpcRequestTarget Target() const { return IpcRequestTarget(0, channel, device_type); }
};

// The upper end of the range for ReaderKnobs::count. Nothing in the table enforces it, so whoever
// fills the knobs has to keep to it. Raising it enlarges every array sized by count, and the
// products with kPlanEntriesPerChannel and kUploadStrategyDays must still fit in int32_t.
constexpr int32_t kReaderCountMax = 40;

// A plain aggregate that the row macros fill by position. Reordering the members, or adding one
// anywhere but at the end, means changing HV_INTS, HV_ROW and HV_KIND_ROW together; the other
// macros expand to one of these three and follow along.
struct ReaderRow {
  // Made from the macro argument by stringizing, so it cannot be misspelt without breaking the
  // build in rows where the macro also writes the call. HV_ROW and HV_KIND_ROW bodies write their
  // call by hand, and there the name and the call have to be kept equal by whoever edits the row.
  // It is not a unique key: OnGetWaitTime, for one, has a row for "cloud_config" and another for
  // "wireless".
  const char* name;  // the reader's name in HVWCOMMHLIPC
  // The modules the request names, blank-separated; with kind_module the
  // module of detection kind `choice` comes first.
  const char* modules;
  // Set only by HV_KIND_ROW. The module then depends on the knobs and cannot stand in the fixed
  // text above, which may be empty, as for OnGetSoundAlarmInfo, or name further modules, as
  // "msg_alarm" for OnGetEventAlarmInfo. Whoever resolves the kind has to use the same reduction
  // as Kind(), or the reply would be captured for one module while the reader looks in another.
  bool kind_module;
  // A plain function pointer, so a row's lambda may capture nothing: all it can use are these
  // three parameters, its own locals and constants. The row passes id on to the reader unchanged
  // as the request whose reply is to be read. What the reader returns is dropped unless the row
  // checks it, and faults show only through a trap or a sanitizer report.
  void (*read)(HVWCOMMHLIPC* ipc, int32_t id, const ReaderKnobs& k);
};

// An ordinary function and not a macro, so its argument is evaluated in every build. The
// OnGetClientCount row depends on that, since its reader call stands inside the condition.
inline void Require(bool ok) {
  // Unlike assert, this does not vanish when NDEBUG is defined, so an optimized fuzzing build
  // keeps its checks. It stops the process at once without a message; the stack is what tells
  // which row and which check failed.
  if (!ok) __builtin_trap();
}

// The capacity itself is a legal count: with a capacity of 4, the counts 0 to 4 pass while 5 and
// -1 trap. Rows such as OnGetScanWifiList and OnGetPresets start their count at -1 before the
// call, so this also catches a reader that returns without storing a count. Such a reader has to
// write one on every path, a missing or unusable reply included. Capacity 0 accepts only 0.
inline void RequireCount(int32_t n, int32_t cap) { Require(n >= 0 && n <= cap); }

// Takes the field by reference to an array, so its size comes from the declaration and cannot
// drift when a record's field is resized. A char pointer does not match this template, which keeps
// a text of unknown size from being checked by mistake; buffers whose size is known only at run
// time go to the vector overload.
template <size_t N>
void RequireText(const char (&field)[N]) {
  // Searches no further than the field, where strlen would run on into the next member when the
  // terminator is missing. A four-byte field holding "abc" and a zero passes, one holding "abcd"
  // traps. The rows hand out zeroed records, so a field the reader never touched passes as an
  // empty text: the check proves termination, not that anything was stored.
  Require(std::memchr(field, '\0', N) != nullptr);
}

// For buffers of k.cap bytes, whose size the reader is given along with the pointer. A vector made
// with only a size is zero-filled, so a reader that returns early leaves a valid empty text. The
// OnGetChmAddResult row relies on this: it may pass a null pointer for the address and still check
// its untouched buffer afterwards.
inline void RequireText(const std::vector<char>& buffer) {
  // The search length is the vector's size, the same number the reader received. With size 0
  // memchr finds nothing and the check fails, which is why the smallest cap is 1.
  Require(std::memchr(buffer.data(), '\0', buffer.size()) != nullptr);
}

// A caller's array of exactly n zeroed entries (none for n <= 0, yet never a
// null pointer), so a read or write past it is a sanitizer report.
template <class T>
class Rows {
 public:
  // The empty parentheses after the array make each entry start zeroed; without them plain records
  // would hold indeterminate bytes, and the checks that walk all entries would read those. The
  // array is a heap block of its own, so the first byte after entry n - 1 is already outside it.
  // For n of 0 or less, new still yields a non-null pointer, one that must not be dereferenced.
  explicit Rows(int32_t n) : size_(n > 0 ? static_cast<size_t>(n) : 0), rows_(new T[size_]()) {}
  // Lends the pointer for the length of a call; the array still belongs to this object. T may
  // itself be an array, as in Rows<int32_t[2]> and Rows<char[kGalleryDateTextLen]>, in which case
  // this is a pointer to whole rows of that width.
  T* data() { return rows_.get(); }
  // Together with end() this lets a row use a range-based for. Such a loop visits all entries of
  // the capacity, not just those a reader filled, so it also looks at entries the reader should
  // have left alone; these pass because they started zeroed.
  T* begin() { return rows_.get(); }
  // One past the last entry. With size 0 it equals begin(), so a checking loop runs no turn and
  // never touches the empty block.
  T* end() { return rows_.get() + size_; }
  // The number of entries really allocated. It differs from the constructor's argument when that
  // was negative, so loops that fill an input list run up to this and not to the knob.
  size_t size() const { return size_; }
  // Does no bounds check of its own: the index must be below size(). An index past the end is an
  // access outside the heap block, just as it would be for a reader working on the raw pointer.
  T& operator[](size_t i) { return rows_[i]; }

 private:
  // Has to stay declared before rows_. Members are initialized in the order of their declaration,
  // and the allocation reads size_; swapped, it would take its length from a value not yet set.
  size_t size_;
  // The array form of unique_ptr releases with delete[], matching the array new in the
  // constructor. It also makes Rows impossible to copy, so two objects can never free the same
  // block.
  std::unique_ptr<T[]> rows_;
};

// For a reader that fills one record. The record gets its own heap block, which lets
// AddressSanitizer see a write past its end and keeps large records off the stack. A text
// overrunning into the next member stays inside that block and goes unseen, which is why the rows
// check texts and counts inside the record one by one.
template <class T>
std::unique_ptr<T> Zeroed() {
  // The braces value-initialize the record: members without an initializer of their own become
  // zero, and those that have one take it. Dropping the braces would leave plain members
  // indeterminate, and a reader that returns early would then fail the text checks through no
  // fault of its own.
  return std::unique_ptr<T>(new T{});
}

// Folds choice into the valid kinds, 0 to kTypeCount - 1, given that choice is not negative.
// Readers index by kind, so a raw choice must not be passed in its place. The kind and the flag
// bits come from the same number: in the OnGetSoundAlarmInfo row choice 128 picks its kind by the
// remainder and, through bit 0x80, also passes a null pointer for the repeat count.
inline int32_t Kind(const ReaderKnobs& k) { return k.choice % detection::kTypeCount; }

// A 0-based channel index, and the i-th entry of a caller's channel list.
inline int32_t ChannelIndex(const ReaderKnobs& k) { return k.raw ? k.row : (k.row < 0 ? 0 : k.row % 4); }
// Gives the lists that callers pass in, as in the push, heat map and record plan rows. Entries may
// repeat and may name channels the reply does not mention, so a reader must fill its output by
// position in the list and not by channel number.
inline int32_t ListedChannel(const ReaderKnobs& k, size_t i) {
  // Only two distinct values alternate here, so lists of three or more entries hold duplicates:
  // with count 4 the list is channel, row, channel, row. Both can be any 32-bit number, which
  // tries a reader's arithmetic on channels near the ends of the range.
  if (k.raw) return i % 2 == 0 ? k.channel : k.row;
  // Runs through -1, 0, 1, 2, 3 and starts over, so seven entries are -1, 0, 1, 2, 3, -1, 0. That
  // mixes the device itself, the value 0 and ordinary channels within one call. The cast comes
  // before the subtraction: i is unsigned, and taking 1 from an unsigned 0 would wrap around
  // instead of giving -1.
  return static_cast<int32_t>(i % 5) - 1;
}

// The parameter carries no length, so the caller must pass an array of kWeekDays entries, as the
// rows do with their local arrays. A shorter one would be read past its end here, and the report
// would then blame the reader for a mistake of the row.
inline void RequireWeek(const DaySchedule* week) {
  // Only the number of ranges in each day is checked, not the times in them. The count is what
  // later code loops over, so one above kScheduleRangeMax would lead it out of the day's array. A
  // day without ranges has count 0 and passes.
  for (int32_t d = 0; d < kWeekDays; ++d) RequireCount(week[d].count, kScheduleRangeMax);
}

// Shared by the rows that fill a ModuleSpec, whether it describes the device or one sensor in the
// list of OnGetMultiSensorInfo. When the record gains another counted list, its count belongs
// here, so that all these rows check it at once.
inline void RequireModuleSpec(const ModuleSpec& s) {
  // This count and the next two each guard a separate list, but the lists share one capacity, so
  // the same constant limits all three.
  RequireCount(s.streaming_version_count, kModuleSpecVersionCount);
  RequireCount(s.relay_version_count, kModuleSpecVersionCount);
  RequireCount(s.p2p_version_count, kModuleSpecVersionCount);
  // This list has a capacity of its own, so it must not be checked against the version limit used
  // above.
  RequireCount(s.exstream_count, kModuleSpecExstreamMax);
  // An overlong value in the reply has to be cut to fit with its terminator. An overrun would land
  // in a neighbouring member, where only this check would notice it.
  RequireText(s.app_version);
}

// clang-format off
// One reader whose outputs are all int32_t values.
#define HV_INTS(name, modules, ...)                                                      \
  {#name, modules, false, [](HVWCOMMHLIPC* ipc, int32_t id, const ReaderKnobs& k) {      \
     int32_t v[8] = {};                                                                  \
     (void)k;                                                                            \
     ipc->name(__VA_ARGS__);                                                             \
   }}
// For readers that need their own records or checks. The body is taken as variadic arguments
// because the preprocessor shields commas only inside parentheses, not inside braces: a
// declaration such as "int32_t code = 0, channel = 0;" splits the body into two arguments, and
// __VA_ARGS__ puts them back together with the comma. The body sees ipc, id and k by those names.
// The cast of k to void keeps bodies that ignore the knobs free of an unused-parameter warning.
#define HV_ROW(name, modules, ...)                                                        \
  {#name, modules, false, [](HVWCOMMHLIPC* ipc, int32_t id, const ReaderKnobs& k) {       \
     (void)k;                                                                             \
     __VA_ARGS__                                                                          \
   }}
// Differs from HV_ROW only in setting kind_module. The body must pass Kind(k) as the detection
// kind: any other reduction of choice would ask for a kind whose module was not the one captured.
// Use it whenever the module a reader looks in depends on its kind argument.
#define HV_KIND_ROW(name, modules, ...)                                                   \
  {#name, modules, true, [](HVWCOMMHLIPC* ipc, int32_t id, const ReaderKnobs& k) {        \
     (void)k;                                                                             \
     __VA_ARGS__                                                                          \
   }}
// For readers with one int32_t output. The arguments id, v and k exist only inside the lambda that
// HV_INTS writes; that works because the expansion is textual. HV_SWITCH(OnGetLoiteringDetection,
// "loitering_detection") ends as a call of ipc->OnGetLoiteringDetection(id, &v[0], k.Target()). No
// check follows, as any integer is acceptable; such a row looks for crashes and sanitizer reports
// alone.
#define HV_SWITCH(name, module) HV_INTS(name, module, id, &v[0], k.Target())
// The same with two outputs. Each goes to a different element of the zeroed array, so neither
// write can hide the other.
#define HV_SWITCH2(name, module) HV_INTS(name, module, id, &v[0], &v[1], k.Target())
// The same with three outputs, all of them given. Readers whose outputs may be null, such as
// OnGetCryNotifyList, are written out with HV_INTS so that a bit of choice can pass a null
// pointer.
#define HV_NOTIFY(name, module) HV_INTS(name, module, id, &v[0], &v[1], &v[2], k.Target())
// These readers are not told how large the array is; they rely on the caller to bring
// kDetectionRegionMax entries, so the vector must have exactly that many. A smaller one would
// report a correct reader, and a larger one would hide an overrun. The count starts at -1 so that
// one left unset is caught. OnGetLineCrossingRegion fills another record type and therefore has a
// row written out by hand.
#define HV_REGIONS(name, module)                                \
  HV_ROW(name, module, {                                        \
    std::vector<HvWSmartRegion_s> regions(kDetectionRegionMax); \
    int32_t count = -1;                                         \
    ipc->name(id, regions.data(), &count, k.Target());          \
    RequireCount(count, kDetectionRegionMax);                   \
  })
// For readers that take only the request and store nothing for the caller. There is no output to
// check, so the row just drives the reader over the reply, and the result it returns is dropped.
#define HV_SET(name, module) HV_ROW(name, module, { ipc->name(id); })

// Being inline, the table is one object even when several source files include this header. A
// reader that reads more than one module or layout has a row for each. When adding a row, name the
// modules its request names, size the outputs as the real caller does, start a returned count at
// -1 and let bits of choice null the pointers the reader allows to be null. In the
// OnGetChmDeviceLists row, for instance, choice 1 drops the first list, 2 the second and 3 both,
// and the untouched arrays still pass their checks.
inline const ReaderRow kReaderRows[] = {
    // ---- do-actions, login ----
    HV_INTS(OnGetWaitTime, "cloud_config", id, &v[0]),
    HV_INTS(OnGetWaitTime, "wireless", id, &v[0]),
    HV_INTS(OnGetUserId, "system", id, &v[0]),
    HV_ROW(OnGetLoginParams, "login", {
      std::vector<char> group(k.cap), key(k.cap), nonce(k.cap);
      int32_t type = 0, sec_left = 0;
      uint32_t offered = 0;
      ipc->OnGetLoginParams(id, group.data(), group.size(), &type, key.data(), key.size(), nonce.data(), nonce.size(),
                            &sec_left, (k.choice & 1) != 0 ? &offered : nullptr);
      RequireText(group);
      RequireText(key);
      RequireText(nonce);
    }),
    HV_ROW(OnGetEncryptInfo, "user_management", {
      std::vector<char> key(k.cap), nonce(k.cap);
      int32_t type = 0;
      uint8_t password_type = 0;
      uint32_t offered = 0;
      ipc->OnGetEncryptInfo(id, &type, key.data(), key.size(), nonce.data(), nonce.size(), &password_type, &offered);
      RequireText(key);
      RequireText(nonce);
    }),
    HV_INTS(OnGetIPCPasswordStatus, "login", id, &v[0]),
    HV_INTS(OnGetPwdStatus, "wlan", id, &v[0]),

    // ---- capability summaries ----
    HV_ROW(OnGetModuleSpec, "function", {
      auto modules = Zeroed<ModuleSpec>();
      ipc->OnGetModuleSpec(id, modules.get(), "module_spec", -1, k.choice & 1);
      RequireModuleSpec(*modules);
    }),
    HV_ROW(OnGetModuleSpec, "multi_sensor", {
      auto modules = Zeroed<ModuleSpec>();
      ipc->OnGetModuleSpec(id, modules.get(), (k.choice & 1) != 0 ? "chn_info" : "common_module_spec", k.row, 1);
      RequireModuleSpec(*modules);
    }),
    HV_ROW(OnGetMultiSensorInfo, "multi_sensor", {
      int32_t sensors = 0, linkage = 0;
      auto common = Zeroed<ModuleSpec>();
      std::vector<HvWSensorChannelInfo_s> list;
      ipc->OnGetMultiSensorInfo(id, &sensors, &linkage, common.get(), &list);
      RequireModuleSpec(*common);
      for (const HvWSensorChannelInfo_s& s : list) RequireModuleSpec(s.module_spec);
    }),
    HV_ROW(OnGetRouterModuleSpec, "function", {
      HvWRouterWirelessSpec_s wireless{};
      ipc->OnGetRouterModuleSpec(id, &wireless);
      Require(wireless.wireless5g_mode_num == static_cast<int32_t>(wireless.wireless5g_mode.size()));
      Require(wireless.wireless5g_4_mode_num == static_cast<int32_t>(wireless.wireless5g_4_mode.size()));
    }),
    HV_ROW(OnGetRouterNewModuleSpec, "function", {
      HvWRouterWirelessSpec_s wireless{};
      ipc->OnGetRouterNewModuleSpec(id, &wireless);
      Require(wireless.wireless5g_mode_num == static_cast<int32_t>(wireless.wireless5g_mode.size()));
    }),

    // ---- system, time and device information ----
    HV_ROW(OnGetClockInfo, "system", {
      auto clock = Zeroed<HvWClockInfo_s>();
      ipc->OnGetClockInfo(id, clock.get());
      RequireText(clock->local_time);
      RequireText(clock->timezone);
      RequireText(clock->zone_id);
      RequireText(clock->server);
    }),
    HV_ROW(OnGetDstConfig, "system", {
      auto config = Zeroed<HvWDstConfig_s>();
      ipc->OnGetDstConfig(id, config.get());
    }),
    HV_ROW(OnGetSystemSys, "system", {
      auto sys = Zeroed<HvWSystemSys_s>();
      ipc->OnGetSystemSys(sys.get(), k.choice & 1, id);
      RequireText(sys->dev_alias);
      RequireText(sys->hostname);
    }),
    HV_INTS(OnGetChannelAmount, "system", id, &v[0]),
    HV_ROW(OnGetDeviceBasicInfo, "device_info", {
      auto info = Zeroed<HvWDeviceBasicInfo_s>();
      ipc->OnGetDeviceBasicInfo(id, info.get());
      RequireText(info->device_alias);
      RequireText(info->device_model);
      RequireText(info->dev_id);
    }),
    HV_ROW(OnGetDeviceInfo, "device_info", {
      auto info = Zeroed<HvWDeviceBasicInfo_s>();
      ipc->OnGetDeviceInfo(id, info.get());
      RequireText(info->device_info);
    }),
    HV_ROW(OnGetIotDeviceInfo, "iot_control", {
      auto info = Zeroed<HvWIotDeviceInfo_s>();
      ipc->OnGetIotDeviceInfo(id, info.get());
      RequireText(info->qr_code);
    }),
    HV_INTS(OnGetLedConfig, "led", id, &v[0]),
    HV_INTS(OnGetWeatherForecastCapability, "weather_forecast_capability", &v[0], id),
    HV_ROW(OnGetWeatherForecastInfo, "weather_forecast", {
      int32_t enabled = 0;
      std::vector<char> city(k.cap);
      ipc->OnGetWeatherForecastInfo(&enabled, city.data(), city.size(), id);
      RequireText(city);
    }),
    HV_ROW(OnGetWeatherForecastPlans, "weather_forecast", {
      Rows<HvWWeatherPlan_s> plans(k.count);
      int32_t count = -1;
      ipc->OnGetWeatherForecastPlans(plans.data(), k.count, id, &count);
      RequireCount(count, k.count);
    }),
    HV_INTS(OnGetDeviceTime, "system", id, &v[0]),
    HV_ROW(OnGetRebootInfo, "timing_reboot", {
      int32_t enabled = 0, day = 0;
      std::vector<char> time(k.cap);
      ipc->OnGetRebootInfo(id, &enabled, &day, time.data(), time.size());
      RequireText(time);
    }),
    HV_ROW(OnGetRootPassword, "user_management", {
      std::vector<char> password(k.cap);
      ipc->OnGetRootPassword(id, password.data(), password.size());
      RequireText(password);
    }),
    HV_ROW(OnGetLogUrl, "system", {
      std::vector<char> url(k.cap);
      ipc->OnGetLogUrl(id, url.data(), url.size());
      RequireText(url);
    }),
    HV_ROW(OnGetDeviceLog, "system", {
      auto log = Zeroed<HvWDeviceLogInfo_s>();
      ipc->OnGetDeviceLog(log.get(), 1 + k.choice % 4, id);
      for (const HvWDeviceLogEntry_s& e : log->entries) RequireText(e.text);
    }),
    HV_SET(OnSetDstManual, "system"),
    HV_SET(OnSetTimeZone, "system"),

    // ---- cloud side, firmware, shares and clients ----
    HV_ROW(OnGetCloudClientInfo, "cloud_status", {
      auto info = Zeroed<HvWCloudClientInfo_s>();
      ipc->OnGetCloudClientInfo(id, info.get());
    }),
    HV_ROW(OnGetHumsInfo, "cloud_config", {
      auto info = Zeroed<HvWHumsInfo_s>();
      ipc->OnGetHumsInfo(id, info.get(), 0);
      RequireText(info->server);
      RequireText(info->comment);
    }),
    HV_ROW(OnGetHumsInfo, "hums_config", {
      auto info = Zeroed<HvWHumsInfo_s>();
      ipc->OnGetHumsInfo(id, info.get(), 1);
      RequireText(info->mfrs_id);
    }),
    HV_INTS(OnGetFirmwareCheckStatus, "cloud_status", id, &v[0]),
    HV_ROW(OnGetUploadUrl, "system", {
      std::vector<char> url(k.cap);
      ipc->OnGetUploadUrl(id, url.data(), url.size());
      RequireText(url);
    }),
    HV_INTS(OnGetDeviceStatus, "cloud_config", id, &v[0], &v[1], &v[2]),
    HV_ROW(OnGetBindUser, "cloud_config", {
      std::vector<char> name(k.cap);
      ipc->OnGetBindUser(id, name.data(), name.size());
      RequireText(name);
    }),
    HV_ROW(OnGetClientConnectionInfo, "client_info", {
      Rows<HvWClientConnection_s> clients(k.count);
      ipc->OnGetClientConnectionInfo(id, clients.data(), k.count);
      for (const HvWClientConnection_s& c : clients) RequireText(c.ip);
    }),
    HV_ROW(OnGetClientCount, "client_info", { Require(ipc->OnGetClientCount(id) >= 0); }),
    HV_INTS(OnGetClientNum, "client_info", id, &v[0]),
    HV_ROW(OnGetUpgradeInfo, "cloud_config", {
      auto notice = Zeroed<HvWNewFirmware_s>();
      auto info = Zeroed<HvWUpgradeInfo_s>();
      ipc->OnGetUpgradeInfo(id, notice.get(), info.get());
      RequireText(info->release_log);
      RequireText(info->download_url);
    }),

    // ---- network, wireless bridge, access point, onboarding ----
    HV_ROW(OnGetWanStatus, "network", {
      auto status = Zeroed<HvWWanStatus_s>();
      ipc->OnGetWanStatus(id, status.get());
    }),
    HV_ROW(OnGetWanProtocol, "protocol", {
      auto protocol = Zeroed<HvWWanProtocol_s>();
      ipc->OnGetWanProtocol(id, protocol.get(), k.choice % 4);
    }),
    HV_ROW(OnGetDhcpIp, "network", {
      auto protocol = Zeroed<HvWWanProtocol_s>();
      ipc->OnGetDhcpIp(protocol.get(), id);
    }),
    HV_ROW(OnGetLanInfo, "network", {
      auto lan = Zeroed<HvWLanInfo_s>();
      ipc->OnGetLanInfo(lan.get(), id);
    }),
    HV_ROW(OnGetNetworkLink, "network", {
      auto link = Zeroed<HvWNetworkLink_s>();
      ipc->OnGetNetworkLink(id, link.get());
      RequireText(link->ssid);
    }),
    HV_ROW(OnGetWdsInfo, "wireless", {
      auto info = Zeroed<HvWWdsInfo_s>();
      ipc->OnGetWdsInfo(info.get(), k.choice & 1, id);
      RequireText(info->ssid);
    }),
    HV_ROW(OnGetWdsStatus, "wireless", {
      auto status = Zeroed<HvWWdsStatus_s>();
      ipc->OnGetWdsStatus(status.get(), k.choice & 1, id);
      RequireText(status->conn_time);
    }),
    HV_ROW(OnGetBridgeScanList, "wireless", {
      Rows<HvWOnboardWifiInfo> aps(k.count);
      ipc->OnGetBridgeScanList(aps.data(), k.count, k.choice & 1, (k.choice >> 1) & 1, id);
      for (const HvWOnboardWifiInfo& ap : aps) RequireText(ap.ssid);
    }),
    HV_ROW(OnGetDefaultAp, "wlan", {
      auto ap = Zeroed<HvWDefaultAp_s>();
      ipc->OnGetDefaultAp(id, ap.get());
      RequireText(ap->ssid);
    }),
    HV_INTS(OnConnectWifi, "wireless", id, &v[0]),
    HV_INTS(OnCpeScanWifi, "wireless", id, &v[0]),
    HV_INTS(OnScanWifi, "wireless", id, &v[0]),
    HV_INTS(OnGetMotorSearchResult, "wireless", id, &v[0], k.choice & 1),
    HV_INTS(OnGetConnectStatus, "onboarding", id, &v[0]),
    HV_ROW(OnGetOnboardInfo, "onboarding", {
      int32_t time = 0, ap = 0;
      int64_t mac = 0;
      ipc->OnGetOnboardInfo(id, &time, &ap, &mac);
    }),
    HV_ROW(OnGetScanWifiList, "onboarding", {
      Rows<HvWScanWifiAp_s> aps(k.count);
      int32_t count = -1;
      ipc->OnGetScanWifiList(id, aps.data(), k.count, &count);
      RequireCount(count, k.count);
    }),
    HV_ROW(OnGetRouterWifiSetting, "wireless", {
      auto setting = Zeroed<HvWRouterWifiSetting_s>();
      ipc->OnGetRouterWifiSetting(id, setting.get());
      RequireText(setting->key);
      RequireText(setting->bs_key);
    }),

    // ---- media encryption, service ports, UPnP, firewall ----
    HV_ROW(OnGetCetPorts, "cet", {
      auto ports = Zeroed<HvWServicePorts_s>();
      ipc->OnGetCetPorts(id, ports.get());
    }),
    HV_ROW(OnGetHttpdPort, "uhttpd", {
      auto ports = Zeroed<HvWServicePorts_s>();
      ipc->OnGetHttpdPort(id, ports.get());
    }),
    HV_ROW(OnGetUpnpcInfo, "upnpc", {
      auto info = Zeroed<HvWUpnpcInfo_s>();
      ipc->OnGetUpnpcInfo(id, info.get());
    }),
    HV_ROW(OnGetUpnpStatus, "upnpc", {
      auto status = Zeroed<HvWUpnpStatus_s>();
      ipc->OnGetUpnpStatus(id, status.get());
    }),
    HV_ROW(OnGetFirewall, "firewall", {
      auto config = Zeroed<HvWFirewallConfig_s>();
      ipc->OnGetFirewall(id, config.get());
      RequireCount(config->blacklist_count, kFirewallListMax);
      RequireCount(config->whitelist_count, kFirewallListMax);
      for (const HvWFirewallEntry_s& e : config->blacklist) RequireText(e.name);
    }),
    HV_INTS(OnGetVideoPort, "cet", id, &v[0], 0, k.choice & 1),
    HV_INTS(OnGetVideoPort, "media_server", id, &v[0], 1, 0),
    HV_SET(OnSetCetPorts, "cet"),
    HV_SET(OnSetUhttpdListen, "uhttpd"),
    HV_INTS(OnGetMediaEncrypt, "cet", id, &v[0]),

    // ---- recorder channel management ----
    HV_ROW(OnGetChmChannelInfo, "chm", {
      auto info = Zeroed<HvWChmChannelInfo_s>();
      ipc->OnGetChmChannelInfo(id, k.row, info.get());
      RequireText(info->name);
      RequireText(info->capability);
    }),
    HV_ROW(OnGetChmAddResult, "chm", {
      int32_t code = 0, channel = 0;
      std::vector<char> ip(k.cap);
      ipc->OnGetChmAddResult(id, &code, &channel, (k.choice & 1) != 0 ? nullptr : ip.data(), ip.size());
      RequireText(ip);
    }),
    HV_ROW(OnGetChmDeviceLists, "chm", {
      Rows<HvWChmAddedDevice_s> added(k.count);
      Rows<HvWChmProbeDevice_s> probed(k.count);
      ipc->OnGetChmDeviceLists(id, (k.choice & 1) != 0 ? nullptr : added.data(), k.count,
                               (k.choice & 2) != 0 ? nullptr : probed.data(), k.count);
      for (const HvWChmAddedDevice_s& d : added) RequireText(d.ciphertext);
    }),
    HV_INTS(OnGetChmDiscoverState, "chm", id, &v[0], &v[1]),
    HV_ROW(OnGetAddedDevice, "chm", {
      auto device = Zeroed<HvWAddedDevice_s>();
      ipc->OnGetAddedDevice(id, k.row, device.get());
      RequireText(device->name);
    }),

    // ---- video streams ----
    HV_ROW(OnGetVideoStream, "video", {
      auto stream = Zeroed<HvWVideoStream_s>();
      ipc->OnGetVideoStream(id, stream.get(), k.choice % 3, ChannelIndex(k));
      RequireText(stream->resolution);
    }),
    HV_ROW(OnGetTargetVideoStream, "video", {
      auto stream = Zeroed<HvWVideoStream_s>();
      ipc->OnGetTargetVideoStream(id, stream.get(), k.choice % 3, k.Target());
      RequireText(stream->bitrate_type);
    }),
    HV_ROW(OnGetVideoStreamSection, "video", {
      auto stream = Zeroed<HvWVideoStream_s>();
      ipc->OnGetVideoStreamSection(id, stream.get(), (k.choice & 1) != 0 ? "chn1_minor" : "main");
    }),
    HV_ROW(OnGetSensorFrameRate, "video", {
      auto hz = Zeroed<HvWHzInfo_s>();
      ipc->OnGetSensorFrameRate(id, hz.get());
    }),
    HV_ROW(OnGetVideoCapability, "video_capability", {
      auto capability = Zeroed<HvWVideoCapability_s>();
      ipc->OnGetVideoCapability(id, capability.get(), k.choice % 3, k.Target());
      for (const auto& r : capability->resolutions) RequireText(r);
    }),
    HV_ROW(OnGetVideoStreamLimits, "video", {
      auto capability = Zeroed<HvWVideoCapability_s>();
      ipc->OnGetVideoStreamLimits(id, capability.get(), k.choice % 3, ChannelIndex(k));
      for (const auto& r : capability->resolutions) RequireText(r);
    }),
    HV_ROW(OnGetVideoStreamConf, "video", {
      auto capability = Zeroed<HvWVideoCapability_s>();
      ipc->OnGetVideoStreamConf(id, capability.get(), k.choice % 3, k.Target());
      for (const auto& r : capability->resolutions) RequireText(r);
    }),
    HV_SET(OnSetSensorFramerate, "video"),

    // ---- smart-detection regions ----
    HV_REGIONS(OnGetIntrusionRegion, "intrusion_detection"),
    HV_REGIONS(OnGetPeopleRegion, "people_detection"),
    HV_REGIONS(OnGetRegionEntranceRegion, "regionentrance_detection"),
    HV_REGIONS(OnGetRegionExitingRegion, "regionexiting_detection"),
    HV_REGIONS(OnGetLoiteringRegion, "loitering_detection"),
    HV_REGIONS(OnGetParkingRegion, "parking_detection"),
    HV_REGIONS(OnGetUnattendedBaggageRegion, "unattendedbaggage_detection"),
    HV_REGIONS(OnGetObjectRemoveRegion, "objectremove_detection"),
    HV_REGIONS(OnGetAbandonAndTakenRegion, "abandonandtaken_detection"),
    HV_REGIONS(OnGetFastMovingRegion, "fastmoving_detection"),
    HV_REGIONS(OnGetGatheringRegion, "gathering_detection"),
    HV_ROW(OnGetLineCrossingRegion, "linecrossing_detection", {
      std::vector<HvWLineCrossingRegion_s> lines(kDetectionRegionMax);
      int32_t count = -1;
      ipc->OnGetLineCrossingRegion(id, lines.data(), &count, k.Target());
      RequireCount(count, kDetectionRegionMax);
    }),
    HV_ROW(OnGetMotionRegion, "motion_detection", {
      auto rect = Zeroed<HvWDetectionRect_s>();
      ipc->OnGetMotionRegion(id, k.row, rect.get(), k.Target());
    }),
    HV_INTS(OnGetMotionDetectionInfo, "motion_detection", id, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
            (k.choice & 1) != 0 ? nullptr : &v[6], (k.choice & 2) != 0 ? nullptr : &v[7], k.channel),

    // ---- detection schedule, alarm, capability, switches ----
    HV_KIND_ROW(OnGetDetectionArmingSchedule, "", {
      DaySchedule week[kWeekDays] = {};
      ipc->OnGetDetectionArmingSchedule(id, Kind(k), week, k.Target());
      RequireWeek(week);
    }),
    HV_KIND_ROW(OnGetSoundAlarmInfo, "", {
      int32_t type = 0, times = 0;
      ipc->OnGetSoundAlarmInfo(id, Kind(k), &type, (k.choice & 0x80) != 0 ? nullptr : &times, k.Target());
    }),
    HV_ROW(OnGetSmartDetectionCapability, "smart_detection", {
      auto block = Zeroed<SmartDetection>();
      ipc->OnGetSmartDetectionCapability(id, block.get(), k.channel, k.device_type);
    }),
    HV_SWITCH(OnGetRegionEntranceDetection, "regionentrance_detection"),
    HV_SWITCH(OnGetRegionExitingDetection, "regionexiting_detection"),
    HV_NOTIFY(OnGetRegionEntranceNotifyList, "regionentrance_detection"),
    HV_NOTIFY(OnGetRegionExitingNotifyList, "regionexiting_detection"),
    HV_SET(OnSetUnusualDetection, "unusual_detection"),
    HV_SWITCH(OnGetIntrusionDetection, "intrusion_detection"),
    HV_SWITCH(OnGetPeopleDetection, "people_detection"),
    HV_SWITCH(OnGetLineCrossingDetection, "linecrossing_detection"),
    HV_SWITCH(OnGetLoiteringDetection, "loitering_detection"),
    HV_SWITCH(OnGetGatheringDetection, "gathering_detection"),
    HV_SWITCH(OnGetFastMovingDetection, "fastmoving_detection"),
    HV_SWITCH(OnGetParkingDetection, "parking_detection"),
    HV_SWITCH(OnGetUnattendedBaggageDetection, "unattendedbaggage_detection"),
    HV_SWITCH(OnGetObjectRemoveDetection, "objectremove_detection"),
    HV_SWITCH(OnGetAbandonAndTakenDetection, "abandonandtaken_detection"),
    HV_SWITCH(OnGetAudioExceptionDetection, "audioexception_detection"),
    HV_SWITCH2(OnGetDefocusDetection, "defocus_detection"),
    HV_SWITCH2(OnGetFaceDetection, "face_detection"),
    HV_SWITCH2(OnGetSceneChangeDetection, "scenechange_detection"),
    HV_SWITCH2(OnGetVehicleDetection, "vehicle_detection"),
    HV_NOTIFY(OnGetIntrusionNotifyList, "intrusion_detection"),
    HV_NOTIFY(OnGetPeopleNotifyList, "people_detection"),
    HV_NOTIFY(OnGetLineCrossingNotifyList, "linecrossing_detection"),
    HV_NOTIFY(OnGetLoiteringNotifyList, "loitering_detection"),
    HV_NOTIFY(OnGetGatheringNotifyList, "gathering_detection"),
    HV_NOTIFY(OnGetFastMovingNotifyList, "fastmoving_detection"),
    HV_NOTIFY(OnGetParkingNotifyList, "parking_detection"),
    HV_NOTIFY(OnGetUnattendedBaggageNotifyList, "unattendedbaggage_detection"),
    HV_NOTIFY(OnGetObjectRemoveNotifyList, "objectremove_detection"),
    HV_NOTIFY(OnGetAbandonAndTakenNotifyList, "abandonandtaken_detection"),
    HV_NOTIFY(OnGetDefocusNotifyList, "defocus_detection"),
    HV_NOTIFY(OnGetSceneChangeNotifyList, "scenechange_detection"),
    HV_NOTIFY(OnGetAudioExceptionNotifyList, "audioexception_detection"),
    HV_NOTIFY(OnGetFaceNotifyList, "face_detection"),
    HV_NOTIFY(OnGetVehicleNotifyList, "vehicle_detection"),
    HV_INTS(OnGetCryDetection, "cry_detection", id, (k.choice & 1) != 0 ? nullptr : &v[0], &v[1], k.Target()),
    HV_INTS(OnGetCryNotifyList, "cry_detection", id, (k.choice & 1) != 0 ? nullptr : &v[0], &v[1], &v[2],
            k.Target()),
    HV_INTS(OnGetPeopleDigitalSensitivity, "people_detection", id, &v[0], k.Target()),
    HV_ROW(OnGetMotionDetection, "motion_detection", {
      auto motion = Zeroed<HvWMotionDetection_s>();
      ipc->OnGetMotionDetection(id, motion.get(), k.channel);
    }),
    HV_INTS(OnGetMotionNotifyList, "motion_detection", id, &v[0], &v[1], (k.choice & 1) != 0 ? nullptr : &v[2],
            &v[3], &v[4], k.Target()),
    HV_INTS(OnGetTamperDetection, "tamper_detection", id, &v[0], &v[1], &v[2], k.Target()),
    HV_NOTIFY(OnGetTamperNotifyList, "tamper_detection"),
    HV_KIND_ROW(OnGetEventAlarmInfo, "msg_alarm", {
      auto notify = Zeroed<HvWEventNotifyInfo_s>();
      auto alarm = Zeroed<HvWEventMsgAlarm_s>();
      ipc->OnGetEventAlarmInfo(id, k.channel, Kind(k), notify.get(), alarm.get());
    }),
    HV_ROW(OnGetMsgAlarmInfo, "msg_alarm", {
      auto info = Zeroed<HvWMsgAlarmInfo_s>();
      ipc->OnGetMsgAlarmInfo(k.choice % 4, info.get(), id, k.Target());
    }),
    HV_INTS(OnGetMsgAlarmTimer, "msg_alarm", id, &v[0]),
    HV_ROW(OnGetUnusualDetection, "unusual_detection", {
      auto detection = Zeroed<HvWUnusualDetection_s>();
      ipc->OnGetUnusualDetection(id, detection.get());
    }),

    // ---- push plans, alarm plans, arming schedules ----
    HV_ROW(OnGetMsgAlarmPlan, "msg_alarm_plan", {
      HvWPlan_s plans[kPlanEntriesPerChannel] = {};
      int32_t count = -1, enabled = 0;
      ipc->OnGetMsgAlarmPlan(id, k.channel < 1 ? 1 : k.channel, plans, &count, &enabled);
      RequireCount(count, kPlanEntriesPerChannel);
    }),
    HV_ROW(OnGetWeekSchedule, "msg_alarm_plan", {
      DaySchedule sound[kWeekDays] = {};
      DaySchedule light[kWeekDays] = {};
      ipc->OnGetWeekSchedule(id, k.choice & 1, k.choice & 2, sound, light, k.Target());
      RequireWeek(sound);
      RequireWeek(light);
    }),
    HV_ROW(OnGetMsgPushInfo, "msg_push", {
      Rows<int32_t> indices(k.count), enabled(k.count);
      for (size_t i = 0; i < indices.size(); ++i) indices[i] = ListedChannel(k, i);
      ipc->OnGetMsgPushInfo(enabled.data(), id, k.device_type, indices.data(), k.count);
    }),
    HV_ROW(OnGetMsgPushPlan, "msg_push_plan", {
      Rows<int32_t> indices(k.count), counts(k.count), enabled(k.count);
      Rows<HvWPlan_s> plans(k.count * kPlanEntriesPerChannel);
      for (size_t i = 0; i < indices.size(); ++i) indices[i] = ListedChannel(k, i);
      ipc->OnGetMsgPushPlan(plans.data(), counts.data(), enabled.data(), k.device_type, id, indices.data(), k.count);
      for (int32_t i = 0; i < k.count; ++i) RequireCount(counts[static_cast<size_t>(i)], kPlanEntriesPerChannel);
    }),

    // ---- linkage and alarm-audio capabilities, user audios ----
    HV_ROW(OnGetLinkageCapability, "linkage_capability", {
      auto linkage = Zeroed<HvWLinkageCapability_s>();
      ipc->OnGetLinkageCapability(id, k.choice & 1, k.choice & 2, k.choice & 4, linkage.get());
    }),
    HV_ROW(OnGetSmartMsgPushCapability, "smart_msg_push_capability", {
      auto flags = Zeroed<HvWMsgPushEventTypes_s>();
      ipc->OnGetSmartMsgPushCapability(id, flags.get(), k.Target());
    }),
    HV_ROW(OnGetAlarmAudioTypeCapability, "alarm_audio_type_capability", {
      auto capability = Zeroed<HvWAlarmAudioTypeCapability_s>();
      ipc->OnGetAlarmAudioTypeCapability(id, capability.get());
      RequireCount(capability->alarm_type_num, kAlarmAudioTypeMax);
    }),
    HV_ROW(OnGetUserDefAudios, "usr_def_audio_alarm", {
      Rows<HvWUserDefAudio_s> entries(k.count);
      int32_t count = -1;
      ipc->OnGetUserDefAudios(id, entries.data(), k.count, &count);
      RequireCount(count, k.count);
    }),

    // ---- event push and uploads ----
    HV_INTS(OnGetEventCount, "event_push", id, &v[0]),
    HV_ROW(OnGetEventItem, "event_push", {
      auto event = Zeroed<HvWEventItem_s>();
      ipc->OnGetEventItem(id, k.row, event.get());
      RequireText(event->event_id);
    }),
    HV_ROW(OnCheckImagesUploadStatus, "event_push", {
      auto status = Zeroed<HvWImageUploadStatus_s>();
      ipc->OnCheckImagesUploadStatus(id, k.row, status.get());
      RequireText(status->url);
    }),
    HV_ROW(OnGetMultiSensorLinkage, "multi_sensor_linkage", {
      std::vector<HvWMultiSensorLinkage_s> list;
      ipc->OnGetMultiSensorLinkage(k.choice % 4, &list, id);
      for (const HvWMultiSensorLinkage_s& row : list) RequireCount(row.linkage_sensor_num, kLinkageSensorMax);
    }),

    // ---- image settings ----
    HV_ROW(OnGetFlicker, "image", {
      std::vector<char> flicker(k.cap);
      ipc->OnGetFlicker(id, flicker.data(), flicker.size());
      RequireText(flicker);
    }),
    HV_ROW(OnGetImageList, "image", {
      auto config = Zeroed<ImageSwitchConfig>();
      ipc->OnGetImageList(id, config.get(), k.channel);
    }),
    HV_ROW(OnGetImageSwitch, "image", {
      auto config = Zeroed<ImageSwitchConfig>();
      ipc->OnGetImageSwitch(id, config.get(), k.channel, k.device_type);
    }),
    HV_ROW(OnGetAreaCompensationRegion, "image", {
      auto scene = Zeroed<HvWImageScene_s>();
      ipc->OnGetAreaCompensationRegion(id, k.choice % 6, scene.get(), k.Target());
    }),
    HV_ROW(OnGetImageCapability, "image_capability", {
      auto capability = Zeroed<ImageCapability>();
      ipc->OnGetImageCapability(id, capability.get(), k.choice & 1, k.choice & 2, k.choice & 4, k.channel,
                                k.device_type);
    }),
    HV_ROW(OnGetAiEnhanceCapability, "ai_enhance_capability", {
      auto capability = Zeroed<AICapability>();
      ipc->OnGetAiEnhanceCapability(id, capability.get(), k.channel, k.device_type);
    }),
    HV_SET(OnSetImageFlicker, "image"),

    // ---- OSD, privacy mask, ROI, lens mask ----
    HV_ROW(OnGetOsdItem, "OSD", {
      auto item = Zeroed<HvWOsdItem_s>();
      ipc->OnGetOsdItem(id, item.get(), (k.choice & 1) != 0 ? "chn2_date" : "date");
    }),
    HV_ROW(OnGetOsd, "OSD", {
      auto osd = Zeroed<HvWOsdInfo_s>();
      ipc->OnGetOsd(id, osd.get(), k.device_type == 0, ChannelIndex(k), k.count % (kOsdLabelMax + 2));
      for (const auto& text : osd->label_texts) RequireText(text);
    }),
    HV_ROW(OnGetOsdCapability, "osd_capability", {
      auto capability = Zeroed<HvWOsdCapability_s>();
      ipc->OnGetOsdCapability(id, capability.get(), 1, k.Target());
      for (const auto& text : capability->font_colors) RequireText(text);
    }),
    HV_ROW(OnGetCoverRegions, "cover", {
      auto info = Zeroed<HvWCoverRegionInfo_s>();
      ipc->OnGetCoverRegions(id, info.get(), k.Target());
    }),
    HV_INTS(OnGetCoverInfo, "cover", &v[0], id, k.row),
    HV_INTS(OnGetCoverRoi, "cover", &v[0], id, k.row),
    HV_ROW(OnGetRoi, "ROI", {
      auto main_roi = Zeroed<HvWRoiRegionInfo_s>();
      auto minor_roi = Zeroed<HvWRoiRegionInfo_s>();
      ipc->OnGetRoi(id, main_roi.get(), minor_roi.get());
    }),
    HV_INTS(OnGetLensMask, "lens_mask", id, &v[0], k.Target()),

    // ---- display, heat map, passenger flow, multicast ----
    HV_INTS(OnGetHeatmap, "heatmap", &v[0], &v[1], &v[2], id),
    HV_ROW(OnGetHeatmapValues, "heatmap", {
      Rows<int32_t> values(k.count);
      int32_t has = 0, max = 0;
      ipc->OnGetHeatmapValues(values.data(), k.count, &has, &max, id);
    }),
    HV_ROW(OnGetHeatmapConfig, "heatmap", {
      Rows<int32_t> channels(k.count);
      for (size_t i = 0; i < channels.size(); ++i) channels[i] = ListedChannel(k, i);
      int32_t enabled = 0;
      ipc->OnGetHeatmapConfig(&enabled, channels.data(), k.count, id);
    }),
    HV_ROW(OnGetPassengerFlowConfig, "passenger_flow", {
      Rows<int32_t> channels(k.count);
      for (size_t i = 0; i < channels.size(); ++i) channels[i] = ListedChannel(k, i);
      Rows<HvWPassengerFlowConfig_s> entries(k.count);
      ipc->OnGetPassengerFlowConfig(entries.data(), channels.data(), k.count, id);
    }),
    HV_ROW(OnGetPassengerFlowCount, "passenger_flow", {
      int64_t in = 0, out = 0;
      ipc->OnGetPassengerFlowCount(&in, &out, k.row, id);
    }),
    HV_ROW(OnGetMulticast, "multicast", {
      auto multicast = Zeroed<HvWMulticast_s>();
      ipc->OnGetMulticast(id, multicast.get(), k.choice % 3);
      RequireText(multicast->address);
    }),
    HV_INTS(OnGetDisplayPolling, "display", id, &v[0], &v[1]),
    HV_INTS(OnGetDisplayScreen, "display", id, &v[0], &v[1]),
    HV_INTS(OnGetScreensaver, "display", id, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]),
    HV_INTS(OnGetSmartAwake, "display", id, &v[0]),
    HV_ROW(OnGetScreensaverPictureInfo, "display", {
      std::vector<char> path(k.cap);
      Rows<int32_t[2]> pairs(k.count);
      int32_t next = 0;
      ipc->OnGetScreensaverPictureInfo(id, path.data(), path.size(), pairs.data(), k.count, &next);
      RequireText(path);
    }),

    // ---- audio ----
    HV_ROW(OnGetAudioConfig, "audio_config", {
      auto speaker = Zeroed<HvWAudioConfig_s>();
      auto microphone = Zeroed<HvWAudioConfig_s>();
      ipc->OnGetAudioConfig(id, (k.choice & 1) != 0 ? nullptr : speaker.get(), microphone.get());
      RequireText(microphone->sampling_rate);
    }),
    HV_ROW(OnGetAudioCapability, "audio_capability", {
      auto speaker = Zeroed<HvWSpeakerCapability_s>();
      auto microphone = Zeroed<HvWMicrophoneCapability_s>();
      ipc->OnGetAudioCapability(id, speaker.get(), (k.choice & 1) != 0 ? nullptr : microphone.get());
      RequireCount(speaker->sampling_rate_num, kAudioSamplingRateMax);
      RequireCount(speaker->decode_type_num, kAudioCodecMax);
      RequireCount(microphone->sampling_rate_num, kAudioSamplingRateMax);
      RequireCount(microphone->encode_type_num, kAudioCodecMax);
      RequireCount(microphone->bitrate_num, kAudioBitrateMax);
    }),
    HV_ROW(OnGetChannelMicrophoneCapability, "audio_capability", {
      auto config = Zeroed<HvWAudioConfig_s>();
      ipc->OnGetChannelMicrophoneCapability(id, config.get(), k.row);
    }),
    HV_ROW(OnGetChannelSpeakerCapability, "audio_capability", {
      auto config = Zeroed<HvWAudioConfig_s>();
      ipc->OnGetChannelSpeakerCapability(id, config.get(), k.row);
    }),
    HV_INTS(OnGetAudioAlarmClockCapability, "audio_alarm_clock_capability", &v[0], id),
    HV_INTS(OnGetAudioAlarmClockPlanCount, "audio_alarm_clock", &v[0], id),
    HV_ROW(OnGetAudioAlarmClockPlans, "audio_alarm_clock", {
      // As the task calls it: the count the reply holds, then the plans.
      int32_t count = 0;
      ipc->OnGetAudioAlarmClockPlanCount(&count, id);
      if ((k.choice & 1) != 0) count = k.count;
      std::vector<HvWAudioAlarmClockPlan_s> plans;
      ipc->OnGetAudioAlarmClockPlans(&plans, count, id);
      Require(plans.size() == static_cast<size_t>(count < 0 ? 0 : count));
      for (const HvWAudioAlarmClockPlan_s& p : plans) RequireText(p.comment);
    }),
    HV_ROW(OnGetAudioLibPresets, "audio_lib", {
      Rows<HvWAudioLibEntry_s> entries(k.count);
      ipc->OnGetAudioLibPresets(entries.data(), k.count, id);
    }),
    HV_ROW(OnGetAudioLibUserAudios, "audio_lib", {
      Rows<HvWAudioLibEntry_s> entries(k.count);
      ipc->OnGetAudioLibUserAudios(entries.data(), k.count, id);
    }),
    HV_ROW(OnGetGreeterPresets, "greeter", {
      Rows<HvWGreeterFile_s> files(k.count);
      ipc->OnGetGreeterPresets(files.data(), k.count, id);
    }),
    HV_ROW(OnGetGreeterUserAudios, "greeter", {
      Rows<HvWGreeterFile_s> files(k.count);
      ipc->OnGetGreeterUserAudios(files.data(), k.count, id);
    }),
    HV_INTS(OnGetGreeterCtrl, "greeter", &v[0], id, k.Target()),
    HV_ROW(OnGetGreeterAudio, "greeter", {
      auto audio = Zeroed<HvWGreeterAudio_s>();
      ipc->OnGetGreeterAudio(k.choice & 1, audio.get(), id, k.Target());
    }),
    HV_ROW(OnGetGreeterMute, "greeter", {
      auto mute = Zeroed<HvWGreeterMute_s>();
      ipc->OnGetGreeterMute(mute.get(), id, k.Target());
    }),
    HV_ROW(OnGetGreeterLine, "greeter", {
      auto line = Zeroed<HvWGreeterLine_s>();
      ipc->OnGetGreeterLine(line.get(), id, k.Target());
    }),
    HV_ROW(OnGetGreeterPlan, "greeter", {
      auto plan = Zeroed<HvWGreeterPlan_s>();
      int32_t enabled = 0;
      ipc->OnGetGreeterPlan(plan.get(), &enabled, id, k.Target());
    }),
    HV_ROW(OnGetGreeterConfig, "greeter audio_lib", {
      auto config = Zeroed<HvWGreeterConfig_s>();
      Rows<HvWGreeterFile_s> files(k.count);
      ipc->OnGetGreeterConfig(k.choice & 1, config.get(), files.data(), k.count, id, k.Target());
    }),
    HV_ROW(OnGetRingtones, "ringtone", {
      int32_t volume = 0, selected = 0;
      Rows<HvWRingTone_s> tones(k.count);
      ipc->OnGetRingtones(id, &volume, &selected, tones.data(), k.count);
    }),
    HV_INTS(OnGetVideoMessage, "video_message", &v[0], id),
    HV_INTS(OnGetVoiceControl, "voice_control", id, &v[0]),

    // ---- pan-tilt, motor and fish-eye ----
    HV_ROW(OnGetPtzCapability, "ptz", {
      auto block = Zeroed<PTZCapability>();
      ipc->OnGetPtzCapability(block.get(), id, k.channel, k.device_type);
    }),
    HV_ROW(OnGetMotorCapability, "motor", {
      auto block = Zeroed<MotorCapability>();
      ipc->OnGetMotorCapability(id, block.get(), k.channel, k.device_type);
    }),
    HV_INTS(OnGetMotorStatus, "motor", id, &v[0], &v[1], &v[2], &v[3], k.Target()),
    HV_ROW(OnGetFishEyeConfig, "fish_eye", {
      auto capability = Zeroed<HvWFishEyeCapability_s>();
      ipc->OnGetFishEyeConfig(id, capability.get(), k.channel, k.device_type);
      RequireCount(capability->set_mode_num, kFishEyeSetModeMax);
      RequireCount(capability->top_display_mode_num, kFishEyeTopModeMax);
      RequireCount(capability->wall_display_mode_num, kFishEyeWallModeMax);
    }),
    HV_ROW(OnGetPtzStatus, "ptz", {
      char pan[kPtzStatusTextLen] = "", tilt[kPtzStatusTextLen] = "", zoom[kPtzStatusTextLen] = "";
      ipc->OnGetPtzStatus(id, k.choice & 1, pan, tilt, zoom);
      RequireText(pan);
      RequireText(tilt);
      RequireText(zoom);
    }),
    HV_ROW(OnGetPresets, "preset", {
      std::vector<HvWPtzPreset_s> presets(kPtzPresetMax);
      int32_t count = -1;
      ipc->OnGetPresets(id, presets.data(), &count, k.Target());
      RequireCount(count, kPtzPresetMax);
    }),
    HV_ROW(OnGetTours, "tour", {
      std::vector<HvWPtzTourSummary_s> tours(kPtzTourMax);
      int32_t count = -1;
      ipc->OnGetTours(id, tours.data(), &count, k.Target());
      RequireCount(count, kPtzTourMax);
      for (int32_t i = 0; i < count; ++i) RequireText(tours[static_cast<size_t>(i)].name);
    }),
    HV_ROW(OnGetSpecificTours, "tour", {
      Rows<int32_t> ids(k.count);
      for (size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<int32_t>(i) + 1;
      Rows<HvWPtzTour_s> tours(k.count);
      ipc->OnGetSpecificTours(id, tours.data(), ids.data(), k.count, k.Target());
      for (const HvWPtzTour_s& t : tours) RequireCount(t.spot_count, kPtzTourSpotMax);
    }),
    HV_INTS(OnGetTourInfo, "tour", &v[0], &v[1], id, k.Target()),
    HV_ROW(OnGetScanTour, "tour", {
      auto tour = Zeroed<HvWScanTour_s>();
      ipc->OnGetScanTour(tour.get(), id, k.Target());
    }),
    HV_INTS(OnGetTargetTrack, "target_track", &v[0], (k.choice & 1) != 0 ? nullptr : &v[1], &v[2], id, k.Target()),
    HV_INTS(OnGetPlanAdvance, "plan_advance", id, v, k.Target()),
    HV_ROW(OnGetPtzPlanEntry, "ptz_plan", {
      auto entry = Zeroed<HvWPTZPLAN_s>();
      ipc->OnGetPtzPlanEntry(entry.get(), k.row, (k.choice & 1) != 0 ? "chn2_monday" : "monday", id);
    }),
    HV_ROW(ReadPtzFloat, "ptz", {
      float value = 0;
      ipc->ReadPtzFloat(&value, "speed_pan_max", "capability", id);
    }),
    HV_INTS(ReadPtzIntPair, "ptz", v, "park_time_range", "capability", id),
    HV_ROW(ReadPtzFloatPair, "ptz", {
      float pair[2] = {};
      ipc->ReadPtzFloatPair(pair, "position_pan_range", "capability", id);
    }),
    HV_ROW(OnAddTour, "tour", {
      std::vector<char> name(k.cap);
      ipc->OnAddTour(id, name.data(), name.size());
      RequireText(name);
    }),
    HV_ROW(OnSetPreset, "preset", {
      int32_t preset = 0;
      std::vector<char> name(k.cap);
      ipc->OnSetPreset(id, &preset, name.data(), name.size());
      RequireText(name);
    }),
    HV_ROW(OnGetParkConfig, "ptz", {
      auto config = Zeroed<HvWParkConfig_s>();
      ipc->OnGetParkConfig(id, config.get(), k.Target());
      RequireText(config->action_mode);
    }),

    // ---- storage, record plans, playback ----
    HV_ROW(OnGetSdCardInfo, "sd_manage", {
      std::vector<HvWDiskInfo_s> disks(kDiskRowsMax);
      int32_t count = -1;
      ipc->OnGetSdCardInfo(id, disks.data(), &count);
      RequireCount(count, kDiskRowsMax);
      for (const HvWDiskInfo_s& d : disks) RequireText(d.video_free_space);
    }),
    HV_ROW(OnGetHardDiskInfo, "harddisk_manage", {
      Rows<HvWDiskInfo_s> disks(k.count);
      int32_t count = -1;
      ipc->OnGetHardDiskInfo(id, disks.data(), &count, k.count);
      RequireCount(count, k.count);
    }),
    HV_INTS(OnGetFormatStatus, "harddisk_manage", id, &v[0], &v[1]),
    HV_ROW(OnGetHardDiskInfoByIndex, "harddisk_manage", {
      auto disk = Zeroed<HvWDiskInfo_s>();
      ipc->OnGetHardDiskInfoByIndex(id, k.row, disk.get());
      RequireText(disk->video_total_space);
    }),
    HV_ROW(OnGetRecordPlan, "record_plan", {
      Rows<int32_t> channels(k.count);
      for (size_t i = 0; i < channels.size(); ++i) channels[i] = ListedChannel(k, i);
      Rows<HvWRecordPlan_s> plans(k.count);
      ipc->OnGetRecordPlan(id, channels.data(), k.count, plans.data());
      for (const HvWRecordPlan_s& p : plans)
        for (const RecordPlanDay& d : p.days) RequireCount(d.count, kRecordPlanSegments);
    }),
    HV_ROW(OnGetUploadStrategy, "cloud_storage", {
      Rows<int32_t> modes(k.count);
      Rows<HvWPlan_s> schedules(k.count * kUploadStrategyDays);
      ipc->OnGetUploadStrategy(modes.data(), schedules.data(), id, k.count);
    }),
    HV_ROW(OnGetCondenseVideo, "download_capability", {
      int32_t intervals[kCondenseIntervalsMax] = {};
      int32_t count = -1;
      ipc->OnGetCondenseVideo(intervals, id, (k.choice & 1) != 0 ? nullptr : &count);
      if ((k.choice & 1) == 0) RequireCount(count, kCondenseIntervalsMax);
    }),
    HV_ROW(OnGetScaleCapability, "playback", {
      std::vector<HvWPlaybackScale_s> entries(kPlaybackScaleMax);
      int32_t count = -1;
      ipc->OnGetScaleCapability(id, entries.data(), &count);
      RequireCount(count, kPlaybackScaleMax);
    }),
    HV_INTS(OnGetFormatProgress, "harddisk_manage", id, &v[0], &v[1]),
    HV_INTS(OnGetHardDiskLoop, "harddisk_manage", id, &v[0]),
    HV_INTS(OnGetSdLoop, "sd_manage", id, &v[0]),
    HV_ROW(OnGetMediaFileItem, "media", {
      auto item = Zeroed<HvWMediaFileItem_s>();
      ipc->OnGetMediaFileItem(id, k.row, item.get());
      RequireText(item->file_id);
    }),
    HV_INTS(OnGetRestNum, "media", id, &v[0]),
    HV_INTS(OnGetTotalNum, "media", id, &v[0]),
    HV_INTS(OnGetEventListItem, "playback", id, k.row, &v[0], &v[1], &v[2], &v[3]),
    HV_INTS(OnGetSearchVideoResult, "playback", id, k.row, &v[0], &v[1], &v[2]),
    HV_ROW(OnGetSearchResultDate, "playback", {
      int64_t time = 0;
      ipc->OnGetSearchResultDate(id, k.row, &time);
    }),

    // ---- face and people galleries ----
    HV_INTS(OnGetFaceComparison, "face_comparison", id, &v[0], &v[1], &v[2]),
    HV_INTS(OnGetTotalFaceNum, "face_comparison", id, &v[0]),
    HV_ROW(OnGetGroupFaces, "face_comparison", {
      Rows<HvWFaceComparisonFaceInfo_s> faces(k.count);
      ipc->OnGetGroupFaces(id, k.choice & 1, k.count, faces.data());
      for (const HvWFaceComparisonFaceInfo_s& f : faces) RequireText(f.name);
    }),
    HV_ROW(OnGetFaceGroupInfo, "face_group", {
      auto group = Zeroed<HvWFaceGroupInfo_s>();
      ipc->OnGetFaceGroupInfo(k.choice & 1, group.get(), id);
      RequireText(group->group_name);
    }),
    HV_INTS(OnGetFaceGallery, "face_gallery", &v[0], &v[1], id),
    HV_ROW(OnGetFamilyFaces, "face_gallery", {
      Rows<HvWFaceInfo_s> faces(k.count);
      ipc->OnGetFamilyFaces(faces.data(), k.count, id);
    }),
    HV_ROW(OnGetFamilyFace, "face_gallery", {
      auto face = Zeroed<HvWFaceInfo_s>();
      ipc->OnGetFamilyFace(k.row, face.get(), id);
    }),
    HV_ROW(OnGetStrangeFaces, "face_gallery", {
      Rows<HvWFaceInfo_s> faces(k.count);
      ipc->OnGetStrangeFaces(faces.data(), k.count, id);
    }),
    HV_ROW(OnGetStrangeFaceInfo, "face_gallery", {
      auto face = Zeroed<HvWFaceInfo_s>();
      ipc->OnGetStrangeFaceInfo(face.get(), id);
    }),
    HV_ROW(OnGetFaceVideoList, "face_gallery", {
      Rows<HvWVideoClip_s> clips(k.count);
      int32_t rest = 0;
      ipc->OnGetFaceVideoList(&rest, clips.data(), id, k.count);
    }),
    HV_ROW(OnGetFaceMedia, "face_gallery", {
      Rows<HvWVideoClip_s> clips(k.count);
      Rows<HvWFaceInfo_s> family(k.count), strange(k.count);
      int32_t family_count = -1, strange_count = -1, rest = 0;
      ipc->OnGetFaceMedia(&family_count, &strange_count, &rest, clips.data(), family.data(), strange.data(), id,
                          k.count);
      RequireCount(family_count, k.count);
      RequireCount(strange_count, k.count);
    }),
    HV_ROW(OnGetFaceMediaDates, "face_gallery", {
      Rows<char[kGalleryDateTextLen]> dates(k.count);
      ipc->OnGetFaceMediaDates(dates.data(), k.count, id);
    }),
    HV_ROW(OnGetFaceIds, "face_gallery", {
      Rows<int32_t> ids(k.count);
      ipc->OnGetFaceIds(id, ids.data(), k.count, k.choice & 1);
    }),
    HV_INTS(OnGetPeopleGallery, "people_gallery", &v[0], id),
    HV_ROW(OnGetPeopleAttrCapability, "people_gallery", {
      auto attr = Zeroed<HvWPeopleAttr_s>();
      ipc->OnGetPeopleAttrCapability(attr.get(), id);
      RequireCount(attr->upper_cloth_color_count, 10);
      RequireCount(attr->lower_cloth_type_count, 6);
    }),
    HV_ROW(OnGetLatestDay, "people_gallery", {
      std::vector<char> day(k.cap);
      int32_t total = 0;
      ipc->OnGetLatestDay(day.data(), day.size(), &total, id);
      RequireText(day);
    }),
    HV_ROW(OnGetPeopleDateList, "people_gallery", {
      Rows<char[kGalleryDateTextLen]> dates(k.count);
      int32_t total = 0, rest = 0;
      ipc->OnGetPeopleDateList(dates.data(), k.count, &total, &rest, id);
    }),
    HV_ROW(OnGetPeopleList, "people_gallery", {
      Rows<HvWPeopleInfo_s> people(k.count);
      ipc->OnGetPeopleList(people.data(), k.count, id);
    }),
    HV_ROW(OnGetMergedPeopleInfo, "people_gallery", {
      auto person = Zeroed<HvWPeopleInfo_s>();
      ipc->OnGetMergedPeopleInfo(person.get(), id);
    }),
    HV_ROW(OnGetPeopleVideoList, "people_gallery", {
      Rows<HvWVideoClip_s> clips(k.count);
      int32_t total = 0, rest = 0;
      ipc->OnGetPeopleVideoList(clips.data(), k.count, &total, &rest, id);
    }),
};
// clang-format on

#undef HV_INTS
#undef HV_ROW
#undef HV_KIND_ROW
#undef HV_SWITCH
#undef HV_SWITCH2
#undef HV_NOTIFY
#undef HV_REGIONS
#undef HV_SET

// Counts rows and not distinct readers, since some names appear twice, so it is the bound for an
// index into the table but not for a comparison with the number of declared readers. It can be
// constexpr although the table is only const, because sizeof needs the array's type and never
// reads its entries. It follows by itself when a row is added.
constexpr size_t kReaderRowCount = sizeof kReaderRows / sizeof kReaderRows[0];

}  // namespace fuzz
