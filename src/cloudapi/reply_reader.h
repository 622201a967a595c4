// How a cloud reply reader takes a finished request's reply into caller records.
// Every reader of HVWCOMMHLCLOUD (and so of HVWCOMMHLVMS) is written with these
// pieces and states only what it reads; the bounds, the one-take rule and the
// release of parsed JSON live here.
//
//   ReplyReader r(engine_, commId);                  // the comm found from the id
//   rc |= r.Text("message", out->message);           // bounded by the field's width
//   rc |= r.Int("errorCode", &out->errorCode);
//   ReadList(r, "deviceList", "deviceId", rows, capacity, count,    // *count <= capacity
//            [](const ReplyReader& entry, CloudDeviceInfo_s* row, int32_t) { entry.Text("alias", row->alias); });
//
// Rules every reader follows:
// - Each reply value can be taken once; a second read of it fails. Read each key
//   once, and only keys the comm's schema declares (another key logs an error).
// - A read that fails leaves its field as the caller set it; callers pre-set what
//   they need to tell apart. A text longer than its field is cut to fit and always
//   ends with its terminator (a cut is still a successful read).
// - Lists: the reply's count is clamped to the caller's capacity before anything
//   is read; nothing is ever written past the caller's array.
// - A member the schema keeps as JSON text is parsed into a ReplyJson, which frees
//   the document on every path; its members are copied with the Json* helpers.
// Thread-safety: a ReplyReader is a small value used on the reader's thread; the
// engine's value store takes its own lock. Nothing here owns the engine.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "comm/hvwcommhl.h"

struct cJSON;
class HVWCOMMUNICATION;

namespace cloudapi {

// The entries of a reply list: how many the reply holds and how many a reader
// with the given capacity reads (0 <= toRead <= capacity).
struct ReplyList {
  int32_t inReply = 0;
  int32_t toRead = 0;
};

// The reply's count clamped to [0, capacity].
int32_t ClampCount(int32_t inReply, int32_t capacity);

class ReplyReader {
 public:
  // comm null: the value store finds the comm recorded for the comm id. Readers
  // pass a comm name only for their reply's own comm.
  ReplyReader(HVWCOMMUNICATION* engine, int32_t commId, const char* comm = nullptr)
      : engine_(engine), commId_(commId), comm_(comm) {}

  // The reply object `group` (or the top level with a null group).
  ReplyReader In(const char* group) const { return ReplyReader(engine_, commId_, comm_, group, -1); }
  // Element i of the array `group`; with a null group, element i of a top-level
  // list key.
  ReplyReader At(const char* group, int32_t i) const { return ReplyReader(engine_, commId_, comm_, group, i); }
  // Row k of the list `group` that instance i of a list group holds (a nested
  // table marked as a list in the schema). Its texts are read with Text.
  ReplyReader Row(const char* group, int32_t i, int32_t k) const {
    return ReplyReader(engine_, commId_, comm_, group, i, k);
  }

  // Each read: 0 taken, -1 nothing taken (missing, taken before, another type).
  template <size_t N>
  int Text(const char* key, char (&field)[N]) const {
    return Text(key, field, N);
  }
  int Text(const char* key, char* buf, size_t cap) const;
  int String(const char* key, std::string* out) const;
  int Int(const char* key, int32_t* out) const;
  int Long(const char* key, int64_t* out) const;

  // Entries of the array `group` that carry `key` (a key every element has);
  // with a null group, the elements of the top-level list key. Takes nothing.
  int32_t Count(const char* key, const char* group) const;
  ReplyList List(const char* group, const char* key, int32_t capacity) const;
  // The rows of the nested list `group` in instance i that carry `key`.
  ReplyList Rows(const char* group, int32_t i, const char* key, int32_t capacity) const;

  HVWCOMMUNICATION* Engine() const { return engine_; }
  int32_t CommId() const { return commId_; }

 private:
  ReplyReader(HVWCOMMUNICATION* engine, int32_t commId, const char* comm, const char* group, int32_t index,
              int32_t row = -1)
      : engine_(engine), commId_(commId), comm_(comm), group_(group), index_(index), row_(row) {}

  HVWCOMMUNICATION* engine_;
  int32_t commId_;
  const char* comm_;
  const char* group_ = nullptr;
  int32_t index_ = -1;
  int32_t row_ = -1;
};

// Reads a reply list into the caller's array: the number of entries of `group`
// carrying `key`, clamped to capacity, goes to *count, then read(entry, &rows[i],
// i) runs for each entry (entry = reader.At(group, i)). -1 for a null array or
// count (nothing read), else 0.
template <class Row, class ReadRow>
int ReadList(const ReplyReader& reader, const char* group, const char* key, Row* rows, int32_t capacity, int32_t* count,
             ReadRow read) {
  if (rows == nullptr || count == nullptr) return -1;
  const ReplyList list = reader.List(group, key, capacity);
  *count = list.toRead;
  for (int32_t i = 0; i < list.toRead; ++i) read(reader.At(group, i), &rows[i], i);
  return 0;
}

// A reply member the schema keeps as JSON text, parsed. The document is freed
// when the object goes, on every path.
class ReplyJson {
 public:
  ReplyJson() = default;
  ~ReplyJson();
  ReplyJson(const ReplyJson&) = delete;
  ReplyJson& operator=(const ReplyJson&) = delete;

  // Takes the text of `key` from the reader's scope and parses it. The read's
  // code: 0 when the text was there (Root() is null when it did not parse).
  int Read(const ReplyReader& reader, const char* key);
  // Parses a text the caller holds (null or not JSON: Root() null).
  void Parse(const char* text);
  const cJSON* Root() const { return root_; }

 private:
  cJSON* root_ = nullptr;
};

// ---- members of parsed JSON ----
// A member that is absent or JSON null counts as missing.
const cJSON* JsonMember(const cJSON* object, const char* name);
// A text member copied into its field, cut to fit; a missing member or one that
// is not a string gives the empty text. 0 copied whole, 1 cut.
int JsonText(const cJSON* object, const char* name, char* field, size_t cap);
template <size_t N>
int JsonText(const cJSON* object, const char* name, char (&field)[N]) {
  return JsonText(object, name, field, N);
}
// Number members (a decimal text counts too); `missing` when absent.
int32_t JsonInt(const cJSON* object, const char* name, int32_t missing);
int64_t JsonInt64(const cJSON* object, const char* name, int64_t missing);
// Number members that must be JSON numbers: any other type counts as missing.
int32_t JsonNumber(const cJSON* object, const char* name, int32_t missing);
int64_t JsonNumber64(const cJSON* object, const char* name, int64_t missing);
// A flag member: true 1, false 0, a number by its value; else `missing`.
int32_t JsonFlag(const cJSON* object, const char* name, int32_t missing);

// ---- bar lists ("a|b||c") ----
// Splits the text into the record's table of N texts, empty pieces dropped;
// *count gets the number stored (at most N). 0, or -1 for null arguments.
int SplitBarInto(char (*items)[COMMHL_JOIN_TEXT_LEN], int32_t capacity, int32_t* count, const char* text);
template <size_t N>
int SplitBarList(const char* text, char (&items)[N][COMMHL_JOIN_TEXT_LEN], int32_t* count) {
  return SplitBarInto(items, static_cast<int32_t>(N), count, text);
}

}  // namespace cloudapi
