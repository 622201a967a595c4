/*
 * Turns a task's result into text for the user. Most results map to a message id, but a server
 * code is looked up through an error-text source, a callable built over a schema or a comm object.
 * The sources are tried in a fixed order, and a code that none knows gets one common text, so the
 * buffer is filled either way.
 */
#include "context/result_texts.h"

#include "tasks/message_texts.h"
#include "platform/result.h"
#include "comm/comm_config.h"
#include "comm/hvwcommhl.h"
#include "util/bounded_copy.h"

namespace {

// The shared fallback: with code 7 it writes "Unknown Error: 7", sets level 0 and returns -1,
// which lets callers return it directly. Both outputs are optional.
int UnknownCode(int32_t code, char* text, size_t cap, int32_t* level) {
  if (text != nullptr && cap > 0) str_format_bounded(text, cap, "Unknown Error: %d", code);
  if (level != nullptr) *level = 0;
  return -1;
}

}  // namespace

IPCErrorTextFn IPCErrorTextFromSchema(std::function<const CommConfig*()> schema) {
  return [schema = std::move(schema)](int32_t code, char* text, size_t cap, int32_t* level) {
    // The getter runs on each lookup rather than when the source is built, so the source can be
    // made before its schema exists.
    const CommConfig* config = schema ? schema() : nullptr;
    if (config == nullptr) return UnknownCode(code, text, cap, level);
    // A local takes the level, so the schema always gets a valid pointer even when the caller
    // passed null.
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

int LookupErrorText(const IPCErrorTextSources& sources, int32_t code, char* text, size_t cap, int32_t* level) {
  // The order source is left out of this chain on purpose of its separate use; a code it alone
  // knows ends as unknown here.
  const IPCErrorTextFn* chain[] = {&sources.deviceSchema, &sources.cloud, &sources.findPasswordSchema,
                                   &sources.messageAlarm};
  for (const IPCErrorTextFn* source : chain) {
    // An empty function is skipped. A source that fails may already have written to text, and the
    // next one simply writes over it.
    if (*source && (*source)(code, text, cap, level) == 0) return 0;
  }
  // Whatever a source left behind, the answer for an unknown code is the same text.
  return UnknownCode(code, text, cap, level);
}

int ResultTextId(int32_t result, int successId, int failureId, int timeoutId) {
  switch (result) {
    case HV_RESULT_OK:
      return successId;
    case HV_RESULT_TIMEOUT:
      return timeoutId;
    case HV_RESULT_BUSY:
      return kMsgBusy;
    case HV_RESULT_DEVICE_TOO_OLD_TO_BIND:
      return kMsgDeviceTooOldToBind;
    case HV_RESULT_NO_DEVICE:
      return kMsgDeviceNotFound;
    case HV_RESULT_LIST_FULL:
      return kMsgDeviceLimit;
    case HV_RESULT_ALREADY_LISTED:
      return kMsgDeviceExists;
    // This -1 is not a message id: it tells the caller that the text depends on the error code.
    case HV_RESULT_SERVER_CODE:
      return -1;
    case HV_RESULT_NO_PERMISSION:
      return kMsgNoPermission;
    case HV_RESULT_CANCELLED:
      return kMsgCanceled;
    case HV_RESULT_DEVICE_TOO_OLD:
      return kMsgDeviceTooOld;
    case HV_RESULT_UNREACHABLE:
      return kMsgNoInternet;
    case HV_RESULT_CERTIFICATE:
      return kMsgCertificateFailed;
    case HV_RESULT_DEVICE_OFFLINE:
      return kMsgDeviceOffline;
    case HV_RESULT_ID_LIMIT:
      return kMsgIdLimit;
    case HV_RESULT_ALREADY_LOGGED_IN:
      return kMsgAlreadyLoggedIn;
    default:
      return failureId;
  }
}

int FormatResultMessage(char* out, size_t cap, int32_t result, int32_t errorCode, int successId, int failureId,
                        int timeoutId, const IPCErrorTextFn& errorText) {
  if (out == nullptr || cap == 0) return 0;
  int id = ResultTextId(result, successId, failureId, timeoutId);
  // A task's own failure id may be negative too (it resolves to the last text).
  if (result != HV_RESULT_SERVER_CODE) {
    GetMessageText(out, cap, id);
    return 0;
  }
  int32_t level = 0;
  if (errorText) {
    // The return value is ignored because a source that does not know the code has already left
    // its unknown-code text in out.
    errorText(errorCode, out, cap, &level);
  } else {
    UnknownCode(errorCode, out, cap, &level);
  }
  return 0;
}

}  // namespace IPCUtils
