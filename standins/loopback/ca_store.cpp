#include "loopback/ca_store.h"

#include <fstream>
#include <iterator>

#include "platform/private_file.h"
#include "platform/result.h"

namespace standin {

bool WriteWholeFile(const std::string& path, const std::string& text, bool owner_only, std::string* error) {
  // A fresh file of a unique name, owner-only before its first byte, takes the
  // name once whole: no other user reads a key while it is written, and a link
  // planted in the folder never carries the text elsewhere.
  const int flags = plat::kPublishReplace | (owner_only ? 0 : plat::kPublishReadable);
  const int r = plat::private_file_publish(path.c_str(), text.data(), text.size(), flags);
  if (r == HV_PLAT_OK) return true;
  if (error != nullptr) {
    *error = path + ": " +
             (r == HV_PLAT_UNSAFE_DIR ? std::string(hv_result_text(HV_FAMILY_PLAT, r)) : plat::LastErrorText().text);
  }
  return false;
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
  std::string why;
  if (!WriteWholeFile(key_path, ca.identity().key_pem, true, &why) ||
      !WriteWholeFile(cert_path, ca.cert_pem(), false, &why)) {
    if (error != nullptr) *error = "cannot write the CA files " + cert_path + " and " + key_path + ": " + why;
    return TestCa();
  }
  return TestCa::FromPem(ca.identity(), issue_days);
}

}  // namespace standin
