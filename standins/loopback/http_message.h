// The request line, head and body of one HTTP/1.1 request as the loopback server
// hands it to a handler, and the reply a handler writes back. Plain functions.
#pragma once
#include <string>

namespace standin {

struct HttpMessage {
  std::string method;  // "GET", "POST", ...
  std::string target;  // as sent, query included
  std::string path;    // target without the query
  std::string query;   // after "?" ("" when none)
  std::string body;
};

// Splits one complete request (head up to the blank line, then the body). false
// for a request line without method and target.
bool ParseHttpMessage(const std::string& raw, HttpMessage* out);
// The value of the head's first header of this name (any case), leading
// blanks dropped; "" when absent. raw is the whole request.
std::string HeaderValue(const std::string& raw, const char* name);
// A value of the query ("name=value" pairs joined by "&"), "" when absent.
std::string QueryValue(const std::string& query, const std::string& name);
// "HTTP/1.1 <status> ...", JSON content type, length, "Connection: close".
std::string JsonHttpReply(int status, const std::string& body);

}  // namespace standin
