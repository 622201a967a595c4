// Lock order: a recorder's lock, then its channel's (a forward is answered by
// the channel while the recorder holds its own lock); never the other way.
#include "device/device_standin.h"

#include <cjson/cJSON.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "loopback/http_message.h"
#include "loopback/test_ca.h"
#include "platform/random.h"
#include "util/encoding.h"
#include "util/hvwlog.h"
#include "util/num_parse.h"
#include "util/rsa_util.h"
#include "util/scramble.h"

namespace standin {
namespace {

// What a device accepts as the password of an account that has none.
constexpr char kNoPasswordText[] = "hq_zvkdilkf";
constexpr char kLoginModule[] = "login";
constexpr int kSessionBytes = 16;
constexpr int kNonceBytes = 8;

// Each byte becomes two hex digits, so the buffer holds twice the bytes plus the terminator: 16
// bytes give a 32-character session, 8 bytes a 16-character nonce. Hex digits need no escaping in
// a path or in JSON, which SessionReply and AnswerSetPassword count on.
std::string RandomHex(int bytes) {
  std::vector<unsigned char> raw(static_cast<size_t>(bytes));
  plat::random_bytes(raw.data(), raw.size());
  std::vector<char> text(raw.size() * 2 + 1);
  hex_encode_lower(raw.data(), raw.size(), text.data());
  return text.data();
}

// Decoding never lengthens a text ("%41" becomes "A"), so the input length plus the terminator is
// enough room.
std::string Decoded(const char* text) {
  std::vector<char> out(strlen(text) + 1);
  url_decode(text, out.data());
  return out.data();
}

// In the worst case each byte turns into three characters, such as "%2B", hence three times the
// length plus the terminator.
std::string Encoded(const char* text) {
  std::vector<char> out(strlen(text) * 3 + 1);
  url_encode(text, out.data(), out.size());
  return out.data();
}

// The printed text belongs to cJSON and is copied before cJSON_free. A failed print yields "".
std::string Print(const cJSON* item) {
  char* text = cJSON_PrintUnformatted(item);
  std::string out = text != nullptr ? text : "";
  cJSON_free(text);
  return out;
}

// The reply with nothing but a code, used for refusals and also for a plain success (code
// kDeviceOk).
std::string ErrorReply(int code) { return "{\"error_code\":" + std::to_string(code) + "}"; }

std::string Scrambled(const std::string& clear) {
  // The scramble writes as many characters as the text has, at least 15.
  std::vector<char> out(clear.size() + 16);
  // The 16 extra bytes cover the shortest case: an empty text still gives 15 characters and a
  // terminator, which is exactly 16.
  device_password_scramble(clear.c_str(), out.data());
  return out.data();
}

// A missing member, one that is not a text and an empty text all come back as "", so callers can't
// tell them apart and treat "" as not given. The result is percent-decoded.
std::string TextMember(const cJSON* object, const char* name) {
  const cJSON* v = cJSON_GetObjectItemCaseSensitive(object, name);
  return cJSON_IsString(v) ? Decoded(v->valuestring) : std::string();
}

// A deep copy of item with every text passed through convert.
cJSON* CopyTexts(const cJSON* item, std::string (*convert)(const char*)) {
  if (cJSON_IsString(item)) return cJSON_CreateString(convert(item->valuestring).c_str());
  // Numbers, booleans and null carry no text, so they are duplicated unchanged. Only values go
  // through convert; member names are copied as they stand.
  if (!cJSON_IsObject(item) && !cJSON_IsArray(item)) return cJSON_Duplicate(item, 1);
  cJSON* out = cJSON_IsObject(item) ? cJSON_CreateObject() : cJSON_CreateArray();
  for (const cJSON* c = item->child; c != nullptr; c = c->next) {
    if (cJSON_IsObject(item))
      cJSON_AddItemToObject(out, c->string, CopyTexts(c, convert));
    else
      cJSON_AddItemToArray(out, CopyTexts(c, convert));
  }
  return out;
}

// A request value as the state keeps it (texts plain), and a state value as
// the wire carries it (texts percent-encoded).
cJSON* StateCopy(const cJSON* item) { return CopyTexts(item, Decoded); }
cJSON* WireCopy(const cJSON* item) { return CopyTexts(item, Encoded); }

// Takes over value and frees the member it displaces, so pointers into the old one are dead
// afterwards. Adding without this test would leave two members of one name, and lookups would go
// on finding the older.
void Replace(cJSON* object, const char* name, cJSON* value) {
  if (cJSON_GetObjectItemCaseSensitive(object, name) != nullptr)
    cJSON_ReplaceItemInObjectCaseSensitive(object, name, value);
  else
    cJSON_AddItemToObject(object, name, value);
}

// Merges the members of from into to (objects member by member).
void Merge(cJSON* to, const cJSON* from) {
  for (const cJSON* c = from->child; c != nullptr; c = c->next) {
    // Only two objects are merged; any other pair, arrays included, is replaced whole. Merging
    // {"a":{"y":"2"}} into {"a":{"x":"1"}} keeps both x and y, but a table in from drops all rows
    // that to had. Copies go through StateCopy, so from stays the caller's and its texts are
    // decoded.
    cJSON* have = cJSON_GetObjectItemCaseSensitive(to, c->string);
    if (cJSON_IsObject(have) && cJSON_IsObject(c))
      Merge(have, c);
    else
      Replace(to, c->string, StateCopy(c));
  }
}

// The row object named name in a table (an array of {"<name>": {...}}), or null.
cJSON* FindRow(cJSON* table, const char* name) {
  if (!cJSON_IsArray(table)) return nullptr;
  for (cJSON* row = table->child; row != nullptr; row = row->next) {
    cJSON* member = row->child;
    // A row is identified by its first member. What is returned is that member's object with the
    // keys, not the wrapping row, so callers can merge straight into it.
    if (member != nullptr && member->string != nullptr && strcmp(member->string, name) == 0) return member;
  }
  return nullptr;
}

// "<table>_<n>" -> table name, or "" when the name has no such suffix.
std::string TableOfRow(const std::string& row) {
  // The last underscore counts, since a table name may hold others: "a_b_3" gives "a_b". "_3",
  // "a_" and "a_x" give "", because the table part and a number from 0 up are both required.
  size_t us = row.rfind('_');
  if (us == std::string::npos || us == 0 || us + 1 >= row.size()) return std::string();
  int32_t n = 0;
  if (num_parse_i32_text(row.c_str() + us + 1, 0, INT32_MAX, &n) != NUM_PARSE_OK) return std::string();
  return row.substr(0, us);
}

// Takes a number in either JSON form, 2 or "2". A null item, other types and texts that don't
// parse within the int range give the fallback.
int IntOf(const cJSON* item, int fallback) {
  if (cJSON_IsNumber(item)) return item->valueint;
  int32_t v = 0;
  if (cJSON_IsString(item) && num_parse_i32_text(item->valuestring, INT32_MIN, INT32_MAX, &v) == NUM_PARSE_OK) return v;
  return fallback;
}

// Joins the base64 lines of a PEM text into one and leaves out the "-----" header and footer,
// which is the form the "key" member of the replies carries.
std::string PemBody(const std::string& pem) {
  std::string body;
  size_t pos = 0;
  while (pos < pem.size()) {
    size_t end = pem.find('\n', pos);
    std::string line = pem.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    if (!line.empty() && line.compare(0, 5, "-----") != 0) body += line;
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return body;
}

// A firmware image is uploaded whole in one request; a device takes one of
// this size (the protocol's own requests stay far below it).
constexpr size_t kMostFirmwareUploadBytes = 64 * 1024 * 1024;

}  // namespace

DeviceStandin::DeviceStandin()
    : check_(DeviceRequestCheck::DeliveredDictionary()),
      state_(cJSON_CreateObject()),
      scrambled_(Scrambled("admin123")) {
  // The handler holds a plain this, so the object must stay in place while the server runs. It is
  // set here, before either start method can be called.
  server_.SetHandler([this](const std::string& raw) { return HttpAnswer(raw); });
  server_.SetMostRequestBytes(kMostFirmwareUploadBytes);
}

DeviceStandin::~DeviceStandin() {
  // The server is stopped before the tree is freed, because its handler reads and changes state_.
  Stop();
  cJSON_Delete(state_);
}

int DeviceStandin::StartHttp() { return server_.StartHttp(); }

int DeviceStandin::StartHttps() {
  TestCert cert = TestCa::SelfSigned("127.0.0.1", {}, {"127.0.0.1"});
  if (cert.cert_pem.empty()) return -1;
  // Kept before the server starts, so the certificate stays readable even when StartHttps then
  // reports a failure. Each call makes a new certificate and replaces this one.
  cert_pem_ = cert.cert_pem;
  LoopbackIdentity identity;
  identity.cert_pem = cert.cert_pem;
  identity.key_pem = cert.key_pem;
  return server_.StartHttps(identity);
}

void DeviceStandin::Stop() { server_.Stop(); }

// ---- dictionary ----

void DeviceStandin::SetDictionary(const CommConfig* dictionary) {
  // Changes the check of this object only. Channels that exist already keep the one they copied in
  // Peer, so set the dictionary before making channels that should share it.
  std::lock_guard<std::mutex> lock(mu_);
  check_ = DeviceRequestCheck(dictionary);
}

// Read out of the request log, so ClearRequests clears the refusals too. Requests that a channel
// refuses are in that channel's own log, not in its recorder's.
std::vector<std::string> DeviceStandin::Refusals() const {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<std::string> out;
  for (const DeviceRequest& r : requests_)
    if (!r.refused.empty()) out.push_back(r.refused);
  return out;
}

// ---- state tree ----

void DeviceStandin::NoteUndeclared(const std::string& why) {
  // A device reports only what its dictionary declares; a test that gives the
  // stand-in more is told so (the readers ignore undeclared names).
  if (!why.empty())
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "DeviceStandin:: state the dictionary lacks, %s\n", why.c_str());
}

// The caller holds mu_. Without create an unknown module gives null; cJSON lookups on null give
// null again, so readers chain them without testing. The node stays owned by state_.
cJSON* DeviceStandin::ModuleState(const std::string& module, bool create) const {
  cJSON* m = cJSON_GetObjectItemCaseSensitive(state_, module.c_str());
  if (m == nullptr && create) m = cJSON_AddObjectToObject(state_, module.c_str());
  return m;
}

// An undeclared name is logged but still stored. The value is taken as plain text and is not
// percent-decoded, unlike texts that arrive through LoadState or a request. An empty section puts
// the key directly in the module.
void DeviceStandin::SetValue(const std::string& module, const std::string& section, const std::string& key,
                             const std::string& value) {
  std::lock_guard<std::mutex> lock(mu_);
  NoteUndeclared(check_.CheckName(module, section, key));
  cJSON* m = ModuleState(module, true);
  cJSON* holder = m;
  if (!section.empty()) {
    holder = cJSON_GetObjectItemCaseSensitive(m, section.c_str());
    // Whatever stood under this name without being an object, a table's rows for instance, is
    // dropped in favour of an empty section.
    if (!cJSON_IsObject(holder)) {
      holder = cJSON_CreateObject();
      Replace(m, section.c_str(), holder);
    }
  }
  Replace(holder, key.c_str(), cJSON_CreateString(value.c_str()));
}

std::string DeviceStandin::Value(const std::string& module, const std::string& section, const std::string& key) const {
  std::lock_guard<std::mutex> lock(mu_);
  const cJSON* holder = ModuleState(module, false);
  if (!section.empty()) holder = cJSON_GetObjectItemCaseSensitive(holder, section.c_str());
  const cJSON* v = cJSON_GetObjectItemCaseSensitive(holder, key.c_str());
  // Texts come back as they are kept, without quotes; other types come back as JSON, so the number
  // 3 reads "3". An absent module, section or key gives "".
  if (cJSON_IsString(v)) return v->valuestring;
  return v != nullptr ? Print(v) : std::string();
}

int DeviceStandin::AddRow(const std::string& module, const std::string& table,
                          const std::map<std::string, std::string>& keys) {
  std::lock_guard<std::mutex> lock(mu_);
  // The table is checked once without a key, then again with each key, so every undeclared name
  // gets its own log line. The row is added regardless.
  NoteUndeclared(check_.CheckName(module, table, std::string()));
  for (const auto& kv : keys) NoteUndeclared(check_.CheckName(module, table, kv.first));
  cJSON* m = ModuleState(module, true);
  cJSON* rows = cJSON_GetObjectItemCaseSensitive(m, table.c_str());
  if (!cJSON_IsArray(rows)) {
    rows = cJSON_CreateArray();
    Replace(m, table.c_str(), rows);
  }
  // Rows are numbered from 1 by the table's size: the first row of table "t" is "t_1", and with
  // two rows present the next is "t_3".
  int n = cJSON_GetArraySize(rows) + 1;
  cJSON* values = cJSON_CreateObject();
  for (const auto& kv : keys) cJSON_AddStringToObject(values, kv.first.c_str(), kv.second.c_str());
  cJSON* row = cJSON_CreateObject();
  cJSON_AddItemToObject(row, (table + "_" + std::to_string(n)).c_str(), values);
  cJSON_AddItemToArray(rows, row);
  return n;
}

// An unknown module or table, or a name that is not a table, counts as 0 rows.
int DeviceStandin::RowCount(const std::string& module, const std::string& table) const {
  std::lock_guard<std::mutex> lock(mu_);
  const cJSON* rows = cJSON_GetObjectItemCaseSensitive(ModuleState(module, false), table.c_str());
  return cJSON_IsArray(rows) ? cJSON_GetArraySize(rows) : 0;
}

int DeviceStandin::LoadState(const std::string& json) {
  cJSON* tree = cJSON_Parse(json.c_str());
  // A failed parse gives null, which is not an object either, so both cases end here with the
  // state untouched; cJSON_Delete accepts null.
  if (!cJSON_IsObject(tree)) {
    cJSON_Delete(tree);
    return -1;
  }
  std::lock_guard<std::mutex> lock(mu_);
  NoteUndeclared(check_.CheckState(tree));
  // Adds to the present state instead of starting over: sections are merged key by key, tables are
  // replaced whole. The tree is copied, so it can be freed right after.
  Merge(state_, tree);
  cJSON_Delete(tree);
  return 0;
}

std::string DeviceStandin::StateJson() const {
  std::lock_guard<std::mutex> lock(mu_);
  return Print(state_);
}

// ---- login rules ----

void DeviceStandin::SetAccount(const std::string& user, const std::string& password) {
  std::lock_guard<std::mutex> lock(mu_);
  user_ = user;
  // An empty password means the account has none. Only the scrambled form is kept, because that is
  // what clients send and what PasswordMatches compares.
  has_password_ = !password.empty();
  scrambled_ = has_password_ ? Scrambled(password) : std::string();
  // An account without a password is a device that has none yet.
  factory_ = !has_password_;
}

void DeviceStandin::SetProbeKey(bool send) {
  // Decides whether both the login probe reply and the get_encrypt_info reply carry the public
  // key. The key pair is made either way.
  std::lock_guard<std::mutex> lock(mu_);
  probe_key_ = send;
}

void DeviceStandin::SetActivationKey(const std::string& private_pem) {
  // While this is set, AnswerSetPassword demands a matching ciphertext; an empty text turns that
  // demand off.
  std::lock_guard<std::mutex> lock(mu_);
  activation_private_pem_ = private_pem;
}

void DeviceStandin::SetFactoryState(bool factory) {
  // Changes the flag alone. The account and its password stay, but AnswerLogin looks at the flag
  // first, so that password opens nothing until the flag is cleared. A later SetAccount sets the
  // flag anew.
  std::lock_guard<std::mutex> lock(mu_);
  factory_ = factory;
}

void DeviceStandin::SetEncryptTypes(const std::vector<int>& types) {
  // This list is only announced in replies; Unwrap goes by the type in the request and doesn't
  // consult it.
  std::lock_guard<std::mutex> lock(mu_);
  encrypt_types_ = types;
}

void DeviceStandin::SetRequireLogin(bool required) {
  std::lock_guard<std::mutex> lock(mu_);
  require_login_ = required;
}

// Opens a session without a login. There is one session at a time, so the path with the former one
// stops working.
std::string DeviceStandin::IssueSession() {
  std::lock_guard<std::mutex> lock(mu_);
  session_ = RandomHex(kSessionBytes);
  return session_;
}

std::string DeviceStandin::Session() const {
  std::lock_guard<std::mutex> lock(mu_);
  return session_;
}

// Empty until the first probe or get_encrypt_info reply, which is where the key pair is made.
std::string DeviceStandin::PublicKeyPem() const {
  std::lock_guard<std::mutex> lock(mu_);
  return public_pem_;
}

std::string DeviceStandin::LastNonce() const {
  std::lock_guard<std::mutex> lock(mu_);
  return nonce_;
}

// Runs with mu_ held. The key pair is made once and then kept; if that fails, the next call tries
// again.
std::string DeviceStandin::LoginProbeReply(int code) {
  if (public_pem_.empty()) {
    char pub[1024];
    char priv[2048];
    if (rsa_generate_keypair_pem(pub, sizeof pub, priv, sizeof priv) == 0) {
      public_pem_ = pub;
      private_pem_ = priv;
    }
  }
  // Each reply carries a new nonce and forgets the one before, so a client must use the latest it
  // was given.
  nonce_ = RandomHex(kNonceBytes);
  cJSON* reply = cJSON_CreateObject();
  cJSON_AddNumberToObject(reply, "error_code", code);
  cJSON* data = cJSON_AddObjectToObject(reply, "data");
  cJSON_AddNumberToObject(data, "code", code);
  cJSON* types = cJSON_AddArrayToObject(data, "encrypt_type");
  for (int t : encrypt_types_) cJSON_AddItemToArray(types, cJSON_CreateString(std::to_string(t).c_str()));
  // The base64 text can hold '+', '/' and '=', so it is percent-encoded like other wire texts.
  if (probe_key_) cJSON_AddStringToObject(data, "key", Encoded(PemBody(public_pem_).c_str()).c_str());
  cJSON_AddStringToObject(data, "nonce", nonce_.c_str());
  cJSON_AddNumberToObject(data, "sec_left", 0);
  std::string out = Print(reply);
  cJSON_Delete(reply);
  return out;
}

// Gets the scrambled password out of what a request carries: type 1 sends it bare, type 2 sends
// "<scrambled>:<nonce>" encrypted with the device's public key. Any other type, and any failure,
// gives "", which callers must treat as a refusal.
std::string DeviceStandin::Unwrap(int type, const std::string& given) {
  if (type == 1) return given;
  if (type != 2) return std::string();
  const std::string nonce = nonce_;
  // Cleared before decryption, so a failed attempt uses the nonce up as well.
  nonce_.clear();  // one use per nonce
  if (nonce.empty()) return std::string();
  unsigned char plain[kRsaBlockSize];
  int n = rsa_private_decrypt_b64(private_pem_.c_str(), given.c_str(), static_cast<int>(given.size()), plain);
  if (n <= 0) return std::string();
  const std::string text(reinterpret_cast<char*>(plain), static_cast<size_t>(n));
  // Split at the last colon, since the scrambled part may hold colons while the hex nonce can't:
  // "a:b:<nonce>" gives "a:b".
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || text.compare(colon + 1, std::string::npos, nonce) != 0) return std::string();
  return text.substr(0, colon);
}

