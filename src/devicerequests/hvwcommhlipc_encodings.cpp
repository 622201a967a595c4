// Value encodings the request methods share: weekday schedule lists, float
// values, optional key lists, per-channel section lists, frame-rate codes and
// the fixed section names. Numbers are written and read without the process
// locale (the program runs under Qt, which sets it from the environment).
#include "devicemodel/hvwcommhlipc.h"

#include <charconv>
#include <cstring>
#include <string>

#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/num_parse.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_ENGINE;
constexpr double kUnsetFloat = -65535.0;

// Appends text to out (capacity cap, terminated); false when it does not fit.
bool AppendBounded(char* out, size_t cap, size_t* used, const char* text) {
  size_t n = strlen(text);
  if (*used + n + 1 > cap) return false;
  memcpy(out + *used, text, n + 1);
  *used += n;
  return true;
}

// Writes "[" + each entry + "]" (entries separated by ","), or "[" + empty + "]".
template <typename Entry, typename Format>
int FormatDayList(char* out, size_t cap, const Entry* entries, int32_t count, const char* empty, Format format) {
  if (out == nullptr || cap == 0) return -1;
  out[0] = '\0';
  size_t used = 0;
  bool ok = AppendBounded(out, cap, &used, "[");
  if (entries == nullptr || count <= 0) {
    ok = ok && AppendBounded(out, cap, &used, empty);
  } else {
    for (int32_t i = 0; ok && i < count; ++i) {
      char entry[96];
      format(entries[i], entry, sizeof entry);
      ok = (i == 0 || AppendBounded(out, cap, &used, ",")) && AppendBounded(out, cap, &used, entry);
    }
  }
  ok = ok && AppendBounded(out, cap, &used, "]");
  if (!ok) out[0] = '\0';
  return ok ? 0 : -1;
}

// Reads exactly two decimal digits at *p.
bool TwoDigits(const char** p, int32_t* out) {
  const char* s = *p;
  if (s[0] < '0' || s[0] > '9' || s[1] < '0' || s[1] > '9') return false;
  *out = (s[0] - '0') * 10 + (s[1] - '0');
  *p = s + 2;
  return true;
}

// Reads a quoted "hhmm-hhmm" at the start of piece (after blanks); with type,
// also ":<number>" before the closing quote. Anything after the quote (the
// list's "]") is ignored.
bool ReadRange(const char* piece, int32_t fields[5], bool typed) {
  const char* p = piece;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p++ != '"') return false;
  if (!TwoDigits(&p, &fields[0]) || !TwoDigits(&p, &fields[1]) || *p++ != '-' || !TwoDigits(&p, &fields[2]) ||
      !TwoDigits(&p, &fields[3]))
    return false;
  if (typed) {
    if (*p++ != ':') return false;
    int64_t type = 0;
    size_t used = 0;
    if (num_parse_i64_prefix(p, INT32_MIN, INT32_MAX, &type, &used) != NUM_PARSE_OK) return false;
    fields[4] = static_cast<int32_t>(type);
    p += used;
  }
  return *p == '"';
}

// Splits the day text after its first character ("[") at "," and reads each
// piece into out; stops after max entries with an overflow line.
template <typename Entry, typename Store>
int ParseDayList(const char* text, Entry* out, int32_t cap, bool typed, Store store) {
  const int32_t max = typed ? kPlanRangeMax : kScheduleRangeMax;
  if (text == nullptr || out == nullptr || cap <= 0 || text[0] == '\0') return 0;
  const int32_t limit = cap < max ? cap : max;
  std::string rest(text + 1);
  int32_t n = 0;
  size_t pos = 0;
  while (pos <= rest.size()) {
    size_t comma = rest.find(',', pos);
    std::string piece = rest.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    pos = comma == std::string::npos ? rest.size() + 1 : comma + 1;
    if (n >= limit) {
      if (typed)
        hvwlog_print(kLogModule, HVLOG_ERROR, "plan index overflow, stop\n");
      else
        hvwlog_print(kLogModule, HVLOG_ERROR, "schedule index overflow, stop\n");
      break;
    }
    int32_t fields[5] = {0, 0, 0, 0, 0};
    if (!ReadRange(piece.c_str(), fields, typed)) {
      if (typed)
        hvwlog_print(kLogModule, HVLOG_ERROR, "plan parse error, [%s]\n", piece.c_str());
      else
        hvwlog_print(kLogModule, HVLOG_ERROR, "schedule parse error, [%s]\n", piece.c_str());
      continue;
    }
    store(fields, &out[n]);
    ++n;
  }
  return n;
}

// "%.6f" of value without the locale; false when it does not fit.
bool FixedSix(double value, char* out, size_t cap) {
  std::to_chars_result r = std::to_chars(out, out + cap - 1, value, std::chars_format::fixed, 6);
  if (r.ec != std::errc()) return false;
  *r.ptr = '\0';
  return true;
}

}  // namespace

