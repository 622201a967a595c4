/*
 * Answers an HTTP Digest challenge found in a response buffer and writes the credentials into a
 * caller's buffer. Both answer functions first run DigestBegin, which parses the challenge, checks
 * the arguments and draws the client nonce; then DigestHA1 and DigestResponse hash the parts with
 * MD5 and the result is formatted as text. The parsed fields point into the response, which is cut
 * up in place, so that buffer must stay alive and writable until formatting ends. A result of 0
 * covers both "answer written" and "no Digest challenge, out untouched".
 */
#include "net/internal/http_digest.h"

#include <cstring>

#include "platform/random.h"
#include "net/http_parse.h"
#include "util/bounded_copy.h"
#include "util/md5.h"
#include "util/scramble.h"

// Hashed by DigestResponse and sent by DigestAuthDevice as the same text; the two must agree. It
// stays constant while DigestClientNonce draws a new value for each answer.
const char kDigestNonceCount[] = "00000001";

namespace {

const char kHexDigits[] = "0123456789abcdef";

// High nibble first, so byte 0xAF becomes "af". Lower case matters because the hex text of HA1 and
// HA2 is itself hashed again.
void HexOf(const unsigned char digest[16], char out[33]) {
  for (int i = 0; i < 16; ++i) {
    out[2 * i] = kHexDigits[digest[i] >> 4];
    out[2 * i + 1] = kHexDigits[digest[i] & 15];
  }
  out[32] = '\0';
}

// A null part adds nothing, as an empty one would, while the callers still hash the colons around
// it.
void Md5Parts(Md5Context* ctx, const char* s) {
  if (s != nullptr) md5_update(ctx, s, std::strlen(s));
}

bool AtLineEnd(char c) { return c == '\0' || c == '\r' || c == '\n'; }

// Returns the start of the header name, not of its value, because DigestParseChallenge compares
// its prefix from the name onwards.
const char* FindHeader(const char* response) {
  if (response == nullptr) return nullptr;
  return http_find_nocase(response, "WWW-Authenticate: ");
}

// Shared by both forms: finds and parses the challenge. 0 no challenge (nothing to
// do), 1 parsed, -1 refused.
int PrepareChallenge(char* response, DigestChallenge* ch) {
  // Dropping const is legitimate here: response came in as writable memory, and the parser writes
  // terminators into it.
  char* header = const_cast<char*>(FindHeader(response));
  if (header == nullptr) return 0;
  // A header with another scheme, such as Basic, parses as 0 and is reported like an absent
  // challenge.
  if (DigestParseChallenge(header, ch) == 0) return 0;
  if (ch->realm == nullptr || ch->nonce == nullptr) return -1;
  // auth-int covers a hash of the entity body, and both answer functions pass null for that hash,
  // so such a challenge is refused.
  if (ch->qop != nullptr && std::strncmp(ch->qop, "auth-int", 8) == 0) return -1;
  return 1;
}

}  // namespace

// Splits the header in place: realm="cam", nonce=abc yields the pointers "cam" and "abc" inside
// text, each ended by a written zero. Returns 1 for a Digest header even when parameters are
// missing; their fields stay null and the caller must check them.
int DigestParseChallenge(char* text, DigestChallenge* out) {
  static const char kPrefix[] = "WWW-Authenticate: Digest ";
  if (text == nullptr || out == nullptr) return 0;
  *out = DigestChallenge();
  if (http_equal_nocase_n(text, kPrefix, sizeof kPrefix - 1) == 0) return 0;
  struct Param {
    const char* name;
    const char** slot;
  };
  // Each name includes its "=", so the value starts right after the match. A repeated parameter
  // overwrites the earlier pointer.
  const Param params[] = {{"realm=", &out->realm},
                          {"qop=", &out->qop},
                          {"nonce=", &out->nonce},
                          {"algorithm=", &out->algorithm},
                          {"opaque=", &out->opaque}};
  char* p = text + sizeof kPrefix - 1;
  while (!AtLineEnd(*p)) {
    if (*p == ' ' || *p == '\t') {
      ++p;
      continue;
    }
    bool matched = false;
    for (const Param& prm : params) {
      size_t n = std::strlen(prm.name);
      if (std::strncmp(p, prm.name, n) != 0) continue;
      char* v = p + n;
      char* end = nullptr;
      // Inside quotes a comma belongs to the value: realm="a,b" gives a,b. If the line ends before
      // the closing quote, end stays null and the unquoted rule below applies.
      if (*v == '"') {
        char* close = v + 1;
        while (!AtLineEnd(*close) && *close != '"') ++close;
        if (*close == '"') {
          *prm.slot = v + 1;
          end = close;
        }
      }
      if (end == nullptr) {
        // Unquoted (or unclosed): up to the next comma or the line end.
        end = v;
        while (!AtLineEnd(*end) && *end != ',') ++end;
        *prm.slot = v;
      }
      // Both tests must read *end before the terminator overwrites it. After a quote or comma the
      // scan resumes at end + 1; after CR, LF or zero it must stop, or it would run into the next
      // header or past the text.
      bool at_line_end = AtLineEnd(*end) && *end != '\0';
      bool at_text_end = *end == '\0';
      *end = '\0';
      if (at_text_end) return 1;
      if (at_line_end) return 1;  // the terminator replaced the line end
      p = end + 1;
      matched = true;
      break;
    }
    if (!matched) ++p;
  }
  return 1;
}

