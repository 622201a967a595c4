// Device request templates and value encodings: a template expanded for a
// channel and parsed by the engine against the delivered dictionary, section
// names for a channel, weekday schedule texts read (and what was read written
// and read again), per-channel section lists, float values and the code and
// name tables, over hostile texts and channel values.
//
// Input: two bytes pick the module, one byte the target (bits 0-2 a small
// channel, bit 3 the device type, bit 4: the channel is the next four bytes
// as they are), one byte the size of a section-name buffer, one byte the
// room of a schedule; then three texts, each ended by a NUL byte: the
// template, a day's schedule text and a section format; then a float's eight
// bytes and channel numbers (four bytes each).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "comm/comm_config.h"
#include "comm/hvwcommunication.h"
#include "comm/internal/comm_method.h"
#include "devicemodel/detection_records.h"
#include "devicemodel/hvwcommhlipc.h"
#include "devicemodel/time_plan.h"
#include "devicerequests/schema/device_schema.h"
#include "fuzz_input.h"

namespace {

struct Dictionary {
  Dictionary() {
    if (devicerequests::LoadDeviceSchema(&schema) != 0) __builtin_trap();
  }
  CommConfig schema;
};

void Require(bool ok) {
  if (!ok) __builtin_trap();
}

// The next piece of the rest: up to the next NUL byte (dropped).
std::string NextPiece(std::string* rest) {
  const size_t nul = rest->find('\0');
  std::string piece = rest->substr(0, nul);
  rest->erase(0, nul == std::string::npos ? std::string::npos : nul + 1);
  return piece;
}

int32_t Int32At(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
  return static_cast<int32_t>(v);
}

// A day read, written and read again gives the same ranges.
void Schedules(const std::string& text, int32_t room) {
  std::vector<HvWTimeRange_s> ranges(static_cast<size_t>(room) + 1);
  const int n = HVWCOMMHLIPC::ParseWeekSchedule(text.c_str(), ranges.data(), room);
  Require(n >= 0 && n <= room && n <= kScheduleRangeMax);
  char day[1024];
  if (n > 0 && HVWCOMMHLIPC::FormatTimeRanges(day, sizeof day, ranges.data(), n) == 0) {
    std::vector<HvWTimeRange_s> again(static_cast<size_t>(n));
    Require(HVWCOMMHLIPC::ParseWeekSchedule(day, again.data(), n) == n);
    Require(memcmp(again.data(), ranges.data(), sizeof(HvWTimeRange_s) * static_cast<size_t>(n)) == 0);
  }
  std::vector<HvWPlan_s> plans(static_cast<size_t>(room) + 1);
  const int m = HVWCOMMHLIPC::ParsePlanSchedule(text.c_str(), plans.data(), room);
  Require(m >= 0 && m <= room && m <= kPlanRangeMax);
  if (m > 0 && HVWCOMMHLIPC::FormatWeekSchedule(day, sizeof day, plans.data(), m) == 0) {
    std::vector<HvWPlan_s> again(static_cast<size_t>(m));
    Require(HVWCOMMHLIPC::ParsePlanSchedule(day, again.data(), m) == m);
    Require(memcmp(again.data(), plans.data(), sizeof(HvWPlan_s) * static_cast<size_t>(m)) == 0);
  }
  // Into a buffer too small for the list: refused, never written past.
  char small[16];
  HVWCOMMHLIPC::FormatTimeRanges(small, sizeof small, ranges.data(), n);
  Require(memchr(small, '\0', sizeof small) != nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Dictionary dictionary;
  fuzz::Input in(data, size);
  const int32_t modules = dictionary.schema.GetCommCount();
  const int pick = static_cast<int>((in.Byte() | in.Byte() << 8) % static_cast<uint32_t>(modules));
  const char* module = dictionary.schema.GetCommName(pick);
  const uint8_t where = in.Byte();
  int32_t channel = (where & 7) == 0 ? -1 : (where & 7);
  if ((where & 0x10) != 0) channel = Int32At(in.Bytes(4) + std::string(4, '\0'), 0);
  const IpcRequestTarget target(0, channel, (where >> 3) & 1);
  const size_t name_cap = 1 + in.Byte();
  const int32_t room = in.Byte() % 32;
  std::string rest = in.Rest();
  const std::string tmpl = NextPiece(&rest);
  const std::string day = NextPiece(&rest);
  const std::string format = NextPiece(&rest);
  double value = 0;
  if (rest.size() >= sizeof value) {
    memcpy(&value, rest.data(), sizeof value);
    rest.erase(0, sizeof value);
  }

  HVWCOMMHLIPC ipc(nullptr, &dictionary.schema, "127.0.0.1", 80, HVWCOMMHLIPC_PROTOCOL_HTTP);
  HVWCOMMUNICATION* engine = ipc.GetComm();
  if (engine == nullptr || module == nullptr) return 0;

  // The template as the dispatcher expands it, then as the engine reads it.
  std::string expanded;
  if (ipc.ExpandTemplate(&expanded, module, tmpl.c_str(), target) == 0) {
    CommMethod* m = comm_method_new();
    if (m != nullptr) engine->ParseMethod(m, expanded.c_str(), module);
    comm_method_delete(m);
  }

  // Section names for the channel, into a buffer of the caller's size.
  std::vector<char> name(name_cap);
  HVWCOMMHLIPC::ChannelSectionName(name.data(), name.size(), tmpl.c_str(), channel, target.device_type);
  Require(memchr(name.data(), '\0', name.size()) != nullptr);
  ipc.ChannelSectionOf(name.data(), name.size(), module, tmpl.c_str(), channel, target.device_type);
  Require(memchr(name.data(), '\0', name.size()) != nullptr);

  Schedules(day, room);

  std::vector<int32_t> channels;
  for (size_t at = 0; at + 4 <= rest.size(); at += 4) channels.push_back(Int32At(rest, at));
  std::string sections;
  HVWCOMMHLIPC::AppendChannelSections(&sections, channels.data(), static_cast<int32_t>(channels.size()),
                                      format.c_str());
  HVWCOMMHLIPC::AppendOptionalKeys(&sections, where & 0x20, where & 0x40, tmpl.c_str(), day.c_str());

  std::string keys;
  const int32_t id = HVWCOMMUNICATION::NewCommID();
  ipc.SetFloatValue(&keys, id, value, tmpl.c_str(), day.empty() ? nullptr : day.c_str(), module);
  HVWCOMMUNICATION::ReleaseReplyValues(id);

  HVWCOMMHLIPC::FrameRateToCode(channel);
  Require(HVWCOMMHLIPC::SceneSectionName(channel) != nullptr);
  Require(HVWCOMMHLIPC::AreaCompensationSectionName(channel) != nullptr);
  Require(HVWCOMMHLIPC::ConfigPartName(channel) != nullptr);
  return 0;
}