// Unlike Unwrap it neither expects nor uses up a nonce. AnswerUserManagement needs that for the
// new password, as the old one in the same request has already spent the nonce.
std::string DeviceStandin::DecryptWhole(const std::string& given) {
  unsigned char plain[kRsaBlockSize];
  int n = rsa_private_decrypt_b64(private_pem_.c_str(), given.c_str(), static_cast<int>(given.size()), plain);
  return n > 0 ? std::string(reinterpret_cast<char*>(plain), static_cast<size_t>(n)) : std::string();
}

std::string DeviceStandin::EncryptInfoReply() {
  LoginProbeReply(kDeviceOk);  // makes the key pair and a fresh nonce
  // The same members as in the probe reply, but placed beside error_code instead of inside "data".
  cJSON* reply = cJSON_CreateObject();
  cJSON_AddNumberToObject(reply, "error_code", kDeviceOk);
  cJSON* types = cJSON_AddArrayToObject(reply, "encrypt_type");
  for (int t : encrypt_types_) cJSON_AddItemToArray(types, cJSON_CreateString(std::to_string(t).c_str()));
  if (probe_key_) cJSON_AddStringToObject(reply, "key", Encoded(PemBody(public_pem_).c_str()).c_str());
  cJSON_AddStringToObject(reply, "nonce", nonce_.c_str());
  std::string out = Print(reply);
  cJSON_Delete(reply);
  return out;
}