// Computes MD5(user:realm:password) as hex. For md5-sess that digest is hashed once more with the
// server and client nonces, so the cnonce passed here must be the one given to DigestResponse.
void DigestHA1(const char* algorithm, const char* user, const char* realm, const char* password, const char* nonce,
               const char* cnonce, char out[33]) {
  unsigned char h[16];
  Md5Context ctx;
  md5_init(&ctx);
  Md5Parts(&ctx, user);
  md5_update(&ctx, ":", 1);
  Md5Parts(&ctx, realm);
  md5_update(&ctx, ":", 1);
  Md5Parts(&ctx, password);
  md5_final(h, &ctx);
  if (algorithm != nullptr && std::strncmp(algorithm, "md5-sess", 8) == 0) {
    md5_init(&ctx);
    // The sixteen raw digest bytes go in here, not their hex text.
    md5_update(&ctx, h, sizeof h);
    md5_update(&ctx, ":", 1);
    Md5Parts(&ctx, nonce);
    md5_update(&ctx, ":", 1);
    Md5Parts(&ctx, cnonce);
    md5_final(h, &ctx);
  }
  HexOf(h, out);
}

// Computes HA2 = MD5(method:uri), then MD5(ha1:nonce:HA2), or MD5(ha1:nonce:nc:cnonce:qop:HA2)
// when a qop was offered.
void DigestResponse(const char* ha1, const char* nonce, const char* nonce_count, const char* cnonce, const char* qop,
                    const char* method, const char* uri, const char* entity_hash, char out[33]) {
  unsigned char h[16];
  char ha2[33];
  Md5Context ctx;
  md5_init(&ctx);
  Md5Parts(&ctx, method);
  md5_update(&ctx, ":", 1);
  Md5Parts(&ctx, uri);
  if (qop != nullptr && std::strncmp(qop, "auth-int", 8) == 0) {
    md5_update(&ctx, ":", 1);
    Md5Parts(&ctx, entity_hash);
  }
  md5_final(h, &ctx);
  HexOf(h, ha2);
  md5_init(&ctx);
  Md5Parts(&ctx, ha1);
  md5_update(&ctx, ":", 1);
  Md5Parts(&ctx, nonce);
  md5_update(&ctx, ":", 1);
  // DigestAuthDevice applies this same test before sending qop, nc and cnonce; if the two
  // differed, the server could not repeat the hash.
  if (qop != nullptr && *qop != '\0') {
    Md5Parts(&ctx, nonce_count);
    md5_update(&ctx, ":", 1);
    Md5Parts(&ctx, cnonce);
    md5_update(&ctx, ":", 1);
    Md5Parts(&ctx, qop);
    md5_update(&ctx, ":", 1);
  }
  md5_update(&ctx, ha2, 32);
  md5_final(h, &ctx);
  HexOf(h, out);
}

// Letters at even positions and digits at odd ones: the bytes 27 and 13 become "b3" (27 % 26 = 1,
// 13 % 10 = 3). When the random source fails, out is not written.
int DigestClientNonce(char out[kDigestClientNonceLength + 1]) {
  unsigned char draw[kDigestClientNonceLength];
  if (plat::random_bytes(draw, sizeof draw) != 0) return -1;
  for (size_t i = 0; i < kDigestClientNonceLength; ++i) {
    out[i] = (i % 2 == 0) ? static_cast<char>('a' + draw[i] % 26) : static_cast<char>('0' + draw[i] % 10);
  }
  out[kDigestClientNonceLength] = '\0';
  return 0;
}

