/*
 * Waits for result records on message queues, translates result codes, and parses or builds device
 * codes, addresses and other short texts. The single-id waits run through WaitLooking, which looks
 * with LookOnce and then either calls the caller's pause or sleeps until the queue's post count
 * moves; the two that return a code hand the record to ResultCodeOf. Readers of single device-code
 * characters go through DeviceCodeChar, which checks the whole code first. The password keys are
 * kept between calls, and SetPasswordPublicKeys has to store one before EncryptWithKey can use it.
 */
#include "tasks/sdk_utils.h"

#include <cinttypes>
#include <cstring>
#include <mutex>
#include <string>

#include "tasks/message_texts.h"
#include "platform/clock.h"
#include "util/bounded_copy.h"
#include "util/error_stash.h"
#include "util/hvwlog.h"
#include "util/rsa_util.h"

namespace {

enum { kLogModule = HVLOG_MODULE_CONTEXT };

// 0 found, MSGQ_ERR_EMPTY not there, another code for a queue fault (logged).
int LookOnce(uint32_t id, HVMESSAGE* out, msgq* queue) {
  int r = msgq_fetch_by_id(id, out, 1, queue);
  if (r != MSGQ_OK && r != MSGQ_ERR_EMPTY) {
    hvwlog_print(kLogModule, HVLOG_INFO, "IPCUtils::  Wait for result failed: %d\n", r);
  }
  return r;
}

// The length check comes first, so an index of 0 to 22 stays inside the text. The unsigned
// conversion keeps bytes above 127 apart from the -1 of a bad code.
int DeviceCodeChar(const char* code, int index) {
  if (IPCUtils::IsMakerDeviceCode(code) != 0) return -1;
  return static_cast<unsigned char>(code[index]);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads white space, a sign and decimal digits as one number clamped to the
// 32-bit range; the position after the digits, or null when there are none.
const char* ScanDecimal(const char* p, int32_t* out) {
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  if (*p < '0' || *p > '9') return nullptr;
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    // Digits past the range are consumed but no longer added, so the returned position is still
    // after the whole number and 64 bits cannot overflow. 99999999999 stops growing at 9999999999
    // and is then clamped to 2147483647.
    if (value <= INT64_C(2147483648)) value = value * 10 + (*p - '0');
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  if (value < INT32_MIN) value = INT32_MIN;
  *out = static_cast<int32_t>(value);
  return p;
}

struct PasswordKeys {
  std::mutex lock;
  std::string key[2];  // guarded by lock
};

PasswordKeys& Keys() {
  static PasswordKeys keys;
  return keys;
}

int EncryptWithKey(int which, const void* data, int length, char* out) {
  std::string key;
  {
    // The key is copied out under the lock, so the encryption runs without holding it and a
    // concurrent SetPasswordPublicKeys cannot change the string in use.
    std::lock_guard<std::mutex> hold(Keys().lock);
    key = Keys().key[which];
  }
  if (key.empty()) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCUtils::  device password key %d is not set\n", which + 1);
    return -1;
  }
  if (data == nullptr || out == nullptr || length <= 0) return -1;
  int r = rsa_public_encrypt_b64(key.c_str(), data, length, out);
  return r < 0 ? -1 : r;
}

}  // namespace

