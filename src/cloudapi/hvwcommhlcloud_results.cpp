// The plain result readers of the VMS operations ("message" and "errorCode" of
// the reply, with one log line naming the organisation when either is missing),
// and the small readers of the VMS session replies.
#include "cloudapi/hvwcommhlcloud.h"

#include <cinttypes>
#include <cstring>

#include "cloudapi/reply_reader.h"
#include "util/secret_wipe.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

// Module tag that every log line of these readers is filed under.
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;

// Passing a null pointer to "%s" is undefined behaviour, so a caller's null organisation is
// printed as empty text instead. Each use in these readers sits inside the argument list of a log
// call.
const char* Shown(const char* text) { return text != nullptr ? text : ""; }

// The OR of the two reads (-1 for a null result); the comm is the one recorded
// for the comm id.
int ReadResult(HVWCOMMUNICATION* engine, int32_t commId, VmsResultMessage_s* result) {
  // Refused before a reader is built. Since -1 is non-zero, the callers below treat a null result
  // like an unreadable reply and write their log line for it too.
  if (result == nullptr) return -1;
  const cloudapi::ReplyReader r(engine, commId);
  // The bitwise OR, unlike ||, makes both reads run, so a missing "message" does not stop
  // "errorCode" from being stored. The sum is 0 only when both reads return 0: 0 | -1 gives -1.
  // The order of the two reads is not fixed, which is harmless because they write different
  // members.
  return r.Text("message", result->message) | r.Int("errorCode", &result->errorCode);
}

}  // namespace

// The return value tells only whether both members could be read. A reply that carries a message
// and an errorCode of 5 still returns 0, so the caller has to look at result->errorCode to learn
// how the operation went. The same holds for the other readers built on ReadResult.
int HVWCOMMHLCLOUD::OnAddFavorites(int32_t commId, VmsResultMessage_s* result, const char* org) {
  const int rc = ReadResult(engine_, commId, result);
  if (rc != 0) {
    hvwlog_print(kLogModule, HVLOG_INFO,
                 "******** Failed to get result of adding favorites for organization %s ********\n", Shown(org));
  }
  return rc;
}

int HVWCOMMHLCLOUD::OnAddView(int32_t commId, VmsResultMessage_s* result, const char* org) {
  const int rc = ReadResult(engine_, commId, result);
  // Logged when the reply could not be read in full, not when its errorCode reports a refusal;
  // that case passes silently with rc 0.
  if (rc != 0)
    hvwlog_print(kLogModule, HVLOG_INFO, "******** Failed to add view for organization %s ********\n", Shown(org));
  return rc;
}

int HVWCOMMHLCLOUD::OnBatchDeleteAlarms(int32_t commId, VmsResultMessage_s* result, const char* org) {
  const int rc = ReadResult(engine_, commId, result);
  if (rc != 0) {
    hvwlog_print(kLogModule, HVLOG_INFO,
                 "******** Failed to get batch delete alarm result for organization %s ********\n", Shown(org));
  }
  return rc;
}

int HVWCOMMHLCLOUD::OnBatchMarkAlarmsRead(int32_t commId, VmsResultMessage_s* result, const char* org) {
  const int rc = ReadResult(engine_, commId, result);
  if (rc != 0) {
    hvwlog_print(kLogModule, HVLOG_INFO,
                 "******** Failed to get batch mark alarm status as read result for organization %s ********\n",
                 Shown(org));
  }
  return rc;
}

int HVWCOMMHLCLOUD::OnDeleteFavorites(int32_t commId, VmsResultMessage_s* result, const char* org,
                                      int64_t favoritesId) {
  const int rc = ReadResult(engine_, commId, result);
  if (rc != 0) {
    // PRId64 supplies the length modifier that fits int64_t, which is long on some platforms and
    // long long on others; a fixed "%ld" would misread the argument on some of them.
    hvwlog_print(kLogModule, HVLOG_INFO,
                 "******** Failed to get result of deleting favorites %" PRId64 " for organization %s ********\n",
                 favoritesId, Shown(org));
  }
  return rc;
}

// The organisation is accepted but stays out of the log line, which names the favorites id alone;
// the cast to void keeps the compiler from warning about the unused parameter.
int HVWCOMMHLCLOUD::OnDeleteFavoritesDevice(int32_t commId, VmsResultMessage_s* result, const char* org,
                                            int64_t favoritesId) {
  (void)org;
  const int rc = ReadResult(engine_, commId, result);
  if (rc != 0) {
    hvwlog_print(kLogModule, HVLOG_INFO,
                 "******** Failed to get result of deleting devices from favorites %" PRId64 " ********\n",
                 favoritesId);
  }
  return rc;
}

// The view id takes no part in reading the reply. It comes from the caller and serves only to name
// the view in the log line.
int HVWCOMMHLCLOUD::OnDeleteView(int32_t commId, VmsResultMessage_s* result, const char* org, int64_t viewId) {
  const int rc = ReadResult(engine_, commId, result);
  if (rc != 0) {
    hvwlog_print(kLogModule, HVLOG_INFO, "******** Failed to delete view %" PRId64 " for organization %s ********\n",
                 viewId, Shown(org));
  }
  return rc;
}

int HVWCOMMHLCLOUD::OnEditFavorites(int32_t commId, VmsResultMessage_s* result, const char* org) {
  const int rc = ReadResult(engine_, commId, result);
  if (rc != 0) {
    hvwlog_print(kLogModule, HVLOG_INFO,
                 "******** Failed to get result of editing favorites for organization %s ********\n", Shown(org));
  }
  return rc;
}

