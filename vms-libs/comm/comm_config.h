// CommConfig: the schema of one request family (comms, groups, typed keys with
// limits) and its three message tables, loaded from fixed-width line tables.
// Thread-safety: the comm registry is read-only after the load and read without a
// lock (a load from a memory table shares it with every other schema of the
// process loaded from the same text); the message tables are per schema, swapped
// under one lock, and lookups copy texts out.
// Ownership: the owner creates and destroys the schema after every engine using it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "util/sem.h"

enum {
  HVWCOMM_ENTRY_TYPE_C = 0,  // text
  HVWCOMM_ENTRY_TYPE_B = 1,  // bool
  HVWCOMM_ENTRY_TYPE_E = 2,  // enum
  HVWCOMM_ENTRY_TYPE_I = 3,  // 32-bit integer
  HVWCOMM_ENTRY_TYPE_P = 4,  // IPv4 address as a number, first octet most significant
  HVWCOMM_ENTRY_TYPE_M = 5,  // MAC as a 48-bit number, first byte most significant
  HVWCOMM_ENTRY_TYPE_L = 6,  // 64-bit integer
  HVWCOMM_ENTRY_TYPE_T = 7,  // table: a nested group of the same comm
};

enum {
  HVWCOMM_RESPONSE_TYPE_0 = 0,
  HVWCOMM_RESPONSE_TYPE_1 = 1,
  HVWCOMM_RESPONSE_TYPE_2 = 2,
  HVWCOMM_RESPONSE_TYPE_3 = 3,
  HVWCOMM_RESPONSE_TYPE_4 = 4,
  HVWCOMM_RESPONSE_TYPE_5 = 5,
  HVWCOMM_RESPONSE_TYPE_6 = 6,
};

enum {
  COMM_NAME_LEN = 48,
  COMM_ENUM_MAX = 14,
  COMM_VALUE_TEXT_LEN = 32,
  COMM_DISPLAY_TEXT_LEN = 60,
  COMM_DISPLAY_NAME_LEN = 64,
  COMM_MESSAGE_TEXT_LEN = 512,
  COMM_LINE_LEN = 256,
};

struct CommEntry {
  char name[COMM_NAME_LEN];
  int32_t flag;        // 1 request, 2 reply, 3 both
  int32_t type;        // HVWCOMM_ENTRY_TYPE_*
  int32_t subtype;     // value check (see the setters)
  int32_t outputMode;  // 0, 1 "oe", 2 "ioi", 3 "oj", 4 "ob", 5 "lol"
  int32_t inputMode;   // 0, 1 "ij", 2 "iu", 3 "ib"
  int32_t tableGroup;  // table entries: index of the group referred to
  int32_t arrayFlag;
  int64_t min;  // 32-bit range except for long entries and the address-text keys
  int64_t max;  // for enums: number of values
  char valueText[COMM_ENUM_MAX][COMM_VALUE_TEXT_LEN];
  char displayText[COMM_ENUM_MAX][COMM_DISPLAY_TEXT_LEN];
  char displayName[COMM_DISPLAY_NAME_LEN];
};

// The subkeys of a group. A copy of a group shares its source's entries until
// one side adds to them: the copies a schema's copy lines make (a channel's
// group once per channel) are most of a large schema's groups, and each
// entry is over a kilobyte. A schema is read-only once loaded, so adding
// happens only while it loads, on one thread.
class CommEntryList {
 public:
  size_t size() const { return list_ ? list_->size() : 0; }
  bool empty() const { return size() == 0; }
  const CommEntry& operator[](size_t i) const { return (*list_)[i]; }
  const CommEntry* begin() const { return list_ ? list_->data() : nullptr; }
  const CommEntry* end() const { return list_ ? list_->data() + list_->size() : nullptr; }
  void push_back(const CommEntry& e) { Own().push_back(e); }

 private:
  std::vector<CommEntry>& Own() {
    if (!list_)
      list_ = std::make_shared<std::vector<CommEntry>>();
    else if (list_.use_count() > 1)
      list_ = std::make_shared<std::vector<CommEntry>>(*list_);
    return *list_;
  }
  std::shared_ptr<std::vector<CommEntry>> list_;
};

struct CommGroup {
  char name[COMM_NAME_LEN];
  int32_t flag;
  int32_t arrayFlag;
  int32_t suffixFlag;  // elements named "<group>_<n>" on the wire
  int32_t fourth;      // kept, unused
  int32_t iMaxSubkey;
  CommEntryList subkeys;  // grows up to iMaxSubkey
  int32_t SubkeyCount() const { return static_cast<int32_t>(subkeys.size()); }
};

struct CommInfo {
  char name[COMM_NAME_LEN];
  int32_t msgId;
  int32_t commType;
  int32_t responseType;
  int32_t iMaxKey;
  int32_t iMaxGroup;
  int32_t iMaxSubkey;
  std::vector<CommEntry> keys;    // up to iMaxKey
  std::vector<CommGroup> groups;  // up to iMaxGroup
  int32_t KeyCount() const { return static_cast<int32_t>(keys.size()); }
  int32_t GroupCount() const { return static_cast<int32_t>(groups.size()); }
};

