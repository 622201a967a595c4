// Checks of the values users type into the context's forms.
#include <cstring>

#include "context/ipc_app_context.h"
#include "tasks/message_texts.h"
#include "util/net_addr.h"
#include "util/validate.h"

namespace {

// 0 when valid; else -1 with the text of the empty or the wrong case.
int Verdict(const char* text, bool valid, int empty_id, int wrong_id, char* message) {
  // A valid text returns at once and leaves message as the caller had it, so message only means
  // something after -1.
  if (valid) return 0;
  // Null and "" both count as empty; a text of blanks alone does not, and gets the wrong-value
  // text.
  bool empty = text == nullptr || text[0] == '\0';
  // A given message buffer must hold IPC_MESSAGE_TEXT_BUFFER characters; with null only the
  // verdict is returned.
  if (message != nullptr) IPCUtils::GetMessageText(message, IPC_MESSAGE_TEXT_BUFFER, empty ? empty_id : wrong_id);
  return -1;
}

// Accepts 1 to max_len ASCII digits; null, "", blanks, signs and separators all fail. With max_len
// 40, 40 digits pass and 41 do not.
bool AllDigits(const char* text, size_t max_len) {
  size_t n = text != nullptr ? std::strlen(text) : 0;
  if (n == 0 || n > max_len) return false;
  for (size_t i = 0; i < n; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

}  // namespace

int IPCAppContext::CheckIPAddress(const char* text, char* message) {
  return Verdict(text, text != nullptr && net_is_ipv4_text(text) == 1, kMsgEnterIp, kMsgWrongIp, message);
}

int IPCAppContext::CheckSubnetMask(const char* text, char* message) {
  return Verdict(text, text != nullptr && net_is_netmask_text(text) == 1, kMsgEnterMask, kMsgWrongMask, message);
}

int IPCAppContext::CheckPort(const char* text, char* message) {
  return Verdict(text, text != nullptr && net_is_port_text(text) == 1, kMsgEnterPort, kMsgWrongPort, message);
}

int IPCAppContext::CheckPhoneNumber(const char* text, char* message) {
  return Verdict(text, text != nullptr && is_mobile_number(text) == 1, kMsgEnterPhone, kMsgWrongPhone, message);
}

int IPCAppContext::CheckRegisteredPhone(const char* text, char* message) {
  bool ok = text != nullptr && (is_mobile_number(text) == 1 || is_phone_digits(text) == 1);
  return Verdict(text, ok, kMsgEnterRegPhone, kMsgWrongRegPhone, message);
}

// The length only picks the text of a refused number: 16 characters give kMsgTaxIdLength, while 18
// characters that is_tax_number rejects give kMsgWrongTaxId. An empty text gets kMsgEnterTaxId,
// whatever right_length says.
int IPCAppContext::CheckTaxpayerId(const char* text, char* message) {
  size_t n = text != nullptr ? std::strlen(text) : 0;
  bool right_length = n == 15 || n == 18 || n == 20;
  return Verdict(text, text != nullptr && is_tax_number(text) == 1, kMsgEnterTaxId,
                 right_length ? kMsgWrongTaxId : kMsgTaxIdLength, message);
}

int IPCAppContext::CheckBankAccount(const char* text, char* message) {
  return Verdict(text, AllDigits(text, 40), kMsgEnterBankAccount, kMsgWrongBankAccount, message);
}
