// The log redaction over any text, and its promise: a secret value written in
// one of the recognised forms never reaches the output, whatever stands around
// it. The input supplies the text around the secret, the key's spelling and the
// form, and, read a second way, a whole text of forms, open keys, separators and
// line breaks in any order (a header value that holds a JSON key whose colon is
// on the next line, a JSON key whose value is a header line below it), carried
// as a JSON string up to twice; the secret itself is a fixed marker that no key
// or form text can produce.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "util/log_redact.h"

namespace {

// Every 'Z' of it is followed by 'q' or '7', which no key or surrounding text
// can write (the surrounding text has no 'Z'; the only key with one is
// "AUTHORIZATION"), so any surviving piece of two characters or more shows.
const char kSecret[] = "Zq7Zq7Zq7Z7";

bool Leaked(const char* out) {
  return std::strstr(out, "Zq") != nullptr || std::strstr(out, "Z7") != nullptr || std::strstr(out, "q7") != nullptr ||
         std::strstr(out, "7Z") != nullptr;
}

// Keys the redaction treats as secret, in mixed case.
const char* const kKeys[] = {"stok",    "password",   "Authorization", "csrfToken", "bizToken",
                             "X-Token", "Set-Cookie", "localPassword", "passwd",    "clientSecret"};

// Keeps the surrounding text from forming the marker or breaking the form
// around it: no quotes, backslashes or separators that would end a value.
std::string Surround(std::string raw) {
  for (char& c : raw) {
    if (c == '"' || c == '\\' || c == '\0' || c == 'Z' || c == 'q' || c == '7') c = ' ';
  }
  return raw;
}

// The text as JSON carries it in a string (as cJSON prints it).
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += c;
    }
  }
  return out;
}

// A text of pieces in the order the input gives: text, line breaks, separators,
// secret forms holding the marker and secret keys whose value is whatever
// follows them. Every marker stands as the value of a secret form; what follows
// an open key may hold the next form's key, colon or value.
std::string MixedText(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const int carried = in.Byte() % 3;
  // JSON white space, line breaks and characters no key holds.
  const char* const spaces[] = {"", " ", "\t", "\r\n", "\n", " \r\n\t", "\r"};
  const char* const breaks[] = {"\n", "\r\n", "\r", " \r\n\t"};
  const char* const seps[] = {" ", "\n", "\r\n", "&", "?", ";", ",", "{", "}", "[", "]", ":", "=", "("};
  auto key = [&in] {
    const uint8_t pick = in.Byte();
    std::string k = kKeys[pick % 10];
    if (pick & 0x80) {
      for (char& c : k) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    }
    return k;
  };
  auto space = [&in, &spaces] { return std::string(spaces[in.Byte() % 7]); };
  auto sep = [&in, &seps] { return std::string(seps[in.Byte() % 14]); };
  std::string text;
  for (int n = 0; n < 24 && in.Remaining() > 0; ++n) {
    const uint8_t op = in.Byte();
    switch (op % 8) {
      case 0:
        text += Surround(in.Piece(24));
        break;
      case 1:
        text += breaks[(op >> 3) % 4];
        break;
      case 2:
        text += sep();
        break;
      case 3: {  // JSON member
        text += "\"" + key() + "\"" + space() + ":" + space();
        const std::string secret = std::string("\"") + kSecret + "\"";
        const std::string values[] = {secret, "[" + secret + "]", "{\"a\":" + secret + "}", kSecret};
        text += values[(op >> 3) % 4];
        break;
      }
      case 4:  // query pair
        text += sep() + key() + "=" + kSecret;
        break;
      case 5:  // header
        text += sep() + key() + ((op & 0x08) ? ":\t" : ": ") + kSecret;
        break;
      case 6:  // open JSON key
        text += "\"" + key() + "\"" + space() + ":" + space();
        break;
      default:  // open header or query key
        text += sep() + key() + ((op & 0x08) ? ": " : "=");
        break;
    }
  }
  for (int i = 0; i < carried; ++i) text = Escaped(text);
  return carried > 0 ? "{\"result\":\"" + text + "\"}" : text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Any text at all: bounded output, never a write past it.
  {
    std::string raw(reinterpret_cast<const char*>(data), size);
    std::vector<char> out(1 + size / 2);
    int r = log_redact(raw.c_str(), out.data(), out.size());
    if (r < 0 || std::strlen(out.data()) >= out.size()) __builtin_trap();
  }

  fuzz::Input in(data, size);
  const uint8_t pick = in.Byte();
  std::string key = kKeys[pick % 10];
  if (pick & 0x80) {
    for (char& c : key) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  // JSON white space around the colon; one level down it may also be written
  // as an escape, as cJSON prints a reply it carries as a string.
  const char* const spaces[] = {"", " ", "\t", "\r\n", "\n", " \r\n\t", "\\n", "\\t"};
  const int depth = in.Byte() % 4;  // escaping depth of JSON carried as a string
  const int nspaces = depth == 1 ? 8 : 6;
  const std::string before = spaces[in.Byte() % nspaces];
  const std::string after = spaces[in.Byte() % nspaces];
  const std::string head = Surround(in.Piece(60));
  const std::string tail = Surround(in.Piece(60));

  // A quote at the depth: 0 '"', 1 '\"', 2 '\\\"', ...
  std::string q = std::string((1u << depth) - 1, '\\') + "\"";
  std::string value;
  switch (in.Byte() % 3) {
    case 0:
      value = q + kSecret + q;
      break;
    case 1:
      value = "[" + q + kSecret + q + "]";
      break;
    default:
      value = "{" + q + "a" + q + ":" + q + kSecret + q + "}";
      break;
  }
  std::string secretText;
  switch (in.Byte() % 4) {
    case 0:  // JSON member
      secretText = "{" + q + key + q + before + ":" + after + value + "}";
      break;
    case 1:  // after another member
      secretText = "{" + q + "a" + q + ":1," + q + key + q + before + ":" + after + value + "}";
      break;
    case 2:  // query
      secretText = "/api?a=1&" + key + "=" + kSecret + "&b=2";
      break;
    default:  // header line
      secretText = key + ":" + (after == "\t" ? after : " ") + kSecret + "\r\n";
      break;
  }
  const std::string text = head + " " + secretText + " " + tail;
  std::vector<char> out(text.size() + 64);
  log_redact(text.c_str(), out.data(), out.size());
  if (Leaked(out.data())) __builtin_trap();

  const std::string mixed = MixedText(data, size);
  out.assign(mixed.size() + 64, '\0');
  log_redact(mixed.c_str(), out.data(), out.size());
  if (Leaked(out.data())) __builtin_trap();
  return 0;
}