struct CommSuccessText {
  int32_t commIdx;
  char text[COMM_MESSAGE_TEXT_LEN];
};
struct CommServerErrorText {
  int32_t code;
  int32_t level;
  char text[COMM_MESSAGE_TEXT_LEN];
};
struct CommPropertyErrorText {
  int32_t commIdx;
  int32_t keyOrGroupIdx;
  int32_t subkeyIdx;
  int32_t code;
  int32_t level;
  char text[COMM_MESSAGE_TEXT_LEN];
};

// The three message arrays of one load; replaced whole, never edited in place.
struct CommMessageTables {
  std::vector<CommSuccessText> success;
  std::vector<CommServerErrorText> serverErrors;
  std::vector<CommPropertyErrorText> propertyErrors;
};

// Where the loader reads lines from: a text file or a memory table of
// fixed-width slots (each a NUL-terminated line, "EOF" ends it).
class CommLineSource {
 public:
  CommLineSource() = default;
  ~CommLineSource();
  CommLineSource(const CommLineSource&) = delete;
  CommLineSource& operator=(const CommLineSource&) = delete;
  int OpenFile(const char* path);
  int OpenMemory(const char* table, int width);
  int AtEnd();
  // Copies the current line (at most 255 characters) and advances; -1 at the end.
  int ReadLine(char (&line)[COMM_LINE_LEN]);
  void Close();

 private:
  void* file_ = nullptr;  // FILE*
  const char* table_ = nullptr;
  int width_ = 0;
  int64_t line_ = 0;
};

class CommConfig {
 public:
  CommConfig();
  ~CommConfig();
  CommConfig(const CommConfig&) = delete;
  CommConfig& operator=(const CommConfig&) = delete;

  int Init();
  int LoadFromMemory(const char* schema, const char* messages, int schemaWidth, int messageWidth);
  int LoadFromFile(const char* schemaPath, const char* messagePath);
  // Replaces the message tables with those parsed from messages: 0; -1 (the
  // tables in use kept) when the table cannot be opened or parsed.
  int ReloadMessages(const char* messages, int width);

  int32_t GetCommCount() const { return static_cast<int32_t>(Comms().size()); }
  int32_t GetMaxComm() const { return iMaxComm_; }
  int GetCommIndex(const char* name) const;
  const char* GetCommName(int commIdx) const;
  const CommInfo* GetComm(int commIdx) const;
  int GetKeyIndex(const char* key, int commIdx) const;
  int GetGroupIndex(const char* group, int commIdx) const;
  int GetSubkeyIndex(const char* subkey, int groupIdx, int commIdx) const;
  const CommEntry* GetEntry(int commIdx, int keyIdx) const;
  const CommGroup* GetGroup(int commIdx, int groupIdx) const;
  const CommEntry* GetGroupEntry(int commIdx, int groupIdx, int subkeyIdx) const;
  const CommEntry* GetEntryByName(const char* key, const char* comm) const;
  const CommEntry* GetGroupEntryByName(const char* subkey, const char* group, const char* comm) const;

  // Message lookups copy the text (at most cap bytes, terminated) under the lock.
  // 0 with the first success text of the comm, -1 when none.
  int GetSuccessMessage(int commIdx, char* text, size_t cap) const;
  int HasSuccessMessages() const;
  int GetServerErrorMessage(int code, char* text, size_t cap, int* level) const;
  int GetPropertyErrorMessage(int code, const char* key, const char* comm, char* text, size_t cap) const;
  int GetPropertyErrorMessageInGroup(int code, const char* subkey, const char* group, const char* comm, char* text,
                                     size_t cap) const;
  // Counts of the current message arrays (capacities as declared).
  void GetMessageCapacities(int* success, int* serverErrors, int* propertyErrors) const;

 private:
  int ParseComms(CommLineSource* src);
  int ParseMessages(CommLineSource* src, CommMessageTables* out);
  int ParseEntry(const char* line, int commIdx, CommEntry* entry);
  int ApplyCopySpec(const char* afterKeyword, CommInfo* comm);
  // The published registry, or while a load runs, the one it builds.
  const std::vector<CommInfo>& Comms() const { return comms_ ? *comms_ : building_; }
  void Publish();
  std::shared_ptr<const CommMessageTables> Messages() const;
  void SetMessages(std::shared_ptr<const CommMessageTables> tables);

  int32_t iMaxComm_ = 64;
  std::vector<CommInfo> building_;                      // only while a load runs
  std::shared_ptr<const std::vector<CommInfo>> comms_;  // the last load's, read-only
  mutable HVSEM msgLock_ = nullptr;
  std::shared_ptr<const CommMessageTables> messages_;
};

// The device protocol's schema: the same format, loaded from the device tables.
typedef CommConfig DevCommConfig;
