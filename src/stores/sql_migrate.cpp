// Migration of dev.db; runs inside Open, with the store mutex held throughout.
#include "stores/internal/sql_migrate.h"

#include <cinttypes>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "devicemodel/group_tree.h"
#include "platform/fs.h"
#include "stores/sql_context.h"
#include "stores/internal/sql_schema.h"
#include "stores/internal/stores_log.h"
#include "util/bounded_copy.h"

namespace {

// Empty means no fault is set. DevDbMigration::Exec reads it for each statement it is given.
std::string& migration_fault() {
  static std::string part;
  return part;
}

// The creation statements of the first new file the steps made in this
// process, in the file's own order; empty until then. Under NewFileLock().
std::mutex& NewFileLock() {
  static std::mutex lock;
  return lock;
}
std::vector<std::string>& NewFileSchema() {
  // Allocated once and not freed, so no destructor at process exit can take it from a thread still
  // using it.
  static auto* schema = new std::vector<std::string>();
  return *schema;
}

// The hidden-channel text in its wide form has 512 characters, and its second half starts at index
// 256.
constexpr int32_t kWideHidden = 512;
constexpr int32_t kSecondHalfAt = 256;

}  // namespace

// Makes each later step statement containing this text fail, which drives the rollback path on
// purpose; null turns it off.
void devdb_set_migration_fault(const char* statement_part) {
  migration_fault() = statement_part != nullptr ? statement_part : "";
}

// After this, the next call of KeepNewFileSchema on a fully migrated file can record again, since
// it stores only into an empty list.
void devdb_forget_new_file_schema() {
  std::lock_guard<std::mutex> guard(NewFileLock());
  NewFileSchema().clear();
}

// ------------------------------------------------------------------ helpers

int DevDbMigration::Exec(const char* sql) {
  const std::string& fault = migration_fault();
  // The empty check is needed because strstr finds an empty text in every statement. Work done
  // through SqlStmt, or by Run straight on the connection, does not pass here.
  if (!fault.empty() && strstr(sql, fault.c_str()) != nullptr) return -1;
  return store_->db_.Exec(sql);
}