bool DeviceStandin::PasswordMatches(int type, const std::string& given) {
  // Returns before Unwrap, so the nonce survives when there is no password to compare with.
  if (!has_password_) return false;
  const std::string scrambled = Unwrap(type, given);
  // Unwrap reports failure as "", which must not pass as a password. With type 2 a call spends the
  // nonce, so a request can ask only once.
  return !scrambled.empty() && scrambled == scrambled_;
}

std::string DeviceStandin::AnswerLogin(const cJSON* login) {
  const cJSON* user = cJSON_GetObjectItemCaseSensitive(login, "username");
  // A login without a user name is the client's way to fetch the encrypt types, key and nonce, so
  // it is answered with the probe reply under a failure code.
  if (!cJSON_IsString(user)) return LoginProbeReply(kDeviceVerifyFailed);
  const bool no_password_text = TextMember(login, "password") == kNoPasswordText;
  if (factory_) {
    // No password yet: only the no-password text opens a session; anything
    // else is told that the device has none.
    if (!no_password_text || Decoded(user->valuestring) != user_) return ErrorReply(kDeviceFactoryState);
    return SessionReply();
  }
  // Once the device has left the factory state, the no-password text is refused before any
  // comparison.
  if (no_password_text) return LoginProbeReply(kDeviceVerifyFailed);
  // A missing type reads as 0, which Unwrap turns into "", so such a login fails.
  const int type = IntOf(cJSON_GetObjectItemCaseSensitive(login, "encrypt_type"), 0);
  // Must come before PasswordMatches, which clears the nonce; afterwards a missing nonce could not
  // be told from a wrong password.
  if (has_password_ && type == 2 && nonce_.empty()) return LoginProbeReply(kDeviceNonceInvalid);
  // Evaluated before the user name is compared, so a wrong name spends the nonce too. The refusal
  // below hands out a new one for the next try.
  const bool ok = PasswordMatches(type, TextMember(login, "password"));
  if (Decoded(user->valuestring) != user_ || !ok) return LoginProbeReply(kDeviceVerifyFailed);
  return SessionReply();
}

