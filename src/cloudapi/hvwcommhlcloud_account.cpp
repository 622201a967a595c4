// The account login, login-history and configuration-version requests of the
// cloud account service and their readers.
#include "cloudapi/hvwcommhlcloud.h"

#include <cstring>
#include <string>

#include "cloudapi/reply_reader.h"
#include "cloudapi/internal/request_values.h"
#include "util/secret_wipe.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_ENGINE;
constexpr char kLogin[] = "login";
constexpr char kLoginPath[] = "/api/v1/app/vms";
constexpr char kLoginLogs[] = "getTerminalLoginLogs";
constexpr char kLoginLogsGroup[] = "loginLogs";
constexpr char kMultiVersion[] = "getMultiVersionConfig";

}  // namespace

// Sets the user name, password and login type, then sends them to the login path. The engine takes
// over the user name before the request goes out, so a name held there does not show that the
// login succeeded.
int HVWCOMMHLCLOUD::Login(const char* userName, const char* password, msgq* queue, int idm) {
  cloudapi::RequestValues v(engine_, kLogin);
  v.Text("username", userName);
  // A null password is not set as a value at all. Otherwise it passes through a local buffer that
  // is wiped as soon as the value has been handed over, so this copy does not stay on the stack
  // while the request is sent.
  if (password != nullptr) {
    char cut[256];
    str_copy_field(cut, password);
    v.Text("password", cut);
    secret_wipe(cut, sizeof cut);
  }
  // Any non-zero idm selects "IDM".
  v.Text("idmLoginType", idm != 0 ? "IDM" : "HALVERNID");
  // Refused values end the call here, before the engine is touched, so its earlier user name stays
  // in place.
  if (!v.Ok()) return v.Code();
  engine_->SetUserName(userName);
  return v.Path(0, kLoginPath, "username password  idmLoginType", queue);
}

int HVWCOMMHLCLOUD::GetTerminalLoginLogs(msgq* queue) {
  cloudapi::RequestValues v(engine_, kLoginLogs);
  return v.Command("", queue);
}

// ReadList calls the lambda for the rows it reads, with TERMINAL_LOGIN_LOG_MAX as the limit, so
// table must have room for that many. Each row is reset first, so a text missing from the reply
// cannot leave a value from an earlier call.
int HVWCOMMHLCLOUD::OnGetTerminalLoginLogs(TerminalLoginLog_s* table, int32_t* count, int32_t commId) {
  if (engine_ == nullptr) return -1;
  return cloudapi::ReadList(cloudapi::ReplyReader(engine_, commId, kLoginLogs), kLoginLogsGroup, "ip", table,
                            TERMINAL_LOGIN_LOG_MAX, count,
                            [](const cloudapi::ReplyReader& entry, TerminalLoginLog_s* row, int32_t) {
                              *row = TerminalLoginLog_s();
                              entry.Text("ip", row->ip);
                              entry.Text("loginAt", row->loginAt);
                              entry.Text("location", row->location);
                              entry.Text("model", row->model);
                              entry.Text("appType", row->appType);
                              entry.Text("terminalUUID", row->terminalUUID);
                            });
}

int HVWCOMMHLCLOUD::GetMultiVersionConfig(const char* appType, const char* os, int32_t version,
                                          const char* cloudUserName, const MultiVersionConfig_s* current, int32_t count,
                                          msgq* queue) {
  // A count of zero or less needs no array: the loop below does not run and no current
  // configuration is set.
  if (count > 0 && current == nullptr) return -1;
  cloudapi::RequestValues v(engine_, kMultiVersion);
  v.Text("appType", appType).Text("os", os).Int("version", version).Text("cloudUserName", cloudUserName);
  for (int32_t i = 0; i < count; ++i) {
    v.At("currentConfigs", i)
        .Text("type", current[i].type)
        .Text("name", current[i].name)
        .Int("version", current[i].version);
  }
  // The names in parentheses are the ones set for each element in the loop and must stay in step
  // with it.
  return v.Typed("appType os version cloudUserName currentConfigs ( type name version )", queue);
}

// Fills entries and reports a count that can be larger than the number of rows filled. With 10
// entries in the reply, 8 read and 1 of those refused, 7 rows are filled and count becomes 7 + (10
// - 8) = 9.
int HVWCOMMHLCLOUD::OnGetMultiVersionConfig(int32_t commId, int32_t* count, MultiVersionConfig_s* entries,
                                            int32_t cap) {
  if (count == nullptr || engine_ == nullptr || (cap > 0 && entries == nullptr)) return -1;
  const char* group = "configs";
  const cloudapi::ReplyReader r(engine_, commId, kMultiVersion);
  const cloudapi::ReplyList list = r.List(group, "type", cap);
  int rc = 0;
  int32_t kept = 0;
  for (int32_t i = 0; i < list.toRead; ++i) {
    // Rows are written at kept, not at i, so a refused entry's slot is used again and the filled
    // rows have no gaps.
    MultiVersionConfig_s& e = entries[kept];
    e = MultiVersionConfig_s();
    const cloudapi::ReplyReader entry = r.At(group, i);
    // The single | runs every read even after one has failed, and rc stays non-zero from then on.
    // Such an entry is still kept.
    rc |= entry.Text("type", e.type) | entry.Int("version", &e.version) | entry.Text("name", e.name);
    // These two are read at full length first, because their size must be known before they go
    // into fixed fields that also need a terminator.
    std::string url, md5;
    rc |= entry.String("url", &url) | entry.String("md5", &md5);
    // A cut address or digest would fetch or check something else: the entry is refused whole.
    if (url.size() >= sizeof e.url || md5.size() >= sizeof e.md5) {
      hvwlog_print(kLogModule, HVLOG_ERROR, "HVWCOMMHLCLOUD:: config entry %d refused: its url or md5 is too long\n",
                   static_cast<int>(i));
      // Clears the type, name and version already read, in case no later entry fills this slot.
      // The refusal itself does not change rc.
      e = MultiVersionConfig_s();
      continue;
    }
    str_copy_field(e.url, url.c_str());
    str_copy_field(e.md5, md5.c_str());
    ++kept;
  }
  // The caller learns how many usable entries the cloud offered (it logs the ones past cap).
  *count = kept + (list.inReply - list.toRead);
  return rc;
}
