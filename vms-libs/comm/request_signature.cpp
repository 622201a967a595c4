/*
 * Computes two SHA-1 signatures over a text followed by a suffix; only the order signature depends
 * on the process-wide salt, which must be set beforehand.
 */
#include "comm/request_signature.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "util/bounded_copy.h"
#include "util/sha1_hmac.h"
#include "util/num_parse.h"

namespace {

char g_salt[128] = "";

}  // namespace

const char* order_signature_salt() { return g_salt; }

int set_order_signature_salt(const char* salt) {
  g_salt[0] = '\0';
  if (salt == nullptr) return 0;
  if (strlen(salt) >= sizeof g_salt) return -1;
  str_copy_field(g_salt, salt);
  return 0;
}

int64_t order_signature(int64_t epoch_ms, char* out) {
  if (out == nullptr || g_salt[0] == '\0') return -1;
  // Drops the milliseconds: 1700000000987 becomes 1700000000000. A multiple of 1000 can never
  // equal the -1 error return.
  int64_t t = (epoch_ms / 1000) * 1000;
  std::string text = std::to_string(t);
  text += order_signature_salt();
  if (sha1_hex(out, text.data(), text.size()) != 0) return -1;
  return t;
}

int security_signature(const char* token, const char* timespan, char* out) {
  if (token == nullptr || timespan == nullptr || out == nullptr) return -1;
  int64_t ms = 0;
  if (num_parse_i64_text(timespan, INT64_MIN, INT64_MAX, &ms) != NUM_PARSE_OK) return -1;
  std::string text = token;
  // Whole seconds without trailing zeros, unlike order_signature: "1700000000987" appends
  // "1700000000".
  text += std::to_string(ms / 1000);
  return sha1_hex(out, text.data(), text.size()) == 0 ? 0 : -1;
}
