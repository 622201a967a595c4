// Request heads as another local user may send them to the back end: the head
// scan over the bytes as two reads split where the input chooses, which must
// give the verdict (and head length) of one read of them all; then the fields
// and body length of a whole head, and the one-call parses, over the same bytes.
#include <cstdint>
#include <string>

#include "backend/http_exchange.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const size_t split_hi = in.Byte();
  const size_t split_lo = in.Byte();
  const std::string rest = in.Rest();
  const QByteArray bytes(rest.data(), static_cast<int>(rest.size()));
  const int split = static_cast<int>(((split_hi << 8) | split_lo) % (rest.size() + 1));

  HttpHeadScan whole_scan;
  int whole_len = -1;
  const HttpParse whole = whole_scan.Next(bytes, &whole_len);

  HttpHeadScan split_scan;
  int split_len = -1;
  HttpParse verdict = split_scan.Next(bytes.left(split), &split_len);
  if (verdict == HttpParse::kNeedMore) verdict = split_scan.Next(bytes, &split_len);
  if (verdict != whole) __builtin_trap();
  if (whole == HttpParse::kDone) {
    if (whole_len != split_len || whole_len <= 0 || whole_len > kMaxHttpHead || whole_len > bytes.size()) {
      __builtin_trap();
    }
    HttpRequest req;
    if (ReadHttpHead(bytes.left(whole_len), &req)) {
      int body = -1;
      if (HttpBodyLength(req, &body) && (body < 0 || body > kMaxHttpBody)) __builtin_trap();
      req.KeepAlive();
      req.IsWebSocketUpgrade();
    }
  }

  // The one-call parses agree with the scan on whether the head is whole.
  HttpRequest head;
  int head_len = -1;
  const HttpParse one = ParseHttpHead(bytes, &head, &head_len);
  if ((one == HttpParse::kNeedMore) != (whole == HttpParse::kNeedMore)) __builtin_trap();
  HttpRequest request;
  int consumed = -1;
  if (ParseHttpRequest(bytes, &request, &consumed) == HttpParse::kDone &&
      (consumed <= 0 || consumed > bytes.size())) {
    __builtin_trap();
  }
  return 0;
}
