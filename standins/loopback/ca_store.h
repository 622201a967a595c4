// A stand-in's CA kept across starts in two files beside the stand-in: made at the
// first start (the key owner-only), read back at every later one, so a program
// folder can pin the certificate before the stand-in runs.
#pragma once
#include <string>

#include "loopback/test_ca.h"

namespace standin {

// The CA stored at cert_path and key_path, or a new one (common_name, valid
// ca_days) written there when they hold none. The CA issues certificates valid
// issue_days. ok() is false on failure, with error saying why.
TestCa LoadOrCreateCa(const std::string& cert_path, const std::string& key_path, const std::string& common_name,
                      int ca_days, int issue_days, std::string* error);

// Writes the whole text into a new file of a unique name beside path, created
// owner-only before its first byte, that takes path's place once whole (a link
// at path is replaced, never followed); owner_only keeps it mode 0600, else it
// becomes 0644 once whole. The folder must be one only its owner may write.
// false on failure, with error (may be null) naming the path and the reason.
bool WriteWholeFile(const std::string& path, const std::string& text, bool owner_only, std::string* error = nullptr);
// The whole file ("" when it cannot be read).
std::string ReadWholeFile(const std::string& path);

}  // namespace standin
