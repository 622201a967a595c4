// WWW-Authenticate challenges from a peer: parsed, then answered in both the
// device and the plain form with user names and passwords from the input.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "net/internal/http_digest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const std::string user = in.Piece(40);
  const std::string password = in.Piece(40);
  const size_t outSize = 1 + in.Byte() * 4;
  const std::string rest = in.Rest();
  const std::string prefix = "WWW-Authenticate: Digest ";

  for (int form = 0; form < 3; ++form) {
    // The challenge as it stands, and behind the header name the parser wants.
    std::vector<char> text;
    if (form != 0) text.assign(prefix.begin(), prefix.end());
    text.insert(text.end(), rest.begin(), rest.end());
    text.push_back('\0');
    std::vector<char> out(outSize);
    if (form == 0) {
      DigestChallenge ch;
      DigestParseChallenge(text.data(), &ch);
    } else if (form == 1) {
      DigestAuthDevice("GET", out.data(), out.size(), text.data(), user.c_str(), password.c_str(), "/a?b");
    } else {
      DigestAuthPlain("POST", out.data(), out.size(), text.data(), user.c_str(), password.c_str(), "/");
    }
  }
  return 0;
}
