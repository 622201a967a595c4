// Account, system-user and service-URL rows of dev.db. No password or token is
// ever written or read back.
#include <cstring>
#include <new>

#include "stores/sql_context.h"
#include "util/bounded_copy.h"
#include "util/net_addr.h"
#include "util/time_util.h"

namespace {

// The ten placeholders must keep the order of the binds in run_add_account. OR IGNORE leaves a row
// that conflicts on a unique column unchanged and reports no error. SavePassword, VmsName and
// VmsID are not written here, so a new row has their column defaults.
constexpr char kAddAccount[] =
    "INSERT OR IGNORE INTO IPCUSERACCOUNT (Account, Password, Token, State, AddTime, LastLoginTime, AccountIndex, "
    "AccountAlias, LoginOrder, LocalVmsUrl, LocalVmsPort, Local) VALUES (?, '', '', ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// Password and Token are blanked at each update, which also clears texts an older row may hold.
// AddTime is left out and so keeps the time of the insert.
constexpr char kUpdateAccount[] =
    "UPDATE IPCUSERACCOUNT SET Password = '', Token = '', State = ?, LastLoginTime = ?, AccountIndex = ?, "
    "AccountAlias = ?, SavePassword = ?, LoginOrder = ?, LocalVmsUrl = ?, LocalVmsPort = ?, Local = ? "
    "WHERE Account = ?";
constexpr char kDeleteAccount[] = "DELETE FROM IPCUSERACCOUNT WHERE Account = ?";
// VmsName and VmsID are written by this statement alone; adding or updating an account does not
// touch them.
constexpr char kSetAccountVms[] = "UPDATE IPCUSERACCOUNT SET VmsName = ?, VmsID = ? WHERE Account = ?";

int run_add_account(SqlDb* db, const IPCUserAccount_s* a) {
  SqlStmt st(db, kAddAccount);
  return st.Text(a->Account)
      .Int(a->State)
      .Int(time_now())  // the record's own AddTime is not used
      .Int(a->LastLoginTime)
      .Int(a->AccountIndex)
      .Text(a->AccountAlias)
      .Int(a->LoginOrder)
      .Text(a->LocalVmsUrl)
      .Int(a->LocalVmsPort)
      .Int(a->Local)
      .Run();
}

// The account name is bound last because its placeholder stands in the WHERE clause, after the
// nine SET values.
int run_update_account(SqlDb* db, const IPCUserAccount_s* a) {
  SqlStmt st(db, kUpdateAccount);
  return st.Int(a->State)
      .Int(a->LastLoginTime)
      .Int(a->AccountIndex)
      .Text(a->AccountAlias)
      .Int(a->SavePassword)
      .Int(a->LoginOrder)
      .Text(a->LocalVmsUrl)
      .Int(a->LocalVmsPort)
      .Int(a->Local)
      .Text(a->Account)
      .Run();
}

// Binds in placeholder order and skips a null b or c, so those may be null only when the statement
// has no placeholder for them.
int run_text(SqlDb* db, const char* sql, const char* a, const char* b = nullptr, const char* c = nullptr) {
  SqlStmt st(db, sql);
  st.Text(a);
  if (b != nullptr) st.Text(b);
  if (c != nullptr) st.Text(c);
  return st.Run();
}

// Columns by name; NULL and empty columns leave the field as it was.
void read_account(const SqlStmt& st, IPCUserAccount_s* a) {
  auto text = [&st](const char* name, char* out, size_t cap) {
    const int c = st.Column(name);
    if (c >= 0 && !st.IsNull(c)) str_copy_bounded_utf8(out, cap, st.GetText(c));
  };
  // The test for an empty text matters because SQLite turns '' into 0, which would overwrite the
  // value already in the field.
  auto number = [&st](const char* name, int64_t* out) {
    const int c = st.Column(name);
    if (c >= 0 && !st.IsNull(c) && st.GetText(c)[0] != '\0') *out = st.GetInt(c);
  };
  text("Account", a->Account, sizeof a->Account);
  text("AccountAlias", a->AccountAlias, sizeof a->AccountAlias);
  text("LocalVmsUrl", a->LocalVmsUrl, sizeof a->LocalVmsUrl);
  text("VmsName", a->VmsName, sizeof a->VmsName);
  text("VmsID", a->VmsID, sizeof a->VmsID);
  a->Password[0] = '\0';
  a->Token[0] = '\0';
  int64_t v;
  // The reader writes 64-bit values, so each 32-bit field passes through v. Loading v with the
  // field first keeps the old value when the column is missing or NULL: a SavePassword of 1 stays
  // 1.
  v = a->State, number("State", &v), a->State = static_cast<int32_t>(v);
  v = a->SavePassword, number("SavePassword", &v), a->SavePassword = static_cast<int32_t>(v);
  v = a->LocalVmsPort, number("LocalVmsPort", &v), a->LocalVmsPort = static_cast<int32_t>(v);
  v = a->Local, number("Local", &v), a->Local = static_cast<int32_t>(v);
  number("LastLoginTime", &a->LastLoginTime);
  number("AddTime", &a->AddTime);
  number("AccountIndex", &a->AccountIndex);
  number("LoginOrder", &a->LoginOrder);
}

// The pointers lead into the record given to service_fields, so an entry is usable only while that
// record lives, and writing through it changes the record.
struct ServiceField {
  const char* service;
  char* url;
  IPCServiceEndpoint* group;  // set for the endpoint groups
  bool secure;
};

// The fourteen services in stored order and the record fields they stand for.
int service_fields(IPCServiceUrls_s* u, ServiceField* out) {
  const ServiceField fields[] = {
      {"stun", u->stun, nullptr, false},
      {"new-ca-relay", u->new_ca_relay, nullptr, false},
      {"new-ca-relays", u->new_ca_relays, nullptr, false},
      {"relayMaster", u->relayMaster, nullptr, false},
      {"relay", u->relay, nullptr, false},
      {"relays", u->relays, nullptr, false},
      {"storage", u->storage, nullptr, false},
      {"hls", u->hls, nullptr, false},
      {"stat", u->stat, nullptr, false},
      {"deviceManager", u->deviceManager.url, &u->deviceManager, false},
      {"msg", u->msg.url, &u->msg, false},
      {"msgPush", u->msgPush.url, &u->msgPush, true},
      {"msgAlarm", u->msgAlarm.url, &u->msgAlarm, false},
      {"wifi", u->wifi.url, &u->wifi, true},
  };
  // out is filled without a bounds check and needs room for kServiceCount entries.
  int n = 0;
  for (const ServiceField& f : fields) out[n++] = f;
  return n;
}

// Must equal the number of entries in the table of service_fields; a new service has to be added
// in both places.
constexpr int kServiceCount = 14;

}  // namespace

