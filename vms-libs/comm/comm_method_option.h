// What a caller submits to the request engine: the method kinds and verbs, the
// submission record MethodOption and the share record of a shared device's
// requests. Plain records, filled by the caller and copied by the engine.
#pragma once
#include <cstdint>

struct msgq;
struct RingBuf;
struct CommMethod;
class HVWCOMMUNICATION;

enum {
  HVWCOMM_METHOD_TYPE_COMMAND = 0,
  HVWCOMM_METHOD_TYPE_DOWNLOAD = 1,
  HVWCOMM_METHOD_TYPE_UPLOAD = 2,
  HVWCOMM_METHOD_TYPE_POST_FILE = 3,
};

enum {
  HVWCOMM_METHOD_GET = 1,
  HVWCOMM_METHOD_SET = 2,
  HVWCOMM_METHOD_ADD = 3,
  HVWCOMM_METHOD_DELETE = 4,
  HVWCOMM_METHOD_DO = 5,
  HVWCOMM_METHOD_FORWARD = 6,
  HVWCOMM_METHOD_NAMED = 7,
  HVWCOMM_METHOD_POST = 8,
  HVWCOMM_METHOD_QUERY = 9,
};

enum {
  COMM_SHARE_ID_LEN = 64,
  COMM_URI_LEN = 288,  // a file request's URI, with its terminator
  COMM_DEFAULT_TIMEOUT_MS = 10000,
};

struct CommShareRecord {
  char shareId[COMM_SHARE_ID_LEN];
};

struct MethodOption {
  int32_t iType = 0;
  int32_t iMethodType = 0;
  const char* commName = nullptr;
  const char* paramTemplate = nullptr;
  const char* path = nullptr;
  const char* shareId = nullptr;
  const char* uri = nullptr;
  int32_t transfer = 0;
  void* spare = nullptr;
  RingBuf* ring = nullptr;
  int32_t timeoutMs = 0;
  int32_t commId = -1;
  msgq* outQueue = nullptr;
  HVWCOMMUNICATION* nestedEngine = nullptr;
  CommMethod* nestedRequest = nullptr;
  int32_t notification = 0;
};
