// The HTTP client against a peer that answers with the input: a scripted
// transport accepts every request and hands the input back in reads whose
// sizes the input chooses, then closes. Redirects, Digest challenges,
// keep-alive and chunked bodies all run over the same script.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_input.h"
#include "net/http_client.h"
#include "util/bounded_copy.h"

namespace {

class ScriptedTransport : public HvTransport {
 public:
  void Script(std::string reply) {
    reply_ = std::move(reply);
    pos_ = 0;
    connected_ = 0;
  }
  int Init(const char*, int32_t) override { return 0; }
  int Connect() override {
    connected_ = 1;
    return 0;
  }
  int Send(const void*, int32_t length) override {
    connected_ = 1;
    return length;
  }
  int Recv(void* buffer, int32_t size) override {
    if (pos_ >= reply_.size()) return HV_NET_PEER_CLOSED;
    // Each read is as long as the script's next byte says (1-256), within size.
    size_t n = 1 + static_cast<unsigned char>(reply_[pos_]);
    if (n > reply_.size() - pos_) n = reply_.size() - pos_;
    if (n > static_cast<size_t>(size)) n = static_cast<size_t>(size);
    std::memcpy(buffer, reply_.data() + pos_, n);
    pos_ += n;
    return static_cast<int>(n);
  }
  int Close() override {
    connected_ = 0;
    return 0;
  }
  int GetConnectedAddress(char* text, size_t size) const override {
    return text != nullptr ? str_copy_bounded(text, size, "127.0.0.1") : -1;
  }
  int IsConnected() const override { return connected_; }
  int IsConnecting() const override { return 0; }
  int PollReadable() const override { return 1; }
  int PollWritable() const override { return 1; }
  int GetSocket() const override { return -1; }
  int SetConnectTimeout(int32_t) override { return 0; }
  int SetRecvTimeout(int32_t, int32_t) override { return 0; }
  int SetSendTimeout(int32_t) override { return 0; }
  int SetRecvNoTimeout(int) override { return 0; }
  int SetSendNoTimeout(int) override { return 0; }
  int SetResolveRetries(int32_t) override { return 0; }

 private:
  std::string reply_;
  size_t pos_ = 0;
  int connected_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t mode = in.Byte();
  // One client for the whole run, as an engine keeps one per connection: its
  // response buffer grows up to 1 MiB and stays, unless the input gives it up
  // first as a return to the pool does. Each input is a new connection.
  static ScriptedTransport* transport = new ScriptedTransport();
  static HV_HTTPCLIENT client(transport);
  client.CloseConnection();
  if ((mode & 4) != 0) client.ReleaseResponse();
  transport->Script(in.Rest());
  if (client.Init("127.0.0.1", 80) != 0) return 0;
  const int method = (mode & 1) ? HV_HTTPCLIENT::kPost : HV_HTTPCLIENT::kGet;
  if (client.SendRequest(method, "/fuzz?x=1", "{\"a\":1}", 7) != 0) return 0;
  // Into the client's own buffer, or the caller's small one.
  char small[300];
  const bool callerBuffer = (mode & 2) != 0;
  bool digestTried = false;
  for (int step = 0; step < 100000; ++step) {
    int32_t delivered = 0;
    int rc = callerBuffer ? client.Execute(small, sizeof small, &delivered) : client.Execute(nullptr, 0, nullptr);
    if (delivered < 0 || delivered > static_cast<int32_t>(sizeof small)) __builtin_trap();
    if (rc == HV_HTTPCLIENT::kAuthRequired && !digestTried) {
      digestTried = true;
      if (client.RetryWithDigest("admin", "secret") != 0) break;
      continue;
    }
    if (rc != -3 && rc <= 0) break;
  }
  int32_t code = 0, sub = 0;
  client.GetStatusCode(&code, &sub);
  int64_t a = 0, b = 0, c = 0;
  client.GetResponseRange(&a, &b, &c);
  char value[kHttpValueSize];
  for (int i = 0; i < kHttpHeaderCount; ++i) client.GetResponseHeader(i, value, sizeof value);
  if (client.GetResponseLength(1) < 0 || client.GetResponseLength(1) > HV_HTTPCLIENT::kResponseSize) __builtin_trap();
  return 0;
}
