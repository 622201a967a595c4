#include "loopback/ca_store.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace standin {

namespace fs = std::filesystem;

bool WriteWholeFile(const std::string& path, const std::string& text, bool owner_only) {
  const std::string part = path + ".part";
  std::error_code ec;
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    const fs::perms perms =
        owner_only ? fs::perms::owner_read | fs::perms::owner_write
                   : fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(part, perms, fs::perm_options::replace, ec);
    if (ec) {
      out.close();
      fs::remove(part, ec);
      return false;
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    if (!out) {
      out.close();
      fs::remove(part, ec);
      return false;
    }
  }
  fs::rename(part, path, ec);
  if (ec) fs::remove(part, ec);
  return !ec;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return in ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) : std::string();
}

TestCa LoadOrCreateCa(const std::string& cert_path, const std::string& key_path, const std::string& common_name,
                      int ca_days, int issue_days, std::string* error) {
  TestCert stored;
  stored.cert_pem = ReadWholeFile(cert_path);
  stored.key_pem = ReadWholeFile(key_path);
  TestCa ca = TestCa::FromPem(stored, issue_days);
  if (ca.ok()) return ca;
  ca = TestCa::Create(common_name, ca_days);
  if (!ca.ok()) {
    if (error != nullptr) *error = "cannot create the CA";
    return ca;
  }
  // The key first: a readable certificate without its key would be replaced again.
  if (!WriteWholeFile(key_path, ca.identity().key_pem, true) || !WriteWholeFile(cert_path, ca.cert_pem(), false)) {
    if (error != nullptr) *error = "cannot write the CA files " + cert_path + " and " + key_path;
    return TestCa();
  }
  return TestCa::FromPem(ca.identity(), issue_days);
}

}  // namespace standin
