// Download-task and downloaded-file rows of dev.db. A task is one common row
// plus one evidence or video row; both go in, or neither.
#include <sqlite3.h>

#include "stores/sql_context.h"

namespace {

// Keeps download tasks and finished downloads per account. The two typed add functions pass their
// detail statement and a binder to InsertDownloadTask, which writes the common row first and
// reuses its new key as the ID of the detail row. Listing an account's tasks yields the common
// part alone; the typed loads take an ID and join both rows, and this helper copies the shared
// columns by name, so each query feeding it must deliver all six. Finished downloads live in one
// table of their own and are read page by page.
void read_common(const SqlStmt& st, IPCDownloadTaskInfo* t) {
  t->ID = static_cast<int32_t>(st.GetInt(st.Column("ID")));
  t->Account = st.GetText(st.Column("Account"));
  t->FileName = st.GetText(st.Column("FileName"));
  t->Size = static_cast<float>(st.GetDouble(st.Column("Size")));
  t->FilePath = st.GetText(st.Column("FilePath"));
  t->FileType = static_cast<int32_t>(st.GetInt(st.Column("FileType")));
}

}  // namespace

// Expects sql to take the task ID as its first parameter; bind_rest binds the others in the detail
// table's column order. Runs as one transaction under the store mutex, so no other store call can
// insert in between.
int IPCSqlContext::InsertDownloadTask(IPCDownloadTaskInfo* task, const char* sql,
                                      const std::function<void(SqlStmt*)>& bind_rest) {
  if (task == nullptr || store_mutex_ == nullptr) return -1;
  SemGuard g(&store_mutex_);
  db_.Exec("begin");
  int rc;
  int64_t id = 0;
  {
    // The null key lets SQLite assign the ID. The inner scope ends this statement before the
    // detail insert starts.
    SqlStmt st(&db_, "INSERT INTO IPCDOWNLOADTASKINFO VALUES (null, ?, ?, ?, ?, ?)");
    rc = st.Text(task->Account.c_str())
             .Text(task->FileName.c_str())
             .Double(task->Size)
             .Text(task->FilePath.c_str())
             .Int(task->FileType)
             .Run();
    // Must be read before the detail insert, which is an insert on the same connection and could
    // change the value.
    if (rc == 0) id = sqlite3_last_insert_rowid(db_.Handle());
  }
  if (rc == 0) {
    SqlStmt st(&db_, sql);
    st.Int(id);
    bind_rest(&st);
    rc = st.Run();
  }
  // If the common row went in as ID 7 and the detail row failed, the rollback takes row 7 out
  // again, so no task without details remains.
  if (rc != 0) {
    db_.Exec("rollback");
    return -1;
  }
  // A commit can fail and leave the transaction open, for example when the database is busy; the
  // rollback closes it so that the next begin works.
  if (db_.Exec("commit") != 0) {
    db_.Exec("rollback");
    return -1;
  }
  // Set only after the commit, so a failed insert leaves the caller's ID untouched.
  task->ID = static_cast<int32_t>(id);
  return 0;
}

// The ID is bound by InsertDownloadTask, so the binder supplies the remaining four of five values.
// It runs before that call returns, so capturing the plain pointer is enough.
int IPCSqlContext::AddEvidenceDownloadTask(IPCEvidenceDownloadTaskInfo* task) {
  if (task == nullptr) return -1;
  return InsertDownloadTask(task, "INSERT INTO IPCEVIDENCEDOWNLOADTASKINFO VALUES (?, ?, ?, ?, ?)",
                            [task](SqlStmt* st) {
                              st->Text(task->VmsID.c_str())
                                  .Text(task->FileKey.c_str())
                                  .Int(task->EvidenceID)
                                  .Text(task->DownloadFileName.c_str());
                            });
}

// Same scheme as the evidence task, with eight values after the ID. The insert names no columns,
// so the binding order has to follow the table definition.
int IPCSqlContext::AddVideoDownloadTask(IPCVideoDownloadTaskInfo* task) {
  if (task == nullptr) return -1;
  return InsertDownloadTask(task, "INSERT INTO IPCVIDEODOWNLOADTASKINFO VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                            [task](SqlStmt* st) {
                              st->Int(task->StartTime)
                                  .Int(task->EndTime)
                                  .Text(task->FileID.c_str())
                                  .Int(task->DeviceID)
                                  .Int(task->Channel)
                                  .Text(task->EventType.c_str())
                                  .Int(task->Format)
                                  .Int(task->SpeedPriority);
                            });
}

