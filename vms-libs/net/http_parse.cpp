/*
 * Parses HTTP response heads and chunked bodies held in caller memory, and keeps known header
 * values in a compact list. HttpParseHead waits for the blank line, reads the status line, then
 * passes each usable header line to StoreHeader, which maps the name to a table index and sets the
 * value in HttpHeaderList. HttpChunkParse works separately as a resumable state machine that
 * decodes in place, with its position inside a chunk held in HttpChunkState between calls. The
 * case-blind comparisons serve both the name lookup and outside callers.
 */
#include "net/http_parse.h"

#include <algorithm>
#include <cstring>

#include "util/bounded_copy.h"
#include "util/num_parse.h"

// Position is meaning: callers use these indexes, and kHttpSecretKeyIdIndex (38) must stay on
// "secret-key-id". HttpHeaderList keeps one bit per index in a 64-bit word, so the table cannot
// grow beyond 64 names.
const char* const kHttpHeaderNames[kHttpHeaderCount] = {
    "Accept",
    "Accept-Charset",
    "Accept-Encoding",
    "Accept-Language",
    "Accept-Ranges",
    "Authorization",
    "Connection",
    "Cookie",
    "From",
    "Referer",
    "User-Agent",
    "Pragma",
    "Range",
    "Content-Length",
    "Content-Range",
    "Content-Type",
    "Transfer-Encoding",
    "WWW-Authenticate",
    "X-Token",
    "Location",
    "Cache-Control",
    "Content-MD5",
    "X-Session-Id",
    "X-Data-Window-Size",
    "X-Data-Sequence",
    "X-Data-Received",
    "X-Client-Model",
    "X-Client-UUID",
    "X-Client-SessionID",
    "Keep-Relay",
    "X-Need-Response",
    "X-Client-Id",
    "X-Debug-Info",
    "Key-Exchange",
    "X-If-Encrypt",
    "X-Authorization",
    "Set-Cookie",
    "X-AI-Detection",
    "secret-key-id",
    "X-Support-Encryption",
    "X-Secret-Key-Id",
    "X-Support-Redirect",
    "CSRF-TOKEN",
    "SourceType",
};

namespace {

// Bounds the bytes a peer can make the chunk decoder hold while no CR LF arrives.
constexpr int32_t kMaxSizeLine = 1024;

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Bounded by length and compared with memcmp, since the text need not be terminated and may
// contain zero bytes.
const char* FindBytes(const char* hay, int32_t hay_len, const char* needle) {
  size_t n = std::strlen(needle);
  if (hay_len < static_cast<int32_t>(n)) return nullptr;
  for (int32_t i = 0; i + static_cast<int32_t>(n) <= hay_len; ++i) {
    if (std::memcmp(hay + i, needle, n) == 0) return hay + i;
  }
  return nullptr;
}

// At most kHttpValueSize - 1 bytes of [b, e), up to a zero byte.
void CopyRange(std::string* dst, const char* b, const char* e) {
  size_t n = static_cast<size_t>(e - b);
  if (const void* nul = std::memchr(b, '\0', n)) n = static_cast<size_t>(static_cast<const char*>(nul) - b);
  dst->assign(b, std::min(n, static_cast<size_t>(kHttpValueSize - 1)));
}

// Names outside the table are dropped. A repeated header replaces the earlier value, and an empty
// one removes it, as Set defines.
void StoreHeader(HttpResponseHead* out, const char* name, size_t name_len, const char* v, const char* ve) {
  char n[kHttpNameMax + 1];
  str_copy_bounded_n(n, sizeof n, name, name_len);
  int index = -1;
  // Matches any name containing this lower-case text, ahead of the table. "X-Secret-Key-Id"
  // differs in case, so it goes on to the table and gets its own index, 40.
  if (std::strstr(n, "secret-key-id") != nullptr) {
    index = kHttpSecretKeyIdIndex;
  } else {
    for (int i = 0; i < kHttpHeaderCount; ++i) {
      if (http_equal_nocase(n, kHttpHeaderNames[i]) != 0) {
        index = i;
        break;
      }
    }
  }
  if (index >= 0) out->values.Set(index, v, static_cast<size_t>(ve - v));
}

}  // namespace

const HttpHeaderList::Entry* HttpHeaderList::Find(int index) const {
  for (const Entry& e : entries_) {
    if (e.index == index) return &e;
  }
  return nullptr;
}

// The pointer belongs to the list and is good only until the list is next changed.
const char* HttpHeaderList::operator[](int index) const {
  const Entry* e = Find(index);
  return e != nullptr ? e->value.c_str() : "";
}

