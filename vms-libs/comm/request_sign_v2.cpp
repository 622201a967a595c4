/*
 * Turns a request body, path and comm into the header values that authenticate it. BuildHeaders
 * fills the caller's struct step by step, and GenV2AuthSignature signs the very strings placed
 * there, so a receiver can recompute the HMAC from what was sent. SetKeys must have succeeded
 * first, because signing refuses to run without keys.
 */
#include "comm/internal/request_sign_v2.h"

#include <cinttypes>
#include <cstring>

#include "platform/clock.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/md5.h"
#include "util/sha1_hmac.h"
#include "util/time_util.h"

namespace {

const int kSignModule = HVLOG_MODULE_ENGINE;

// Exactly 32 digits plus the terminator fill a key field of HV_V2_KEY_TEXT_SIZE.
bool sign_is_hex32(const char* text) {
  if (text == nullptr || strlen(text) != 32) return false;
  for (const char* p = text; *p != '\0'; ++p) {
    char c = *p;
    bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

}  // namespace

HvV2RequestSigner::HvV2RequestSigner() {
  signing_key_[0] = '\0';
  access_key_[0] = '\0';
}

int HvV2RequestSigner::SetKeys(const char* signing_key, const char* access_key) {
  // Both keys are checked before either is copied, so a bad access key cannot leave a new signing
  // key beside an old access key.
  if (!sign_is_hex32(signing_key) || !sign_is_hex32(access_key)) return -1;
  str_copy_field(signing_key_, signing_key);
  str_copy_field(access_key_, access_key);
  return 0;
}

int HvV2RequestSigner::GenV2AuthSignature(char* signature, const char* content_md5, const char* timestamp,
                                          const char* nonce, const char* path, const char* comm) const {
  if (signature == nullptr) return -1;
  // Cleared ahead of the other checks, so a later failure leaves an empty string, not stale bytes.
  signature[0] = '\0';
  if (!HasKeys() || content_md5 == nullptr || timestamp == nullptr || nonce == nullptr || path == nullptr ||
      comm == nullptr) {
    return -1;
  }
  char data[HV_V2_DATA_TO_SIGN_MAX + 1];
  // With a 32-digit MD5, a ten-digit timestamp, a 32-digit nonce and four separators, 78 of the
  // 255 characters are used, leaving 177 for path and comm together.
  if (str_format_bounded(data, sizeof(data), "%s\n%s\n%s\n%s/%s", content_md5, timestamp, nonce, path, comm) != 0) {
    hvwlog_print(kSignModule, HVLOG_ERROR, "GenV2AuthSignature, data to sign longer than %d characters\n",
                 HV_V2_DATA_TO_SIGN_MAX);
    return -1;
  }
  hvwlog_print(kSignModule, HVLOG_INFO, "GenV2AuthSignature, DataToEncrypted:\n%s\n", data);
  char hex[kSha1HexSize];
  // SHA-1 gives 20 bytes, hence 40 hex digits; the copy below takes 41 bytes to include the
  // terminator.
  if (hmac_sha1_hex(hex, signing_key_, data) != 40) return -1;
  memcpy(signature, hex, HV_V2_SIGNATURE_SIZE);
  hvwlog_print(kSignModule, HVLOG_INFO, "GenV2AuthSignature, signatureResult: %s\n", signature);
  return 0;
}

int HvV2RequestSigner::BuildHeaders(const void* body, size_t body_length, const char* path, const char* comm,
                                    HvV2AuthHeaders* out) const {
  if (out == nullptr) return -1;
  memset(out, 0, sizeof(*out));
  if (body == nullptr && body_length > 0) return -1;
  // A null body of length zero is valid and gets the MD5 of empty input, read through a non-null
  // pointer.
  static const char kEmpty[1] = {'\0'};
  if (md5_hex(body != nullptr ? body : kEmpty, body_length, out->content_md5) != 0) return -1;
  out->content_length = static_cast<int64_t>(body_length);
  // A real time stamp: a fixed one would let a captured request be replayed.
  int64_t seconds = plat::wall_epoch_ms() / 1000;
  if (str_format_bounded(out->timestamp, sizeof(out->timestamp), "%" PRId64, seconds) != 0) return -1;
  char uuid[37];
  if (uuid4_text(uuid, sizeof(uuid), 0) != 0) return -1;
  str_copy_field(out->nonce, uuid);
  if (GenV2AuthSignature(out->signature, out->content_md5, out->timestamp, out->nonce, path, comm) != 0) {
    return -1;
  }
  if (str_format_bounded(out->authorization, sizeof(out->authorization),
                         "Timestamp=%s, Nonce=%s, AccessKey=%s, Signature=%s", out->timestamp, out->nonce, access_key_,
                         out->signature) != 0) {
    return -1;
  }
  return 0;
}