// A single row needs no rollback path: the insert either happens or not, and its result is
// returned after Commit.
int IPCSqlContext::AddDownloadedFile(IPCDownloadedFileInfo* file) {
  if (file == nullptr || store_mutex_ == nullptr) return -1;
  SemGuard g(&store_mutex_);
  Begin();
  SqlStmt st(&db_, "INSERT INTO IPCDOWNLOADEDFILEINFO VALUES (null, ?, ?, ?, ?, ?)");
  const int rc = st.Text(file->Account.c_str())
                     .Text(file->FileName.c_str())
                     .Double(file->Size)
                     .Int(file->DownloadTime)
                     .Text(file->DownloadLocation.c_str())
                     .Run();
  // Read while the mutex is still held, so the key belongs to this insert and not to another store
  // call's.
  if (rc == 0) file->ID = static_cast<int32_t>(sqlite3_last_insert_rowid(db_.Handle()));
  Commit();
  return rc;
}

// The caller need not know the kind of task: the common row and both detail tables are addressed
// with the same ID.
int IPCSqlContext::DeleteDownloadTask(int32_t id) {
  if (store_mutex_ == nullptr) return -1;
  SemGuard g(&store_mutex_);
  Begin();
  int rc = 0;
  for (const char* sql :
       {"DELETE FROM IPCDOWNLOADTASKINFO WHERE ID = ?", "DELETE FROM IPCEVIDENCEDOWNLOADTASKINFO WHERE ID = ?",
        "DELETE FROM IPCVIDEODOWNLOADTASKINFO WHERE ID = ?"}) {
    SqlStmt st(&db_, sql);
    // A task has one kind of detail row, so a delete here normally matches nothing; SQLite counts
    // that as success. A real failure is remembered while the other tables are still tried.
    if (st.Int(id).Run() != 0) rc = -1;
  }
  Commit();
  return rc;
}

// Removes the row only; the downloaded file itself is not touched here.
int IPCSqlContext::DeleteDownloadedFile(int32_t id) {
  if (store_mutex_ == nullptr) return -1;
  SemGuard g(&store_mutex_);
  Begin();
  SqlStmt st(&db_, "DELETE FROM IPCDOWNLOADEDFILEINFO WHERE ID = ?");
  const int rc = st.Int(id).Run();
  Commit();
  return rc;
}

int IPCSqlContext::DeleteDownloadedFilesOfAccount(const char* account) {
  if (account == nullptr || store_mutex_ == nullptr) return -1;
  SemGuard g(&store_mutex_);
  Begin();
  SqlStmt st(&db_, "DELETE FROM IPCDOWNLOADEDFILEINFO WHERE ACCOUNT = ?");
  const int rc = st.Text(account).Run();
  Commit();
  return rc;
}

// Appends the common part of each task to the list. An account without tasks gives -1, the same as
// a failed query, and rows read before a failure stay in the list.
int IPCSqlContext::LoadDownloadTasks(IPCDownloadTaskList* list, const char* account) {
  if (list == nullptr || account == nullptr || store_mutex_ == nullptr) return -1;
  SemGuard g(&store_mutex_);
  SqlStmt st(&db_, "SELECT * FROM IPCDOWNLOADTASKINFO WHERE ACCOUNT = ?");
  st.Text(account);
  int rows = 0;
  int step;
  while ((step = st.Step()) == 1) {
    IPCDownloadTaskInfo t;
    read_common(st, &t);
    list->push_back(t);
    ++rows;
  }
  return step == 0 && rows > 0 ? 0 : -1;
}

// Returns -1 both when the ID has no complete evidence task and when the query fails; the task is
// not modified in either case.
int IPCSqlContext::LoadEvidenceDownloadTask(IPCEvidenceDownloadTaskInfo* task, int32_t id) {
  if (task == nullptr || store_mutex_ == nullptr) return -1;
  SemGuard g(&store_mutex_);
  // Both tables have an ID column, so it is qualified and renamed to plain ID, the name
  // read_common looks up. The inner join yields a row only if common and detail row both exist.
  SqlStmt st(&db_,
             "SELECT IPCEVIDENCEDOWNLOADTASKINFO.ID AS ID, Account, FileName, Size, VmsID, FileKey, EvidenceID, "
             "DownloadFileName, FilePath, FileType FROM IPCEVIDENCEDOWNLOADTASKINFO INNER JOIN IPCDOWNLOADTASKINFO "
             "ON IPCDOWNLOADTASKINFO.ID = IPCEVIDENCEDOWNLOADTASKINFO.ID WHERE IPCEVIDENCEDOWNLOADTASKINFO.ID = ?");
  st.Int(id);
  if (st.Step() != 1) return -1;
  read_common(st, task);
  task->VmsID = st.GetText(st.Column("VmsID"));
  task->FileKey = st.GetText(st.Column("FileKey"));
  task->EvidenceID = st.GetInt(st.Column("EvidenceID"));
  task->DownloadFileName = st.GetText(st.Column("DownloadFileName"));
  return 0;
}

