// Minimal HTTP/1.1 request framing for the stand-ins: one request head plus a
// Content-Length body taken from a byte buffer, and a reply writer. Plain data.
#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>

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

// Parses one request from the front of buf without consuming it. kDone sets
// *consumed to its length. Heads above 16 KiB and bodies above 1 MiB are kBad.
HttpParse ParseHttpRequest(const QByteArray& buf, HttpRequest* out, int* consumed);

// Only the head of a request (for the WebSocket hand-over, which must leave the
// bytes in the socket). kDone when the head is complete.
HttpParse ParseHttpHead(const QByteArray& buf, HttpRequest* out, int* head_len);

QByteArray HttpReply(int status, const QByteArray& content_type, const QByteArray& body, bool keep_alive);
