/*
 * Cuts HTTP requests out of a byte buffer and builds replies. ParseHttpRequest runs the steps in
 * order: HttpHeadScan finds the blank line, ReadHttpHead splits the fields, HttpBodyLength tells
 * how much must follow, and only then are body and raw copied. The caller keeps the buffer and
 * removes the consumed bytes itself, so kNeedMore simply means to call again with more.
 */
#include "backend/http_exchange.h"

namespace {

const char* ReasonOf(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 413:
      return "Payload Too Large";
    default:
      return "Error";
  }
}

}  // namespace

QByteArray HttpRequest::Header(const QByteArray& name) const {
  for (const auto& h : headers) {
    if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
  }
  // A header that is absent and one with an empty value look the same to callers.
  return QByteArray();
}

bool HttpRequest::KeepAlive() const {
  const QByteArray c = Header("Connection").toLower();
  // HTTP/1.0 closes unless asked to stay open; later versions stay open unless asked to close.
  if (version == "HTTP/1.0") return c.contains("keep-alive");
  return !c.contains("close");
}

bool HttpRequest::IsWebSocketUpgrade() const { return Header("Upgrade").toLower() == "websocket" && method == "GET"; }

HttpParse HttpHeadScan::Next(const QByteArray& buf, int* head_len) {
  static const QByteArray kBlankLine = "\r\n\r\n";
  const int seen = qMin(buf.size(), kMaxHttpHead);
  // The blank line may have begun in the bytes looked at last time.
  const int from = qMax(0, scanned_ - (kBlankLine.size() - 1));
  // With 100 bytes scanned before, the search starts at 97, so a blank line split between two
  // reads is still found. fromRawData only wraps the bytes of buf, without a copy.
  const int end = QByteArray::fromRawData(buf.constData(), seen).indexOf(kBlankLine, from);
  if (end >= 0) {
    *head_len = end + kBlankLine.size();
    return HttpParse::kDone;
  }
  scanned_ = seen;
  // Once the window is full, more bytes cannot help, as the search never looks past it.
  return seen == kMaxHttpHead ? HttpParse::kBad : HttpParse::kNeedMore;
}

bool ReadHttpHead(const QByteArray& head, HttpRequest* out) {
  // head must end with its blank line, whose 4 bytes are cut here. Splitting at the line feed
  // leaves a carriage return on the lines, which trimmed() removes.
  const QList<QByteArray> lines = head.left(head.size() - 4).split('\n');
  const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
  if (first.size() != 3 || first[0].isEmpty() || !first[1].startsWith('/') || !first[2].startsWith("HTTP/1.")) {
    return false;
  }
  *out = HttpRequest();
  out->method = first[0];
  out->target = first[1];
  out->version = first[2];
  // "/a?b=1" gives path "/a" and query "b=1"; "/a?" and "/a" both give an empty query.
  const int q = out->target.indexOf('?');
  out->path = q < 0 ? out->target : out->target.left(q);
  out->query = q < 0 ? QByteArray() : out->target.mid(q + 1);
  for (int i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    const int colon = line.indexOf(':');
    // Refuses a line without a colon (-1) and one with an empty name (0).
    if (colon <= 0) return false;
    out->headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
  }
  return true;
}

bool HttpBodyLength(const HttpRequest& req, int* len) {
  *len = 0;
  const QByteArray cl = req.Header("Content-Length");
  if (cl.isEmpty()) return req.Header("Transfer-Encoding").isEmpty();
  bool ok = false;
  *len = cl.toInt(&ok, 10);
  // toInt clears ok for text that is no number or does not fit an int.
  return ok && *len >= 0 && *len <= kMaxHttpBody;
}

HttpParse ParseHttpHead(const QByteArray& buf, HttpRequest* out, int* head_len) {
  // A fresh scan starts at byte 0 on each call, so no state is carried between calls.
  const HttpParse r = HttpHeadScan().Next(buf, head_len);
  if (r != HttpParse::kDone) return r;
  return ReadHttpHead(buf.left(*head_len), out) ? HttpParse::kDone : HttpParse::kBad;
}

HttpParse ParseHttpRequest(const QByteArray& buf, HttpRequest* out, int* consumed) {
  int head_len = 0;
  const HttpParse head = ParseHttpHead(buf, out, &head_len);
  if (head != HttpParse::kDone) return head;
  int body_len = 0;
  if (!HttpBodyLength(*out, &body_len)) return HttpParse::kBad;
  if (buf.size() < head_len + body_len) return HttpParse::kNeedMore;
  out->body = buf.mid(head_len, body_len);
  out->raw = buf.left(head_len + body_len);
  *consumed = head_len + body_len;
  return HttpParse::kDone;
}

QByteArray HttpReply(int status, const QByteArray& content_type, const QByteArray& body, bool keep_alive) {
  QByteArray r = "HTTP/1.1 " + QByteArray::number(status) + ' ' + ReasonOf(status) + "\r\n";
  if (!content_type.isEmpty()) r += "Content-Type: " + content_type + "\r\n";
  // Written even for an empty body, so that a client on a kept-open connection knows where the
  // reply ends.
  r += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
  r += "Cache-Control: no-store\r\n";
  r += keep_alive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
  r += "\r\n";
  r += body;
  return r;
}