int HVWCOMMHLCLOUD::OnEditEvidence(int32_t commId, VmsResultMessage_s* result, const char* org) {
  const int rc = ReadResult(engine_, commId, result);
  if (rc != 0) {
    hvwlog_print(kLogModule, HVLOG_INFO,
                 "******** Failed to get result of modifying evidence record for organization %s ********\n",
                 Shown(org));
  }
  return rc;
}

int HVWCOMMHLCLOUD::OnModifyView(int32_t commId, VmsResultMessage_s* result, const char* org, int64_t viewId) {
  const int rc = ReadResult(engine_, commId, result);
  if (rc != 0) {
    hvwlog_print(kLogModule, HVLOG_INFO, "******** Failed to modify view %" PRId64 " for organization %s ********\n",
                 viewId, Shown(org));
  }
  return rc;
}

// As with the ids above, deviceId is used for the log line only.
int HVWCOMMHLCLOUD::OnUpdateDevicePassword(int32_t commId, VmsResultMessage_s* result, const char* org,
                                           int64_t deviceId) {
  const int rc = ReadResult(engine_, commId, result);
  if (rc != 0) {
    hvwlog_print(kLogModule, HVLOG_INFO,
                 "******** Failed to update device %" PRId64 " password  for organization %s ********\n", deviceId,
                 Shown(org));
  }
  return rc;
}

// Reads just the members the caller gave room for, and writes no log line. With both pointers null
// nothing is read and the result is 0, whereas ReadResult answers a null record with -1.
int HVWCOMMHLCLOUD::OnResetDevicePassword(int32_t commId, char* message, size_t messageCap, int32_t* errorCode) {
  const cloudapi::ReplyReader r(engine_, commId);
  int rc = 0;
  if (message != nullptr) rc |= r.Text("message", message, messageCap);
  if (errorCode != nullptr) rc |= r.Int("errorCode", errorCode);
  return rc;
}

int HVWCOMMHLCLOUD::OnStartLaunch(int32_t commId, int32_t* errorCode) {
  // No place for the code means nothing was asked for, which counts as success here and not as an
  // error.
  if (errorCode == nullptr) return 0;
  return cloudapi::ReplyReader(engine_, commId).Int("errorCode", errorCode);
}

// Two kinds of outcome are kept apart: the return value covers "message" and "errorCode", while
// the members under "result" report through remainTimeRead and secLeftRead. A reply that has the
// first two but no "result" therefore still returns 0.
int HVWCOMMHLCLOUD::OnCheckUserInfo(int32_t commId, char* message, size_t messageCap, int32_t* errorCode,
                                    int32_t* remainTime, char* secLeft, size_t secLeftCap, int32_t* remainTimeRead,
                                    int32_t* secLeftRead) {
  const cloudapi::ReplyReader r(engine_, commId, "checkUserInfo");
  int rc = 0;
  if (message != nullptr) rc |= r.Text("message", message, messageCap);
  if (errorCode != nullptr) rc |= r.Int("errorCode", errorCode);
  const cloudapi::ReplyReader result = r.In("result");
  // -1 stands for "not read" when the caller passed no buffer, so the flag below never claims a
  // value that was not delivered.
  const int remain = remainTime != nullptr ? result.Int("remainTime", remainTime) : -1;
  const int left = secLeft != nullptr ? result.Text("secLeft", secLeft, secLeftCap) : -1;
  // Set to 0 when the value was read and to non-zero otherwise. Each flag is optional on its own.
  if (remainTimeRead != nullptr) *remainTimeRead = remain;
  if (secLeftRead != nullptr) *secLeftRead = left;
  return rc;
}

// Turns the login reply into a ready cookie text, the csrf token and a flag for the kind of
// system. The cookie is written last, once the session id is known to be present.
int HVWCOMMHLCLOUD::OnTempkeyLogin(int32_t commId, char* cookie, size_t cookieCap, char* csrf, size_t csrfCap,
                                   int32_t* kind) {
  if (cookie == nullptr || cookieCap == 0 || kind == nullptr) return -1;
  const cloudapi::ReplyReader result = cloudapi::ReplyReader(engine_, commId, "tempkeylogin").In("result");
  // Holds the session id in clear while the cookie is built, so each way out after the read has to
  // pass a secret_wipe of it.
  char session[288] = "";
  // Both reads run, so csrf may already hold a token when the call fails for want of a session id.
  // The cookie and kind are still untouched at that point.
  const int rc = result.Text("csrfToken", csrf, csrfCap) | result.Text("sessionId", session);
  if (rc != 0) {
    // A dedicated wipe is used because a compiler may drop a plain memset on a buffer that is
    // about to go out of scope.
    secret_wipe(session, sizeof session);
    return rc;
  }
  // Only the exact, case-sensitive text "HEMS" selects that kind. A missing type or another text
  // gives kind 0 and the VMS cookie, so a reply without a type is no error.
  char type[288] = "";
  const bool hems = result.Text("type", type) == 0 && std::strcmp(type, "HEMS") == 0;
  *kind = hems ? 1 : 0;
  // A cookie cut short would be a wrong session: refused instead.
  const int written = str_format_bounded(cookie, cookieCap, hems ? "HEMS_SID=%s" : "VMS_SID=%s", session);
  // Done before the outcome of the formatting is looked at, which covers the success and the
  // failure return at once.
  secret_wipe(session, sizeof session);
  // The prefix and the terminator need room too: a 32-character session id takes 8 + 32 + 1 = 41
  // bytes as a VMS cookie and 42 as a HEMS one. kind has already been set when this fails.
  if (written != 0) {
    // The whole caller buffer is cleared, so no part of the session id stays behind in a cookie
    // that was refused.
    secret_wipe(cookie, cookieCap);
    return -1;
  }
  return 0;
}
