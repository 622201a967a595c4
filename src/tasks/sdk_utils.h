// IPCUtils: the SDK's free helpers: waiting for result messages on a queue,
// mapping result codes, device types and the 23-character device codes of the
// QR labels, channel names, IPv4 and MAC texts, result-message filling and the
// RSA encryption of device passwords. Every function is reentrant; the waits
// use only the queue's own lock; the password keys are set once at start-up.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include "util/msgq.h"

class HVERRORMESSAGESTASH;

enum {
  IPC_DEVICE_CODE_LEN = 23,  // "HV1" + 16-character id + 4 characters
  IPC_DEVICE_CODE_ID_LEN = 16,
  IPC_IPV4_TEXT_CAP = 16,
  IPC_MAC_TEXT_CAP = 18,
};

// What a wait does between two looks. Empty: wait until the next post to the
// queue (a look of the old 1 ms polling loop counts as one millisecond of the
// limit). Tests pass their own to count the looks, to post the awaited record
// meanwhile or to move a test clock.
using IPCWaitPause = std::function<void()>;
// What else ends a wait: asked after every look that found nothing (and again
// whenever the queue is posted to or woken); true ends the wait.
using IPCWaitEnd = std::function<bool()>;

namespace IPCUtils {

// ---- waiting for result messages (each look takes the record by id) ----
// tries > 0: up to that many looks with a pause, or without one for about
// that many milliseconds of the installed clock or the system's, whichever
// passes first (logs the time-out at the end); tries 0: one silent
// look; tries < 0: until found. 0 found (record in
// out, which may be null), -2 not found, -1 another queue error (logged).
int WaitForResult(uint32_t id, int tries, HVMESSAGE* out, msgq* queue, const IPCWaitPause& pause = {});
// Each pass looks once for every id that is not 0; a found id becomes 0 and
// its record goes to out[i] (out may be null). Without wait: one pass, -2 when
// any id was pending at its start, else 0. With wait: passes until one finds
// every id already 0, then 0.
int WaitForResults(uint32_t* ids, int count, HVMESSAGE* out, msgq* queue, int wait, const IPCWaitPause& pause = {});
// WaitForResult, then the record's result mapped as MapCommResult and its
// value field as the error code (result 0 with a non-zero code becomes -10).
// Not found: the wait's code and error code 0. errorCode may be null.
int WaitForResultCode(int32_t* errorCode, uint32_t id, int tries, HVMESSAGE* out, msgq* queue,
                      const IPCWaitPause& pause = {});
// WaitForResultCode without a pause that also ends, with 1 and error code 0,
// once ended() says so; a record already there is taken first.
int WaitForResultCodeUntil(int32_t* errorCode, uint32_t id, int tries, HVMESSAGE* out, msgq* queue,
                           const IPCWaitEnd& ended);

// ---- code maps ----
int MapCommResult(int result);      // -6 -> -16, -5 -> -15, -2, 0 stay, others -> -1
int MapPostResult(int result);      // 0, -3 stay, others -> -1
int MapDownloadResult(int result);  // the downloader's codes to task results
// 0 camera, 1 recorder, 2, 3 camera displayer, 4 doorbell into class and type;
// others give (-1, -1) and -1. Either output may be null.
int SplitDeviceType(int32_t* deviceClass, int32_t* type, int32_t deviceType);

// ---- device types and device codes ----
// The device type of a type text (any case): 0 camera, 1 recorder, 3 camera
// displayer, 4 doorbell; -1 for anything else, null or 64 characters and more.
int ParseDeviceType(const char* text);
// 0 for a device code (exactly 23 characters beginning with "HV1"), else -1.
int IsMakerDeviceCode(const char* text);
// Each gives -1 for a text that is not a device code.
int GetDeviceCodeKind(const char* code);
int GetDeviceCodeClass(const char* code);
int GetDeviceCodeModelDigit(const char* code);
int GetDeviceCodeFlag(const char* code);
int GetDeviceCodeBrand(const char* code);
// "HV1" + id + "000" for a 17-character id, else + "0000". 0, or -1 for a
// null argument or when the code does not fit (out then empty).
int ComposeDeviceCode(char* out, size_t cap, const char* id);
// The 16-character id of a device code into out (17 bytes). 0, or -1 when the
// text is not a device code (out then empty).
int ExtractDeviceCode(char (&out)[IPC_DEVICE_CODE_ID_LEN + 1], const char* code);

// ---- texts ----
// Message text "Channel %d" of the current language with index + 1; with name
// that text, "-" and the device name. 0, or -1 for no buffer.
int FormatChannelName(char* out, size_t cap, int index, const char* deviceName, int withName);
// "%d.%d.%d.%d", most significant byte first.
int FormatIPv4(uint32_t address, char* out, size_t cap);
// The dotted numbers combined in the same order; parts not present count 0.
uint32_t ParseIPv4(const char* text);
// "%.2X-%.2X-%.2X-%.2X-%.2X-%.2X" of the low 48 bits, most significant first.
int FormatMac(uint64_t mac, char* out, size_t cap);
// Six groups of exactly two hexadecimal digits, separated by '-' or ':' (mixed
// allowed); anything else gives 0.
uint64_t ParseMac(const char* text);
// The leading decimal number (white space and a sign allowed before it),
// clamped to the 32-bit range; 0 when there is none.
int32_t ParseInt(const char* text);
int JoinPath(char* out, size_t cap, const char* a, const char* b);  // "%s/%s"
int FormatMessageFileName(int64_t number, const char* text, char* out, size_t cap);

// Result code = result; the text goes into the stash (PutMessage with result
// and error code) and its stash id (or the stash's negative code) into the
// value field; 64-bit value = error code. -1 for a null message, else 0.
int FillResultMessage(HVMESSAGE* message, HVERRORMESSAGESTASH* stash, int32_t result, int32_t errorCode,
                      const char* text);

inline int ReturnArgument(int value) { return value; }
inline int ReturnArgument2(int value) { return value; }

// ---- device passwords ----
// The two public keys (PEM text) of the device-password encryption, from the
// deployment settings; null or empty clears one.
void SetPasswordPublicKeys(const char* key1Pem, const char* key2Pem);
// RSA encryption of data (1-117 bytes) under key 1 or key 2, as base64 text
// into out (kRsaB64Size bytes). The number of characters written, or -1 (no
// key set, bad arguments, encryption failed).
int EncryptPasswordKey1(const void* data, int length, char* out);
int EncryptPasswordKey2(const void* data, int length, char* out);

}  // namespace IPCUtils
