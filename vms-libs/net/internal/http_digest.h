// HTTP Digest authentication (RFC 2617): the Authorization value that answers the
// WWW-Authenticate challenge of a 401 response. Pure functions over caller buffers
// (the parser writes terminators into the text it is given); the client nonce comes
// from the system's strong generator. Thread-safe.
#pragma once
#include <cstddef>

// Pointers into the parsed text; null when the challenge lacks the parameter.
struct DigestChallenge {
  const char* realm = nullptr;
  const char* qop = nullptr;
  const char* nonce = nullptr;
  const char* algorithm = nullptr;
  const char* opaque = nullptr;
};

constexpr size_t kDigestUserMax = 32;
constexpr size_t kDigestPasswordMax = 32;
constexpr size_t kDigestClientNonceLength = 16;
extern const char kDigestNonceCount[];  // "00000001"

// `text` must begin with "WWW-Authenticate: Digest " (any case); otherwise 0 with
// nothing parsed. Parameters are read up to the end of that header line; each
// value's end is overwritten with a terminator. 1 when parsed, else 0.
int DigestParseChallenge(char* text, DigestChallenge* out);

// H(A1) as 32 lower-case hex characters. An algorithm beginning with "md5-sess"
// (case-sensitive) hashes the 16 raw bytes of MD5(user:realm:password) with
// ":nonce:cnonce".
void DigestHA1(const char* algorithm, const char* user, const char* realm, const char* password, const char* nonce,
               const char* cnonce, char out[33]);
// The request digest; qop beginning with "auth-int" appends ":" entity_hash to A2.
// An empty or null qop gives the RFC 2069 form MD5(HA1:nonce:HA2).
void DigestResponse(const char* ha1, const char* nonce, const char* nonce_count, const char* cnonce, const char* qop,
                    const char* method, const char* uri, const char* entity_hash, char out[33]);

// 16 characters: a lower-case letter at even and a digit at odd positions, drawn
// from the strong generator. 0, or -1 when the generator fails.
int DigestClientNonce(char out[kDigestClientNonceLength + 1]);

// The device form: the password is scrambled first, values are written unquoted in
// the order username, realm, nonce, uri, response, opaque, qop, nc, cnonce (opaque is
// left out when the challenge has none; qop, nc and cnonce when it has no qop).
// 0 with nothing written when `response` holds no "WWW-Authenticate: "; -1 for a
// challenge without realm or nonce, a qop of auth-int, a user or password over 32
// characters, a failed nonce draw, or an output too small for the whole value.
// `response` is modified (terminators after parameter values).
int DigestAuthDevice(const char* method, char* out, size_t out_size, char* response, const char* user,
                     const char* password, const char* uri);
// The plain form: the password as given, the five basic parameters quoted.
int DigestAuthPlain(const char* method, char* out, size_t out_size, char* response, const char* user,
                    const char* password, const char* uri);