bool DevDbMigration::TableExists(const char* table) {
  SqlStmt st(&store_->db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
  st.Text(table);
  return st.Step() == 1;
}

bool DevDbMigration::ColumnExists(const char* table, const char* column) {
  SqlStmt st(&store_->db_, "SELECT 1 FROM pragma_table_info(?) WHERE name = ?");
  st.Text(table).Text(column);
  return st.Step() == 1;
}

// Adds the columns the table lacks, so a table already created with them is left alone. The fill
// runs once, over all rows, and only if a column was added; otherwise it would overwrite values in
// use.
int DevDbMigration::AddColumns(const char* table, const char* const* columns, int n, const char* fill) {
  bool added = false;
  for (int i = 0; i < n; ++i) {
    const char* space = strchr(columns[i], ' ');
    // The name is the definition up to its first space: "PresetName TEXT" is looked up as
    // PresetName.
    const std::string name(columns[i], space != nullptr ? static_cast<size_t>(space - columns[i]) : strlen(columns[i]));
    if (ColumnExists(table, name.c_str())) continue;
    const std::string sql = std::string("ALTER TABLE ") + table + " ADD COLUMN " + columns[i];
    if (Exec(sql.c_str()) != 0) return -1;
    added = true;
  }
  if (added && fill != nullptr && Exec(fill) != 0) return -1;
  return 0;
}

// Moves the two halves of an older text, h characters each, to where the wide form has them. With
// h = 32, a text of 64 keeps characters 0 to 31 in place and puts 32 to 63 at 256 to 287. h must
// not exceed 256, or the second half would run past the buffer.
void DevDbMigration::WidenChannelsHidden(const char* text, int32_t h, char* out, size_t cap) {
  // Measures up to 513, so a text longer than the wide form is not taken for one of exactly 512.
  const size_t len = strnlen(text, kWideHidden + 1);
  const size_t half = static_cast<size_t>(h);
  // Shorter than one half, or already exactly the wide form: unchanged.
  if (len < half || len == static_cast<size_t>(kWideHidden)) {
    str_copy_bounded(out, cap, text);
    return;
  }
  // Always the whole wide form: the first half at 0, the second (as much of it
  // as the text holds) at 256, '0' everywhere else; beyond two halves dropped.
  char wide[kWideHidden + 1];
  memset(wide, '0', kWideHidden);
  wide[kWideHidden] = '\0';
  memcpy(wide, text, half);
  // Copies what there is of the second half: with h = 32, a text of 40 gives 8 characters and a
  // text of 100 gives 32, its last 36 being dropped.
  memcpy(wide + kSecondHalfAt, text + half, len - half < half ? len - half : half);
  str_copy_bounded(out, cap, wide);
}

// ------------------------------------------------------------------ steps

int DevDbMigration::CopyPresetTable() {
  // The new table is made in every case; a file without the old IPCPRESET is then done.
  if (Exec(kCreatePresetOrder) != 0) return -1;
  if (!TableExists("IPCPRESET")) return 0;
  struct Row {
    int64_t device;
    int32_t channel, preset, order;
    std::string url;
  };
  // All rows are read into memory first, so the walk over the old table has ended before the
  // inserts and the drop.
  std::vector<Row> rows;
  {
    SqlStmt st(&store_->db_, "SELECT * FROM IPCPRESET");
    int step;
    while ((step = st.Step()) == 1) {
      const int ch = st.Column("ChannelID");
      // An old table without a ChannelID column gives -1 as the channel.
      rows.push_back(Row{st.GetInt(st.Column("DeviceID")), ch >= 0 ? static_cast<int32_t>(st.GetInt(ch)) : -1,
                         static_cast<int32_t>(st.GetInt(st.Column("PresetID"))),
                         static_cast<int32_t>(st.GetInt(st.Column("IDOrder"))), st.GetText(st.Column("FileUrl"))});
    }
    // A read that broke off fails the step here, before the old table with its uncopied rows is
    // dropped.
    if (step != 0) return -1;
  }
  for (const Row& r : rows) {
    // Two old rows with the same key do not fail the step; the later one replaces the earlier.
    SqlStmt ins(&store_->db_,
                "INSERT OR REPLACE INTO IPCPRESETORDER (DeviceID, ChannelID, "
                "PresetID, IDOrder, FileUrl) "
                "VALUES (?, ?, ?, ?, ?)");
    if (ins.Int(r.device).Int(r.channel).Int(r.preset).Int(r.order).Text(r.url.c_str()).Run() != 0) return -1;
  }
  // Drops the cached SELECT on IPCPRESET before the table itself goes.
  store_->db_.ClearCache();
  return Exec("DROP TABLE IPCPRESET");
}

// Gives preset pictures names made of device, channel and preset id. Only files change, the rows
// are just read. A rollback does not undo a rename; when the step runs again such a picture is
// missing under its old name, which is ignored.
int DevDbMigration::RenamePresetPictures() {
  char folder[512];
  // Without a known folder there is nothing to compare the paths with, so the step counts as done
  // and the pictures keep their names.
  if (!store_->owner_.preset_folder || store_->owner_.preset_folder(folder, sizeof folder) != 0 || folder[0] == '\0') {
    return 0;
  }
  const size_t folder_len = strlen(folder);
  SqlStmt st(&store_->db_, "SELECT DeviceID, ChannelID, PresetID, FileUrl FROM IPCPRESETORDER");
  int step;
  while ((step = st.Step()) == 1) {
    const int64_t device = st.GetInt(0);
    const int32_t channel = static_cast<int32_t>(st.GetInt(1));
    const int32_t preset = static_cast<int32_t>(st.GetInt(2));
    const char* url = st.GetText(3);
    if (preset == 0 || url[0] == '\0') continue;
    // Only pictures inside our own folder are renamed.
    if (strncmp(url, folder, folder_len) != 0 || strstr(url + folder_len, "..") != nullptr ||
        strchr(url + folder_len, '/') != nullptr) {
      stores_log_error(
          "IPCSqlContext:: preset picture outside the preset "
          "folder left alone: %s\n",
          url);
      continue;
    }
    char target[600];
    // The folder text must end in its separator, as none is added: "/p/", device 7, channel 0 and
    // preset 3 give "/p/7_0_3.jpg". A name too long for the buffer is skipped.
    if (str_format_bounded(target, sizeof target, "%s%" PRId64 "_%d_%d.jpg", folder, device, channel, preset) != 0) {
      continue;
    }
    plat::fs_rename_noreplace(url, target);  // a missing picture is no failure
  }
  return step == 0 ? 0 : -1;
}

// Widens the hidden-channel text of every device, h being the length of one half in the older
// form. Changes are collected first and written after the walk, because updating a table while a
// SELECT steps over it can affect which rows SQLite still returns.
int DevDbMigration::WidenAllChannelsHidden(int32_t h) {
  struct Change {
    int64_t device;
    std::string text;
  };
  std::vector<Change> changes;
  {
    SqlStmt st(&store_->db_, "SELECT DeviceID, ChannelsHidden FROM IPCDEVICE");
    int step;
    while ((step = st.Step()) == 1) {
      if (st.IsNull(1)) continue;
      const char* text = st.GetText(1);
      char wide[kWideHidden + 1];
      WidenChannelsHidden(text, h, wide, sizeof wide);
      // A text already wide comes back equal and is not written, so step 11 leaves alone the rows
      // step 2 has widened.
      if (strcmp(wide, text) != 0) changes.push_back(Change{st.GetInt(0), wide});
    }
    if (step != 0) return -1;
  }
  for (const Change& c : changes) {
    SqlStmt up(&store_->db_, "UPDATE IPCDEVICE SET ChannelsHidden = ? WHERE DeviceID = ?");
    if (up.Text(c.text.c_str()).Int(c.device).Run() != 0) return -1;
  }
  return 0;
}

// Rebuilds the old flat order table as a tree and writes that through the store's group code. The
// first pass reads the rows whose DeviceID is the group marker, the second hangs each group's
// devices below it. Both read by IDOrder, so children are added in the stored order.
int DevDbMigration::MoveOrderTable() {
  if (!TableExists("IPCDEVICEORDER")) return 0;
  IPCGroupTreeNode* root = IPCGroupTreeNode::CreateRoot();
  if (root == nullptr) return -1;
  int rc = 0;
  {
    SqlStmt st(&store_->db_, "SELECT * FROM IPCDEVICEORDER WHERE DeviceID = ? ORDER BY IDOrder ASC");
    st.Text(kOrderRowGroupMarker);
    int step;
    while ((step = st.Step()) == 1) {
      IPCGroupTreeNode* g = new (std::nothrow) IPCGroupTreeNode(st.GetText(st.Column("GroupID")));
      // A group the root did not take is still owned here. The error is kept in rc, which stops
      // the passes and writes below.
      if (g == nullptr || g->GetGroupInfo() == nullptr || root->AddChild(g) != 0) {
        delete g;
        rc = -1;
      }
    }
    if (step != 0) rc = -1;
  }
  for (int32_t i = 0; rc == 0 && i < root->GetChildCount(); ++i) {
    IPCGroupTreeNode* g = root->GetChild(i);
    SqlStmt st(&store_->db_,
               "SELECT * FROM IPCDEVICEORDER WHERE GroupID = ? "
               "AND DeviceID <> ? ORDER BY IDOrder ASC");
    st.Text(g->GetGroupInfo()->GroupID).Text(kOrderRowGroupMarker);
    int step;
    while ((step = st.Step()) == 1) {
      IPCGroupDeviceEntry* e = new (std::nothrow) IPCGroupDeviceEntry{};
      if (e == nullptr) {
        rc = -1;
        break;
      }
      e->Set(st.GetText(st.Column("DeviceID")), -2);
      IPCGroupTreeNode* leaf = new (std::nothrow) IPCGroupTreeNode(e);
      // The entry is freed by hand only if no leaf was made for it; afterwards it belongs to the
      // leaf, and a leaf the group did not take is freed below.
      if (leaf == nullptr) delete e;
      if (leaf == nullptr || g->AddChild(leaf) != 0) {
        delete leaf;
        rc = -1;
      }
    }
    if (step < 0) rc = -1;
  }
  // The old table goes only after a complete read. Should a later write fail, the rollback in Run
  // brings it back, as both lie in one transaction.
  if (rc == 0) {
    store_->db_.ClearCache();
    rc = Exec("DROP TABLE IPCDEVICEORDER");
  }
  // Written without User: the table gains that column only in a later step.
  if (rc == 0 && store_->DeleteChildrenOf("Root_Group_ID", 0, false, 0) != 0) rc = -1;
  if (rc == 0 && store_->WriteRowsOf(root, 0, false, 0) != 0) rc = -1;
  delete root;
  return rc;
}

// Adds User by building the table again, since SQLite's ALTER TABLE cannot change a primary key. A
// table that already has the column is left alone.
int DevDbMigration::RebuildGroupTable() {
  if (ColumnExists("IPCDEVICEGROUP", "User")) return 0;
  store_->db_.ClearCache();
  // The order matters: rows are saved to the backup with an empty User before the old table is
  // dropped, then copied back once the new one exists. A backup left from before is dropped first,
  // or its CREATE would fail.
  const char* statements[] = {
      "DROP TABLE IF EXISTS IPCDEVICEGROUP_BACKUP",
      "CREATE TABLE IPCDEVICEGROUP_BACKUP (ListType INTEGER, DeviceID TEXT, "
      "ChannelID INTEGER, GroupID TEXT, "
      "ParentGroupID TEXT, GroupName TEXT, IDOrder INTEGER, User Text, "
      "PRIMARY KEY (ListType, DeviceID, ChannelID, GroupID, ParentGroupID, "
      "User))",
      "INSERT INTO IPCDEVICEGROUP_BACKUP SELECT ListType, DeviceID, ChannelID, "
      "GroupID, ParentGroupID, GroupName, "
      "IDOrder, '' FROM IPCDEVICEGROUP",
      "DROP TABLE IPCDEVICEGROUP",
      kCreateDeviceGroupWithUser,
      "INSERT INTO IPCDEVICEGROUP SELECT ListType, DeviceID, ChannelID, "
      "GroupID, ParentGroupID, GroupName, IDOrder, "
      "User FROM IPCDEVICEGROUP_BACKUP",
      "DROP TABLE IPCDEVICEGROUP_BACKUP",
  };
  for (const char* sql : statements) {
    if (Exec(sql) != 0) return -1;
  }
  return 0;
}

namespace {

// The columns a schema step adds to an existing table, with the update that
// gives the rows already there their value (null: the column's default).
struct AddedColumns {
  // Step n takes a file from version n to n + 1, so an entry with 3 runs on files at version 3.
  int32_t step;
  const char* table;
  const char* columns[8];  // null after the last
  const char* fill;
};

// Entries of one step run from top to bottom. Each has its own fill, run only when that entry
// added a column, which is why one table can appear twice in a step.
const AddedColumns kAddedColumns[] = {
    {3,
     "IPCPRESETORDER",
     {"PresetName TEXT", "DisplayMode INTEGER", "DisplayParamsSize INTEGER", "DisplayParams BLOB"},
     "UPDATE IPCPRESETORDER SET PresetName = '', DisplayMode = -1, DisplayParamsSize = 0"},
    {3,
     "IPCLOCALALBUM",
     {"InvalidPixelRatio REAL", "VideoTypeCircle INTEGER", "CenterCalibration INTEGER", "CircleCenterX REAL",
      "CircleCenterY REAL", "Radius REAL"},
     "UPDATE IPCLOCALALBUM SET InvalidPixelRatio = 0.0, VideoTypeCircle = 1, CenterCalibration = 1, "
     "CircleCenterX = 0.0, CircleCenterY = 0.0, Radius = 0.0"},
    {3,
     "IPCLOCALALBUM",
     {"SubType INTEGER", "OSDEndTime INTEGER", "SupportDisplayMode INTEGER", "Interval INTEGER"},
     "UPDATE IPCLOCALALBUM SET SubType = 0, OSDEndTime = 0, SupportDisplayMode = 511, Interval = 0"},
    {6, "IPCDOWNLOADLIST", {"DownloadMode INTEGER"}, "UPDATE IPCDOWNLOADLIST SET DownloadMode = 0"},
    {7, "IPCMESSAGE", {"CloudStorageStatus INTEGER"}, "UPDATE IPCMESSAGE SET CloudStorageStatus = 0"},
    {7, "IPCDOWNLOADLIST", {"FishEyeCapability TEXT"}, "UPDATE IPCDOWNLOADLIST SET FishEyeCapability = ''"},
    {7, "IPCDEVICE", {"DevModel TEXT"}, "UPDATE IPCDEVICE SET DevModel = ''"},
    {8, "IPCDEVICE", {"AddMode INTEGER"}, "UPDATE IPCDEVICE SET AddMode = 0"},
    {9,
     "IPCMESSAGE",
     {"FaceCategory INTEGER", "FaceComment TEXT"},
     "UPDATE IPCMESSAGE SET FaceCategory = 0, FaceComment = ''"},
    {10, "IPCDeviceCapability", {"CommonModuleSpec TEXT"}, nullptr},
    {10,
     "IPCChannelInfo",
     {"ModuleSpec TEXT", "MotorCapability TEXT", "PTZCapability TEXT", "ImageSwitchConfig TEXT", "AICapability TEXT",
      "FishEyeCapability TEXT", "ImageCapability TEXT", "SmartDetection TEXT"},
     nullptr},
    {10, "IPCDOWNLOADLIST", {"VideoTimeStamp INTEGER"}, "UPDATE IPCDOWNLOADLIST SET VideoTimeStamp = '0'"},
    {10, "IPCDOWNLOADLIST", {"Module INTEGER"}, "UPDATE IPCDOWNLOADLIST SET Module = '0'"},
    {10, "IPCDEVICE", {"SubType INTEGER"}, "UPDATE IPCDEVICE SET SubType = 0"},
    {12,
     "IPCMESSAGE",
     {"VisitorCategory INTEGER", "VisitorComment TEXT"},
     "UPDATE IPCMESSAGE SET VisitorCategory = 0, VisitorComment = ''"},
    {12, "IPCDEVICE", {"CloudDeviceID TEXT"}, "UPDATE IPCDEVICE SET CloudDeviceID = ''"},
    {13, "IPCDeviceCapability", {"LinkageSupportType INTEGER"}, nullptr},
    {14, "IPCDEVICE", {"HttpsSupport INTEGER"}, nullptr},
    // The account writers name these two columns.
    {15, "IPCUSERACCOUNT", {"SavePassword INTEGER DEFAULT 0", "LoginOrder INTEGER DEFAULT 0"}, nullptr},
    // The cloud's service state of the device, kept with its row.
    {16, "IPCDEVICE", {"CloudServiceState INTEGER DEFAULT 0"}, nullptr},
};

}  // namespace

int DevDbMigration::AddStepColumns(int32_t n) {
  for (const AddedColumns& added : kAddedColumns) {
    if (added.step != n) continue;
    // The limit of 8 is needed as well as the null: the IPCChannelInfo entry fills all eight
    // places and has no null after it.
    int count = 0;
    while (count < 8 && added.columns[count] != nullptr) ++count;
    if (AddColumns(added.table, added.columns, count, added.fill) != 0) return -1;
  }
  return 0;
}

// Does the work of one step; Run wraps it in a transaction and raises the version. A step without
// changes, such as 4, must still succeed so that the file can pass to the next version.
int DevDbMigration::Step(int32_t n) {
  switch (n) {
    case 0:
      return CopyPresetTable();
    case 1:
      return RenamePresetPictures();
    case 2:
      // Halves of 32 characters here and of 64 in step 11. A 128-character text would fit both
      // layouts, so the step, not the length alone, decides how it is split.
      return WidenAllChannelsHidden(32);
    case 4:
      return 0;
    case 5:
      return MoveOrderTable();
    case 11:
      return WidenAllChannelsHidden(64);
    case 12:
      // The device and message columns come first, then the group table; if either part fails, Run
      // undoes both.
      return AddStepColumns(n) != 0 ? -1 : RebuildGroupTable();
    default:
      // Every other step only adds columns.
      return n > 0 && n < kDevDbVersion ? AddStepColumns(n) : -1;
  }
}

void DevDbMigration::KeepNewFileSchema() {
  // A file whose steps stopped early has an incomplete schema and must not serve as the pattern.
  if (store_->ReadVersion() != kDevDbVersion) return;
  // The statements SQLite keeps are the ones the steps' changes left (each
  // added column written into its table's text), so the copy stores the same
  // schema text. Its own tables (sqlite_sequence) and the indexes of the keys
  // (no statement) come with the tables that make them.
  std::vector<std::string> schema;
  // The backslash makes the underscore literal, since in LIKE it would match any character.
  // Ordering by rowid puts a table before the indexes made on it later.
  SqlStmt st(&store_->db_,
             "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
             "ORDER BY rowid");
  int step;
  while ((step = st.Step()) == 1) schema.emplace_back(st.GetText(0));
  if (step != 0 || schema.empty()) return;
  std::lock_guard<std::mutex> guard(NewFileLock());
  // The first schema recorded in the process stays; later files do not replace it.
  if (NewFileSchema().empty()) NewFileSchema() = std::move(schema);
}

// Creates a new file's tables from the recorded statements in one transaction, in place of running
// every step. Returns -1 when nothing is recorded yet or a statement fails; the file is then as
// before and the steps can make it.
int DevDbMigration::CreateLikeFirstNewFile() {
  std::vector<std::string> schema;
  {
    std::lock_guard<std::mutex> guard(NewFileLock());
    // Copied under the lock, so the lock is not held while SQLite works.
    schema = NewFileSchema();
  }
  if (schema.empty()) return -1;
  SqlDb* db = &store_->db_;
  if (db->Exec("BEGIN") != 0) return -1;
  char set_version[48];
  str_format_bounded(set_version, sizeof set_version, "PRAGMA user_version = %d", static_cast<int>(kDevDbVersion));
  bool made = true;
  // After the first failure the && skips the remaining statements.
  for (const std::string& sql : schema) made = made && db->Exec(sql.c_str()) == 0;
  if (made && db->Exec(set_version) == 0 && db->Exec("COMMIT") == 0) return 0;
  // The error text is read before ROLLBACK, which would replace it with its own result.
  stores_log_error("IPCSqlContext:: new file not made from the kept schema (%s); the steps make it\n", db->ErrorText());
  db->Exec("ROLLBACK");
  db->ClearCache();
  return -1;
}

// Runs each step in its own transaction and returns the version reached. From version 10 it starts
// with step 10; if step 12 fails, steps 10 and 11 stay committed and 12 is returned, where the
// next run resumes. A negative version starts at 0.
int32_t DevDbMigration::Run(int32_t version) {
  for (int32_t n = version < 0 ? 0 : version; n < kDevDbVersion; ++n) {
    SqlDb* db = &store_->db_;
    if (db->Exec("BEGIN") != 0) return n;
    char set_version[48];
    str_format_bounded(set_version, sizeof set_version, "PRAGMA user_version = %d", static_cast<int>(n + 1));
    // The version is stored in the database file and so commits or rolls back with the step's
    // changes; a crash cannot leave one without the other.
    if (Step(n) != 0 || db->Exec(set_version) != 0 || db->Exec("COMMIT") != 0) {
      stores_log_error(
          "IPCSqlContext:: migration step %d failed (%s); the "
          "file stays at version %d\n",
          static_cast<int>(n), db->ErrorText(), static_cast<int>(n));
      db->Exec("ROLLBACK");
      // Statements prepared against the schema just rolled back are dropped with it.
      db->ClearCache();
      return n;
    }
  }
  return kDevDbVersion;
}
