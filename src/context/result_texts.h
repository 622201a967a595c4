// Result texts: the text id a task result stands for, and the lookup of a
// server's or device's own error code in the error texts of the request
// schemas and comm objects. The context owns an IPCErrorTextSources and wires
// its schemas and comm objects into it; the lookups themselves hold no state
// and are safe from any thread that may use the sources.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

class CommConfig;
class HVWCOMMHL;

// One source of error texts: writes the code's text (cap bytes) and level and
// answers 0, or -1 when it does not know the code (then, like a schema, it
// leaves "Unknown Error: %d" in the buffer).
using IPCErrorTextFn = std::function<int(int32_t code, char* text, size_t cap, int32_t* level)>;

// A source over a schema's server-error table. The getter is asked on every
// lookup, so a schema loaded on first use can be loaded there; a null schema
// answers -1 with the unknown-code text.
IPCErrorTextFn IPCErrorTextFromSchema(std::function<const CommConfig*()> schema);
// A source over a comm object's error-text operation; a null object as above.
IPCErrorTextFn IPCErrorTextFromComm(std::function<HVWCOMMHL*()> comm);

// The four sources asked in turn for a code, and the order comm object's
// source used instead of them when a result is read with the order table.
struct IPCErrorTextSources {
  IPCErrorTextFn deviceSchema;        // the device protocol's server errors
  IPCErrorTextFn cloud;               // the default cloud comm object
  IPCErrorTextFn findPasswordSchema;  // the find-password schema's server errors
  IPCErrorTextFn messageAlarm;        // the message-alarm comm object; its answer is final
  IPCErrorTextFn order;               // the order comm object
};

namespace IPCUtils {

// Asks the four sources in order and stops at the first that knows the code:
// 0, or -1 when none did (the text is then "Unknown Error: %d" with the code).
// A missing source is skipped. text may be null only with cap 0; level may be null.
int LookupErrorText(const IPCErrorTextSources& sources, int32_t code, char* text, size_t cap, int32_t* level);

// The text id of a task result: the success id for 0, the time-out id for -2,
// fixed ids for the framework's own codes, the failure id for any other; -1
// for -10, whose text is the error code's own.
int ResultTextId(int32_t result, int successId, int failureId, int timeoutId);

// The localized text of a task result into out (cap bytes): the message text
// of ResultTextId, or for result -10 the text errorText gives for the error
// code (its level is not used). A null out does nothing. 0.
int FormatResultMessage(char* out, size_t cap, int32_t result, int32_t errorCode, int successId, int failureId,
                        int timeoutId, const IPCErrorTextFn& errorText);

}  // namespace IPCUtils