std::string DeviceStandin::SessionReply() {
  // A new login replaces the one session there is, which ends the previous client's.
  session_ = RandomHex(kSessionBytes);
  cJSON* reply = cJSON_CreateObject();
  cJSON_AddNumberToObject(reply, "error_code", kDeviceOk);
  cJSON_AddStringToObject(reply, "stok", session_.c_str());
  cJSON_AddStringToObject(reply, "user_group", "root");
  std::string out = Print(reply);
  cJSON_Delete(reply);
  return out;
}

std::string DeviceStandin::AnswerSetPassword(const cJSON* part) {
  // A first password can be set only in the factory state; later changes go through
  // AnswerUserManagement.
  if (!factory_) return ErrorReply(kDeviceVerifyFailed);
  const std::string user = TextMember(part, "username");
  const std::string password = TextMember(part, "password");  // scrambled on the wire
  if (user.empty() || password.empty()) return ErrorReply(kDeviceParameterError);
  if (!activation_private_pem_.empty()) {
    const std::string cipher = TextMember(part, "ciphertext");
    unsigned char plain[kRsaBlockSize];
    int n = rsa_private_decrypt_b64(activation_private_pem_.c_str(), cipher.c_str(), static_cast<int>(cipher.size()),
                                    plain);
    // The ciphertext holds the clear password and must scramble to the value sent beside it, which
    // ties the two members together.
    if (n <= 0 || Scrambled(std::string(reinterpret_cast<char*>(plain), static_cast<size_t>(n))) != password)
      return ErrorReply(kDeviceVerifyFailed);
  }
  // Reached only after all checks, so a refused request leaves the account as it was. The password
  // arrives scrambled and is stored as is; scrambling it again would make later logins fail.
  user_ = user;
  has_password_ = true;
  scrambled_ = password;
  factory_ = false;
  session_ = RandomHex(kSessionBytes);
  return "{\"error_code\":0,\"stok\":\"" + session_ + "\"}";
}

