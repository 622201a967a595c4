// The back end's request-head framing: a head is at most kMaxHttpHead bytes with
// its blank line, and the verdict on a connection's bytes is the same wherever
// the reads that brought them ended.
#include <gtest/gtest.h>

#include <string>

#include "backend/http_exchange.h"

namespace standins_test {
namespace {

const QByteArray kPaddedHeadStart = "GET /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: ";

// The padding that makes a request head exactly size bytes, its blank line included.
QByteArray PadFor(int size) { return QByteArray(size - kPaddedHeadStart.size() - 4, 'a'); }
QByteArray HeadOfSize(int size) { return kPaddedHeadStart + PadFor(size) + "\r\n\r\n"; }

TEST(StandinsHttpHead, TheSizeVerdictDoesNotDependOnWhereAReadEnds) {
  // Around the limit, each size split at every point of its last eight bytes
  // (the blank line and what precedes it) and at the limit itself; 0 is the
  // head in one read. The bytes of a body follow in the same reads.
  const QByteArray body = "{\"a\":1}";
  for (int size = kMaxHttpHead - 3; size <= kMaxHttpHead + 4; ++size) {
    const QByteArray bytes = HeadOfSize(size) + body;
    const bool fits = size <= kMaxHttpHead;
    QList<int> splits = {0, kMaxHttpHead - 1, kMaxHttpHead, kMaxHttpHead + 1};
    for (int back = 1; back <= 8; ++back) splits.append(size - back);
    for (int split : splits) {
      SCOPED_TRACE("head of " + std::to_string(size) + " bytes, read split at " + std::to_string(split));
      // The scan a connection keeps, resumed over the grown bytes.
      HttpHeadScan scan;
      int head_len = -1;
      if (split > 0) {
        const HttpParse early = scan.Next(bytes.left(split), &head_len);
        // A head not yet whole is never judged early, either way.
        if (split < size && split < kMaxHttpHead) {
          EXPECT_EQ(early, HttpParse::kNeedMore);
        }
      }
      EXPECT_EQ(scan.Next(bytes, &head_len), fits ? HttpParse::kDone : HttpParse::kBad);
      if (fits) {
        EXPECT_EQ(head_len, size);
      }
      // The one-call parse, on the first part and then on everything.
      HttpRequest req;
      if (split > 0) {
        const HttpParse first = ParseHttpHead(bytes.left(split), &req, &head_len);
        if (split < size) {
          EXPECT_NE(first, fits ? HttpParse::kBad : HttpParse::kDone);
        }
      }
      EXPECT_EQ(ParseHttpHead(bytes, &req, &head_len), fits ? HttpParse::kDone : HttpParse::kBad);
      if (fits) {
        EXPECT_EQ(req.Header("X-Pad"), PadFor(size));
      }
    }
  }
}

TEST(StandinsHttpHead, TheBodyLengthIsReadFromTheHead) {
  struct Case {
    const char* headers;
    bool ok;
    int len;
  };
  const Case cases[] = {
      {"", true, 0},
      {"Content-Length: 0\r\n", true, 0},
      {"Content-Length: 1048576\r\n", true, kMaxHttpBody},
      {"Content-Length: 1048577\r\n", false, 0},
      {"Content-Length: -1\r\n", false, 0},
      {"Content-Length: 12x\r\n", false, 0},
      {"Transfer-Encoding: chunked\r\n", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.headers);
    HttpRequest req;
    ASSERT_TRUE(ReadHttpHead(QByteArray("POST /x HTTP/1.1\r\nHost: h\r\n") + c.headers + "\r\n", &req));
    int len = -1;
    EXPECT_EQ(HttpBodyLength(req, &len), c.ok);
    if (c.ok) {
      EXPECT_EQ(len, c.len);
    }
  }
}

}  // namespace
}  // namespace standins_test
