/*
 * Reads the values of one reply from the engine's store by key, section, comm id and module. In,
 * InChannel and InOwnChannel choose the section for the reads that follow, so they come first.
 * Reads pass their outcome to Note, whose two flags feed result() and AnyFound(). Numbers sent as
 * text go through NumberText and are noted once, after conversion. Counts and RowNumber bypass
 * Note and leave the outcome alone.
 */
#include "devicereaders/ipc_reply.h"

#include <charconv>
#include <cstring>

#include "comm/hvwcommunication.h"
#include "util/hvwlog.h"
#include "util/num_parse.h"

namespace {
constexpr int kLogModule = HVLOG_MODULE_ENGINE;
// The longest number texts a reply carries: a 64-bit value and its sign; a
// real number as a device writes one ("%f" of a large value).
constexpr size_t kNumberTextLen = 24;
constexpr size_t kRealTextLen = 64;
}  // namespace

// A null ipc leaves engine_ null, which makes Usable() false: reads then miss and counts give 0
// without touching the engine. The module name is copied, while ipc and engine are only borrowed.
IpcReply::IpcReply(HVWCOMMHLIPC* ipc, int32_t comm_id, const char* module)
    : ipc_(ipc),
      engine_(ipc != nullptr ? ipc->GetComm() : nullptr),
      comm_id_(comm_id),
      module_(module != nullptr ? module : "") {}

IpcReply& IpcReply::In(const char* section) {
  section_ = section != nullptr ? section : "";
  no_section_ = false;
  return *this;
}

IpcReply& IpcReply::InChannel(const char* section, const IpcRequestTarget& target) {
  return InChannel(section, target.channel, target.device_type);
}

IpcReply& IpcReply::InChannel(const char* section, int32_t channel, int32_t device_type) {
  char name[COMM_NAME_LEN * 2];
  if (section == nullptr || ipc_ == nullptr) return In(section);
  if (module_.empty()) {
    // Without the module the schema cannot tell whether the copy exists.
    hvwlog_print(kLogModule, HVLOG_ERROR, "IpcReply:: per-channel section [%s] read without its module\n", section);
    return In(section);
  }
  if (ipc_->ChannelSectionOf(name, sizeof name, module_.c_str(), section, channel, device_type) != 0) {
    // No copy for this channel: the plain section would be channel 1's data.
    In(nullptr);
    // Set after In(), which clears it. With section_ now empty and the flag unset, later reads
    // would look among the module's top-level keys.
    no_section_ = true;
    return *this;
  }
  // In() copies the name into section_, so the local buffer may end with this call.
  return In(name);
}

// Lets InChannel choose first, then compares its choice with the channel's own name, which
// ChannelSectionName builds without the module. If InChannel kept plain "x" for channel 3 where
// the own name is "chn3_x", the two differ and every later read misses.
IpcReply& IpcReply::InOwnChannel(const char* section, const IpcRequestTarget& target) {
  InChannel(section, target);
  char own[COMM_NAME_LEN * 2];
  if (no_section_ || section == nullptr) return *this;
  if (HVWCOMMHLIPC::ChannelSectionName(own, sizeof own, section, target.channel, target.device_type) != 0 ||
      section_ != own) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IpcReply:: [%s] has no section for channel %d\n", section,
                 static_cast<int>(target.channel));
    In(nullptr);
    no_section_ = true;
  }
  return *this;
}

// Neither flag is ever cleared, so one hit and one miss give result() -1 and AnyFound() 0, in
// either order.
int IpcReply::Note(int rc) {
  // The engine's text getters answer 1 for a text cut to its field: still found.
  if (rc < 0) {
    missed_ = true;
    return -1;
  }
  found_ = true;
  return 0;
}

int IpcReply::IntAt(const char* key, int32_t index, int32_t* out) {
  // An unusable reply or null argument is noted as a miss before the engine is asked, so it shows
  // in result().
  if (!Usable() || key == nullptr || out == nullptr) return Note(-1);
  return Note(engine_->GetValueIntInGroupByIndex(out, index, key, Group(), comm_id_, Module()));
}

int IpcReply::LongAt(const char* key, int32_t index, int64_t* out) {
  if (!Usable() || key == nullptr || out == nullptr) return Note(-1);
  return Note(engine_->GetValueLongInGroupByIndex(out, index, key, Group(), comm_id_, Module()));
}

int IpcReply::TextAt(const char* key, int32_t index, char* out, size_t cap) {
  if (!Usable() || key == nullptr || out == nullptr || cap == 0) return Note(-1);
  return Note(engine_->GetValueCharInGroupByIndex(out, cap, index, key, Group(), comm_id_, Module()));
}