// Works like the evidence load, against the video table. The ID of an evidence task finds no row
// here and gives -1.
int IPCSqlContext::LoadVideoDownloadTask(IPCVideoDownloadTaskInfo* task, int32_t id) {
  if (task == nullptr || store_mutex_ == nullptr) return -1;
  SemGuard g(&store_mutex_);
  SqlStmt st(&db_,
             "SELECT IPCVIDEODOWNLOADTASKINFO.ID AS ID, Account, FileName, Size, StartTime, EndTime, FileID, DeviceID, "
             "Channel, EventType, Format, FileType, FilePath, SpeedPriority FROM IPCVIDEODOWNLOADTASKINFO INNER JOIN "
             "IPCDOWNLOADTASKINFO ON IPCDOWNLOADTASKINFO.ID = IPCVIDEODOWNLOADTASKINFO.ID "
             "WHERE IPCVIDEODOWNLOADTASKINFO.ID = ?");
  st.Int(id);
  if (st.Step() != 1) return -1;
  read_common(st, task);
  task->StartTime = st.GetInt(st.Column("StartTime"));
  task->EndTime = st.GetInt(st.Column("EndTime"));
  task->FileID = st.GetText(st.Column("FileID"));
  task->DeviceID = st.GetInt(st.Column("DeviceID"));
  task->Channel = static_cast<int32_t>(st.GetInt(st.Column("Channel")));
  task->EventType = st.GetText(st.Column("EventType"));
  task->Format = static_cast<int32_t>(st.GetInt(st.Column("Format")));
  task->SpeedPriority = static_cast<int32_t>(st.GetInt(st.Column("SpeedPriority")));
  return 0;
}

// Appends one page of an account's files, counting pages from 1. A page past the end appends
// nothing and returns -1, as a failure does, so callers that need to tell them apart can ask
// CountDownloadedFiles.
int IPCSqlContext::LoadDownloadedFilesPage(IPCDownloadedFileList* list, const char* account, int32_t page,
                                           int32_t page_size, int newest_first) {
  if (list == nullptr || account == nullptr || page < 1 || page_size < 1 || store_mutex_ == nullptr) return -1;
  SemGuard g(&store_mutex_);
  // A sort direction cannot be bound as a parameter, so the flag chooses between two fixed
  // statements.
  SqlStmt st(&db_,
             newest_first
                 ? "SELECT * FROM IPCDOWNLOADEDFILEINFO WHERE ACCOUNT = ? ORDER BY DownloadTime DESC LIMIT ? OFFSET ?"
                 : "SELECT * FROM IPCDOWNLOADEDFILEINFO WHERE ACCOUNT = ? ORDER BY DownloadTime ASC LIMIT ? OFFSET ?");
  // Page 3 with 20 rows per page skips 20 * (3 - 1) = 40 rows and returns rows 41 to 60. The cast
  // comes before the multiplication, so 100000 rows per page at page 50001 gives 5000000000
  // instead of overflowing 32 bits.
  st.Text(account).Int(page_size).Int(static_cast<int64_t>(page_size) * (page - 1));
  int rows = 0;
  int step;
  while ((step = st.Step()) == 1) {
    IPCDownloadedFileInfo f;
    f.ID = static_cast<int32_t>(st.GetInt(st.Column("ID")));
    f.Account = st.GetText(st.Column("Account"));
    f.FileName = st.GetText(st.Column("FileName"));
    f.Size = static_cast<float>(st.GetDouble(st.Column("Size")));
    f.DownloadTime = st.GetInt(st.Column("DownloadTime"));
    f.DownloadLocation = st.GetText(st.Column("DownloadLocation"));
    list->push_back(f);
    ++rows;
  }
  return step == 0 && rows > 0 ? 0 : -1;
}

// COUNT yields one row even when nothing matches, so an account without files gives a count of 0
// and success, unlike the page load. On failure the count is left unset.
int IPCSqlContext::CountDownloadedFiles(int32_t* count, const char* account) {
  if (count == nullptr || account == nullptr || store_mutex_ == nullptr) return -1;
  SemGuard g(&store_mutex_);
  SqlStmt st(&db_, "SELECT COUNT(*) FROM IPCDOWNLOADEDFILEINFO WHERE ACCOUNT = ?");
  st.Text(account);
  if (st.Step() != 1) return -1;
  *count = static_cast<int32_t>(st.GetInt(0));
  return 0;
}