std::string DeviceStandin::AnswerUserManagement(const cJSON* part) {
  const cJSON* change = cJSON_GetObjectItemCaseSensitive(part, "change_user_info");
  const cJSON* check = cJSON_GetObjectItemCaseSensitive(part, "check_user_info");
  // When a request holds both sections, the change is carried out and the check is ignored.
  const cJSON* section = change != nullptr ? change : check;
  // The action comes as a top-level key ("get_encrypt_info": "null") or in the "null" section.
  if (cJSON_GetObjectItemCaseSensitive(part, "get_encrypt_info") != nullptr ||
      cJSON_GetObjectItemCaseSensitive(cJSON_GetObjectItemCaseSensitive(part, "null"), "get_encrypt_info") != nullptr)
    return EncryptInfoReply();
  // An action with neither section is accepted without any effect.
  if (!cJSON_IsObject(section)) return ErrorReply(kDeviceOk);
  const int type = IntOf(cJSON_GetObjectItemCaseSensitive(section, "encrypt_type"), 0);
  if (TextMember(section, "username") != user_) return ErrorReply(kDeviceVerifyFailed);
  if (section == check)
    return ErrorReply(PasswordMatches(type, TextMember(section, "password")) ? kDeviceOk : kDeviceVerifyFailed);
  // With type 2 the old password goes with the nonce the device handed out
  // last (used up), the new one alone, both under the device's key.
  if (!PasswordMatches(type, TextMember(section, "old_passwd"))) return ErrorReply(kDeviceVerifyFailed);
  const std::string given = TextMember(section, "passwd");
  const std::string fresh = type == 2 ? DecryptWhole(given) : type == 1 ? given : std::string();
  // The account is still unchanged here, but with type 2 the nonce is already spent, so a retry
  // needs a new one.
  if (fresh.empty()) return ErrorReply(kDeviceParameterError);
  has_password_ = true;
  scrambled_ = fresh;
  session_.clear();  // the device ends the session that changed the password
  return ErrorReply(kDeviceOk);
}

// ---- recorder mode ----

DeviceStandin* DeviceStandin::Peer(int key) {
  // The slot is filled on first use and then kept. The object sits behind a unique_ptr, so
  // pointers handed out stay good when more peers are added. The caller holds mu_.
  std::unique_ptr<DeviceStandin>& p = peers_[key];
  if (!p) {
    p.reset(new DeviceStandin());
    // The session belongs to the recorder, so a channel reached through it asks for none.
    p->require_login_ = false;
    p->check_ = check_;
  }
  return p.get();
}

DeviceStandin* DeviceStandin::Channel(int channel) {
  std::lock_guard<std::mutex> lock(mu_);
  // Negative channels become 0, because key -1 in peers_ is the one BridgePeer uses.
  return Peer(channel < 0 ? 0 : channel);
}

DeviceStandin* DeviceStandin::BridgePeer() {
  std::lock_guard<std::mutex> lock(mu_);
  return Peer(-1);
}

void DeviceStandin::SetForwardContentAsText(bool as_text) {
  std::lock_guard<std::mutex> lock(mu_);
  forward_content_text_ = as_text;
}

