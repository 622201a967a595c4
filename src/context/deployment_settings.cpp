/*
 * Reads key=value text into one map and answers typed lookups from it. LoadFolders builds the path
 * of each folder's settings file, LoadFile reads it whole through ReadWholeFile, and LoadText
 * splits it into entries. Each entry keeps the folder it came from, so that a relative path can
 * later be resolved against the file that gave it. The getters build on Get, where an absent key
 * and an empty value look alike; Has tells them apart.
 */
#include "context/deployment_settings.h"

#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include "util/hvwlog.h"
#include "util/num_parse.h"

namespace {

// Dropping '\r' as well lets files with CRLF line ends give the same values.
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Get returns a reference, so the empty answer needs an object that outlives the call.
const std::string kEmpty;
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;

}  // namespace

int DeploymentSettings::LoadFile(const std::string& path) {
  std::error_code ec;
  // With ec given, a path that cannot be examined counts as missing (1) and does not throw.
  if (path.empty() || !std::filesystem::exists(path, ec)) return 1;
  std::string text;
  if (ReadWholeFile(path, &text) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "DeploymentSettings:: %s cannot be read\n", path.c_str());
    return -1;
  }
  LoadText(text, std::filesystem::path(path).parent_path().string());
  return 0;
}

void DeploymentSettings::LoadText(const std::string& text, const std::string& base_dir) {
  size_t pos = 0;
  int number = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    // The last line may lack its newline; it then runs to the end of the text.
    if (nl == std::string::npos) nl = text.size();
    const std::string line = text.substr(pos, nl - pos);
    pos = nl + 1;
    ++number;
    // A NUL would cut the value where C text reads it, not where it was checked.
    if (line.find('\0') != std::string::npos) {
      hvwlog_print(kLogModule, HVLOG_ERROR, "DeploymentSettings:: line %d refused: it holds a NUL byte\n", number);
      continue;
    }
    std::string t = Trim(line);
    if (t.empty() || t[0] == '#') continue;
    // The first '=' splits the line, so "a = b=c" gives key "a" and value "b=c".
    size_t eq = t.find('=');
    if (eq == std::string::npos) continue;
    std::string key = Trim(t.substr(0, eq));
    if (key.empty()) continue;
    // Value and folder are replaced together: when a later file wins a key, its relative path
    // follows that later file.
    values_[key] = Entry{Trim(t.substr(eq + 1)), base_dir};
  }
}

int DeploymentSettings::LoadFolders(const std::string& program_dir, const std::string& data_dir) {
  int read = 0;
  // The data folder comes second, so its values win over the program folder's.
  for (const std::string* dir : {&program_dir, &data_dir}) {
    if (dir->empty()) continue;
    // A missing or unreadable file is not counted and does not stop the other from being read.
    if (LoadFile((std::filesystem::path(*dir) / kFileName).string()) == 0) ++read;
  }
  return read > 0 ? 0 : 1;
}

std::string DeploymentSettings::ProgramDir() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::string();
  return exe.parent_path().string();
}

const std::string& DeploymentSettings::Get(const std::string& key) const {
  auto it = values_.find(key);
  return it == values_.end() ? kEmpty : it->second.value;
}

bool DeploymentSettings::Has(const std::string& key) const { return values_.find(key) != values_.end(); }

int32_t DeploymentSettings::GetInt(const std::string& key, int32_t fallback) const {
  const std::string& v = Get(key);
  int32_t out = 0;
  const char* end = v.data() + v.size();
  std::from_chars_result r = std::from_chars(v.data(), end, out);
  // from_chars stops at the first character that is no digit, so "12ab" is caught by the end test;
  // a number too big for int32_t comes back as an error code. A leading '-' is accepted, a leading
  // '+' is not.
  if (v.empty() || r.ec != std::errc() || r.ptr != end) return fallback;
  return out;
}

int32_t DeploymentSettings::GetPort(const std::string& key, int32_t fallback) const {
  const std::string& v = Get(key);
  if (v.empty()) return fallback;
  int32_t port = 0;
  if (num_parse_i32_text(v.c_str(), 1, 65535, &port) != NUM_PARSE_OK) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "DeploymentSettings:: %s is no port (1 to 65535), %d used\n", key.c_str(),
                 static_cast<int>(fallback));
    return fallback;
  }
  return port;
}

std::string DeploymentSettings::GetPath(const std::string& key) const { return ResolveAgainst(key, Get(key)); }

std::string DeploymentSettings::ResolveAgainst(const std::string& key, const std::string& path) const {
  if (path.empty()) return std::string();
  std::filesystem::path p(path);
  auto it = values_.find(key);
  // With "roots/a.pem" given by /opt/x/deployment.ini the result is /opt/x/roots/a.pem. Absolute
  // paths, unknown keys and entries without a folder leave the path as it was.
  if (p.is_relative() && it != values_.end() && !it->second.base_dir.empty()) {
    p = std::filesystem::path(it->second.base_dir) / p;
  }
  return p.string();
}

int DeploymentSettings::ReadFileValue(const std::string& key, std::string* out) const {
  return ReadWholeFile(GetPath(key), out);
}

int DeploymentSettings::ReadWholeFile(const std::string& path, std::string* out) {
  if (path.empty() || out == nullptr) return -1;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec) || ec) return -1;
  std::ifstream in(path, std::ios::binary);
  if (!in) return -1;
  // Read to one byte past the cap, whatever the file became after the test
  // above; in slices, so a small file costs no buffer of the cap's size.
  std::string text;
  char slice[16384];
  // A file of exactly 1048576 bytes fills 64 slices and passes, because the next read gets
  // nothing. One byte more lifts the size over the cap, which ends the loop and is refused below.
  while (text.size() <= kMaxFileBytes) {
    in.read(slice, static_cast<std::streamsize>(sizeof slice));
    if (in.bad()) return -1;
    const std::streamsize got = in.gcount();
    if (got <= 0) break;
    text.append(slice, static_cast<size_t>(got));
    if (static_cast<size_t>(got) < sizeof slice) break;  // the end of the file
  }
  // *out is written only after this last test, so a failed read leaves the caller's text as it
  // was.
  if (text.size() > kMaxFileBytes) return -1;
  *out = std::move(text);
  return 0;
}

void DeploymentSettings::Set(const std::string& key, const std::string& value, const std::string& base_dir) {
  // Stored as given: unlike LoadText, nothing is trimmed or refused here.
  values_[key] = Entry{value, base_dir};
}

namespace deployment_keys {
std::string PinPattern(int n) { return "tls.pin." + std::to_string(n) + ".pattern"; }
std::string PinRoots(int n) { return "tls.pin." + std::to_string(n) + ".roots"; }
}  // namespace deployment_keys
