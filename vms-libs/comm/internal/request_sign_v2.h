// The second signing scheme of cloud requests: HMAC-SHA1 over the body's MD5,
// a time stamp, a nonce and "path/comm", sent with an access key in one
// "X-Authorization" header. The signer keeps its two keys (settings, never
// built in); after SetKeys every call is reentrant. Outputs are caller-owned.
#pragma once
#include <cstddef>
#include <cstdint>

enum {
  HV_V2_KEY_TEXT_SIZE = 33,      // 32 hex digits and the terminator
  HV_V2_SIGNATURE_SIZE = 41,     // 40 lower-case hex digits and the terminator
  HV_V2_DATA_TO_SIGN_MAX = 255,  // characters of the signed text
  HV_V2_TIMESTAMP_SIZE = 24,
  HV_V2_NONCE_SIZE = 33,
  HV_V2_CONTENT_MD5_SIZE = 33,
  HV_V2_AUTH_HEADER_SIZE = 256,
};

// The header values that go with one signed request.
struct HvV2AuthHeaders {
  char content_md5[HV_V2_CONTENT_MD5_SIZE];  // "Content-MD5"
  int64_t content_length;                    // "Content-Length"
  char timestamp[HV_V2_TIMESTAMP_SIZE];      // seconds since 1970, decimal
  char nonce[HV_V2_NONCE_SIZE];              // 32 hex digits, fresh per request
  char signature[HV_V2_SIGNATURE_SIZE];
  char authorization[HV_V2_AUTH_HEADER_SIZE];  // value of "X-Authorization"
};

class HvV2RequestSigner {
 public:
  HvV2RequestSigner();

  // Both keys must be 32 hexadecimal digits. 0, or -1 (keys unchanged).
  int SetKeys(const char* signing_key, const char* access_key);
  int HasKeys() const { return signing_key_[0] != '\0' ? 1 : 0; }

  // Signs "%s\n%s\n%s\n%s/%s" (content MD5, timestamp, nonce, path, comm) with
  // the signing key into signature (HV_V2_SIGNATURE_SIZE bytes). 0; -1 (an
  // empty signature) without keys, for a missing argument, or when the text
  // would pass HV_V2_DATA_TO_SIGN_MAX characters (never signed cut short).
  int GenV2AuthSignature(char* signature, const char* content_md5, const char* timestamp, const char* nonce,
                         const char* path, const char* comm) const;

  // Everything a request of this scheme sends: MD5 and length of the body, the
  // current wall-clock seconds as timestamp, a random nonce, the signature and
  // "Timestamp=%s, Nonce=%s, AccessKey=%s, Signature=%s". 0 or -1.
  int BuildHeaders(const void* body, size_t body_length, const char* path, const char* comm,
                   HvV2AuthHeaders* out) const;

 private:
  char signing_key_[HV_V2_KEY_TEXT_SIZE];
  char access_key_[HV_V2_KEY_TEXT_SIZE];
};
