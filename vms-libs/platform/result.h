// The SDK's result codes in one table, and the platform's errno detail.
// A row is (family, name, value, text); the enumerators HV_<family>_<name> come
// from it. The values are fixed by callers, peers and stored records, so a value
// means something only within its family: -3 is "would block" from the platform
// layer, "in progress" from a transport, "cancelled" in an engine's result
// message and "busy" as a task result. A log line that shows a code names it
// with hv_result_name(family, code) so these read apart. Plain integers; nothing
// here throws. The lookups are thread-safe (constant tables); the last error is
// per thread.
#pragma once
#include <cstddef>

// The platform layer: every facility of vms-libs/platform.
#define HV_RESULT_MAP_PLAT(XX)                          \
  XX(PLAT, OK, 0, "done")                               \
  XX(PLAT, FAILED, -1, "failed (see the system error)") \
  XX(PLAT, TIMEOUT, -2, "timed out")                    \
  XX(PLAT, WOULD_BLOCK, -3, "would block, call again")  \
  XX(PLAT, EXISTS, -4, "the name is taken")             \
  XX(PLAT, UNSAFE_DIR, -5, "the folder may be written by others than its owner")

// Byte transports (TCP, TLS, UDP, HTTP clients): a byte count or one of these.
#define HV_RESULT_MAP_NET(XX)                            \
  XX(NET, OK, 0, "done")                                 \
  XX(NET, FAILED, -1, "failed")                          \
  XX(NET, TIMEOUT, -2, "timed out")                      \
  XX(NET, IN_PROGRESS, -3, "in progress, call again")    \
  XX(NET, PEER_CLOSED, -4, "peer closed the connection") \
  XX(NET, NO_BUFFER, -5, "no buffer space offered")

// The error code of a request engine's result message.
#define HV_RESULT_MAP_COMM(XX)                \
  XX(COMM, OK, 0, "reply stored")             \
  XX(COMM, TRANSFER_DONE, 1, "transfer done") \
  XX(COMM, PARSE, -1, "reply not understood") \
  XX(COMM, TIMEOUT, -2, "timed out")          \
  XX(COMM, CANCELLED, -3, "cancelled")        \
  XX(COMM, RING_FULL, -4, "result ring full") \
  XX(COMM, NETWORK, -5, "network failure")    \
  XX(COMM, CERTIFICATE, -6, "certificate refused")

// The SDK's own results: what a task's result field and its result message
// carry, and what the context's request methods return. SERVER_CODE says the
// server's or device's own code is in the error-code field.
#define HV_RESULT_MAP_RESULT(XX)                                           \
  XX(RESULT, OK, 0, "success")                                             \
  XX(RESULT, FAILED, -1, "failed")                                         \
  XX(RESULT, TIMEOUT, -2, "timed out")                                     \
  XX(RESULT, BUSY, -3, "busy: no free executor slot or a full queue")      \
  XX(RESULT, DEVICE_TOO_OLD_TO_BIND, -5, "device version too old to bind") \
  XX(RESULT, NO_DEVICE, -6, "device not found")                            \
  XX(RESULT, LIST_FULL, -7, "device list full")                            \
  XX(RESULT, ALREADY_LISTED, -9, "device already listed")                  \
  XX(RESULT, SERVER_CODE, -10, "the server's or device's own code")        \
  XX(RESULT, NO_PERMISSION, -12, "insufficient user permissions")          \
  XX(RESULT, CANCELLED, -13, "cancelled, or the device left its list")     \
  XX(RESULT, DEVICE_TOO_OLD, -14, "device version too old")                \
  XX(RESULT, UNREACHABLE, -15, "network unreachable")                      \
  XX(RESULT, CERTIFICATE, -16, "certificate refused")                      \
  XX(RESULT, DEVICE_OFFLINE, -19, "device offline")                        \
  XX(RESULT, ID_LIMIT, -20, "account limit reached")                       \
  XX(RESULT, ALREADY_LOGGED_IN, -21, "already logged in")

#define HV_RESULT_MAP(XX) \
  HV_RESULT_MAP_PLAT(XX)  \
  HV_RESULT_MAP_NET(XX)   \
  HV_RESULT_MAP_COMM(XX)  \
  HV_RESULT_MAP_RESULT(XX)

#define HV_RESULT_ENUMERATOR_(family, name, value, text) HV_##family##_##name = value,
enum HvPlatResult : int { HV_RESULT_MAP_PLAT(HV_RESULT_ENUMERATOR_) };
enum HvNetResult : int { HV_RESULT_MAP_NET(HV_RESULT_ENUMERATOR_) };
enum HvCommResult : int { HV_RESULT_MAP_COMM(HV_RESULT_ENUMERATOR_) };
enum HvResult : int { HV_RESULT_MAP_RESULT(HV_RESULT_ENUMERATOR_) };
#undef HV_RESULT_ENUMERATOR_

enum HvResultFamily : int {
  HV_FAMILY_PLAT,
  HV_FAMILY_NET,
  HV_FAMILY_COMM,
  HV_FAMILY_RESULT,
};

// "HV_NET_IN_PROGRESS" for (HV_FAMILY_NET, -3); "unknown" for a code the family
// does not have (a byte count, a peer's own code). Never null.
const char* hv_result_name(HvResultFamily family, int code);
// The row's text ("in progress, call again"), or "unknown". Never null.
const char* hv_result_text(HvResultFamily family, int code);

namespace plat {

// Maps an errno value to a platform code and keeps it as the calling thread's
// last error: the one place errno becomes a code.
int result_from_errno(int err);
// Keeps the current errno as the thread's last error (after a C library call
// that reports through errno, such as fopen) and returns HV_PLAT_FAILED.
int record_errno();
// The errno kept by the thread's last failed platform call, 0 when none.
int last_error();
// Forgets the thread's last error: before a step whose failure may or may not
// come from the system, so its log line shows no older error.
void clear_last_error();
// The log's form of an errno value, "ENOSPC (No space left on device)", so a
// full disk and a refused permission read apart. Always terminated; returns out.
const char* error_text(int err, char* out, size_t cap);

// error_text of the thread's last error in a buffer of its own, for one log call.
struct LastErrorText {
  LastErrorText();
  char text[96];
};

}  // namespace plat