// The mutex is taken before Begin and held past Commit, because all writers share one connection
// and so one transaction. The result is that of the insert; Commit reports nothing.
int IPCSqlContext::AddAccount(const IPCUserAccount_s* account) {
  if (account == nullptr || store_mutex_ == nullptr) return -1;
  SemGuard g(&store_mutex_);
  Begin();
  const int rc = run_add_account(&db_, account);
  Commit();
  return rc;
}

int IPCSqlContext::UpdateAccount(const IPCUserAccount_s* account) {
  if (account == nullptr || store_mutex_ == nullptr) return -1;
  SemGuard g(&store_mutex_);
  Begin();
  const int rc = run_update_account(&db_, account);
  Commit();
  return rc;
}

// Deletes run last, so an account in both add and remove ends up deleted. A failing statement does
// not stop the others or roll them back.
int IPCSqlContext::SyncAccounts(HvArrayList<IPCUserAccount_s>* add, HvArrayList<IPCUserAccount_s>* remove,
                                HvArrayList<IPCUserAccount_s>* update) {
  if (store_mutex_ == nullptr) return -1;
  SemGuard g(&store_mutex_);
  Begin();
  // Overwritten by each statement: a failed insert followed by a successful update gives 0. With
  // no entries at all the result is also 0.
  int last = 0;
  for (int32_t i = 0; add != nullptr && i < add->count(); ++i) last = run_add_account(&db_, add->get(i));
  for (int32_t i = 0; update != nullptr && i < update->count(); ++i) last = run_update_account(&db_, update->get(i));
  for (int32_t i = 0; remove != nullptr && i < remove->count(); ++i) {
    last = run_text(&db_, kDeleteAccount, remove->get(i)->Account);
  }
  Commit();
  return last != 0 ? -1 : 0;
}