std::string DeviceStandin::AnswerForward(const cJSON* request) {
  const cJSON* destination = cJSON_GetObjectItemCaseSensitive(request, "destination");
  const cJSON* content = cJSON_GetObjectItemCaseSensitive(request, "content");
  if (!cJSON_IsString(destination) || !cJSON_IsObject(content)) return ErrorReply(kDeviceInvalidFormat);
  int key = 0;
  const std::string where = Decoded(destination->valuestring);
  if (where == "cpe") {
    key = -1;
  } else if (where == "ipc") {
    // The fallback -2 makes a missing channel fail the test below. A given -1 fails it too, so
    // "ipc" can't reach the peer that belongs to "cpe".
    key = IntOf(cJSON_GetObjectItemCaseSensitive(request, "channel"), -2);
    if (key < 0) return ErrorReply(kDeviceParameterError);
  } else {
    return ErrorReply(kDeviceParameterError);
  }
  // Looks up without creating: only channels the test has asked for through Channel or BridgePeer
  // exist, others answer with a system error.
  auto it = peers_.find(key);
  if (it == peers_.end()) return ErrorReply(kDeviceSystemError);
  // The peer takes its own lock here while this one is held. It logs and checks the content as a
  // request of its own, with no path and marked as relayed.
  std::string inner = it->second->Answer("FORWARD", "", Print(content), true);
  cJSON* reply = cJSON_CreateObject();
  cJSON_AddNumberToObject(reply, "error_code", kDeviceOk);
  // An inner answer that isn't JSON, as a scripted one may be, also travels as text. The outer
  // error_code is OK even when the inner answer holds an error.
  cJSON* parsed = forward_content_text_ ? nullptr : cJSON_Parse(inner.c_str());
  if (parsed != nullptr)
    cJSON_AddItemToObject(reply, "content", parsed);
  else
    cJSON_AddStringToObject(reply, "content", inner.c_str());
  std::string out = Print(reply);
  cJSON_Delete(reply);
  return out;
}

// ---- scripted replies ----

void DeviceStandin::ScriptReply(const std::string& module, const std::string& reply_json) {
  std::lock_guard<std::mutex> lock(mu_);
  // Replies queue up per module and are used once each, in the order given; when the queue is
  // empty the normal answers resume.
  scripted_[module].push_back(reply_json);
}

void DeviceStandin::ScriptUploadReply(const std::string& reply_json) {
  std::lock_guard<std::mutex> lock(mu_);
  upload_replies_.push_back(reply_json);
}

// Takes no lock itself, since ScriptReply does and std::mutex can't be locked twice by one thread.
void DeviceStandin::ScriptError(const std::string& module, int code) { ScriptReply(module, ErrorReply(code)); }

bool DeviceStandin::TakeScripted(const cJSON* request, std::string* reply) {
  const cJSON* method = cJSON_GetObjectItemCaseSensitive(request, "method");
  std::vector<std::string> modules;
  // "forward" goes first, so a reply scripted for it wins over those for modules in the same
  // request.
  if (cJSON_IsString(method) && strcmp(method->valuestring, "forward") == 0) modules.push_back("forward");
  for (const cJSON* c = request->child; c != nullptr; c = c->next)
    if (cJSON_IsObject(c) && c->string != nullptr) modules.push_back(c->string);
  // The first module with a queued reply answers for the whole request; the queues of the others
  // stay as they are.
  for (const std::string& m : modules) {
    auto it = scripted_.find(m);
    if (it == scripted_.end() || it->second.empty()) continue;
    *reply = it->second.front();
    it->second.pop_front();
    return true;
  }
  return false;
}

// ---- request log ----

std::vector<DeviceRequest> DeviceStandin::Requests() const {
  std::lock_guard<std::mutex> lock(mu_);
  return requests_;
}

size_t DeviceStandin::RequestCount() const {
  std::lock_guard<std::mutex> lock(mu_);
  return requests_.size();
}

void DeviceStandin::ClearRequests() {
  std::lock_guard<std::mutex> lock(mu_);
  requests_.clear();
}

// ---- answering ----

std::string DeviceStandin::HttpAnswer(const std::string& raw) {
  HttpMessage msg;
  // A message that can't be parsed gets HTTP status 400 and isn't logged. Protocol errors, by
  // contrast, travel with status 200 and show in error_code.
  if (!ParseHttpMessage(raw, &msg)) return JsonHttpReply(400, ErrorReply(kDeviceInvalidFormat));
  std::string body;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Logged before it is answered, because AnswerLocked writes a refusal into the last log entry.
    requests_.push_back(DeviceRequest{msg.method, msg.path, msg.body, raw, std::string()});
    body = AnswerLocked(msg.path, msg.body, false);
  }
  // Sent after the lock is released, so a woken waiter needn't block on it at once.
  request_came_.notify_all();
  return JsonHttpReply(200, body);
}

// The way in without HTTP, used by a recorder for its peers. It keeps the same order, log first
// and answer second, but leaves the raw message empty.
std::string DeviceStandin::Answer(const std::string& method, const std::string& path, const std::string& body,
                                  bool relayed) {
  std::string answer;
  {
    std::lock_guard<std::mutex> lock(mu_);
    requests_.push_back(DeviceRequest{method, path, body, std::string(), std::string()});
    answer = AnswerLocked(path, body, relayed);
  }
  request_came_.notify_all();
  return answer;
}

bool DeviceStandin::WaitForBody(const std::string& text, std::chrono::milliseconds timeout) {
  return WaitForBodyCount(text, 1, timeout);
}

bool DeviceStandin::WaitForBodyCount(const std::string& text, size_t n, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mu_);
  // The condition is tested before waiting, so requests already in the log count. Log and answer
  // share one hold of the lock, so a waiter sees a request only once its answer is made.
  return request_came_.wait_for(lock, timeout, [&] {
    size_t seen = 0;
    // Counts requests, not occurrences: a body that holds the text twice adds one.
    for (const DeviceRequest& r : requests_)
      if (r.body.find(text) != std::string::npos && ++seen >= n) return true;
    return false;
  });
}

