// HvSqlite: one SQLite connection over the key-value table HVNVRAM (appconfig.db,
// config.db), with typed single and array reads and writes by exact key.
// Thread-safety: every statement and every array transaction runs under the
// instance's lock; Open and Close must not overlap other calls on the instance.
// Callers own every buffer they pass; the instance owns its connection.
#pragma once
#include <cstddef>
#include <cstdint>

#include "util/sem.h"

struct sqlite3;

// Back-end results beside 0 and -1.
enum { kHvSqliteCut = -2 };  // a string was read but cut to the caller's buffer

// Size of one string slot of the array calls, and of the buffer an indexed key
// ("%s%d/%s") is built in: at most 172 characters.
constexpr size_t kHvSlotSize = 173;
typedef char HvStringSlot[kHvSlotSize];
typedef void (*HvKeyVisitFn)(const char* key, void* user);

// Makes a database file private before SQLite opens it: creates it empty with
// mode 0600 when absent (SQLite gives the -wal, -shm and -journal files it
// makes later the rights of the database file) and narrows an existing file and
// its side files to their owner. 0, or -1 (a link, a missing folder, a file that
// cannot be narrowed).
int sqlite_private_files(const char* path);

class HvSqlite {
 public:
  HvSqlite();
  ~HvSqlite();
  HvSqlite(const HvSqlite&) = delete;
  HvSqlite& operator=(const HvSqlite&) = delete;

  // Opens (creating when missing) the file as a private file, creates the
  // table and adds the blob column. 0, or -1 when the file cannot be made
  // private, or the open or the create fails (the instance stays closed).
  int Open(const char* path);
  // 0, or -1 when the close fails. Closing a closed instance is 0.
  int Close();
  bool IsOpen() const { return db_ != nullptr; }
  // "ALTER TABLE HVNVRAM ADD COLUMN BlobValue BLOB": 0, or -1 (column exists).
  int AddBlobColumn();
  // Reads "PRAGMA user_version"; at 0 or less adds the blob column and sets 1.
  int MigrateVersion();

  // Deletes the row of key and every row below it ("key/..."), matched exactly
  // and case-sensitively; a sibling that merely begins with the same text
  // ("Dev10" beside "Dev1") stays. 0, or -1.
  int DeletePrefix(const char* key);
  // Deletes every row whose key begins with prefix, byte for byte (no wildcard).
  int DeleteBeginningWith(const char* prefix);
  // Counts rows whose key begins with prefix (ASCII case-insensitive, "%" and
  // "_" literal). *count is 0 before the query. 0, or -1.
  int CountPrefix(int32_t* count, const char* prefix);
  // Counts rows whose key contains a and contains b (same matching). 0, or -1.
  int CountMatching(int32_t* count, const char* a, const char* b);
  // Counts the row of key and the rows below it, exactly as DeletePrefix matches.
  int CountTree(int32_t* count, const char* key);
  // Hands visit every stored key that begins with prefix and contains text,
  // both byte for byte and case-sensitive, in key order. visit runs under the
  // instance's lock and must not call the instance. 0, or -1.
  int ListKeysMatching(const char* prefix, const char* text, HvKeyVisitFn visit, void* user);

  // Reads IntValue; a NULL column reads as 0. 0, or -1 (absent key, failure).
  // Unsigned values are kept as the bit pattern of the signed 64-bit column.
  int GetInt(int32_t* value, const char* key);
  int GetInt64(int64_t* value, const char* key);
  int GetUInt64(uint64_t* value, const char* key);
  // Copies StringValue (NULL reads as empty), terminated, cut to cap-1
  // characters: 0, kHvSqliteCut when cut, -1 absent/failure (out untouched).
  int GetString(char* out, size_t cap, const char* key);
  // Copies at most cap bytes of BlobValue; a NULL blob counts as absent (-1).
  // *len (optional) receives the number of bytes copied.
  int GetBlob(void* out, size_t cap, const char* key, size_t* len = nullptr);

  // Insert a new row holding key and that one column (-1 when the key exists).
  int InsertInt(int32_t value, const char* key);
  int InsertInt64(int64_t value, const char* key);
  int InsertUInt64(uint64_t value, const char* key);
  int InsertString(const char* value, const char* key);
  // Set that one column of the key's row (-1 when no row has the key).
  int UpdateInt(int32_t value, const char* key);
  int UpdateInt64(int64_t value, const char* key);
  int UpdateUInt64(uint64_t value, const char* key);
  int UpdateString(const char* value, const char* key);
  // Update the one column when the row exists, else insert it, in one statement.
  int SetInt(int32_t value, const char* key);
  int SetInt64(int64_t value, const char* key);
  int SetUInt64(uint64_t value, const char* key);
  int SetString(const char* value, const char* key);
  // Replaces the key's whole row with key and blob. 0, or -1.
  int SetBlob(const void* data, size_t len, const char* key);

  // Array reads: one query per key; found values are stored one after another
  // from values[0], and indices[j] gets the index of the key of values[j]. A key
  // that is absent, fails or whose string is cut is skipped. Result: the number
  // found, or -1 for bad arguments. Indexed forms read "%s%d/%s" (base, i, leaf).
  int GetIntArray(int32_t* values, int32_t* indices, const char* const* keys, int count);
  int GetInt64Array(int64_t* values, int32_t* indices, const char* const* keys, int count);
  int GetStringArray(HvStringSlot* values, int32_t* indices, const char* const* keys, int count);
  int GetIndexedIntArray(int32_t* values, int32_t* indices, const char* base, const char* leaf, int count);
  int GetIndexedInt64Array(int64_t* values, int32_t* indices, const char* base, const char* leaf, int count);
  int GetIndexedStringArray(HvStringSlot* values, int32_t* indices, const char* base, const char* leaf, int count);

  // Array writes: one transaction; any failed statement rolls the whole
  // transaction back and gives -1; 0 when every statement and the commit
  // succeed; a count of 0 or less is -1. Key-list forms replace whole rows; the
  // indexed string form sets StringValue only.
  int SetIntArray(const int32_t* values, const char* const* keys, int count);
  int SetInt64Array(const int64_t* values, const char* const* keys, int count);
  int SetStringArray(const char* const* values, const char* const* keys, int count);
  int SetBlobArray(const void* const* data, const int32_t* lengths, const char* const* keys, int count);
  int SetIndexedStringArray(const char* const* values, const char* base, const char* leaf, int count);

  // Builds the indexed key "%s%d/%s" into a slot: 0, or -1 when it does not fit.
  static int FormatIndexedKey(HvStringSlot out, const char* base, int index, const char* leaf);

  struct StmtCache;  // prepared statements kept for reuse (hv_sqlite.cpp)

 private:
  struct Value;
  int WriteLocked(const char* sql, const char* key, const Value& value, bool need_change);
  int WriteOne(const char* sql, const char* key, const Value& value, bool need_change);
  int ExecLocked(const char* sql);
  template <typename Step>
  int RunArray(const char* what, int count, Step step);
  template <typename Take>
  int ReadColumn(const char* sql, const char* key, Take take);
  template <typename Read>
  int ReadArray(int count, int32_t* indices, Read read);

  sqlite3* db_ = nullptr;
  StmtCache* cache_;  // owned; guarded by lock_
  HVSEM lock_ = nullptr;
};
