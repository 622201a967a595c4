#include "context/result_texts.h"

#include "tasks/message_texts.h"
#include "comm/comm_config.h"
#include "comm/hvwcommhl.h"
#include "util/bounded_copy.h"

namespace {

int UnknownCode(int32_t code, char* text, size_t cap, int32_t* level) {
  if (text != nullptr && cap > 0) str_format_bounded(text, cap, "Unknown Error: %d", code);
  if (level != nullptr) *level = 0;
  return -1;
}

}  // namespace

IPCErrorTextFn IPCErrorTextFromSchema(std::function<const CommConfig*()> schema) {
  return [schema = std::move(schema)](int32_t code, char* text, size_t cap, int32_t* level) {
    const CommConfig* config = schema ? schema() : nullptr;
    if (config == nullptr) return UnknownCode(code, text, cap, level);
    int lv = 0;
    int rc = config->GetServerErrorMessage(code, text, cap, &lv);
    if (level != nullptr) *level = lv;
    return rc == 0 ? 0 : -1;
  };
}

IPCErrorTextFn IPCErrorTextFromComm(std::function<HVWCOMMHL*()> comm) {
  return [comm = std::move(comm)](int32_t code, char* text, size_t cap, int32_t* level) {
    HVWCOMMHL* object = comm ? comm() : nullptr;
    if (object == nullptr) return UnknownCode(code, text, cap, level);
    return object->GetErrorText(code, text, cap, level) == 0 ? 0 : -1;
  };
}

namespace IPCUtils {

int LookupErrorText(const IPCErrorTextSources& sources, int32_t code, char* text, size_t cap,
                    int32_t* level) {
  const IPCErrorTextFn* chain[] = {&sources.deviceSchema, &sources.cloud,
                                   &sources.findPasswordSchema, &sources.messageAlarm};
  for (const IPCErrorTextFn* source : chain) {
    if (*source && (*source)(code, text, cap, level) == 0) return 0;
  }
  // Whatever a source left behind, the answer for an unknown code is the same text.
  return UnknownCode(code, text, cap, level);
}

int ResultTextId(int32_t result, int successId, int failureId, int timeoutId) {
  switch (result) {
    case 0: return successId;
    case -2: return timeoutId;
    case -3: return IPC_TEXT_BUSY;
    case -5: return 187;
    case -6: return 544;
    case -7: return 184;
    case -9: return 185;
    case -10: return -1;
    case -12: return 15;
    case -13: return IPC_TEXT_CANCELED;
    case -14: return 186;
    case -15: return 542;
    case -16: return 543;
    case -19: return 545;
    case -20: return 553;
    case -21: return 554;
    default: return failureId;
  }
}

int FormatResultMessage(char* out, size_t cap, int32_t result, int32_t errorCode, int successId,
                        int failureId, int timeoutId, const IPCErrorTextFn& errorText) {
  if (out == nullptr || cap == 0) return 0;
  int id = ResultTextId(result, successId, failureId, timeoutId);
  // A task's own failure id may be negative too (it resolves to the last text).
  if (result != -10) {
    GetMessageText(out, cap, id);
    return 0;
  }
  int32_t level = 0;
  if (errorText) {
    errorText(errorCode, out, cap, &level);
  } else {
    UnknownCode(errorCode, out, cap, &level);
  }
  return 0;
}

}  // namespace IPCUtils
