// IPCSqlContext: the device database dev.db — its connection, schema and
// versioned migration, and the row operations on devices, capabilities,
// channels, group trees and presets (further rows live in the other sql_*.cpp
// files). Thread-safe: one non-recursive store mutex serialises every public
// operation. Lock order: the device-list lock and the group-tree lock of the
// device-list context come before the store mutex; nothing is taken while it is
// held. Callers own every record and list they pass; the store owns its
// connection.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "devicemodel/devicemodel_services.h"
#include "devicemodel/friend_list.h"
#include "devicemodel/message_cache.h"
#include "devicemodel/share_info.h"
#include "stores/download_records.h"
#include "stores/sql_db.h"
#include "stores/store_records.h"
#include "util/sem.h"

struct IPCPRESET_s;
class DeviceCredentialVault;

// An album entry: the album's name.
struct IPCLocalAlbum_s {
  char Name[256];
};

// The schema version this build writes.
constexpr int32_t kDevDbVersion = 17;

// What the store needs of its owner, handed over as a function (the store
// calls nothing of its owner by name): the folder of the preset pictures
// ("<data folder>/preset/"), used when old files are migrated.
struct IPCSqlOwner {
  // 0 and the folder with its trailing slash, or -1 when there is none.
  std::function<int(char* out, size_t cap)> preset_folder;
};

// One stored preset picture of a channel.
struct IPCPresetFileEntry {
  int64_t DeviceID;
  int32_t ChannelID;
  int32_t PresetID;
  char FileUrl[512];
};

// Row callback of Query: the three context values, the column count, the values
// as texts (null for NULL) and the names. Nonzero stops the query.
using IPCSqlRowCallback = int (*)(void* first, void* second, void* third, int count, char** values, char** names);

class IPCSqlContext : public IPCDeviceStore {
 public:
  IPCSqlContext();
  ~IPCSqlContext() override;
  IPCSqlContext(const IPCSqlContext&) = delete;
  IPCSqlContext& operator=(const IPCSqlContext&) = delete;

  int SetAppContext(IPCSqlOwner owner);
  // Opens or creates the file, creates the tables, the store mutex, and
  // migrates an older file. 0, or -1 (GetLastError tells why).
  int Open(const char* path);
  // 0, or -1 when SQLite refuses (the store stays open).
  int Close();
  // The text of the last Open failure.
  const char* GetLastError() const { return last_error_.c_str(); }
  // Runs one statement text (the caller's own, never outside input) under the
  // store mutex. 0, or -1.
  int Query(void* first, void* second, const char* sql, IPCSqlRowCallback callback, void* third);
  // The stored schema version (for tests and diagnostics); -1 when closed.
  int32_t GetSchemaVersion();

  // ---- device, capability and channel rows (sql_device_rows.cpp)
  // Where device user names and passwords are kept (never in this file): a
  // written row hands its device's texts to the vault, a deleted one has them
  // forgotten, a loaded one takes them back. Null: none are kept. The vault is
  // used with the store mutex held (lock order: the store mutex, then the
  // settings store's own lock); the owner detaches it before closing it.
  void SetCredentialVault(DeviceCredentialVault* vault);
  int WriteDeviceList(IPCDEVICELIST* list) override;
  int WriteDeviceCapability(IPCDEVICELIST* list) override;
  int WriteChannelInfo(IPCDEVICELIST* list) override;
  int LoadDeviceList(IPCDEVICELIST* list) override;
  int LoadDeviceCapability(IPCDEVICELIST* list) override;
  int LoadChannelInfo(IPCDEVICELIST* list) override;
  int ReleaseCache() override;

  // ---- group-tree rows (sql_group_rows.cpp)
  int LoadGroupTree(IPCGroupTreeNode* node, int32_t list_type) override;
  int WriteGroupTree(IPCGroupTreeNode* node, int32_t list_type, int reorder) override;
  int RenameGroup(IPCGroupTreeNode* node, int32_t list_type) override;
  int ApplyStoredGroupOrder(IPCGroupTreeNode* node, IPCGroupTreeNode* stored, int32_t list_type);
  // The two halves of WriteGroupTree: run only with the store mutex held and
  // inside a transaction. 0, or -1.
  int DeleteGroupChildren(const char* group_id, int32_t list_type);
  int WriteGroupRows(IPCGroupTreeNode* node, int32_t list_type);

  // ---- preset rows (sql_preset_rows.cpp)
  int LoadPresetOrder(HvArrayList<IPCPRESET_s>* list, int64_t device_id, int32_t channel_id);
  int WritePresetOrder(HvArrayList<IPCPRESET_s>* list, int64_t device_id, int32_t channel_id);
  int DeletePreset(int64_t device_id, int32_t channel_id, int32_t preset_id);
  int CountPresetOrder(int32_t* count);
  // Fills entries from *counter on, at most up to capacity, raising *counter.
  int LoadAllPresetOrder(IPCPresetFileEntry* entries, int32_t capacity, int32_t* counter);

