// HTTP response heads and chunked bodies as a peer sends them: the head parser
// over the whole input, then the chunk decoder over the rest in pieces whose
// sizes the input chooses, so the decoder's state crosses piece boundaries.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "net/http_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const int32_t maxChunk = 1 + in.Byte() * 97;
  const std::string text = in.Rest();

  static HttpResponseHead head;
  const int32_t len = static_cast<int32_t>(text.size());
  int32_t used = HttpParseHead(text.data(), len, &head);
  if (used > len) __builtin_trap();

  // Chunks: the body after a complete head, else everything.
  std::string body = used > 0 ? text.substr(static_cast<size_t>(used)) : text;
  HttpChunkState st;
  std::vector<char> buf;
  size_t pos = 0;
  int32_t keep = 0;
  while (pos < body.size()) {
    size_t step = 1 + static_cast<unsigned char>(body[pos]) % 64;
    if (step > body.size() - pos) step = body.size() - pos;
    // The decoder works in place on the kept bytes followed by the new ones.
    buf.resize(static_cast<size_t>(keep) + step);
    std::memcpy(buf.data() + keep, body.data() + pos, step);
    pos += step;
    int32_t decoded = 0, leftover = 0;
    int r = HttpChunkParse(buf.data(), static_cast<int32_t>(buf.size()), maxChunk, &st, &decoded, &leftover);
    if (decoded < 0 || leftover < 0 || decoded + leftover > static_cast<int32_t>(buf.size())) __builtin_trap();
    if (r != kHttpChunkMore) break;
    std::memmove(buf.data(), buf.data() + decoded, static_cast<size_t>(leftover));
    keep = leftover;
  }
  return 0;
}
