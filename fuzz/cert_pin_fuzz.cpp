// The pin-on-first-use store's file as an interrupted write, another version or
// a damaged disk may leave it, then pins made and dropped on it. The input gives
// the operations (host texts, ports, digests) and then the file's content. The
// promise: after a reload, every pin made reads back with its digest, every pin
// dropped stays gone, a host text that could not be stored was refused, and no
// other host's pin changed.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "net/cert_pin.h"

namespace {

const char* const kHosts[] = {"10.0.0.5", "Cam.Lan", "cam.lan", "127.0.0.1", "fe80::1%eth0", "", "a b", "x\ny"};
const int32_t kPorts[] = {443, 8443, 80, 0, -1};

// What the store should hold for one key after the operations.
struct Expect {
  std::string host;
  int32_t port;
  int state;  // 1 pinned with digest, 2 pinned with some other digest, 0 dropped, -1 absent
  unsigned char digest[32];
};

std::string KeyOf(const std::string& host, int32_t port) {
  std::string key = host;
  for (char& c : key) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return key + ":" + std::to_string(port);
}

bool Storable(const std::string& key) {
  for (unsigned char c : key) {
    if (c <= ' ' || c == 0x7f) return false;
  }
  return true;
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  struct Op {
    int kind;  // 0 check, 1 forget, 2 probe (compared before and after only)
    std::string host;
    int32_t port;
    unsigned char digest[32];
  };
  std::vector<Op> ops(in.Byte() % 12);
  for (Op& op : ops) {
    const uint8_t pick = in.Byte();
    op.kind = pick % 3;
    if (pick & 0x80) {
      const std::string piece = in.Piece(40);
      op.host = piece.c_str();  // the store sees the text up to its first zero
    } else {
      op.host = kHosts[(pick >> 2) % 8];
    }
    const uint8_t port = in.Byte();
    op.port = (port & 0x80) ? static_cast<int32_t>(port) : kPorts[port % 5];
    const std::string digest = in.Bytes(in.Byte() % 2 == 0 ? 1 : 32);
    for (int i = 0; i < 32; ++i) {
      op.digest[i] = digest.empty() ? 0 : static_cast<unsigned char>(digest[static_cast<size_t>(i) % digest.size()]);
    }
  }
  const std::string content = in.Rest();

  const std::string file = fuzz::TempFolder() + "/pins.txt";
  const std::string before_file = fuzz::TempFolder() + "/pins-before.txt";
  WriteFile(file, content);
  WriteFile(before_file, content);

  // The file as it was, read by a store of its own.
  CertPinStore before;
  if (before.SetFile(before_file.c_str()) != 0) __builtin_trap();
  const size_t before_count = before.Count();

  CertPinStore store;
  if (store.SetFile(file.c_str()) != 0) __builtin_trap();
  std::map<std::string, Expect> expect;
  for (const Op& op : ops) {
    if (op.kind == 2) continue;
    const std::string key = KeyOf(op.host, op.port);
    const char* host = op.host.c_str();
    if (!Storable(key)) {
      const size_t count = store.Count();
      if (op.kind == 0 && store.Check(host, op.port, op.digest) != CertPinStore::kPinMismatch) __builtin_trap();
      if (op.kind == 1 && store.Forget(host, op.port) != -1) __builtin_trap();
      if (store.Count() != count) __builtin_trap();
      continue;
    }
    auto it = expect.find(key);
    const int known = it != expect.end() ? it->second.state : -2;  // -2: not touched yet
    if (op.kind == 0) {
      const int got = store.Check(host, op.port, op.digest);
      if (known == 1) {
        const bool same = std::memcmp(it->second.digest, op.digest, 32) == 0;
        if (got != (same ? CertPinStore::kPinMatched : CertPinStore::kPinMismatch)) __builtin_trap();
        continue;
      }
      if ((known == 0 || known == -1) && got != CertPinStore::kPinAdded) __builtin_trap();
      if (known == 2 && got == CertPinStore::kPinAdded) __builtin_trap();
      if (known == 2 && got == CertPinStore::kPinMismatch) continue;
      Expect e{op.host, op.port, got == CertPinStore::kPinMismatch ? 2 : 1, {}};
      std::memcpy(e.digest, op.digest, 32);
      expect[key] = e;
    } else {
      const int got = store.Forget(host, op.port);
      if (known > 0 && got != 0) __builtin_trap();
      if ((known == 0 || known == -1) && got != -1) __builtin_trap();
      if (known == 0 || known == -1) continue;
      Expect e{op.host, op.port, got == 0 ? 0 : -1, {}};
      expect[key] = e;
    }
  }

  // Reloaded: what was pinned reads back, what was dropped stays gone.
  CertPinStore after;
  if (after.SetFile(file.c_str()) != 0) __builtin_trap();
  size_t want_count = before_count;
  for (const auto& entry : expect) {
    const Expect& e = entry.second;
    // Whether the file held this host before the operations.
    unsigned char other[32];
    for (int i = 0; i < 32; ++i) other[i] = static_cast<unsigned char>(e.digest[i] ^ 0x5a);
    const bool was_there = before.Check(e.host.c_str(), e.port, other) != CertPinStore::kPinAdded;
    if (e.state > 0 && !was_there) ++want_count;
    if (e.state == 0 && was_there) --want_count;
  }
  if (after.Count() != want_count) __builtin_trap();
  for (const auto& entry : expect) {
    const Expect& e = entry.second;
    const char* host = e.host.c_str();
    if (e.state == 1 && after.Check(host, e.port, e.digest) != CertPinStore::kPinMatched) __builtin_trap();
    if (e.state == 2 && after.Check(host, e.port, e.digest) != CertPinStore::kPinMismatch) __builtin_trap();
  }
  // Every other host reads as it did before.
  for (const Op& op : ops) {
    if (op.kind != 2 || expect.count(KeyOf(op.host, op.port)) != 0) continue;
    if (before.Check(op.host.c_str(), op.port, op.digest) != after.Check(op.host.c_str(), op.port, op.digest)) {
      __builtin_trap();
    }
  }
  for (const auto& entry : expect) {
    const Expect& e = entry.second;
    if (e.state <= 0 && after.Check(e.host.c_str(), e.port, e.digest) != CertPinStore::kPinAdded) __builtin_trap();
  }
  return 0;
}
