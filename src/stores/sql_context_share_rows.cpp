// Friend, sharer, message and local-album rows of dev.db.
#include <cstring>
#include <new>
#include <string>

#include "stores/sql_context.h"
#include "stores/internal/stores_log.h"
#include "util/bounded_copy.h"
#include "util/str_util.h"

namespace {

// "%02d%02d%02d%02d%03d": start hour, start minute, end hour, end minute, weekdays.
std::string periods_text(const IPCShareInfo& s) {
  // Periods are joined with '#'. One from 08:30 to 17:05 with weekdays 31 becomes "08301705031";
  // periods_read takes the same digits apart again, so the two must change together.
  std::string out;
  // The count comes from the caller's struct and is brought into 0 to kSharePeriodMax, so the loop
  // stays inside the array.
  const int32_t n = s.period_count < 0 ? 0 : (s.period_count > kSharePeriodMax ? kSharePeriodMax : s.period_count);
  for (int32_t i = 0; i < n; ++i) {
    const IPCSharePeriod& p = s.periods[i];
    // Five 32-bit numbers take at most 11 characters each, 55 with signs, so even values out of
    // range fit with the terminator.
    char one[64];
    str_format_bounded(one, sizeof one, "%02d%02d%02d%02d%03d", static_cast<int>(p.start_hour),
                       static_cast<int>(p.start_minute), static_cast<int>(p.end_hour), static_cast<int>(p.end_minute),
                       static_cast<int>(p.weekdays));
    if (i > 0) out += '#';
    out += one;
  }
  return out;
}

// The stored period list; at most kSharePeriodMax are kept, a piece that is no
// number ends the list.
void periods_read(const char* text, IPCShareInfo* s) {
  // Zeroed first, so an empty or unreadable text leaves no periods; pieces read before a bad one
  // are kept.
  s->period_count = 0;
  const char* p = text;
  while (*p != '\0' && s->period_count < kSharePeriodMax) {
    const char* end = strchr(p, '#');
    const std::string piece(p, end != nullptr ? static_cast<size_t>(end - p) : strlen(p));
    int64_t v = 0;
    if (str_parse_int64(piece.c_str(), &v) != 0) break;
    IPCSharePeriod& out = s->periods[s->period_count++];
    // Fields are cut off from the right, so the leading zero lost in parsing does no harm:
    // 8301705031 gives weekdays 31, start 8:30 and end 17:05. Eleven digits need the 64-bit value.
    // Weekdays must stay within 0 to 999, or they would run into the end minute.
    out.weekdays = static_cast<int32_t>(v % 1000);
    out.start_hour = static_cast<int32_t>(v / 1000000000);
    out.start_minute = static_cast<int32_t>((v / 10000000) % 100);
    out.end_hour = static_cast<int32_t>((v / 100000) % 100);
    out.end_minute = static_cast<int32_t>((v / 1000) % 100);
    if (end == nullptr) break;
    p = end + 1;
  }
}

}  // namespace

// Removes the rows that pair this owner with each entry's account; the same account listed under
// another owner is untouched. A count of 0 or less deletes nothing and returns 0.
int IPCSqlContext::DeleteFriends(const IPCFriendInfo* entries, int32_t count, const char* owner) {
  if (entries == nullptr || owner == nullptr || store_mutex_ == nullptr) return -1;
  SemGuard g(&store_mutex_);
  Begin();
  int last = 0;
  for (int32_t i = 0; i < count; ++i) {
    // Each round borrows the same cached statement, which Prepare hands back reset and without the
    // previous account.
    SqlStmt st(&db_, "DELETE FROM IPCSHAREDID WHERE OwnerHalvernID = ? AND SharerHalvernID = ?");
    last = st.Text(owner).Text(entries[i].account).Run();
  }
  Commit();
  return last != 0 ? -1 : 0;
}

