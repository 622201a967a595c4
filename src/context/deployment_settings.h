// DeploymentSettings: the values a deployment chooses (server addresses, pinned
// host patterns and their roots, request tokens, salts, public keys) read from
// key=value files named deployment.ini. Files are merged in the order loaded,
// the later file winning key by key. Nothing has a compiled-in value: a missing
// key reads as empty. Not locked: fill it once, then share it read-only.
#pragma once
#include <cstdint>
#include <map>
#include <string>

class DeploymentSettings {
 public:
  static constexpr const char* kFileName = "deployment.ini";
  // The largest settings or root file read; a bigger one counts as unreadable.
  static constexpr size_t kMaxFileBytes = 1 << 20;

  // Reads one file: "key = value" lines, '#' starts a comment line, blanks around
  // key and value are dropped; a line holding a NUL byte is refused whole. 0
  // read, 1 no such file, -1 unreadable (not a regular file, over the size cap).
  int LoadFile(const std::string& path);
  // The same over text already read; relative paths resolve against base_dir.
  void LoadText(const std::string& text, const std::string& base_dir);
  // The program's folder first, then the data folder (either may be empty).
  // 0 when at least one file was read, else 1.
  int LoadFolders(const std::string& program_dir, const std::string& data_dir);
  // The folder of the running program (empty when it cannot be told).
  static std::string ProgramDir();

  // The value, or "" when the key is absent.
  const std::string& Get(const std::string& key) const;
  bool Has(const std::string& key) const;
  // A decimal value; fallback when absent or not a whole number.
  int32_t GetInt(const std::string& key, int32_t fallback) const;
  // A port: 1 to 65535; fallback when absent, and (logged) when out of range or not a number.
  int32_t GetPort(const std::string& key, int32_t fallback) const;
  // A file path value made absolute against the folder of the file that gave it.
  std::string GetPath(const std::string& key) const;
  // A path made absolute against the folder of the file that gave key.
  std::string ResolveAgainst(const std::string& key, const std::string& path) const;
  // Reads the file a path value names (a PEM text). 0, or -1 when absent or unreadable.
  int ReadFileValue(const std::string& key, std::string* out) const;
  // A regular file of at most kMaxFileBytes, whole. 0, or -1 for anything else
  // (missing, a folder, a device, too big, a read error); never throws.
  static int ReadWholeFile(const std::string& path, std::string* out);
  // Sets a value directly (tests and callers that build settings in memory);
  // relative paths then resolve against base_dir.
  void Set(const std::string& key, const std::string& value, const std::string& base_dir = "");
  size_t Size() const { return values_.size(); }

 private:
  struct Entry {
    std::string value;
    std::string base_dir;
  };
  std::map<std::string, Entry> values_;
};

// Keys the context reads: server.cloud.host/.port (default cloud, VMS and
// find-password), server.cloud2.host, server.shop.host/.port,
// server.business.host/.port, server.vms.host/.port (the local back end), server.msgalarm.host/.port/.test_port,
// token.findpwd, token.msgalarm, salt.order (never logged), client.platform,
// client.os_name, client.app_id, app_platform (the platform word of version
// checks, "LINUX" when absent), web.host (the maker's web host; the app download
// page is https://<web.host>/appdown/ipc), web.share_page (the page share links point at). Ports default to 443 (the
// alarm test 50553). Keys of the pinned-root table: tls.pin.<n>.pattern and tls.pin.<n>.roots (up to three PEM file
// paths separated by commas), n = 1, 2, ... in registration order. device.password_key1 and device.password_key2: PEM
// files of the two 1024-bit RSA public keys of device activation and password ciphertexts. device.onboard_password:
// the default password of a device being onboarded (a secret: never logged).
namespace deployment_keys {
constexpr int kMaxPins = 32;
constexpr char kDevicePasswordKey1[] = "device.password_key1";
constexpr char kDevicePasswordKey2[] = "device.password_key2";
std::string PinPattern(int n);
std::string PinRoots(int n);
}  // namespace deployment_keys