int IpcReply::IntInRow(const char* key, int32_t row, int32_t element, int32_t* out) {
  if (!Usable() || key == nullptr || out == nullptr) return Note(-1);
  return Note(engine_->GetValueIntInGroupBySubkey(out, row, element, key, Group(), comm_id_, Module()));
}

int IpcReply::TextInRow(const char* key, int32_t row, int32_t element, char* out, size_t cap) {
  if (!Usable() || key == nullptr || out == nullptr || cap == 0) return Note(-1);
  return Note(engine_->GetValueCharInGroupBySubkey(out, cap, row, element, key, Group(), comm_id_, Module()));
}

// Accepts only 0 from the engine, where Note also takes 1: the first digits of a cut number would
// parse as a different value. It doesn't call Note, so a conversion is noted once, by its caller.
int IpcReply::NumberText(const char* key, int32_t index, char* buf, size_t cap) {
  if (!Usable() || key == nullptr) return -1;
  return engine_->GetValueCharInGroupByIndex(buf, cap, index, key, Group(), comm_id_, Module()) == 0 ? 0 : -1;
}

// Parses into a local, so *out changes only when both the fetch and the conversion succeed;
// "2147483648" is out of range and counts as missing. A null out is tested first, before the value
// is fetched.
int IpcReply::IntFromText(const char* key, int32_t index, int32_t* out) {
  char text[kNumberTextLen] = "";
  int32_t value = 0;
  if (out == nullptr || NumberText(key, index, text, sizeof text) != 0 ||
      num_parse_i32_text(text, INT32_MIN, INT32_MAX, &value) != NUM_PARSE_OK)
    return Note(-1);
  *out = value;
  return Note(0);
}

int IpcReply::LongFromText(const char* key, int32_t index, int64_t* out) {
  char text[kNumberTextLen] = "";
  int64_t value = 0;
  if (out == nullptr || NumberText(key, index, text, sizeof text) != 0 ||
      num_parse_i64_text(text, INT64_MIN, INT64_MAX, &value) != NUM_PARSE_OK)
    return Note(-1);
  *out = value;
  return Note(0);
}

int IpcReply::DoubleFromText(const char* key, int32_t index, double* out) {
  char text[kRealTextLen] = "";
  if (out == nullptr || NumberText(key, index, text, sizeof text) != 0) return Note(-1);
  const char* end = text + strlen(text);
  // from_chars takes no '+' and never the locale's decimal point.
  const char* start = text[0] == '+' ? text + 1 : text;
  double value = 0;
  const std::from_chars_result r = std::from_chars(start, end, value, std::chars_format::general);
  // from_chars stops at the first character it cannot use, so r.ptr must reach the end: "12.5x" is
  // refused. start == end covers "" and a lone "+".
  if (start == end || r.ec != std::errc() || r.ptr != end) return Note(-1);
  *out = value;
  return Note(0);
}

// Returns its code directly, so a row without a number does not turn result() to -1.
int IpcReply::RowNumber(const char* key, int32_t index, int32_t* out) const {
  if (!Usable() || key == nullptr || out == nullptr) return -1;
  return engine_->GetValueIntByInstanceSuffix(out, index, key, Group(), comm_id_, Module()) == 0 ? 0 : -1;
}

int32_t IpcReply::Count(const char* key) const {
  if (!Usable() || key == nullptr) return 0;
  const int n = section_.empty() ? engine_->GetValueCount(key, comm_id_, Module())
                                 : engine_->GetValueCountInGroup(key, section_.c_str(), comm_id_, Module());
  // A negative engine answer becomes 0, so callers can use the count as a loop bound.
  return n > 0 ? n : 0;
}

// With 11 values and a cap of 8 this gives 8; a cap of 0 or less gives 0, never a negative count.
int32_t IpcReply::CountUpTo(const char* key, int32_t cap) const {
  const int32_t n = Count(key);
  if (cap <= 0) return 0;
  return n < cap ? n : cap;
}

// A negative row means a plain list and goes to Count. Row 0 and up needs a named section, so an
// empty section_ gives 0.
int32_t IpcReply::CountInRow(const char* key, int32_t row) const {
  if (row < 0) return Count(key);
  if (!Usable() || key == nullptr || section_.empty()) return 0;
  const int n = engine_->GetValueCountInGroupBySubkey(row, key, section_.c_str(), comm_id_, Module());
  return n > 0 ? n : 0;
}
