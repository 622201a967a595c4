// dev.db as a hostile or damaged file leaves it: the input builds the file
// (its schema version, old tables of earlier versions, and rows whose values
// may have any type and size in any column), then the store opens it, which
// migrates it, and every row reader runs over what is there. The oracle: no
// crash, no sanitizer report, every reader bounded (a stored tree, a count or
// a text never outgrows what its caller holds).
//
// Input: byte 0 the file's version, byte 1 which old tables exist, then rows
// until the input ends: a table byte, then per column a type byte and its
// value (see Value).
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "devicemodel/channel.h"
#include "devicemodel/device_list.h"
#include "devicemodel/group_tree.h"
#include "devicemodel/message_cache.h"
#include "fuzz_input.h"
#include "stores/sql_context.h"
#include "stores/internal/sql_schema.h"

namespace {

// Tables of earlier versions the steps move or rebuild.
const char* const kOldTables[] = {
    "CREATE TABLE IPCPRESET (DeviceID INTEGER, ChannelID INTEGER, PresetID INTEGER, IDOrder INTEGER, FileUrl TEXT)",
    "CREATE TABLE IPCDEVICEORDER (DeviceID TEXT, GroupID TEXT, IDOrder INTEGER)",
    "CREATE TABLE IPCPRESETORDER (DeviceID INTEGER, ChannelID INTEGER, PresetID INTEGER, IDOrder INTEGER, "
    "FileUrl Text, PRIMARY KEY (DeviceID, ChannelID, PresetID))",
    "CREATE TABLE IPCDEVICEGROUP (ListType INTEGER, DeviceID TEXT, ChannelID INTEGER, GroupID TEXT, "
    "ParentGroupID TEXT, GroupName TEXT, IDOrder INTEGER, User Text, "
    "PRIMARY KEY (ListType, DeviceID, ChannelID, GroupID, ParentGroupID, User))",
};
constexpr size_t kOldTableCount = sizeof kOldTables / sizeof kOldTables[0];

// The tables rows go into, in the order the table byte picks them.
const char* const kRowTables[] = {
    "IPCDEVICE",
    "IPCDEVICEGROUP",
    "IPCDeviceCapability",
    "IPCChannelInfo",
    "IPCPRESETORDER",
    "IPCPRESET",
    "IPCDEVICEORDER",
    "IPCUSERACCOUNT",
    "SYSTEMUSERACCOUNT",
    "ServiceURL",
    "IPCSHAREDID",
    "IPCSharerInfo",
    "IPCMESSAGE",
    "IPCDOWNLOADTASKINFO",
    "IPCEVIDENCEDOWNLOADTASKINFO",
    "IPCVIDEODOWNLOADTASKINFO",
    "IPCDOWNLOADEDFILEINFO",
    "IPCLOCALALBUM",
    "IPCDOWNLOADLIST",
};
constexpr size_t kRowTableCount = sizeof kRowTables / sizeof kRowTables[0];
constexpr int kRowsMax = 64;
// Values and texts the rows take at most, so one input stays a small file.
constexpr size_t kValueBytesMax = 2048;

// Binds the next value of the input: type 0 NULL, 1 an integer of up to eight
// bytes, 2 a real, 3 a text, 4 a blob (a length byte, then that many bytes),
// 5 a long text of one repeated byte (length from two bytes).
void BindValue(fuzz::Input* in, sqlite3_stmt* st, int col) {
  const uint8_t type = in->Byte() % 6;
  switch (type) {
    case 1: {
      const size_t n = 1 + in->Byte() % 8;
      uint64_t v = 0;
      for (size_t i = 0; i < n; ++i) v = v << 8 | in->Byte();
      // A short value is signed in its own width, so small negative numbers come easily.
      const int shift = static_cast<int>(64 - 8 * n);
      sqlite3_bind_int64(st, col, static_cast<int64_t>(v << shift) >> shift);
      return;
    }
    case 2: {
      const std::string bytes = in->Bytes(8);
      double d = 0;
      memcpy(&d, bytes.data(), bytes.size() < sizeof d ? bytes.size() : sizeof d);
      sqlite3_bind_double(st, col, d);
      return;
    }
    case 3: {
      const std::string text = in->Piece(255);
      sqlite3_bind_text(st, col, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      return;
    }
    case 4: {
      const std::string blob = in->Piece(255);
      sqlite3_bind_blob(st, col, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
      return;
    }
    case 5: {
      size_t n = in->Byte() | static_cast<size_t>(in->Byte()) << 8;
      if (n > kValueBytesMax) n = kValueBytesMax;
      const std::string text(n, static_cast<char>(in->Byte()));
      sqlite3_bind_text(st, col, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      return;
    }
    default:
      sqlite3_bind_null(st, col);
      return;
  }
}

int ColumnCount(sqlite3* db, const char* table) {
  sqlite3_stmt* st = nullptr;
  int n = 0;
  const std::string sql = std::string("SELECT COUNT(*) FROM pragma_table_info('") + table + "')";
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    n = sqlite3_column_int(st, 0);
  sqlite3_finalize(st);
  return n;
}

// The file the input describes. 0, or -1 when SQLite refused to make it.
int BuildFile(const std::string& path, fuzz::Input* in) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return -1;
  }
  const int version = in->Byte() % (kDevDbVersion + 3);
  const uint8_t old = in->Byte();
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  for (size_t t = 0; t < kOldTableCount; ++t)
    if ((old >> t & 1) != 0) sqlite3_exec(db, kOldTables[t], nullptr, nullptr, nullptr);
  // The rest as the first versions made them (the steps add the columns).
  if ((old & 0x80) == 0) {
    for (const char* sql : kDevDbMessageTables) sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    for (const char* sql : kDevDbTables) sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  }
  for (int row = 0; row < kRowsMax && in->Remaining() > 0; ++row) {
    const char* table = kRowTables[in->Byte() % kRowTableCount];
    const int columns = ColumnCount(db, table);
    if (columns == 0) continue;
    std::string sql = std::string("INSERT OR REPLACE INTO ") + table + " VALUES (?";
    for (int c = 1; c < columns; ++c) sql += ", ?";
    sql += ")";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      sqlite3_finalize(st);
      continue;
    }
    for (int c = 1; c <= columns; ++c) BindValue(in, st, c);
    sqlite3_step(st);
    sqlite3_finalize(st);
  }
  const std::string set_version = "PRAGMA user_version = " + std::to_string(version);
  sqlite3_exec(db, set_version.c_str(), nullptr, nullptr, nullptr);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return 0;
}

void Require(bool ok) {
  if (!ok) __builtin_trap();
}

template <size_t N>
void RequireText(const char (&field)[N]) {
  Require(memchr(field, '\0', N) != nullptr);
}

// The nodes of a loaded tree: a stored tree never holds more than its rows.
int32_t TreeSize(IPCGroupTreeNode* node) {
  int32_t n = 1;
  for (int32_t i = 0; i < node->GetChildCount(); ++i) n += TreeSize(node->GetChild(i));
  return n;
}

void ReadEverything(IPCSqlContext* store) {
  IPCDEVICELIST devices;
  store->LoadDeviceList(&devices);
  store->LoadDeviceCapability(&devices);
  store->LoadChannelInfo(&devices);
  for (int32_t list_type = 0; list_type < 3; ++list_type) {
    std::unique_ptr<IPCGroupTreeNode> root(IPCGroupTreeNode::CreateRoot());
    if (root == nullptr) continue;
    store->LoadGroupTree(root.get(), list_type);
    Require(TreeSize(root.get()) <= kRowsMax + 1);
  }
  for (int64_t device = -1; device <= 2; ++device) {
    for (int32_t channel = -1; channel <= 1; ++channel) {
      HvArrayList<IPCPRESET_s> presets;
      store->LoadPresetOrder(&presets, device, channel);
      for (int32_t i = 0; i < presets.count(); ++i)
        Require(presets.get(i)->DisplayParamsSize >= 0 && presets.get(i)->DisplayParamsSize <= kPresetDisplayParamsLen);
    }
  }
  int32_t count = 0;
  store->CountPresetOrder(&count);
  IPCPresetFileEntry entries[4] = {};
  int32_t counter = 0;
  store->LoadAllPresetOrder(entries, 4, &counter);
  Require(counter >= 0 && counter <= 4);

  HvArrayList<IPCUserAccount_s> accounts, last_cloud, last_local;
  store->LoadAccounts(&accounts);
  store->LoadLastCloudAccount(&last_cloud);
  store->LoadLastLocalAccount(&last_local);
  store->CountAccounts(&count);
  IPCSystemUser_s user{};
  store->LoadSystemUser(&user);
  RequireText(user.SystemUsername);
  IPCServiceUrls_s urls{};
  store->LoadServiceUrls(&urls);

  for (const char* owner : {"", "a"}) {
    store->CountFriends(&count, owner);
    IPCFriendInfo friends[3] = {};
    int32_t n = -1;
    store->LoadFriends(friends, 3, &n, owner);
    Require(n <= 3);
    HvArrayList<IPCShareInfo> shares;
    store->LoadSharerInfo(&shares, owner);
    for (int32_t i = 0; i < shares.count(); ++i)
      Require(shares.get(i)->period_count >= 0 && shares.get(i)->period_count <= kSharePeriodMax);
    IPCDownloadTaskList tasks;
    store->LoadDownloadTasks(&tasks, owner);
    IPCDownloadedFileList files;
    store->LoadDownloadedFilesPage(&files, owner, 1, 4, 1);
    Require(files.size() <= 4);
    store->CountDownloadedFiles(&count, owner);
  }
  IPCMessageCacheList messages;
  store->Query(&messages, nullptr, "SELECT * FROM IPCMESSAGE ORDER BY ID", IPCSqlContext::MessageRowReader, nullptr);
  store->LoadLocalAlbums();
  for (int32_t id = 0; id <= 2; ++id) {
    IPCEvidenceDownloadTaskInfo evidence;
    store->LoadEvidenceDownloadTask(&evidence, id);
    IPCVideoDownloadTaskInfo video;
    store->LoadVideoDownloadTask(&video, id);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& folder = fuzz::TempFolder();
  const std::string path = folder + "/dev.db";
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::remove((path + suffix).c_str());
  fuzz::Input in(data, size);
  if (BuildFile(path, &in) != 0) return 0;
  IPCSqlContext store;
  // Preset pictures named in the rows are renamed only inside this folder.
  store.SetAppContext(IPCSqlOwner{[&folder](char* out, size_t cap) {
    return std::snprintf(out, cap, "%s/preset/", folder.c_str()) < static_cast<int>(cap) ? 0 : -1;
  }});
  if (store.Open(path.c_str()) == 0) {
    ReadEverything(&store);
    store.Close();
  }
  return 0;
}
