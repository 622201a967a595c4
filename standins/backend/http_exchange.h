// Minimal HTTP/1.1 request framing for the stand-ins: one request head plus a
// Content-Length body taken from a byte buffer, and a reply writer. Plain data.
#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>

// A request head is at most this long, its blank line included; a body at most
// kMaxHttpBody bytes.
constexpr int kMaxHttpHead = 16 * 1024;
constexpr int kMaxHttpBody = 1024 * 1024;

struct HttpRequest {
  QByteArray method;
  QByteArray target;  // as sent, query included
  QByteArray path;    // target without the query
  QByteArray query;
  QByteArray version;
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;
  QByteArray raw;  // head and body exactly as received

  QByteArray Header(const QByteArray& name) const;  // first match, any case; empty if none
  bool KeepAlive() const;
  bool IsWebSocketUpgrade() const;
};

enum class HttpParse { kNeedMore, kDone, kBad };

// Finds where a request head ends in a connection's bytes as they grow, looking
// at each byte once. The verdict depends on the bytes alone, never on where a
// read ended: only the first kMaxHttpHead bytes are looked at, and a head whose
// blank line does not end within them is kBad.
class HttpHeadScan {
 public:
  // buf: the bytes from the head's first on, the ones of the last call and
  // perhaps more. kDone sets *head_len (blank line included).
  HttpParse Next(const QByteArray& buf, int* head_len);
  // For the next head.
  void Reset() { scanned_ = 0; }

 private:
  int scanned_ = 0;
};

// The fields of a whole head (its bytes up to and with the blank line); false
// when they are not a request head.
bool ReadHttpHead(const QByteArray& head, HttpRequest* out);

// The body length the head announces (Content-Length); false for a bad or
// over-long one, or for a body in chunks (none of our clients sends one).
bool HttpBodyLength(const HttpRequest& req, int* len);

// Parses one request from the front of buf without consuming it. kDone sets
// *consumed to its length.
HttpParse ParseHttpRequest(const QByteArray& buf, HttpRequest* out, int* consumed);

// Only the head of a request, with the same verdict as HttpHeadScan. kDone
// when the head is complete.
HttpParse ParseHttpHead(const QByteArray& buf, HttpRequest* out, int* head_len);

QByteArray HttpReply(int status, const QByteArray& content_type, const QByteArray& body, bool keep_alive);