// Trims the text to its first zero byte, removes the entry if nothing is left, then cuts to
// kHttpValueSize - 1 and records whether it cut.
int HttpHeaderList::Set(int index, const char* text, size_t len) {
  if (index < 0 || index >= kHttpHeaderCount) return -1;
  if (text == nullptr) len = 0;
  if (len > 0) {
    if (const void* nul = std::memchr(text, '\0', len)) len = static_cast<size_t>(static_cast<const char*>(nul) - text);
  }
  if (len == 0) {
    Erase(index);
    return 0;
  }
  const bool cut = len > static_cast<size_t>(kHttpValueSize - 1);
  if (cut) len = kHttpValueSize - 1;
  const uint64_t bit = uint64_t{1} << index;
  // A whole value also clears the bit, so WasCut describes the current value and not one it
  // replaced.
  cut_ = cut ? (cut_ | bit) : (cut_ & ~bit);
  auto at =
      std::lower_bound(entries_.begin(), entries_.end(), index, [](const Entry& e, int i) { return e.index < i; });
  // Inserting at the lower bound keeps indexes sorted and unique: with 5 and 17 present, 14 goes
  // between them. ForEach relies on this order.
  if (at == entries_.end() || at->index != index) at = entries_.insert(at, Entry{index, std::string()});
  at->value.assign(text, len);
  return cut ? 1 : 0;
}

int HttpHeaderList::Set(int index, const char* text) {
  return Set(index, text, text != nullptr ? std::strlen(text) : 0);
}

void HttpHeaderList::Erase(int index) {
  // The range check guards the shift, which is undefined for a negative count or one of 64 and
  // more.
  if (index >= 0 && index < kHttpHeaderCount) cut_ &= ~(uint64_t{1} << index);
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [index](const Entry& e) { return e.index == index; }),
                 entries_.end());
}

int http_equal_nocase_n(const char* a, const char* b, size_t n) {
  if (a == nullptr || b == nullptr) return 0;
  for (size_t i = 0; i < n; ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return 0;
    // Both characters are zero here, so the texts ended together; going on would read past their
    // terminators.
    if (a[i] == '\0') return 1;
  }
  return 1;
}

int http_equal_nocase(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return 0;
  size_t n = std::strlen(a);
  // Equal lengths are required so that "Accept" does not match "Accept-Charset".
  return (n == std::strlen(b) && http_equal_nocase_n(a, b, n) != 0) ? 1 : 0;
}

int http_prefix_nocase(const char* text, const char* prefix) {
  if (text == nullptr || prefix == nullptr) return 0;
  // A shorter text stops at its terminator, which differs from the prefix.
  return http_equal_nocase_n(text, prefix, std::strlen(prefix));
}

const char* http_find_nocase(const char* hay, const char* needle) {
  if (hay == nullptr || needle == nullptr) return nullptr;
  size_t n = std::strlen(needle);
  for (const char* p = hay; *p != '\0'; ++p) {
    if (http_equal_nocase_n(p, needle, n) != 0) return p;
  }
  // Reached with an empty needle only when hay is empty too; otherwise the loop has already
  // matched at its first character.
  return n == 0 ? hay : nullptr;
}

// For "HTTP/1.1 200 OK" and a blank line it stores version "1.1" and status "200" and returns 19,
// the offset of the body. A head that is incomplete or has a bad opening leaves out unchanged; a
// bad Content-Length is found later, when out may be partly filled.
int32_t HttpParseHead(const char* text, int32_t len, HttpResponseHead* out) {
  if (text == nullptr || len <= 0) return kHttpHeadIncomplete;
  const char* blank = FindBytes(text, len, "\r\n\r\n");
  if (blank == nullptr) return kHttpHeadIncomplete;
  const char* head_end = blank + 4;
  // The status line opens the head; "HTTP/" later in it is some header's text.
  if (blank - text < 5 || std::memcmp(text, "HTTP/", 5) != 0) return kHttpHeadMalformed;
  const char* status = text;
  // The range includes the first CR LF of the blank line, so a status line with no headers after
  // it still finds its end.
  const char* line_end = FindBytes(status, static_cast<int32_t>(blank + 2 - status), "\r\n");
  // Status line: "HTTP/" version blank code [blank reason].
  const char* p = status + 5;
  const char* w = p;
  while (w < line_end && *w != ' ' && *w != '\t') ++w;
  CopyRange(&out->version, p, w);
  while (w < line_end && (*w == ' ' || *w == '\t')) ++w;
  const char* c = w;
  while (c < line_end && *c != ' ' && *c != '\t') ++c;
  CopyRange(&out->status, w, c);
  // Drops values left from an earlier head when the caller reuses out.
  out->values.Clear();
  int64_t content_length = -1;
  const char* line = line_end + 2;
  while (line < blank + 2) {
    const char* e = FindBytes(line, static_cast<int32_t>(blank + 2 - line), "\r\n");
    if (e == nullptr) break;
    const char* colon = static_cast<const char*>(std::memchr(line, ':', static_cast<size_t>(e - line)));
    size_t name_len = colon != nullptr ? static_cast<size_t>(colon - line) : 0;
    // No colon, nothing before it, or an over-long name: skip the line.
    if (colon != nullptr && name_len > 0 && name_len <= static_cast<size_t>(kHttpNameMax)) {
      const char* v = colon + 1;
      while (v < e && (*v == ' ' || *v == '\t')) ++v;
      const char* ve = e;
      while (ve > v && (ve[-1] == ' ' || ve[-1] == '\t')) --ve;
      if (name_len == 14 && http_equal_nocase_n(line, "Content-Length", 14) != 0) {
        // The body's framing: a non-negative number, the same in every copy.
        int64_t length = 0;
        if (num_parse_i64(v, static_cast<size_t>(ve - v), 0, INT64_MAX, &length) != NUM_PARSE_OK) {
          return kHttpHeadMalformed;
        }
        // Copies that agree, such as 10 and 10, pass; 10 and 12 would leave the body's end
        // ambiguous. The -1 start value means none has been seen.
        if (content_length >= 0 && content_length != length) return kHttpHeadMalformed;
        content_length = length;
      }
      StoreHeader(out, line, name_len, v, e);  // over-long values are cut
    }
    line = e + 2;
  }
  return static_cast<int32_t>(head_end - text);
}