// ---- weekday schedules ----

int HVWCOMMHLIPC::FormatWeekSchedule(char* out, size_t cap, const HvWPlan_s* plans, int32_t count) {
  return FormatDayList(out, cap, plans, count, "\"0000-0000:0\"", [](const HvWPlan_s& p, char* e, size_t n) {
    str_format_bounded(e, n, "\"%02d%02d-%02d%02d:%d\"", static_cast<int>(p.start_hour),
                       static_cast<int>(p.start_minute), static_cast<int>(p.end_hour), static_cast<int>(p.end_minute),
                       static_cast<int>(p.type));
  });
}

int HVWCOMMHLIPC::FormatTimeRanges(char* out, size_t cap, const HvWTimeRange_s* ranges, int32_t count) {
  return FormatDayList(out, cap, ranges, count, "\"0000-0000\"", [](const HvWTimeRange_s& r, char* e, size_t n) {
    str_format_bounded(e, n, "\"%02d%02d-%02d%02d\"", static_cast<int>(r.start_hour), static_cast<int>(r.start_minute),
                       static_cast<int>(r.end_hour), static_cast<int>(r.end_minute));
  });
}

int HVWCOMMHLIPC::ParseWeekSchedule(const char* text, HvWTimeRange_s* out, int32_t cap) {
  return ParseDayList(text, out, cap, false, [](const int32_t f[5], HvWTimeRange_s* r) {
    *r = HvWTimeRange_s{f[0], f[1], f[2], f[3]};
  });
}

int HVWCOMMHLIPC::ParsePlanSchedule(const char* text, HvWPlan_s* out, int32_t cap) {
  return ParseDayList(text, out, cap, true, [](const int32_t f[5], HvWPlan_s* p) {
    *p = HvWPlan_s{f[0], f[1], f[2], f[3], f[4]};
  });
}

// ---- template pieces ----

int HVWCOMMHLIPC::SetFloatValue(std::string* tmpl, int32_t comm_id, double value, const char* key, const char* section,
                                const char* module) {
  if (value == kUnsetFloat) return 0;
  char text[64];
  if (!FixedSix(value, text, sizeof text) || engine_ == nullptr) return -1;
  int rc = engine_->SetValueCharInGroup(comm_id, text, key, section, module);
  if (tmpl != nullptr && key != nullptr) {
    *tmpl += key;
    *tmpl += " ";
  }
  return rc;
}

int HVWCOMMHLIPC::AppendOptionalKeys(std::string* tmpl, int first_given, int second_given, const char* first_key,
                                     const char* second_key) {
  if (tmpl == nullptr) return -1;
  if (first_given) *tmpl += first_key != nullptr ? first_key : "";
  if (first_given && second_given) *tmpl += " ";
  if (second_given) *tmpl += second_key != nullptr ? second_key : "";
  return first_given || second_given ? 0 : -1;
}

int HVWCOMMHLIPC::AppendChannelSections(std::string* tmpl, const int32_t* channels, int32_t count, const char* format) {
  if (tmpl == nullptr || format == nullptr) return -1;
  const char* mark = strstr(format, "%d");
  if (mark == nullptr) return -1;
  for (int32_t i = 0; channels != nullptr && i < count; ++i) {
    // Counted in 64 bits: the last 32-bit channel has a number too.
    const int64_t number = channels[i] < 0 ? 1 : static_cast<int64_t>(channels[i]) + 1;
    tmpl->append(format, static_cast<size_t>(mark - format));
    *tmpl += std::to_string(number);
    *tmpl += mark + 2;
  }
  return 0;
}

// ---- codes and fixed names ----

int32_t HVWCOMMHLIPC::FrameRateToCode(int32_t fps) {
  static const int32_t kCoded[] = {1, 2, 4, 5, 8, 10, 20, 25, 30};
  for (int32_t rate : kCoded)
    if (fps == rate) return 65536 + rate;
  return 65536 + 15;
}

const char* HVWCOMMHLIPC::SceneSectionName(int32_t scene) {
  static const char* const kNames[] = {"common", "day", "night", "autoday", "autonight", "shedday", "shednight"};
  return scene >= 0 && scene <= 6 ? kNames[scene] : kNames[0];
}

const char* HVWCOMMHLIPC::AreaCompensationSectionName(int32_t scene) {
  switch (scene) {
    case 3:
      return "autoday_area_compensation_region_info";
    case 4:
      return "autonight_area_compensation_region_info";
    case 5:
      return "shedday_area_compensation_region_info";
    case 6:
      return "shednight_area_compensation_region_info";
    default:
      return "common_area_compensation_region_info";
  }
}

const char* HVWCOMMHLIPC::ConfigPartName(int32_t part) {
  static const char* const kNames[] = {"image", "OSD",      "video",        "ROI",
                                       "upnpc", "firewall", "privacy_mask", "audio_config"};
  return part >= 0 && part <= 7 ? kNames[part] : kNames[0];
}