// The count is zeroed once the arguments are accepted, so a failed query leaves 0 and not a stale
// number.
int IPCSqlContext::CountFriends(int32_t* count, const char* owner) {
  if (count == nullptr || owner == nullptr || store_mutex_ == nullptr) return -1;
  *count = 0;
  SemGuard g(&store_mutex_);
  SqlStmt st(&db_, "SELECT COUNT(*) FROM IPCSHAREDID WHERE OwnerHalvernID = ?");
  st.Text(owner);
  // COUNT(*) yields one row even for an owner without friends, so anything but a row here is an
  // error.
  if (st.Step() != 1) return -1;
  *count = static_cast<int32_t>(st.GetInt(0));
  return 0;
}

// Unlike LoadAllPresetOrder, this starts at entries[0] on every call, whatever *count held before.
int IPCSqlContext::LoadFriends(IPCFriendInfo* entries, int32_t capacity, int32_t* count, const char* owner) {
  if (entries == nullptr || count == nullptr || owner == nullptr || store_mutex_ == nullptr) return -1;
  *count = 0;
  SemGuard g(&store_mutex_);
  SqlStmt st(&db_, "SELECT * FROM IPCSHAREDID WHERE OwnerHalvernID = ?");
  st.Text(owner);
  // With a capacity of 0 the loop never steps, and this starting value makes the call succeed with
  // no entries.
  int step = 0;
  // Rows beyond the caller's array are left unread.
  while (*count < capacity && (step = st.Step()) == 1) {
    IPCFriendInfo* f = &entries[*count];
    str_copy_field_utf8(f->alias, st.GetText(st.Column("NickName")));
    str_copy_field_utf8(f->account, st.GetText(st.Column("SharerHalvernID")));
    ++*count;
  }
  return step < 0 ? -1 : 0;
}

