// Test support: the key files a data folder's first start makes (the
// installation's key pair and the two device-password pairs), written into a
// fresh folder from pairs generated once per test process. Generating three
// RSA pairs is the largest part of a first start, and each case of a context
// suite starts in a fresh folder; a case about the generation itself starts
// without them. Every role keeps a pair of its own, as an installation does.
// Thread-safe (the pairs are made once); the files belong to the folder.
#pragma once
#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "devicemodel/hv_kvstore.h"
#include "util/rsa_util.h"

namespace testsupport {

// The private halves, in the order of InstallationKeyFiles(); empty when a pair
// could not be made.
inline const std::array<std::string, 3>& InstallationKeyPems() {
  static const std::array<std::string, 3> pems = [] {
    std::array<std::string, 3> out;
    for (std::string& pem : out) {
      char pub[1024] = {};
      char priv[2048] = {};
      if (rsa_generate_keypair_pem(pub, sizeof pub, priv, sizeof priv) == 0) pem = priv;
    }
    return out;
  }();
  return pems;
}

// Where the context keeps them, relative to its data folder.
inline const std::array<std::string, 3>& InstallationKeyFiles() {
  static const std::array<std::string, 3> files = {std::string(kNvramKeyFileName), "devices/password_key1.key",
                                                   "devices/password_key2.key"};
  return files;
}

// Writes the process's pairs into the data folder (owner-only, as the context
// makes them) where no file is yet. 0, or -1 when a pair or a file is missing.
inline int SeedInstallationKeys(const std::string& data_folder) {
  const auto& pems = InstallationKeyPems();
  const auto& files = InstallationKeyFiles();
  for (size_t i = 0; i < files.size(); ++i) {
    if (pems[i].empty()) return -1;
    const std::filesystem::path path = std::filesystem::path(data_folder) / files[i];
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) continue;
    std::filesystem::create_directories(path.parent_path(), ec);
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      if (!out) return -1;
      std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::replace, ec);
      out << pems[i];
      out.close();
      if (!out || ec) return -1;
    }
  }
  return 0;
}

}  // namespace testsupport
