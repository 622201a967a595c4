// HVWCOMMHLIPCFINDPWD: the request API of account recovery by telephone number:
// ask for a reset, send a text-message code, verify it, register the owner's
// details, reset the password. One engine (protocol 0x40080: HTTPS pool) bound
// to the account-recovery schema; the engine signs each request with the
// request time and the deployment's request token (token.findpwd), which the
// context gives the object. Without that token every builder refuses with
// cloudapi::kRequestUnconfigured and nothing is sent.
// Builders and readers run on the caller's thread; the object owns its engine.
#pragma once
#include <cstddef>
#include <cstdint>

#include "comm/hvwcommhl.h"

struct msgq;

constexpr uint32_t kFindPasswordProtocolWord = HVWCOMM_PROTOCOL_HTTPS | HVWCOMM_PROTOCOL_BUSINESS_FINDPWD;

// The owner's details the register request sends.
struct HvWFindPwdRegister_s {
  char uPhone[12] = "";
  char uName[256] = "";
  char uCompany[50] = "";
  char uAddress[50] = "";
  char uType[50] = "";
};

class HVWCOMMHLIPCFINDPWD : public HVWCOMMHL {
 public:
  // The request time the builders take: the time in milliseconds as decimal
  // digits (the tasks send whole seconds followed by "000").
  static constexpr size_t kTimespanLen = 16;

  HVWCOMMHLIPCFINDPWD(const CommConfig* schema, const char* host, int32_t port);
  ~HVWCOMMHLIPCFINDPWD() override = default;
  int Reinit(const CommConfig* schema, const char* host, int32_t port);

  // The comm id, cloudapi::kRequestUnconfigured without a request token, or the
  // code of the first value the schema refuses (a request time that is not 1 to
  // 14 digits among them). The time goes into the URL, not the body.
  int RequestReset(const char* uPhone, const char* timespan, msgq* queue);
  int SendSMS(const char* uPhone, const char* timespan, msgq* queue);
  int Verify(const char* uPhone, const char* vCode, const char* timespan, msgq* queue);
  // -1 for a null record.
  int Register(const HvWFindPwdRegister_s* info, const char* timespan, msgq* queue);
  int ResetPass(const char* uPhone, const char* uSecurityCode, const char* timespan, msgq* queue);

  // The new password the service set (cut to cap); 0 found, -1 not (or a null buffer).
  int OnResetPass(char* password, size_t cap, int32_t commId);
  // The service's own request time, for one retry after "Request expired.".
  int OnGetTimespan(char* timespan, size_t cap, int32_t commId);
};