// Reads at r and writes at w, with w never ahead of r, so decoding in place cannot overwrite
// unread bytes. "5", CR LF, "hello", CR LF, "0", CR LF leaves "hello" at the start, decoded 5 and
// Done.
int HttpChunkParse(char* data, int32_t count, int32_t max_chunk, HttpChunkState* st, int32_t* decoded,
                   int32_t* leftover) {
  int32_t r = 0;
  int32_t w = 0;
  *decoded = 0;
  *leftover = 0;
  // Moves the unread bytes directly behind the decoded ones. The next call must start with them,
  // followed by the new input.
  auto keep_rest = [&]() {
    int32_t rest = count - r;
    if (rest > 0 && w != r) std::memmove(data + w, data + r, static_cast<size_t>(rest));
    *decoded = w;
    *leftover = rest;
    return kHttpChunkMore;
  };
  for (;;) {
    if (st->state == 0) {
      const char* line_end = FindBytes(data + r, count - r, "\r\n");
      if (line_end == nullptr) {
        if (count - r > kMaxSizeLine) {
          *decoded = w;
          return kHttpChunkFailed;
        }
        return keep_rest();
      }
      int32_t size_end = static_cast<int32_t>(line_end - data);
      int64_t size = 0;
      int digits = 0;
      int32_t i = r;
      while (i < size_end && (data[i] == ' ' || data[i] == '\t')) ++i;
      for (; i < size_end; ++i) {
        char ch = data[i];
        int v = (ch >= '0' && ch <= '9')   ? ch - '0'
                : (ch >= 'a' && ch <= 'f') ? ch - 'a' + 10
                : (ch >= 'A' && ch <= 'F') ? ch - 'A' + 10
                                           : -1;
        if (v < 0) break;
        // "1a" gives 1 * 16 + 10 = 26.
        size = size * 16 + v;
        // Stops after eight digits, leading zeros included, so the 64-bit sum cannot overflow and
        // the result fits int32_t.
        if (++digits > 8 || size > INT32_MAX) {
          *decoded = w;
          return kHttpChunkFailed;
        }
      }
      if (digits == 0 || size > max_chunk) {
        *decoded = w;
        return kHttpChunkFailed;
      }
      r = size_end + 2;  // chunk extensions after the number are ignored
      // The zero chunk ends the body at once; bytes after its size line are neither read nor
      // reported as leftover.
      if (size == 0) {
        *decoded = w;
        return kHttpChunkDone;
      }
      st->remaining = static_cast<int32_t>(size);
      st->state = 1;
    }
    if (st->state == 1) {
      int32_t avail = count - r;
      // Takes what has arrived, up to the chunk's end. If the chunk is still short, all input was
      // consumed, so leftover stays 0 and remaining carries over.
      int32_t n = avail < st->remaining ? avail : st->remaining;
      if (n > 0 && w != r) std::memmove(data + w, data + r, static_cast<size_t>(n));
      w += n;
      r += n;
      st->remaining -= n;
      if (st->remaining > 0) {
        *decoded = w;
        return kHttpChunkMore;
      }
      st->state = 2;
    }
    if (st->state == 2) {
      // A lone CR at the end of the input is kept as leftover, and state 2 makes the next call
      // check the pair.
      if (count - r < 2) return keep_rest();
      // Chunk data ends exactly at its size: anything but CR LF there means the
      // sizes and the data disagree.
      if (data[r] != '\r' || data[r + 1] != '\n') {
        *decoded = w;
        return kHttpChunkFailed;
      }
      r += 2;
      st->state = 0;
    }
  }
}
