/*
 * Checks that log_redact replaces secret values with three stars in JSON, query strings, headers
 * and cookie pairs, and leaves the remaining text as it was. A table fixes the exact output form
 * by form, while a generated test wraps one secret in ever deeper JSON strings and just searches
 * the output for it. The last tests cover the result codes: 0 for a whole text, 1 for one cut to
 * the capacity and -1 for an unusable buffer.
 */
#include "util/log_redact.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One input with the exact output wanted; the name labels a failing row.
struct RedactCase {
  const char* name;
  const char* in;
  const char* want;
};

// A masked string keeps its quotes, and an unterminated one gains a closing quote, while a number,
// array or object is replaced whole by bare stars. A query value ends at & or #, a header value at
// the line break. Key names match without regard to case and by their ending: csrfToken is masked,
// but tokenCount, ivory and keys are kept.
const RedactCase kRedactCases[] = {
    {"json string", R"({"email":"a@b.c","password":"p w d","x":1})", R"({"email":"a@b.c","password":"***","x":1})"},
    {"json blanks and escaped quote in value", R"({ "localPassword" : "a\"b", "n":2})",
     R"({ "localPassword" : "***", "n":2})"},
    {"json number and nested", R"({"result":{"stok":123456,"token":"t"}})", R"({"result":{"stok":***,"token":"***"}})"},
    {"json key suffix rule", R"({"csrfToken":"c","bizToken":"b","uploadToken":"u","passwd":"q"})",
     R"({"csrfToken":"***","bizToken":"***","uploadToken":"***","passwd":"***"})"},
    {"escaped json inside a string", R"(data="{\"password\":\"hunter2\",\"a\":1}")",
     R"(data="{\"password\":\"***\",\"a\":1}")"},
    {"query parameters", "/api/v1/x?token=abc&sharerBizToken=def&page=2#frag",
     "/api/v1/x?token=***&sharerBizToken=***&page=2#frag"},
    {"query in a url inside json", R"({"url":"https://h/p?bizToken=zz&a=b"})",
     R"({"url":"https://h/p?bizToken=***&a=b"})"},
    {"header lines", "Host: h\r\nCookie: sid=1; uid=2\r\nX-Token: abc\r\nAccept: */*\r\n",
     "Host: h\r\nCookie: ***\r\nX-Token: ***\r\nAccept: */*\r\n"},
    {"authorization header", "Authorization: Digest username=u, response=r\r\n", "Authorization: ***\r\n"},
    {"cookie pairs", "Set-Cookie=abc; path=/", "Set-Cookie=***; path=/"},
    {"case insensitive keys", R"({"PASSWORD":"x","Stok":"y"})", R"({"PASSWORD":"***","Stok":"***"})"},
    {"non-secret keys kept", R"({"passwordHint":"h","tokenCount":3,"user":"u","tokenType":"t","ivory":1,"keys":2})",
     R"({"passwordHint":"h","tokenCount":3,"user":"u","tokenType":"t","ivory":1,"keys":2})"},
    {"cloud secrets",
     R"({"appKey":"a","uploaderKey":"u","key":"k","iv":"i","sign":"s","prePayId":"p","sessionId":"x"})",
     R"({"appKey":"***","uploaderKey":"***","key":"***","iv":"***","sign":"***","prePayId":"***","sessionId":"***"})"},
    {"reset and payment", R"({"uPassword":"p","paySign":"q","appSecret":"r"})",
     R"({"uPassword":"***","paySign":"***","appSecret":"***"})"},
    {"signed and session urls", "/app/security?timespan=17&signature=abc&HEMS_SID=s1&page=2",
     "/app/security?timespan=17&signature=***&HEMS_SID=***&page=2"},
    {"key without value", "password= next", "password= next"},
    {"unterminated json string", R"({"password":"abc)", R"({"password":"***")"},
    {"secret array masked whole", R"({"password":["a","b,]"],"x":1})", R"({"password":***,"x":1})"},
    {"secret object masked whole", R"({"token":{"v":"t","n":[1,2]},"x":1})", R"({"token":***,"x":1})"},
    {"escaped secret array", R"(d="{\"stok\":[\"s1\",\"s2\"]}")", R"(d="{\"stok\":***}")"},
    {"empty", "", ""},
    {"cJSON print carried as a string", R"({"result":"{\n\t\"stok\":\t\"S3CR3T\"\n}"})",
     R"({"result":"{\n\t\"stok\":\t\"***\"\n}"})"},
    {"json escaped twice", R"(x="{\\\"outer\\\":\\\"{\\\\\\\"a\\\":1,\\\"stok\\\":\\\"S3CR3T\\\"}")",
     R"(x="{\\\"outer\\\":\\\"{\\\\\\\"a\\\":1,\\\"stok\\\":\\\"***\\\"}")"},
    {"CR LF around the colon", "{\"stok\"\r\n:\"S3CR3T\"}", "{\"stok\"\r\n:\"***\"}"},
    {"escaped CR LF around the colon", R"(s="{\"token\"\r\n:\r\n\"S3CR3T\"}")", R"(s="{\"token\"\r\n:\r\n\"***\"}")"},
    {"escaped quote inside an escaped secret", R"(s="{\"token\":\"S3\\\"CR3T\",\"a\":1}")",
     R"(s="{\"token\":\"***\",\"a\":1}")"},
    // A masked value takes along every secret form that starts inside it and
    // goes on past it, whatever the line breaks.
    {"header value holding a JSON key whose colon is on the next line",
     "Cookie: a \"stok\"\n:\"S3CR3T\", \"n\":1\r\nHost: h", "Cookie: ***, \"n\":1\r\nHost: h"},
    {"JSON key whose value is the header line below it", "{\"token\":\r\nPassword: S3CR3T\r\n}",
     "{\"token\":\r\n***\r\n}"},
    {"escaped JSON key over escaped line breaks", R"({"result":"\"Set-Cookie\" \r\n\t: \"stok\" \r\n\t: \"S3CR3T\""})",
     R"({"result":"\"Set-Cookie\" \r\n\t: \"***\""})"},
    {"query value running into a header", "stok=abc:localPassword: S3CR3T\r\nHost: h", "stok=***\r\nHost: h"},
    {"JSON string value that keys the next member", R"({"token":"stok":"S3CR3T","n":1})", R"({"token":"***","n":1})"},
    {"header after an escaped line break", R"({"head":"GET / HTTP/1.1\r\nAuthorization: Digest response=r\r\n"})",
     R"({"head":"GET / HTTP/1.1\r\nAuthorization: ***)"},
};

// Secrets wrapped in JSON strings up to four times, with every kind of white
// space around the colon: the secret never survives.
TEST(LogRedact, SecretNeverSurvivesAnyEscapingDepth) {
  // Turns a text into a JSON string literal. Applied again, it escapes its own output, so a quote
  // gains 1, then 3, 7 and 15 backslashes over four rounds.
  auto quote = [](const std::string& text) {
    std::string q = "\"";
    for (char c : text) {
      if (c == '"' || c == '\\') q += '\\';
      // A raw line break may not stand inside a JSON string, so it becomes a backslash and a
      // letter; the next round then doubles that backslash.
      if (c == '\n') {
        q += "\\n";
        continue;
      }
      if (c == '\t') {
        q += "\\t";
        continue;
      }
      if (c == '\r') {
        q += "\\r";
        continue;
      }
      q += c;
    }
    return q + "\"";
  };
  for (const char* space : {"", " ", "\t", "\r\n", "\n\t "}) {
    std::string doc = std::string("{\"stok\"") + space + ":" + space + "\"S3CR3T\",\"n\":1}";
    // Depth 0 holds the document as a plain nested object, and depth 4 has it quoted four times.
    for (int depth = 0; depth < 5; ++depth) {
      std::string in = "{\"result\":" + doc + "}";
      char out[2048];
      // Asserting 0 shows the output was not cut, so a missing secret below means it was masked
      // and not merely out of range.
      ASSERT_EQ(0, log_redact(in.c_str(), out, sizeof out)) << depth;
      EXPECT_EQ(std::string(out).find("S3CR3T"), std::string::npos) << in;
      // Quoting comes after the check, so the next round starts from a text one level deeper.
      doc = quote(doc);
    }
  }
}

TEST(LogRedact, MasksSecretValuesInEveryForm) {
  for (const auto& c : kRedactCases) {
    char out[512];
    EXPECT_EQ(0, log_redact(c.in, out, sizeof out)) << c.name;
    EXPECT_STREQ(c.want, out) << c.name;
  }
}

TEST(LogRedact, CutsToCapacityAndNeverLeaksTheSecret) {
  const char* in = R"({"password":"secretvalue"})";
  // The masked text has 18 characters, so capacities 1 to 18 cut it and 19 is the first that holds
  // it with its terminator. The range runs past the 27 bytes the unmasked input would take.
  for (size_t cap = 1; cap < 30; ++cap) {
    std::string buf(cap, 'Z');
    int rc = log_redact(in, &buf[0], cap);
    // Reading up to the first zero byte checks termination too: had the call written none, the 'Z'
    // filling would make the size equal to cap and fail the next line.
    std::string got(buf.c_str());
    EXPECT_LT(got.size(), cap);
    EXPECT_EQ(got.find("secret"), std::string::npos) << cap;
    // The result is 0 exactly when the whole masked text came out, otherwise 1.
    EXPECT_EQ(rc, got.size() == std::string(R"({"password":"***"})").size() ? 0 : 1) << cap;
  }
}

TEST(LogRedact, BadArguments) {
  char out[4] = "xyz";
  EXPECT_EQ(-1, log_redact("a", nullptr, 4));
  EXPECT_EQ(-1, log_redact("a", out, 0));
  // A null input counts as an empty text: it succeeds and overwrites the old content with a
  // terminator.
  EXPECT_EQ(0, log_redact(nullptr, out, sizeof out));
  EXPECT_STREQ("", out);
  // The key is passed with its length, here 13, so it can be a slice of a longer text.
  EXPECT_EQ(1, log_redact_is_secret_key("localPassword", 13));
  EXPECT_EQ(0, log_redact_is_secret_key("user", 4));
  // A null key is not secret, whatever length comes with it.
  EXPECT_EQ(0, log_redact_is_secret_key(nullptr, 3));
}

}  // namespace
