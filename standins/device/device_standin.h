// DeviceStandin: our camera or recorder for tests and the run command. It serves
// the device protocol over HTTP or HTTPS (a self-signed certificate made at start)
// on 127.0.0.1 with a free port: a state tree of modules, sections and keys that
// gets, sets, adds, deletes and do's read and change; the login rules (password
// probe, login parameters with nonce and encrypt types, factory state, session
// token); a recorder mode whose channels answer forwarded requests; and a log of
// every request for tests to read. Every request is first judged against the
// device's dictionary (DeviceRequestCheck): one naming a module, section or key
// the dictionary lacks, or a value outside its key's form and limits, is
// answered with kDeviceRequestRefused and changes nothing.
// Test tooling, never part of the program. Thread-safe: the server thread
// answers while the test thread scripts and reads.
//
// State tree: {"<module>": {"<section>": {"<key>": "<value>"}, "<table>":
// [{"<table>_1": {...}}, ...], "<top-level key>": "<value>"}}; values as plain
// text (the wire's percent-encoding is undone on the way in, redone on the way out).
// A tour added through the protocol carries the state the device reports with
// each tour ("status" idle).
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "device/device_request_check.h"
#include "loopback/loopback_server.h"

class CommConfig;
struct cJSON;

namespace standin {

// Device codes the stand-in answers with.
enum DeviceStandinCode : int {
  kDeviceOk = 0,
  kDeviceSystemError = -40101,     // a forward to a channel the recorder does not have
  kDeviceParameterError = -40209,  // unknown method
  kDeviceInvalidFormat = -40210,   // a body that is not a JSON object
  // A request the dictionary refuses (unknown module, section or key, a value
  // of the wrong form or out of range). A device answers such a request with
  // its format error; -40209 would read as an expired session to the program.
  kDeviceRequestRefused = kDeviceInvalidFormat,
  kDeviceVerifyFailed = -40401,   // login needed or refused; also the login probe's answer
  kDeviceFactoryState = -40405,   // no password set yet
  kDeviceNonceInvalid = -40410,   // type 2 login with a stale nonce
  kDeviceSessionExpired = -2500,  // a request with a session token the device did not issue
};

// One request as the stand-in received it.
struct DeviceRequest {
  std::string method;   // "GET", "POST"; "FORWARD" for a channel's forwarded request
  std::string path;     // "/stok=<token>/ds", "/factory_default"; "" when forwarded
  std::string body;     // exactly as sent
  std::string raw;      // head and body (empty when forwarded)
  std::string refused;  // what the dictionary refused, "" when it was taken
};

class DeviceStandin {
 public:
  DeviceStandin();
  ~DeviceStandin();
  DeviceStandin(const DeviceStandin&) = delete;
  DeviceStandin& operator=(const DeviceStandin&) = delete;

  // Serves on 127.0.0.1:0. 0, or -1.
  int StartHttp();
  // With a new self-signed certificate for 127.0.0.1.
  int StartHttps();
  void Stop();
  uint16_t port() const { return server_.port(); }
  const std::string& cert_pem() const { return cert_pem_; }

  // ---- dictionary ----
  // The dictionary requests are judged by (not owned; it must outlive the
  // stand-in). Default: the one the program ships. The channels made later
  // take it too.
  void SetDictionary(const CommConfig* dictionary);
  // What the dictionary refused, one entry per refused request, in order.
  std::vector<std::string> Refusals() const;

  // ---- state tree ----
  // Sets a value; section "" sets a top-level key of the module.
  void SetValue(const std::string& module, const std::string& section, const std::string& key,
                const std::string& value);
  // "" when absent.
  std::string Value(const std::string& module, const std::string& section, const std::string& key) const;
  // Appends row "<table>_<n>" (n = rows + 1) with the given keys; returns n.
  int AddRow(const std::string& module, const std::string& table, const std::map<std::string, std::string>& keys);
  int RowCount(const std::string& module, const std::string& table) const;
  // Merges a JSON tree of the form above into the state. 0, or -1 for bad JSON.
  int LoadState(const std::string& json);
  std::string StateJson() const;

  // ---- login rules ----
  // The account; an empty password is an account without one, that is a
  // device in factory state. Default "admin" with password "admin123". The
  // device keeps only the scrambled form, as the wire carries it.
  void SetAccount(const std::string& user, const std::string& password);
  // A device in factory state has no password: the password probe answers
  // -40405, a login with the protocol's no-password text opens a session and
  // every other login is refused with -40405. Outside factory state that text
  // is refused like a wrong password. Default off.
  void SetFactoryState(bool factory);
  // The encrypt types the login probe lists. Default {1, 2}.
  void SetEncryptTypes(const std::vector<int>& types);
  // Off: the login probe carries no "key" (as a reply stripped on the way
  // would). Default on.
  void SetProbeKey(bool send);
  // The private key (PEM) of the activation key pair: set, an activation's
  // "ciphertext" must decrypt to the password it sets. Default none (not checked).
  void SetActivationKey(const std::string& private_pem);
  // Password rules of the user requests, by encrypt type: 1 the scrambled
  // password; 2 the base64 RSA, under the probe's key, of the scrambled
  // password, ":" and the nonce the last probe handed out (used once).
  //   set_password (do): only in factory state; sets the account, leaves
  //     factory state and opens a session ("stok").
  //   user_management get_encrypt_info (do): the encrypt types, the key and a
  //     fresh nonce, as the login probe hands them out.
  //   user_management change_user_info (do): old_passwd must match; passwd is
  //     the new scrambled password, with type 2 the base64 RSA of it alone
  //     (no nonce); ends the session.
  //   user_management check_user_info (do): password must match.
  // Off: requests need no session token. Default on.
  void SetRequireLogin(bool required);
  // Starts a session as a successful login would and returns its token.
  std::string IssueSession();
  std::string Session() const;
  // The login probe's public key (PEM) and the last nonce it handed out.
  std::string PublicKeyPem() const;
  std::string LastNonce() const;

