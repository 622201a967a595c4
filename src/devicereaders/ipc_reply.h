// IpcReply: how a reader of HVWCOMMHLIPC takes the values of one device reply
// out of the device object's engine into caller records. Every reader is
// written with it and states only what it reads; the reading rules live here.
//
//   int HVWCOMMHLIPC::OnGetParkConfig(int32_t comm_id, HvWParkConfig_s* config,
//                                     IpcRequestTarget target) {
//     if (config == nullptr) return -1;
//     IpcReply r(this, comm_id, "ptz");
//     r.InChannel("park_config", target);         // chn<N>_park_config where the module has it
//     r.Int("enabled", &config->enabled);         // one read per field, in field order
//     r.Int("park_time", &config->park_time);
//     r.Text("action_mode", config->action_mode); // bounded by the field's width
//     r.Int("action_id", &config->action_id);
//     return r.result();                          // 0 when every value was found, else -1
//   }
//
// The conventions every reader follows:
// - Null outputs: a reader returns -1 at once for a null output record;
//   readers with optional outputs skip the null ones themselves (a read given a
//   null output is a misuse: it takes nothing and counts as missing).
// - One read per value: each reply value can be taken once. A second reader of
//   the same comm id finds nothing; counting (Count) takes nothing. A task that
//   needs a value twice keeps its own copy.
// - Missing values: a read that finds nothing leaves its field as the caller
//   set it; callers zero records first (or pre-set what they must tell apart).
// - Result: result() is 0 when every read found its value, else -1 (the OR of
//   the getter results). A reader whose Part says otherwise says so in its
//   declaration: AnyFound() for "0 as soon as one was found", or a fixed 0.
// - Texts: cut to the field's width and always terminated; a cut still counts
//   as found. Use the array form (Text(key, field)) so the width comes from the
//   field; pass a capacity only for caller buffers.
// - Numbers sent as text (times, ids, floats) become numbers only through the
//   checked conversions (IntFromText, LongFromText, DoubleFromText); a text
//   that is no number counts as missing and leaves the field.
// - Lists and tables: take the count (Count / CountUpTo, which caps it at the
//   record's capacity), store the capped count, then read rows by index.
// - Sections: In() names a section (null: the module's top-level keys);
//   InChannel() names per-channel data the way the request named it (the
//   chn<N>_ copy for channel 2 and up of a camera); for a channel the section
//   has no copy for, every read misses (the plain section is channel 1's).
// - Module: null means the module the comm id was sent with; name it when the
//   section is per-channel. A reply of several modules is read with one
//   IpcReply per module.
// Thread-safety: a small value on the reader's thread. It takes no lock; the
// engine's value store locks inside each read, so readers may run under the
// device-list lock (order: device list, then engine locks, never the reverse).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "devicemodel/hvwcommhlipc.h"

class IpcReply {
 public:
  IpcReply(HVWCOMMHLIPC* ipc, int32_t comm_id, const char* module = nullptr);

  // ---- where the next reads look ----
  // A section of the module; null or "" the module's top-level keys.
  IpcReply& In(const char* section);
  // The per-channel copy of a section for the target (needs the module).
  IpcReply& InChannel(const char* section, const IpcRequestTarget& target);
  IpcReply& InChannel(const char* section, int32_t channel, int32_t device_type);
  // Like InChannel for a section that holds the channel's own data even where
  // the module keeps no per-channel copies (the requests refuse such channels
  // alike): a camera channel 2 and up without its copy reads nothing.
  IpcReply& InOwnChannel(const char* section, const IpcRequestTarget& target);
  const std::string& section() const { return section_; }

  // ---- reads: 0 found, -1 not (the output untouched) ----
  int Int(const char* key, int32_t* out) { return IntAt(key, -1, out); }
  int Long(const char* key, int64_t* out) { return LongAt(key, -1, out); }
  int Text(const char* key, char* out, size_t cap) { return TextAt(key, -1, out, cap); }
  template <size_t N>
  int Text(const char* key, char (&field)[N]) {
    return TextAt(key, -1, field, N);
  }
  // Row `index` of a table section, or element `index` of a list key.
  int IntAt(const char* key, int32_t index, int32_t* out);
  int LongAt(const char* key, int32_t index, int64_t* out);
  int TextAt(const char* key, int32_t index, char* out, size_t cap);
  template <size_t N>
  int TextAt(const char* key, int32_t index, char (&field)[N]) {
    return TextAt(key, index, field, N);
  }
  // Element `element` of list key inside row `row` of a table section (row -1:
  // the list of a plain section, as IntAt/TextAt).
  int IntInRow(const char* key, int32_t row, int32_t element, int32_t* out);
  int TextInRow(const char* key, int32_t row, int32_t element, char* out, size_t cap);
  // Texts that hold numbers, converted only when the whole text is one: a
  // decimal integer (an optional '-' and digits) in the output's range, or a
  // decimal real ("-12.5", "1e3"; '.' whatever the process locale). Anything
  // else counts as missing.
  int IntFromText(const char* key, int32_t index, int32_t* out);
  int LongFromText(const char* key, int32_t index, int64_t* out);
  int DoubleFromText(const char* key, int32_t index, double* out);

  // The number after the last "_" of the name of the table row holding key's
  // value at index (a row named blacklist_3 gives 3). Takes nothing; 0 or -1
  // (no such value).
  int RowNumber(const char* key, int32_t index, int32_t* out) const;

  // ---- counts (take nothing) ----
  // The unread values of key: rows of a table section, elements of a list.
  int32_t Count(const char* key) const;
  // The same capped at [0, cap].
  int32_t CountUpTo(const char* key, int32_t cap) const;
  // The elements of list key inside row `row` of a table section (row -1: Count).
  int32_t CountInRow(const char* key, int32_t row) const;

  // ---- outcome ----
  // 0 when every read so far found its value (or none was made), else -1.
  int result() const { return missed_ ? -1 : 0; }
  // 0 as soon as one read found its value, else -1.
  int AnyFound() const { return found_ ? 0 : -1; }

 private:
  int Note(int rc);
  // The text of key into buf, whole (a cut text is no number). 0 or -1.
  int NumberText(const char* key, int32_t index, char* buf, size_t cap);
  const char* Group() const { return section_.empty() ? nullptr : section_.c_str(); }
  // Reads find nothing after InChannel named a channel the section has no copy for.
  bool Usable() const { return engine_ != nullptr && !no_section_; }
  const char* Module() const { return module_.empty() ? nullptr : module_.c_str(); }

  HVWCOMMHLIPC* ipc_;
  HVWCOMMUNICATION* engine_;
  int32_t comm_id_;
  std::string module_;
  std::string section_;
  bool no_section_ = false;
  bool missed_ = false;
  bool found_ = false;
};
