#include "backend/http_exchange.h"

namespace {

constexpr int kMaxHead = 16 * 1024;
constexpr int kMaxBody = 1024 * 1024;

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
  return QByteArray();
}

bool HttpRequest::KeepAlive() const {
  const QByteArray c = Header("Connection").toLower();
  if (version == "HTTP/1.0") return c.contains("keep-alive");
  return !c.contains("close");
}

bool HttpRequest::IsWebSocketUpgrade() const { return Header("Upgrade").toLower() == "websocket" && method == "GET"; }

HttpParse ParseHttpHead(const QByteArray& buf, HttpRequest* out, int* head_len) {
  const int end = buf.indexOf("\r\n\r\n");
  if (end < 0) return buf.size() > kMaxHead ? HttpParse::kBad : HttpParse::kNeedMore;
  if (end > kMaxHead) return HttpParse::kBad;
  const QList<QByteArray> lines = buf.left(end).split('\n');
  const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
  if (first.size() != 3 || first[0].isEmpty() || !first[1].startsWith('/') || !first[2].startsWith("HTTP/1.")) {
    return HttpParse::kBad;
  }
  *out = HttpRequest();
  out->method = first[0];
  out->target = first[1];
  out->version = first[2];
  const int q = out->target.indexOf('?');
  out->path = q < 0 ? out->target : out->target.left(q);
  out->query = q < 0 ? QByteArray() : out->target.mid(q + 1);
  for (int i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    const int colon = line.indexOf(':');
    if (colon <= 0) return HttpParse::kBad;
    out->headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
  }
  *head_len = end + 4;
  return HttpParse::kDone;
}

HttpParse ParseHttpRequest(const QByteArray& buf, HttpRequest* out, int* consumed) {
  int head_len = 0;
  const HttpParse head = ParseHttpHead(buf, out, &head_len);
  if (head != HttpParse::kDone) return head;
  int body_len = 0;
  const QByteArray cl = out->Header("Content-Length");
  if (!cl.isEmpty()) {
    bool ok = false;
    body_len = cl.toInt(&ok, 10);
    if (!ok || body_len < 0 || body_len > kMaxBody) return HttpParse::kBad;
  } else if (!out->Header("Transfer-Encoding").isEmpty()) {
    return HttpParse::kBad;  // no chunked bodies: none of our clients sends one
  }
  if (buf.size() < head_len + body_len) return HttpParse::kNeedMore;
  out->body = buf.mid(head_len, body_len);
  out->raw = buf.left(head_len + body_len);
  *consumed = head_len + body_len;
  return HttpParse::kDone;
}

QByteArray HttpReply(int status, const QByteArray& content_type, const QByteArray& body, bool keep_alive) {
  QByteArray r = "HTTP/1.1 " + QByteArray::number(status) + ' ' + ReasonOf(status) + "\r\n";
  if (!content_type.isEmpty()) r += "Content-Type: " + content_type + "\r\n";
  r += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
  r += "Cache-Control: no-store\r\n";
  r += keep_alive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
  r += "\r\n";
  r += body;
  return r;
}