// Needs mu_ held and the request already at the end of requests_. The order decides: dictionary
// check, scripted reply, login and activation, session check, then the normal answer. Hence a
// scripted reply needs no session but can't rescue a request the dictionary refuses.
std::string DeviceStandin::AnswerLocked(const std::string& path, const std::string& body, bool relayed) {
  if (path == "/factory_default") {
    return "{\"error_code\":0,\"data\":{\"code\":" + std::to_string(factory_ ? kDeviceFactoryState : kDeviceOk) + "}}";
  }
  const std::string session_prefix = "/stok=";
  const bool protocol_path = path.size() >= 3 && path.compare(path.size() - 3, 3, "/ds") == 0;
  // An upload is a session path that doesn't end in "/ds": "/stok=ab12/upload" takes the next
  // scripted upload reply, "/stok=ab12/ds" goes on as a protocol request. The body is not parsed,
  // as it may be a binary image.
  if (!upload_replies_.empty() && path.compare(0, session_prefix.size(), session_prefix) == 0 && !protocol_path) {
    std::string reply = upload_replies_.front();
    upload_replies_.pop_front();
    return reply;
  }
  cJSON* request = cJSON_Parse(body.c_str());
  if (!cJSON_IsObject(request)) {
    cJSON_Delete(request);
    return ErrorReply(kDeviceInvalidFormat);
  }
  // A device judges the request before anything else looks at it.
  const std::string refused = check_.Check(request);
  if (!refused.empty()) {
    cJSON_Delete(request);
    // back() is this very request, since the caller logged it under the lock still held.
    requests_.back().refused = refused;
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "DeviceStandin:: request refused, %s\n", refused.c_str());
    return ErrorReply(kDeviceRequestRefused);
  }
  std::string reply;
  if (!TakeScripted(request, &reply)) {
    const cJSON* m = cJSON_GetObjectItemCaseSensitive(request, "method");
    const cJSON* login = cJSON_GetObjectItemCaseSensitive(request, kLoginModule);
    const bool is_login = cJSON_IsString(m) && strcmp(m->valuestring, "do") == 0 && cJSON_IsObject(login);
    const std::string prefix = "/stok=";
    const cJSON* activation = cJSON_GetObjectItemCaseSensitive(request, "set_password");
    if (is_login) {
      reply = AnswerLogin(login);
    } else if (cJSON_IsString(m) && strcmp(m->valuestring, "do") == 0 && cJSON_IsObject(activation)) {
      reply = AnswerSetPassword(activation);
    } else if (!relayed && require_login_ && (session_.empty() || path != prefix + session_ + "/ds")) {
      // Tells an old session from none by length: "/stok=/ds" has 9 characters and carries no
      // session, while "/stok=a/ds" has 10 and counts as expired.
      const bool stale = path.compare(0, prefix.size(), prefix) == 0 && path.size() > prefix.size() + 3;
      reply = ErrorReply(stale ? kDeviceSessionExpired : kDeviceVerifyFailed);
    } else {
      reply = AnswerBody(request);
    }
  }
  cJSON_Delete(request);
  return reply;
}

std::string DeviceStandin::AnswerBody(cJSON* request) {
  const cJSON* m = cJSON_GetObjectItemCaseSensitive(request, "method");
  const std::string method = cJSON_IsString(m) ? m->valuestring : "";
  if (method == "forward") return AnswerForward(request);
  const bool known = method == "get" || method == "set" || method == "add" || method == "delete" || method == "do";
  cJSON* reply = cJSON_CreateObject();
  cJSON_AddNumberToObject(reply, "error_code", kDeviceOk);
  // An unknown method passes if the request has a "param" member; no branch below applies to it,
  // so it changes nothing and gets a bare OK.
  if (!known && cJSON_GetObjectItemCaseSensitive(request, "param") == nullptr) {
    cJSON_Delete(reply);
    return ErrorReply(kDeviceParameterError);
  }
  for (const cJSON* part = request->child; part != nullptr; part = part->next) {
    // Skips members such as "method" itself; only objects are modules.
    if (!cJSON_IsObject(part) || part->string == nullptr) continue;
    const std::string module = part->string;
    if (method == "get") {
      // The module's object is added before reading, so a module without state is answered as {}
      // instead of being left out.
      cJSON* out = cJSON_AddObjectToObject(reply, module.c_str());
      ReadGet(module, part, out);
    } else if (method == "set") {
      ApplySet(module, part);
    } else if (method == "add") {
      ApplyAdd(module, part);
    } else if (method == "delete") {
      ApplyDelete(module, part);
    } else if (method == "do" && module == "user_management") {
      // This answer replaces the reply built so far, which must be freed here; modules after this
      // one are not looked at.
      cJSON_Delete(reply);
      return AnswerUserManagement(part);
    }
  }
  std::string out = Print(reply);
  cJSON_Delete(reply);
  return out;
}