// The steps both answer forms share: read the challenge, check the arguments,
// draw the client nonce. The challenge's own result when it is not 1.
static int DigestBegin(char* response, char* out, size_t out_size, const char* user, const char* password,
                       DigestChallenge* ch, char cnonce[kDigestClientNonceLength + 1]) {
  int prep = PrepareChallenge(response, ch);
  // The challenge is judged before the arguments, so a response without one gives 0 even if user
  // or out is null.
  if (prep <= 0) return prep;
  if (out == nullptr || out_size == 0 || user == nullptr) return -1;
  if (std::strlen(user) > kDigestUserMax) return -1;
  // DigestAuthDevice's scrambled buffer is sized from this limit. A null password is let through.
  if (password != nullptr && std::strlen(password) > kDigestPasswordMax) return -1;
  if (DigestClientNonce(cnonce) != 0) return -1;
  return prep;
}

// Sends the values unquoted after the word "Digest" and hashes the scrambled password instead of
// the plain one.
int DigestAuthDevice(const char* method, char* out, size_t out_size, char* response, const char* user,
                     const char* password, const char* uri) {
  DigestChallenge ch;
  char cnonce[kDigestClientNonceLength + 1];
  int prep = DigestBegin(response, out, out_size, user, password, &ch, cnonce);
  if (prep <= 0) return prep;
  char scrambled[kDigestPasswordMax + 1];
  device_password_scramble(password, scrambled);
  char ha1[33];
  char resp[33];
  DigestHA1(ch.algorithm, user, ch.realm, scrambled, ch.nonce, cnonce, ha1);
  DigestResponse(ha1, ch.nonce, kDigestNonceCount, cnonce, ch.qop, method, uri, nullptr, resp);
  // The scrambled password is password-equivalent: do not leave it on the stack.
  volatile char* wipe = scrambled;
  // Writing through volatile keeps the compiler from dropping the clearing of a buffer that is not
  // read again.
  for (size_t i = 0; i < sizeof scrambled; ++i) wipe[i] = 0;
  int rc = str_format_bounded(out, out_size, "Digest username=%s, realm=%s, nonce=%s, uri=%s, response=%s", user,
                              ch.realm, ch.nonce, uri, resp);
  // used is the offset of the terminator, so the next piece overwrites it and gets exactly the
  // space that is left.
  size_t used = std::strlen(out);
  if (rc == 0 && ch.opaque != nullptr) {
    rc = str_format_bounded(out + used, out_size - used, ", opaque=%s", ch.opaque);
    used = std::strlen(out);
  }
  if (rc == 0 && ch.qop != nullptr && *ch.qop != '\0') {
    rc = str_format_bounded(out + used, out_size - used, ", qop=%s, nc=%s, cnonce=%s", ch.qop, kDigestNonceCount,
                            cnonce);
  }
  if (rc != 0) {
    // Leaves an empty string rather than a partly written answer.
    out[0] = '\0';
    return -1;
  }
  return 0;
}

// Hashes the password as given, a null one as empty, and writes quoted values without the leading
// scheme word.
int DigestAuthPlain(const char* method, char* out, size_t out_size, char* response, const char* user,
                    const char* password, const char* uri) {
  DigestChallenge ch;
  char cnonce[kDigestClientNonceLength + 1];
  int prep = DigestBegin(response, out, out_size, user, password, &ch, cnonce);
  if (prep <= 0) return prep;
  char ha1[33];
  char resp[33];
  DigestHA1(ch.algorithm, user, ch.realm, password != nullptr ? password : "", ch.nonce, cnonce, ha1);
  DigestResponse(ha1, ch.nonce, kDigestNonceCount, cnonce, ch.qop, method, uri, nullptr, resp);
  int rc = str_format_bounded(out, out_size, "username=\"%s\", realm=\"%s\", nonce=\"%s\", uri=\"%s\", response=\"%s\"",
                              user, ch.realm, ch.nonce, uri, resp);
  if (rc != 0) {
    out[0] = '\0';
    return -1;
  }
  return 0;
}