int IPCSqlContext::SetAccountVms(const IPCUserAccount_s* account) {
  if (account == nullptr || store_mutex_ == nullptr) return -1;
  SemGuard g(&store_mutex_);
  Begin();
  // The three texts are fields inside the record and never null, so each placeholder gets its
  // bind.
  const int rc = run_text(&db_, kSetAccountVms, account->VmsName, account->VmsID, account->Account);
  Commit();
  return rc;
}

int IPCSqlContext::DeleteAccount(const char* account) {
  if (account == nullptr || store_mutex_ == nullptr) return -1;
  SemGuard g(&store_mutex_);
  Begin();
  const int rc = run_text(&db_, kDeleteAccount, account);
  Commit();
  return rc;
}

// Shared by the three account loads. Rows are appended to what the list already holds, and on -1
// the rows added before the failure stay in it.
int IPCSqlContext::LoadAccountsWith(const char* sql, HvArrayList<IPCUserAccount_s>* list) {
  if (list == nullptr || store_mutex_ == nullptr) return -1;
  SemGuard g(&store_mutex_);
  SqlStmt st(&db_, sql);
  int step;
  while ((step = st.Step()) == 1) {
    // The braces zero the record, so fields whose columns are NULL come out as 0 or empty.
    IPCUserAccount_s* a = new (std::nothrow) IPCUserAccount_s{};
    if (a == nullptr) return -1;
    read_account(st, a);
    // On success the list holds the record; only a refused one is deleted here.
    if (list->add(list->count(), a) != 0) {
      delete a;
      return -1;
    }
  }
  // Step gives 1 for a row and 0 at the end; anything else is an error, even after some rows were
  // read.
  return step == 0 ? 0 : -1;
}

int IPCSqlContext::LoadAccounts(HvArrayList<IPCUserAccount_s>* list) {
  return LoadAccountsWith("SELECT * FROM IPCUSERACCOUNT ORDER BY LastLoginTime DESC", list);
}

// No matching account also gives 0, with nothing added, so the caller has to look at the list's
// count. The same holds for LoadLastLocalAccount.
int IPCSqlContext::LoadLastCloudAccount(HvArrayList<IPCUserAccount_s>* list) {
  return LoadAccountsWith("SELECT * FROM IPCUSERACCOUNT WHERE Local = 0 ORDER BY LastLoginTime DESC LIMIT 1", list);
}

int IPCSqlContext::LoadLastLocalAccount(HvArrayList<IPCUserAccount_s>* list) {
  return LoadAccountsWith("SELECT * FROM IPCUSERACCOUNT WHERE Local = 1 ORDER BY LastLoginTime DESC LIMIT 1", list);
}

// The count is zeroed before the query, so a query that fails returns -1 and leaves 0 in it.
int IPCSqlContext::CountAccounts(int32_t* count) {
  if (count == nullptr || store_mutex_ == nullptr) return -1;
  *count = 0;
  SemGuard g(&store_mutex_);
  SqlStmt st(&db_, "SELECT COUNT(*) FROM IPCUSERACCOUNT");
  if (st.Step() != 1) return -1;
  *count = static_cast<int32_t>(st.GetInt(0));
  return 0;
}

int IPCSqlContext::AddSystemUser(const char* name) {
  if (name == nullptr || store_mutex_ == nullptr) return -1;
  SemGuard g(&store_mutex_);
  Begin();
  const int rc =
      run_text(&db_, "INSERT OR IGNORE INTO SYSTEMUSERACCOUNT (SystemUsername, UserPassword) VALUES (?, '')", name);
  Commit();
  return rc;
}