namespace IPCUtils {

// ---- waits ----

namespace {

// The one wait behind WaitForResult and WaitForResultCodeUntil: ended (when
// given) is asked after every look that found nothing; true ends the wait with 1.
int WaitLooking(uint32_t id, int tries, HVMESSAGE* out, msgq* queue, const IPCWaitPause& pause,
                const IPCWaitEnd& ended) {
  if (tries == 0) {
    int r = LookOnce(id, out, queue);
    return r == MSGQ_OK ? 0 : (r == MSGQ_ERR_EMPTY ? -2 : -1);
  }
  // A test passes the limit by moving its clock; when that clock stands still
  // the system's clock still ends the wait.
  const plat::WaitLimit limit(tries > 0 ? tries : -1);
  for (int look = 0;; ++look) {
    // Read before the look: a post after the look moves it on, and the wait
    // below returns at once.
    const uint32_t seen = msgq_post_count(queue);
    int r = LookOnce(id, out, queue);
    if (r == MSGQ_OK) return 0;
    if (r != MSGQ_ERR_EMPTY) return -1;
    if (ended && ended()) return 1;
    if (pause) {
      // The limit is tested before the pause, so no pause follows the last look: 3 tries make 3
      // looks and 2 pauses.
      if (tries > 0 && look + 1 >= tries) break;
      pause();
      continue;
    }
    // The time is checked after the look, so a record that arrived during the last sleep is still
    // taken before the wait gives up.
    const int64_t left = limit.LeftMs();
    if (left == 0) break;
    msgq_wait_post(queue, seen, left);
  }
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCUtils::  Wait for result timeout\n");
  return -2;
}

// The record's result mapped as MapCommResult, its value as the error code.
int ResultCodeOf(const HVMESSAGE& record, int32_t* errorCode) {
  // Code -5 with value 7 gives -15 and error code 7; code 0 with value 7 gives -10.
  int32_t code = static_cast<int32_t>(record.value);
  int result = MapCommResult(record.code);
  if (result == 0 && code != 0) result = -10;
  if (errorCode != nullptr) *errorCode = code;
  return result;
}

}  // namespace

int WaitForResult(uint32_t id, int tries, HVMESSAGE* out, msgq* queue, const IPCWaitPause& pause) {
  return WaitLooking(id, tries, out, queue, pause, IPCWaitEnd());
}

int WaitForResultCodeUntil(int32_t* errorCode, uint32_t id, int tries, HVMESSAGE* out, msgq* queue,
                           const IPCWaitEnd& ended) {
  HVMESSAGE local;
  HVMESSAGE* record = out != nullptr ? out : &local;
  const int r = WaitLooking(id, tries, record, queue, IPCWaitPause(), ended);
  if (r != 0) {
    if (errorCode != nullptr) *errorCode = 0;
    return r;
  }
  return ResultCodeOf(*record, errorCode);
}

int WaitForResults(uint32_t* ids, int count, HVMESSAGE* out, msgq* queue, int wait, const IPCWaitPause& pause) {
  if (ids == nullptr || count <= 0) return 0;
  for (;;) {
    // Taken before the whole pass, so a post for an id already looked at in this pass still cuts
    // the sleep below short.
    const uint32_t seen = msgq_post_count(queue);
    bool pendingAtStart = false;
    bool pendingNow = false;
    for (int i = 0; i < count; ++i) {
      // The caller's array holds the progress: 0 marks an id as done or unused, and later passes
      // and calls skip it.
      if (ids[i] == 0) continue;
      pendingAtStart = true;
      HVMESSAGE discard;
      if (LookOnce(ids[i], out != nullptr ? &out[i] : &discard, queue) == MSGQ_OK) {
        ids[i] = 0;
      } else {
        pendingNow = true;
      }
    }
    // The answer reflects the start of the pass. With ids {7, 0} and record 7 present, this call
    // takes the record and gives -2; the next call gives 0.
    if (!wait) return pendingAtStart ? -2 : 0;
    if (pause) {
      pause();
      if (!pendingAtStart) return 0;
      continue;
    }
    // Without a pause the wait ends on the very pass that took the last record; with one, the
    // pause runs and a further pass has to find all ids 0.
    if (!pendingNow) return 0;
    msgq_wait_post(queue, seen, -1);
  }
}

int WaitForResultCode(int32_t* errorCode, uint32_t id, int tries, HVMESSAGE* out, msgq* queue,
                      const IPCWaitPause& pause) {
  HVMESSAGE local;
  HVMESSAGE* record = out != nullptr ? out : &local;
  // The wait's codes and the mapped ones overlap: -2 can mean that nothing was found or that the
  // record itself carried -2.
  int r = WaitForResult(id, tries, record, queue, pause);
  if (r != 0) {
    if (errorCode != nullptr) *errorCode = 0;
    return r;
  }
  return ResultCodeOf(*record, errorCode);
}

// ---- code maps ----

int MapCommResult(int result) {
  switch (result) {
    case 0:
      return 0;
    case -2:
      return -2;
    case -5:
      return -15;
    case -6:
      return -16;
    default:
      return -1;
  }
}

int MapPostResult(int result) { return (result == 0 || result == -3) ? result : -1; }

// These codes have their own meaning and must not go through MapCommResult: -5 becomes -19 here
// but -15 there. -2 and -3 merge into -3, and -6 falls to the default -1.
int MapDownloadResult(int result) {
  switch (result) {
    case 0:
      return 0;
    case -11:
      return -28;
    case -10:
      return -27;
    case -9:
      return -15;
    case -8:
      return -25;
    case -7:
      return -24;
    case -5:
      return -19;
    case -4:
      return -17;
    case -3:
    case -2:
      return -3;
    default:
      return -1;
  }
}

int SplitDeviceType(int32_t* deviceClass, int32_t* type, int32_t deviceType) {
  // Indexed by device type, so the range check below must match its five entries. Type 3 gives
  // class 1, for example, and type 4 gives class 0.
  static const int32_t kClass[] = {0, 1, 2, 1, 0};
  int32_t c = -1;
  int32_t t = -1;
  if (deviceType >= 0 && deviceType <= 4) {
    c = kClass[deviceType];
    t = deviceType;
  }
  if (deviceClass != nullptr) *deviceClass = c;
  if (type != nullptr) *type = t;
  return c < 0 ? -1 : 0;
}

// ---- device types and codes ----

int ParseDeviceType(const char* text) {
  static const struct {
    const char* name;
    int type;
  } kTypes[] = {
      {"VOROZ.IPCAM", 0},
      {"VOROZ.NVR", 1},
      {"QUILLET.SURVEILLANCECAMERA", 0},
      {"QUILLET.NETWORKVIDEORECORDER", 1},
      {"CAMERADISPLAYER", 3},
      {"DOORBELLCAMERA", 4},
      {"ACCESSCONTROLDEVICE", 0},
      {"IPC", 0},
  };
  if (text == nullptr) return -1;
  char upper[64];
  size_t len = strnlen(text, sizeof(upper));
  if (len >= sizeof(upper)) return -1;
  // Running to len inclusive copies the terminator that strcmp needs. Only ASCII letters are
  // raised, so the names in kTypes have to be upper case to match.
  for (size_t i = 0; i <= len; ++i) {
    char c = text[i];
    upper[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  for (const auto& entry : kTypes) {
    if (std::strcmp(upper, entry.name) == 0) return entry.type;
  }
  return -1;
}

int IsMakerDeviceCode(const char* text) {
  if (text == nullptr) return -1;
  // Reading one character past the expected length is enough to tell an over-long text, which
  // counts 24, without scanning the rest.
  if (strnlen(text, IPC_DEVICE_CODE_LEN + 1) != IPC_DEVICE_CODE_LEN) return -1;
  return std::strncmp(text, "HV1", 3) == 0 ? 0 : -1;
}

int GetDeviceCodeKind(const char* code) {
  int letter = DeviceCodeChar(code, 20);
  if (letter < 0) return -1;
  if (letter == 'A' || letter == 'B') return 1;
  // Position 19 is the first character after the id. It decides only when position 20 is neither A
  // nor B, and DeviceCodeChar has already proved that it exists.
  switch (code[19]) {
    case '6':
      return 1;
    case '8':
      return 3;
    case '7':
      return 4;
    default:
      return 0;
  }
}

int GetDeviceCodeClass(const char* code) {
  int c = DeviceCodeChar(code, 21);
  if (c < 0) return -1;
  if ((c >= '0' && c <= '4') || (c >= 'D' && c <= 'F')) return 0;
  if (c >= '5' && c <= '8') return 1;
  if (c == '9' || (c >= 'A' && c <= 'C')) return 2;
  return -1;
}

int GetDeviceCodeModelDigit(const char* code) {
  int c = DeviceCodeChar(code, 19);
  if (c < 0) return -1;
  return (c >= '0' && c <= '8') ? c - '0' : -1;
}

int GetDeviceCodeFlag(const char* code) {
  int c = DeviceCodeChar(code, 21);
  if (c < 0) return -1;
  if (c == '0') return -1;
  // strchr would also match a zero character, but c cannot be one, since the code has 23
  // characters before its terminator.
  return std::strchr("12569A", c) != nullptr ? 0 : 1;
}

int GetDeviceCodeBrand(const char* code) { return IsMakerDeviceCode(code) == 0 ? 1 : -1; }

int ComposeDeviceCode(char* out, size_t cap, const char* id) {
  if (out == nullptr || cap == 0) return -1;
  if (id == nullptr) {
    out[0] = '\0';
    return -1;
  }
  // Ids of 16 or 17 characters both give the 23 that IsMakerDeviceCode asks for: 3 + 16 + 4 or 3 +
  // 17 + 3. The 17th id character lands at position 19, where GetDeviceCodeModelDigit reads it.
  const char* tail = std::strlen(id) == 17 ? "000" : "0000";
  if (str_format_bounded(out, cap, "HV1%s%s", id, tail) != 0) {
    out[0] = '\0';
    return -1;
  }
  return 0;
}

int ExtractDeviceCode(char (&out)[IPC_DEVICE_CODE_ID_LEN + 1], const char* code) {
  out[0] = '\0';
  if (IsMakerDeviceCode(code) != 0) return -1;
  // Positions 3 to 18 are taken, so a code composed from a 17-character id gives back only its
  // first 16.
  std::memcpy(out, code + 3, IPC_DEVICE_CODE_ID_LEN);
  out[IPC_DEVICE_CODE_ID_LEN] = '\0';
  return 0;
}

// ---- texts ----

int FormatChannelName(char* out, size_t cap, int index, const char* deviceName, int withName) {
  if (out == nullptr || cap == 0) return -1;
  // Every language's channel text holds exactly one "%d" (checked when the
  // table is built); the number is put in its place without a runtime format.
  const char* text = MessageText(kMsgChannelName);
  const char* mark = std::strstr(text, "%d");
  char name[IPC_MESSAGE_TEXT_BUFFER];
  // Adding in 64 bits keeps the largest index from overflowing the sum. Index 2 in "Channel %d"
  // gives "Channel 3".
  const int number = static_cast<int>(static_cast<int64_t>(index) + 1);
  if (mark == nullptr) {
    str_copy_bounded(name, sizeof(name), text);
  } else {
    str_format_bounded(name, sizeof(name), "%.*s%d%s", static_cast<int>(mark - text), text, number, mark + 2);
  }
  if (withName) {
    str_format_bounded(out, cap, "%s-%s", name, deviceName != nullptr ? deviceName : "");
  } else {
    str_copy_bounded_utf8(out, cap, name);
  }
  return 0;
}

int FormatIPv4(uint32_t address, char* out, size_t cap) {
  return str_format_bounded(out, cap, "%u.%u.%u.%u", (address >> 24) & 0xFFu, (address >> 16) & 0xFFu,
                            (address >> 8) & 0xFFu, address & 0xFFu) == 0
             ? 0
             : -1;
}

uint32_t ParseIPv4(const char* text) {
  uint32_t address = 0;
  const char* p = text;
  for (int part = 0; part < 4; ++part) {
    int32_t number = 0;
    // Once a dot or number is missing, p stays null and the remaining parts shift in as 0: "1.2"
    // gives 0x01020000. Numbers keep only their low byte, so 300 counts as 44.
    if (p != nullptr && part > 0) p = (*p == '.') ? p + 1 : nullptr;
    if (p != nullptr) p = ScanDecimal(p, &number);
    address = (address << 8) | (p != nullptr ? static_cast<uint32_t>(number) & 0xFFu : 0u);
  }
  return address;
}

int FormatMac(uint64_t mac, char* out, size_t cap) {
  unsigned b[6];
  for (int i = 0; i < 6; ++i) b[i] = static_cast<unsigned>((mac >> (8 * (5 - i))) & 0xFFu);
  return str_format_bounded(out, cap, "%.2X-%.2X-%.2X-%.2X-%.2X-%.2X", b[0], b[1], b[2], b[3], b[4], b[5]) == 0 ? 0
                                                                                                                : -1;
}

uint64_t ParseMac(const char* text) {
  if (text == nullptr) return 0;
  uint64_t value = 0;
  const char* p = text;
  for (int group = 0; group < 6; ++group) {
    if (group > 0) {
      if (*p != '-' && *p != ':') return 0;
      ++p;
    }
    int hi = HexDigit(p[0]);
    if (hi < 0) return 0;
    // p[1] is read only after p[0] proved to be a digit, so a text that ends early is never read
    // past its terminator.
    int lo = HexDigit(p[1]);
    if (lo < 0) return 0;
    value = (value << 8) | static_cast<uint64_t>(hi * 16 + lo);
    p += 2;
  }
  // Trailing text rejects the whole address. A valid all-zero address also gives 0, so callers
  // cannot tell it from a failure.
  return *p == '\0' ? value : 0;
}

int32_t ParseInt(const char* text) {
  int32_t value = 0;
  return (text != nullptr && ScanDecimal(text, &value) != nullptr) ? value : 0;
}

int JoinPath(char* out, size_t cap, const char* a, const char* b) {
  return str_format_bounded(out, cap, "%s/%s", a != nullptr ? a : "", b != nullptr ? b : "") == 0 ? 0 : -1;
}

int FormatMessageFileName(int64_t number, const char* text, char* out, size_t cap) {
  return str_format_bounded(out, cap, "message_%" PRId64 "_%s", number, text != nullptr ? text : "") == 0 ? 0 : -1;
}

int FillResultMessage(HVMESSAGE* message, HVERRORMESSAGESTASH* stash, int32_t result, int32_t errorCode,
                      const char* text) {
  if (message == nullptr) return -1;
  message->code = result;
  int32_t stashId = stash != nullptr ? stash->PutMessage(result, static_cast<uint32_t>(errorCode), text) : -1;
  // Here value holds the stash id and extra the error code, while ResultCodeOf reads value as the
  // error code. Without a stash the id is -1, stored as 0xFFFFFFFF.
  message->value = static_cast<uint32_t>(stashId);
  message->extra = errorCode;
  return 0;
}

// ---- device passwords ----

void SetPasswordPublicKeys(const char* key1Pem, const char* key2Pem) {
  std::lock_guard<std::mutex> hold(Keys().lock);
  // Null is stored as an empty string, which EncryptWithKey reports as a key that is not set.
  Keys().key[0] = key1Pem != nullptr ? key1Pem : "";
  Keys().key[1] = key2Pem != nullptr ? key2Pem : "";
}

int EncryptPasswordKey1(const void* data, int length, char* out) { return EncryptWithKey(0, data, length, out); }

int EncryptPasswordKey2(const void* data, int length, char* out) { return EncryptWithKey(1, data, length, out); }

}  // namespace IPCUtils