void DeviceStandin::ReadGet(const std::string& module, const cJSON* part, cJSON* out) const {
  // Null for a module without state; the lookups below then find nothing.
  const cJSON* state = ModuleState(module, false);
  const cJSON* names = cJSON_GetObjectItemCaseSensitive(part, "name");
  const cJSON* tables = cJSON_GetObjectItemCaseSensitive(part, "table");
  if (names == nullptr && tables == nullptr) {
    // No section named: the module's top-level keys.
    for (const cJSON* c = state != nullptr ? state->child : nullptr; c != nullptr; c = c->next)
      if (!cJSON_IsObject(c) && !cJSON_IsArray(c)) cJSON_AddItemToObject(out, c->string, WireCopy(c));
    return;
  }
  // A get naming one section by a text ("name": "root") reads that section.
  if (cJSON_IsString(names)) {
    const cJSON* v = cJSON_GetObjectItemCaseSensitive(state, names->valuestring);
    if (v != nullptr) cJSON_AddItemToObject(out, names->valuestring, WireCopy(v));
    return;
  }
  // Sections and tables lie side by side in the module's state, so both lists are read alike.
  // Names without state are left out of the answer without an error.
  for (const cJSON* list : {names, tables}) {
    if (!cJSON_IsArray(list)) continue;
    for (const cJSON* n = list->child; n != nullptr; n = n->next) {
      if (!cJSON_IsString(n)) continue;
      const cJSON* v = cJSON_GetObjectItemCaseSensitive(state, n->valuestring);
      if (v != nullptr) cJSON_AddItemToObject(out, n->valuestring, WireCopy(v));
    }
  }
}

void DeviceStandin::ApplySet(const std::string& module, const cJSON* part) {
  cJSON* state = ModuleState(module, true);
  for (const cJSON* c = part->child; c != nullptr; c = c->next) {
    // Single keys and lists replace the old value whole; only objects are merged.
    if (!cJSON_IsObject(c)) {
      Replace(state, c->string, StateCopy(c));
      continue;
    }
    std::string table = TableOfRow(c->string);
    // An object named like a row, "t_2" for instance, changes that row if table "t" has it.
    // Otherwise the name is taken as that of a section below.
    cJSON* row = table.empty() ? nullptr : FindRow(cJSON_GetObjectItemCaseSensitive(state, table.c_str()), c->string);
    if (row != nullptr) {
      Merge(row, c);
      continue;
    }
    cJSON* section = cJSON_GetObjectItemCaseSensitive(state, c->string);
    if (!cJSON_IsObject(section)) {
      section = cJSON_CreateObject();
      Replace(state, c->string, section);
    }
    // Keys the request doesn't mention keep their values.
    Merge(section, c);
  }
}

void DeviceStandin::ApplyAdd(const std::string& module, const cJSON* part) {
  const cJSON* table = cJSON_GetObjectItemCaseSensitive(part, "table");
  const cJSON* name = cJSON_GetObjectItemCaseSensitive(part, "name");
  const cJSON* para = cJSON_GetObjectItemCaseSensitive(part, "para");
  // Without a table and a row name nothing is added, and AnswerBody still reports OK. The name
  // comes from the request; it isn't numbered here as in AddRow.
  if (!cJSON_IsString(table) || !cJSON_IsString(name)) return;
  cJSON* state = ModuleState(module, true);
  cJSON* rows = cJSON_GetObjectItemCaseSensitive(state, table->valuestring);
  if (!cJSON_IsArray(rows)) {
    rows = cJSON_CreateArray();
    Replace(state, table->valuestring, rows);
  }
  // A new object in either case, which the row takes over, so nothing here points into the request
  // once that is freed.
  cJSON* values = cJSON_IsObject(para) ? StateCopy(para) : cJSON_CreateObject();
  // The device keeps the state of each tour and reports it with the tour: a
  // new one is not running.
  if (module == "tour" && cJSON_GetObjectItemCaseSensitive(values, "status") == nullptr)
    cJSON_AddStringToObject(values, "status", "idle");
  cJSON* row = cJSON_CreateObject();
  cJSON_AddItemToObject(row, name->valuestring, values);
  cJSON_AddItemToArray(rows, row);
}

void DeviceStandin::ApplyDelete(const std::string& module, const cJSON* part) {
  cJSON* state = ModuleState(module, false);
  const cJSON* names = cJSON_GetObjectItemCaseSensitive(part, "name");
  // A module without state has nothing to delete, so none is created for it.
  if (state == nullptr || !cJSON_IsArray(names)) return;
  for (const cJSON* n = names->child; n != nullptr; n = n->next) {
    if (!cJSON_IsString(n)) continue;
    std::string table = TableOfRow(n->valuestring);
    cJSON* rows = table.empty() ? nullptr : cJSON_GetObjectItemCaseSensitive(state, table.c_str());
    if (!cJSON_IsArray(rows)) continue;
    int i = 0;
    // i keeps step with row because cJSON deletes by index.
    for (cJSON* row = rows->child; row != nullptr; row = row->next, ++i) {
      if (row->child != nullptr && row->child->string != nullptr && strcmp(row->child->string, n->valuestring) == 0) {
        cJSON_DeleteItemFromArray(rows, i);
        // The row is freed at this point, so the loop must end before it reads row->next.
        break;
      }
    }
  }
}

// Prepares two key pairs in dir, creating what is missing, and fills private_pems[0] and [1] with
// the private keys of password_key1 and password_key2. Returns -1 at the first failure, when the
// array may be partly filled.
int LoadOrCreatePasswordKeys(const std::string& dir, std::string private_pems[2]) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return -1;
  for (int n = 1; n <= 2; ++n) {
    const std::string stem = dir + "/password_key" + std::to_string(n);
    char pub[1024];
    char priv[2048];
    if (rsa_keypair_load_or_create((stem + ".key").c_str(), pub, sizeof pub, priv, sizeof priv) != 0) return -1;
    // The public key file is written anew on each call, so it matches the private key that was
    // loaded or made.
    std::ofstream out(stem + ".pem", std::ios::binary | std::ios::trunc);
    out << pub;
    // Closed before the test, so that an error while flushing the last bytes is noticed as well.
    out.close();
    if (!out) return -1;
    private_pems[n - 1] = priv;
  }
  return 0;
}

}  // namespace standin
