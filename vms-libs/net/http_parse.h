// Bounded parsing of HTTP/1.1 response heads and chunked bodies from untrusted
// peers: over-long lines are cut or skipped, chunk sizes are range-checked, nothing
// is written past a buffer. Pure functions over caller memory; thread-safe.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int kHttpHeaderCount = 44;
constexpr int kHttpValueSize = 1024;  // value slots (1023 characters + NUL)
constexpr int kHttpNameMax = 127;     // longer header names: the line is skipped
constexpr int kHttpSecretKeyIdIndex = 38;

// ASCII comparisons without regard to case (independent of the locale); null
// texts never match.
int http_equal_nocase(const char* a, const char* b);
int http_equal_nocase_n(const char* a, const char* b, size_t n);    // first n characters
int http_prefix_nocase(const char* text, const char* prefix);       // 1 when text begins with it
const char* http_find_nocase(const char* hay, const char* needle);  // first match or null

// The fixed header-name table; a header's index is how callers name it.
extern const char* const kHttpHeaderNames[kHttpHeaderCount];

// Header values by table index: a small list in index order that grows as
// headers are set, each value cut to kHttpValueSize - 1 characters (so a table
// of one-KB slots is never held). Not thread-safe; its owner guards it.
class HttpHeaderList {
 public:
  // The value at index, "" when absent or for a bad index.
  const char* operator[](int index) const;
  bool Has(int index) const { return Find(index) != nullptr; }
  // The value at index was cut when it was set (a cut address is another one).
  bool WasCut(int index) const { return index >= 0 && index < kHttpHeaderCount && ((cut_ >> index) & 1u) != 0; }
  // Sets (or replaces) the value from at most len bytes of text (a zero byte
  // ends it): 0 whole, 1 cut, -1 bad index. An empty value removes the header.
  int Set(int index, const char* text, size_t len);
  int Set(int index, const char* text);
  void Erase(int index);
  void Clear() {
    entries_.clear();
    cut_ = 0;
  }
  // Visits the set values in index order.
  template <typename F>
  void ForEach(F&& visit) const {
    for (const Entry& e : entries_) visit(e.index, e.value.c_str());
  }

 private:
  struct Entry {
    int index;
    std::string value;
  };
  const Entry* Find(int index) const;
  std::vector<Entry> entries_;
  uint64_t cut_ = 0;  // bit per index: the value was cut
};

struct HttpResponseHead {
  std::string version;  // each cut to kHttpValueSize - 1 characters
  std::string status;
  HttpHeaderList values;
};

enum HttpHeadResult : int {
  kHttpHeadIncomplete = -1,  // no blank line yet
  kHttpHeadMalformed = -2,   // a complete head that does not open with a status
                             // line, or a Content-Length that is not one
                             // non-negative number
};

// Parses the head at the start of text (len bytes, need not be terminated).
// The head length (offset after CR LF CR LF) when complete, else a result above.
int32_t HttpParseHead(const char* text, int32_t len, HttpResponseHead* out);

// Chunk decoder state, kept between calls.
struct HttpChunkState {
  int state = 0;          // 0 size line, 1 data, 2 CR LF after the data
  int32_t remaining = 0;  // bytes left in the current chunk
};

enum HttpChunkResult : int {
  kHttpChunkDone = 0,
  kHttpChunkFailed = -1,
  kHttpChunkMore = -3,
};

// Decodes count raw bytes at data in place: decoded bytes are compacted to the
// start (*decoded of them), followed by *leftover raw bytes of an unfinished size
// line or trailer to keep for the next call. A chunk larger than max_chunk, a size
// that is not hexadecimal or does not fit 31 bits, a size line over 1024 bytes, or
// chunk data not followed by CR LF fails.
int HttpChunkParse(char* data, int32_t count, int32_t max_chunk, HttpChunkState* st, int32_t* decoded,
                   int32_t* leftover);
