// HVWCOMMHL: base of every request API class. It owns one request engine (made
// by the subclass constructor: Init, then SetProtocol) and forwards the common
// accessors to it; the owner registers the engine with the comm executor and
// unregisters it before destroying the object. Thread-safety: the accessors
// touch engine fields without the engine lock; Lock/Unlock guard subclass state.
#pragma once
#include <cstddef>
#include <cstdint>

#include "comm/hvwcommunication.h"
#include "util/sem.h"

struct msgq;
struct cJSON;

enum {
  COMMHL_DEVICE_ID_LEN = 65,
  COMMHL_VMS_ID_LEN = 256,
  COMMHL_JOIN_TEXT_LEN = 256,
};

class HVWCOMMHL {
 public:
  HVWCOMMHL();
  virtual ~HVWCOMMHL();
  HVWCOMMHL(const HVWCOMMHL&) = delete;
  HVWCOMMHL& operator=(const HVWCOMMHL&) = delete;

  virtual int GetLoginState();
  virtual int SetLoginState(int32_t state);
  virtual int SetPassthroughComm(HVWCOMMUNICATION* engine);
  // Starts or stops the engine's push connection (heartbeat 60000 ms).
  virtual int EnablePush(const char* host, int32_t port, msgq* pushQueue, msgq* initQueue);
  virtual int DisablePush();
  // The server error text and level of a code; -1 with "Unknown Error: %d".
  virtual int GetErrorText(int32_t code, char* text, size_t cap, int32_t* level);

  // ---- engine and endpoint ----
  HVWCOMMUNICATION* GetComm() const { return engine_; }
  const char* GetIPDomain() const;
  int32_t GetPort() const;
  int SetIPDomain(const char* host, int32_t port, const char* extra);
  int SetClientInfo(const char* text);
  int ConnectivityChanged();
  int IsCommReady() const;

  // ---- session ----
  int GetToken(char* out, size_t cap) const;
  int SetToken(const char* text);
  int GetUserName(char* out, size_t cap) const;
  int SetUserName(const char* text);
  int GetPassword(char* out, size_t cap) const;
  int SetPassword(const char* text);
  int GetCsrfToken(char* out, size_t cap) const;
  int SetCsrfToken(const char* text);
  int SetBizToken(const char* text);
  int SetLocalToken(const char* text);
  int GetLoginFailInfo(int32_t* code, int32_t* time, int32_t* maxTime) const;
  int SetLoginFailCode(int32_t code);
  int GetRegionState() const;
  int SetRegionState(int32_t state);

  // ---- path mode ----
  int SetVideoPathPrefix(int32_t flag);
  int SetCloudAccessMode(int32_t flag, int32_t mode);
  int IsVideoPathMode() const;
  int IsCloudAccessMode() const;
  int SetCloudAccessID(const char* text);
  int GetCloudAccessID(char* out, size_t cap) const;

  // ---- identity ----
  int SetDeviceID(const char* id);
  const char* GetDeviceID() const { return deviceId_; }
  int SetVmsID(const char* id);
  const char* GetVmsID() const { return vmsId_; }
  int SetDeviceNumber(int64_t number);
  int64_t GetDeviceNumber() const { return deviceNumber_; }
  int SetParentDeviceNumber(int64_t number);
  int64_t GetParentDeviceNumber() const { return parentDeviceNumber_; }

  // ---- requests and reply values ----
  int CancelMethod(int32_t commId);
  int GetSuccessMessage(int32_t commId, char* text, size_t textCap, char* address, size_t addressCap);
  int GetValueCount(const char* key, int32_t commId, const char* comm);
  int GetValueCountInGroup(const char* key, const char* group, int32_t commId, const char* comm);
  int GetValueCountInGroupBySubkey(int32_t index, const char* key, const char* group, int32_t commId, const char* comm);
  // The int "code" of the reply's "data" section (0 when absent). The reply must
  // carry "data" ( "code" ) among its captured values.
  int GetDataCode(int32_t commId, const char* comm);
  // When the data code is nonzero, its error text (GetErrorText); 0 otherwise.
  int GetDataErrorText(int32_t commId, const char* comm, char* text, size_t cap, int32_t* level);

  // ---- schema ----
  int GetDisplayName(char* out, size_t cap, const char* key, const char* group, const char* comm);
  int GetMaximumForEntry(int32_t* out, const char* key, const char* group, const char* comm);
  int GetPropertyErrorMessage(int code, const char* key, const char* comm, char* text, size_t cap);
  int GetPropertyErrorMessageInGroup(int code, const char* subkey, const char* group, const char* comm, char* text,
                                     size_t cap);

  // ---- validation: property code (0 valid, -1 no entry); text gets the error text ----
  int CheckValue(const char* value, const char* key, const char* comm, char* text, size_t cap);
  int CheckValueInGroup(const char* value, const char* key, const char* group, const char* comm, char* text,
                        size_t cap);
  int CheckValueInt(int32_t value, const char* key, const char* comm, char* text, size_t cap);
  int CheckValueIntInGroup(int32_t value, const char* key, const char* group, const char* comm, char* text, size_t cap);
  int CheckValueLong(int64_t value, const char* key, const char* comm, char* text, size_t cap);
  int CheckValueLongInGroup(int64_t value, const char* key, const char* group, const char* comm, char* text,
                            size_t cap);

  void Lock() { sem_wait(&lock_); }
  void Unlock() { sem_release(&lock_); }

  // ---- JSON helpers for readers of nested JSON replies ----
  // Appends the texts to target (capacity cap), separated by "|". 0, or 1 when cut.
  static int JoinWithBar(char* target, size_t cap, const char (*texts)[COMMHL_JOIN_TEXT_LEN], int count);
  static const cJSON* JsonPathGet(const cJSON* node, int depth, const char* const* keys);
  static const cJSON* JsonPathGetAt(const cJSON* node, int depth, const char* const* keys, int n);
  static int JsonPathChildCount(const cJSON* node, int depth, const char* const* keys);

 protected:
  // For subclass constructors: creates the engine, Init and SetProtocol. 0 or -1.
  int CreateEngine(const CommConfig* schema, const char* host, int32_t port, uint32_t protocol, int32_t serial);

  HVSEM lock_ = nullptr;
  HVWCOMMUNICATION* engine_ = nullptr;
  char deviceId_[COMMHL_DEVICE_ID_LEN] = "";
  int64_t deviceNumber_ = 0;
  char vmsId_[COMMHL_VMS_ID_LEN] = "";
  int64_t parentDeviceNumber_ = 0;
};