// Makes the stored shares of one account equal to the list: its old rows go first, then each share
// is written. An empty list therefore clears the account. A failed row does not stop the others,
// but the call then returns -1.
int IPCSqlContext::WriteSharerInfo(HvArrayList<IPCShareInfo>* shares, const char* user) {
  if (shares == nullptr || store_mutex_ == nullptr) return -1;
  // An empty account is refused because rows stored under it would belong to nobody and be deleted
  // by the next write of any account.
  if (user == nullptr || user[0] == '\0') {
    stores_log_error("IPCSqlContext:: received shares not written: no account\n");
    return -1;
  }
  SemGuard g(&store_mutex_);
  Begin();
  // Rows of no account were written by earlier versions; they can never be
  // told apart from another account's and are dropped with the account's own.
  SqlStmt del(&db_, "DELETE FROM IPCSharerInfo WHERE User = ? OR User = ''");
  int rc = del.Text(user).Run();
  for (int32_t i = 0; i < shares->count(); ++i) {
    const IPCShareInfo* s = shares->get(i);
    if (s == nullptr) continue;
    const std::string period = periods_text(*s);
    SqlStmt st(&db_,
               "REPLACE INTO IPCSharerInfo (ShareID, DeviceID, CloudDeviceID, ChannelID, Owner, SeqNum, Period, "
               "Permission, User) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Nine values for nine placeholders, in the order of the column list. REPLACE lets a share
    // that meets an existing unique key overwrite that row instead of failing.
    st.Text(s->share_id)
        .Int(s->DeviceID)
        .Text(s->device_id)
        .Int(s->channel)
        .Text(s->other_party)
        .Int(s->seq_num)
        .Text(period.c_str())
        .Int(s->permission)
        .Text(user);
    if (st.Run() != 0) rc = -1;
  }
  Commit();
  return rc != 0 ? -1 : 0;
}

// Appends the account's shares to the list. Rows without an account are not matched, and on -1 the
// shares already added remain in the list.
int IPCSqlContext::LoadSharerInfo(HvArrayList<IPCShareInfo>* received, const char* user) {
  if (received == nullptr || store_mutex_ == nullptr) return -1;
  if (user == nullptr || user[0] == '\0') {
    stores_log_error("IPCSqlContext:: received shares not loaded: no account\n");
    return -1;
  }
  SemGuard g(&store_mutex_);
  SqlStmt st(&db_, "SELECT * FROM IPCSharerInfo WHERE User = ?");
  st.Text(user);
  int step;
  while ((step = st.Step()) == 1) {
    // Starts from what Make returns, so fields without a stored column keep the values it gives
    // them.
    IPCShareInfo* s = new (std::nothrow) IPCShareInfo(IPCShareInfo::Make());
    if (s == nullptr) return -1;
    str_copy_field_utf8(s->share_id, st.GetText(st.Column("ShareID")));
    str_copy_field_utf8(s->device_id, st.GetText(st.Column("CloudDeviceID")));
    str_copy_field_utf8(s->other_party, st.GetText(st.Column("Owner")));
    s->DeviceID = st.GetInt(st.Column("DeviceID"));
    s->channel = static_cast<int32_t>(st.GetInt(st.Column("ChannelID")));
    s->seq_num = static_cast<int32_t>(st.GetInt(st.Column("SeqNum")));
    s->permission = static_cast<int32_t>(st.GetInt(st.Column("Permission")));
    periods_read(st.GetText(st.Column("Period")), s);
    // WriteSharerInfo stores none of these three, so every loaded share gets the same fixed
    // values.
    s->enable = 1;
    s->device_type = 1;
    s->online = 1;
    // Ownership passes to the list only on success; a refused share is freed here.
    if (received->add(received->count(), s) != 0) {
      delete s;
      return -1;
    }
  }
  return step == 0 ? 0 : -1;
}

// Without an account nothing is touched and the result is 1, which callers can tell from 0 for
// done and -1 for an error. Unlike WriteSharerInfo, this leaves rows of no account in place.
int IPCSqlContext::DeleteSharerInfo(const char* user) {
  if (user == nullptr || user[0] == '\0') return 1;
  if (store_mutex_ == nullptr) return -1;
  // Under the store mutex like every statement: the connection is not shared unguarded.
  SemGuard g(&store_mutex_);
  SqlStmt st(&db_, "DELETE FROM IPCSharerInfo WHERE User = ?");
  return st.Text(user).Run();
}

// The path is the first placeholder and the id the second, the reverse of the parameter order. An
// id without a row changes nothing and still gives 0.
int IPCSqlContext::SetMessageImagePath(int32_t message_id, const char* path) {
  if (path == nullptr || store_mutex_ == nullptr) return -1;
  SemGuard g(&store_mutex_);
  SqlStmt st(&db_, "UPDATE IPCMESSAGE SET ImagePath = ? WHERE ID = ?");
  return st.Text(path).Int(message_id).Run();
}

// Adds one result row to the message list passed as the first pointer; the other two pointers are
// unused. The constant 0 is what SQLite's row callbacks return to go on with the next row.
int IPCSqlContext::MessageRowReader(void* list, void*, void*, int count, char** values, char** names) {
  message_cache_add_row(static_cast<IPCMessageCacheList*>(list), count, values, names);
  return 0;
}

// Albums are matched by Name alone, so every row with that name goes, whatever its other columns
// hold.
int IPCSqlContext::DeleteLocalAlbums(HvArrayList<IPCLocalAlbum_s>* albums) {
  if (albums == nullptr || store_mutex_ == nullptr) return -1;
  SemGuard g(&store_mutex_);
  Begin();
  int last = 0;
  for (int32_t i = 0; i < albums->count(); ++i) {
    SqlStmt st(&db_, "DELETE FROM IPCLOCALALBUM WHERE Name = ?");
    last = st.Text(albums->get(i)->Name).Run();
  }
  Commit();
  return last != 0 ? -1 : 0;
}

int IPCSqlContext::LoadLocalAlbums() {
  if (store_mutex_ == nullptr) return -1;
  SemGuard g(&store_mutex_);
  SqlStmt st(&db_, "SELECT * FROM IPCLOCALALBUM");
  int step;
  while ((step = st.Step()) == 1) {
  }
  return step == 0 ? 0 : -1;
}
