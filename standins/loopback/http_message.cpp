/*
 * Takes raw HTTP messages apart and builds JSON replies, working on plain strings without any
 * socket access. The parser splits the start line and body and leaves headers in the raw text,
 * where the header lookup scans for them on demand. The query text it yields can go to the query
 * lookup. Nothing is percent-decoded.
 */
#include "loopback/http_message.h"

#include <cctype>
#include <cstring>

namespace standin {

bool ParseHttpMessage(const std::string& raw, HttpMessage* out) {
  size_t line_end = raw.find("\r\n");
  size_t head_end = raw.find("\r\n\r\n");
  if (out == nullptr || line_end == std::string::npos || head_end == std::string::npos) return false;
  std::string line = raw.substr(0, line_end);
  size_t sp1 = line.find(' ');
  size_t sp2 = sp1 == std::string::npos ? std::string::npos : line.find(' ', sp1 + 1);
  // Both spaces must exist with text before and between them; out is untouched when this fails.
  if (sp1 == std::string::npos || sp2 == std::string::npos || sp1 == 0 || sp2 == sp1 + 1) return false;
  out->method = line.substr(0, sp1);
  out->target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  // For "GET /ds?a=1 HTTP/1.1" the target is "/ds?a=1", the path "/ds" and the query "a=1";
  // without "?" the path is the whole target.
  size_t q = out->target.find('?');
  out->path = out->target.substr(0, q);
  out->query = q == std::string::npos ? std::string() : out->target.substr(q + 1);
  out->body = raw.substr(head_end + 4);
  return true;
}

std::string HeaderValue(const std::string& raw, const char* name) {
  const size_t name_len = std::strlen(name);
  const size_t head_end = raw.find("\r\n\r\n");
  size_t pos = 0;
  // Starting from the first line break skips the start line, and stopping at the blank line keeps
  // body text from matching as a header.
  while ((pos = raw.find("\r\n", pos)) != std::string::npos && pos < head_end) {
    pos += 2;
    // Requiring the colon right after the name stops "Content" from matching "Content-Length", and
    // the size test keeps the comparison below in range.
    bool same = raw.size() > pos + name_len && raw[pos + name_len] == ':';
    for (size_t i = 0; same && i < name_len; ++i) {
      same =
          std::tolower(static_cast<unsigned char>(raw[pos + i])) == std::tolower(static_cast<unsigned char>(name[i]));
    }
    if (!same) continue;
    size_t v = pos + name_len + 1;
    while (v < raw.size() && raw[v] == ' ') ++v;
    const size_t e = raw.find("\r\n", v);
    return raw.substr(v, e == std::string::npos ? std::string::npos : e - v);
  }
  return std::string();
}

// Returns the first match; a missing name, a pair without "=" and an empty value all give "".
std::string QueryValue(const std::string& query, const std::string& name) {
  size_t pos = 0;
  while (pos <= query.size()) {
    size_t amp = query.find('&', pos);
    std::string pair = query.substr(pos, amp == std::string::npos ? std::string::npos : amp - pos);
    size_t eq = pair.find('=');
    if (eq != std::string::npos && pair.compare(0, eq, name) == 0 && eq == name.size()) return pair.substr(eq + 1);
    if (amp == std::string::npos) break;
    pos = amp + 1;
  }
  return std::string();
}

std::string JsonHttpReply(int status, const std::string& body) {
  const char* reason = status == 200 ? "OK" : status == 404 ? "Not Found" : "Bad Request";
  return "HTTP/1.1 " + std::to_string(status) + " " + reason +
         "\r\nContent-Type: application/json;charset=UTF-8\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace standin