// The row itself stays; a name that matches no row changes nothing.
int IPCSqlContext::ClearSystemUserPassword(const char* name) {
  if (name == nullptr || store_mutex_ == nullptr) return -1;
  SemGuard g(&store_mutex_);
  Begin();
  const int rc = run_text(&db_, "UPDATE SYSTEMUSERACCOUNT SET UserPassword = '' WHERE SystemUsername = ?", name);
  Commit();
  return rc;
}

int IPCSqlContext::DeleteSystemUser(const char* name) {
  if (name == nullptr || store_mutex_ == nullptr) return -1;
  SemGuard g(&store_mutex_);
  Begin();
  const int rc = run_text(&db_, "DELETE FROM SYSTEMUSERACCOUNT WHERE SystemUsername = ?", name);
  Commit();
  return rc;
}

// Every row is read into the same record, so the last one read wins. An empty table gives 0 and
// leaves the record untouched.
int IPCSqlContext::LoadSystemUser(IPCSystemUser_s* user) {
  if (user == nullptr || store_mutex_ == nullptr) return -1;
  SemGuard g(&store_mutex_);
  SqlStmt st(&db_, "SELECT * FROM SYSTEMUSERACCOUNT");
  int step;
  while ((step = st.Step()) == 1) {
    const int c = st.Column("SystemUsername");
    if (c >= 0 && !st.IsNull(c)) str_copy_field(user->SystemUsername, st.GetText(c));
    user->UserPassword[0] = '\0';
  }
  return step == 0 ? 0 : -1;
}

int IPCSqlContext::WriteServiceUrls(const IPCServiceUrls_s* urls) {
  if (urls == nullptr || store_mutex_ == nullptr) return -1;
  // A copy first: the caller's record is not read under the mutex.
  IPCServiceUrls_s copy = *urls;
  // These entries point into copy, not into the caller's record.
  ServiceField fields[kServiceCount];
  const int n = service_fields(&copy, fields);
  SemGuard g(&store_mutex_);
  Begin();
  int rc = 0;
  for (int i = 0; i < n; ++i) {
    if (fields[i].url[0] == '\0') continue;  // the earlier row stays
    // REPLACE removes a row that conflicts on a unique column before inserting the new one.
    // date('now') is the current day in UTC.
    SqlStmt st(&db_, "REPLACE INTO ServiceURL (Service, URL, Date) VALUES (?, ?, date('now'))");
    // One failure makes the whole result -1, but the remaining services are still written and
    // committed.
    if (st.Text(fields[i].service).Text(fields[i].url).Run() != 0) rc = -1;
  }
  Commit();
  return rc;
}

// Fills the caller's record directly, row by row, so after an error it may hold some new values.
// Services without a row keep the URL they had.
int IPCSqlContext::LoadServiceUrls(IPCServiceUrls_s* urls) {
  if (urls == nullptr || store_mutex_ == nullptr) return -1;
  ServiceField fields[kServiceCount];
  const int n = service_fields(urls, fields);
  SemGuard g(&store_mutex_);
  SqlStmt st(&db_, "SELECT * FROM ServiceURL");
  int rows = 0;
  int step;
  while ((step = st.Step()) == 1) {
    ++rows;
    char service[128];
    char url[kServiceUrlLen];
    str_copy_field(service, st.GetText(st.Column("Service")));
    str_copy_field(url, st.GetText(st.Column("URL")));
    for (int i = 0; i < n; ++i) {
      // A stored service that is not in the table is passed over, though its row still counts
      // towards rows.
      if (strcmp(fields[i].service, service) != 0) continue;
      str_copy_bounded(fields[i].url, kServiceUrlLen, url);
      IPCServiceEndpoint* group = fields[i].group;
      if (group != nullptr) {
        char path[kServiceUrlLen];
        int32_t port = 0;
        // Host and port are derived from the stored URL, which is the only part the table keeps.
        // The path is split off into a local buffer and dropped.
        const int split = fields[i].secure
                              ? url_split_ssl(group->host, sizeof group->host, &port, path, sizeof path, url)
                              : url_split(group->host, sizeof group->host, &port, path, sizeof path, url);
        // A URL that cannot be split leaves the earlier port in place, while the url field already
        // has the new text.
        if (split == 0) group->port = port;
      }
      break;
    }
  }
  return step == 0 && rows > 0 ? 0 : -1;
}