  // ---- recorder mode ----
  // The camera behind channel n (created on first use): it answers what the
  // recorder forwards to that channel, keeps its own state and request log, and
  // needs no session of its own.
  DeviceStandin* Channel(int channel);
  // The wireless bridge's peer ("destination" "cpe"), the same way.
  DeviceStandin* BridgePeer();
  // On: a forward reply carries the channel's reply under "content" as JSON
  // text (a string), as some recorders send it; off (default): as an object.
  void SetForwardContentAsText(bool as_text);

  // ---- scripted replies ----
  // The next request naming module is answered with this JSON text instead.
  void ScriptReply(const std::string& module, const std::string& reply_json);
  // The same with {"error_code": code}.
  void ScriptError(const std::string& module, int code);

  // ---- firmware upload ----
  // The next request to a session path other than the protocol's ".../ds" (a
  // firmware upload to the address the device handed out) is answered with
  // this JSON text; its raw bytes stay in the request log.
  void ScriptUploadReply(const std::string& reply_json);

  // ---- request log ----
  std::vector<DeviceRequest> Requests() const;
  size_t RequestCount() const;
  void ClearRequests();
  // Waits until a request whose body holds text has come (false after the
  // timeout): tests wait on the request itself, not on time.
  bool WaitForBody(const std::string& text, std::chrono::milliseconds timeout);
  // The same for at least n such requests.
  bool WaitForBodyCount(const std::string& text, size_t n, std::chrono::milliseconds timeout);

  // The JSON reply to one device request (what the HTTP front sends; the cloud
  // stand-in relays through it with relayed = true, which needs no session).
  std::string Answer(const std::string& method, const std::string& path, const std::string& body, bool relayed);

 private:
  std::string AnswerLocked(const std::string& path, const std::string& body, bool relayed);
  std::string AnswerBody(cJSON* request);
  std::string AnswerLogin(const cJSON* login);
  // A new session and the reply of a successful login (user group "root").
  std::string SessionReply();
  std::string AnswerSetPassword(const cJSON* part);
  std::string AnswerUserManagement(const cJSON* part);
  // The scrambled password a value of the given encrypt type carries, or "" (a
  // type 2 value uses up the nonce).
  std::string Unwrap(int type, const std::string& given);
  bool PasswordMatches(int type, const std::string& given);
  // The base64 RSA block under the device's key, decrypted whole ("" when it fails).
  std::string DecryptWhole(const std::string& given);
  std::string EncryptInfoReply();
  std::string AnswerForward(const cJSON* request);
  std::string LoginProbeReply(int code);
  bool TakeScripted(const cJSON* request, std::string* reply);
  void ApplySet(const std::string& module, const cJSON* part);
  void ApplyAdd(const std::string& module, const cJSON* part);
  void ApplyDelete(const std::string& module, const cJSON* part);
  void ReadGet(const std::string& module, const cJSON* part, cJSON* out) const;
  cJSON* ModuleState(const std::string& module, bool create) const;
  static void NoteUndeclared(const std::string& why);
  std::string HttpAnswer(const std::string& raw);
  DeviceStandin* Peer(int key);

  mutable std::mutex mu_;
  DeviceRequestCheck check_;              // mu_
  std::condition_variable request_came_;  // with mu_, after each request is logged
  LoopbackServer server_;
  std::string cert_pem_;
  cJSON* state_;  // mu_
  std::vector<DeviceRequest> requests_;
  std::map<std::string, std::deque<std::string>> scripted_;
  std::deque<std::string> upload_replies_;
  std::map<int, std::unique_ptr<DeviceStandin>> peers_;  // channel n; -1 the bridge's peer
  std::string user_ = "admin";
  bool has_password_ = true;
  std::string scrambled_;  // set by the constructor from "admin123"
  bool factory_ = false;
  bool probe_key_ = true;
  std::string activation_private_pem_;
  bool require_login_ = true;
  bool forward_content_text_ = false;
  std::vector<int> encrypt_types_{1, 2};
  std::string session_;
  std::string nonce_;
  std::string public_pem_;
  std::string private_pem_;
};

// The device-password key pairs of the devices a program folder talks to, kept
// in dir (made there on first use): the private halves in password_key<n>.key
// (owner-only), the public halves, which the folder's deployment.ini names, in
// password_key<n>.pem, n = 1, 2. private_pems receives the private halves.
// 0, or -1.
int LoadOrCreatePasswordKeys(const std::string& dir, std::string private_pems[2]);

}  // namespace standin