  // ---- account, system-user and service-URL rows (sql_account_rows.cpp)
  int AddAccount(const IPCUserAccount_s* account);
  int UpdateAccount(const IPCUserAccount_s* account);
  // One transaction: inserts, then updates, then deletes (by Account); each list
  // may be null. The result is that of the last statement.
  int SyncAccounts(HvArrayList<IPCUserAccount_s>* add, HvArrayList<IPCUserAccount_s>* remove,
                   HvArrayList<IPCUserAccount_s>* update);
  int SetAccountVms(const IPCUserAccount_s* account);
  int DeleteAccount(const char* account);
  int LoadAccounts(HvArrayList<IPCUserAccount_s>* list);
  int LoadLastCloudAccount(HvArrayList<IPCUserAccount_s>* list);
  int LoadLastLocalAccount(HvArrayList<IPCUserAccount_s>* list);
  int CountAccounts(int32_t* count);
  int AddSystemUser(const char* name);
  int ClearSystemUserPassword(const char* name);
  int DeleteSystemUser(const char* name);
  int LoadSystemUser(IPCSystemUser_s* user);
  int WriteServiceUrls(const IPCServiceUrls_s* urls);
  // -1 also when the table has no row (the record is then untouched).
  int LoadServiceUrls(IPCServiceUrls_s* urls);

  // ---- friend, sharer, message and album rows (sql_share_rows.cpp)
  int DeleteFriends(const IPCFriendInfo* entries, int32_t count, const char* owner);
  int CountFriends(int32_t* count, const char* owner);
  // Fills at most capacity entries; *count is the number filled.
  int LoadFriends(IPCFriendInfo* entries, int32_t capacity, int32_t* count, const char* owner);
  // The shares made to the account user: its rows are replaced by the list, so
  // a share the owner removed is gone from the store too. -1 for a missing or
  // empty user (rows of no account would come back for every account).
  int WriteSharerInfo(HvArrayList<IPCShareInfo>* shares, const char* user);
  // Appends the stored shares of the account user to the received list of the
  // share-list context; -1 for a missing or empty user.
  int LoadSharerInfo(HvArrayList<IPCShareInfo>* received, const char* user);
  // 1 without action for a missing or empty name, else 0 or -1.
  int DeleteSharerInfo(const char* user);
  int SetMessageImagePath(int32_t message_id, const char* path);
  // A Query row callback adding IPCMESSAGE rows to the IPCMessageCacheList passed as first.
  static int MessageRowReader(void* list, void* unused, void* unused2, int count, char** values, char** names);
  int DeleteLocalAlbums(HvArrayList<IPCLocalAlbum_s>* albums);
  int LoadLocalAlbums();

  // ---- download tasks and downloaded files (sql_download_rows.cpp)
  int AddEvidenceDownloadTask(IPCEvidenceDownloadTaskInfo* task);
  int AddVideoDownloadTask(IPCVideoDownloadTaskInfo* task);
  int AddDownloadedFile(IPCDownloadedFileInfo* file);
  int DeleteDownloadTask(int32_t id);
  int DeleteDownloadedFile(int32_t id);
  int DeleteDownloadedFilesOfAccount(const char* account);
  int LoadDownloadTasks(IPCDownloadTaskList* list, const char* account);
  int LoadEvidenceDownloadTask(IPCEvidenceDownloadTaskInfo* task, int32_t id);
  int LoadVideoDownloadTask(IPCVideoDownloadTaskInfo* task, int32_t id);
  // Pages count from 1; -1 also for an empty page.
  int LoadDownloadedFilesPage(IPCDownloadedFileList* list, const char* account, int32_t page, int32_t page_size,
                              int newest_first);
  int CountDownloadedFiles(int32_t* count, const char* account);

 protected:
  // For the row files: the connection (only under the store mutex).
  SqlDb* Db() { return &db_; }
  HVSEM* StoreMutex() { return &store_mutex_; }
  // "begin"; the writer's statements; then Commit, which keeps what succeeded.
  void Begin();
  void Commit();

 private:
  friend class DevDbMigration;
  int InsertDownloadTask(IPCDownloadTaskInfo* task, const char* sql, const std::function<void(SqlStmt*)>& bind_rest);
  int LoadAccountsWith(const char* sql, HvArrayList<IPCUserAccount_s>* list);
  int CreateTables();
  int Migrate();
  int32_t ReadVersion();
  // Whether the file holds no schema object at all (a new file).
  bool IsEmpty();
  // Both walk a stored tree once per group: groups holds the ids met so far
  // (null: a new walk), so a group stored under several parents, or under
  // itself, is not walked again (the file is corrupt; the result is -1 for a
  // load, the rows go once for a delete).
  int LoadGroupLevel(IPCGroupTreeNode* node, int32_t list_type, bool with_user, int depth,
                     std::set<std::string>* groups = nullptr);
  int DeleteChildrenOf(const char* group_id, int32_t list_type, bool with_user, int depth,
                       std::set<std::string>* groups = nullptr);
  int WriteRowsOf(IPCGroupTreeNode* node, int32_t list_type, bool with_user, int depth);

  SqlDb db_;
  HVSEM store_mutex_ = nullptr;  // created once every table exists
  IPCSqlOwner owner_;
  std::string last_error_;
  DeviceCredentialVault* vault_ = nullptr;  // store_mutex_; not owned
};
