/*
 * Keeps one desktop entry per name in the user's autostart folder and reads the program path back
 * from it. Writing and reading both derive the file from the name through entry_path, so the same
 * name finds the same entry. quote_exec and unquote_exec are a pair: a change to the escaping in
 * one needs the matching change in the other. No state is held between calls; the file is the only
 * record.
 */
#include "platform/autostart.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/app_paths.h"
#include "platform/result.h"

namespace plat {
namespace {

std::string entry_file_name(const char* name) {
  std::string id;
  for (const char* p = name; *p != '\0'; ++p) {
    char c = *p;
    // The cast matters where char is signed: UTF-8 bytes would be negative and turn into '-'. "My
    // App/x" gives "My-App-x.desktop".
    id.push_back((c == ' ' || c == '/' || static_cast<unsigned char>(c) < 0x20) ? '-' : c);
  }
  return id + ".desktop";
}

bool entry_path(const char* name, std::string* dir, std::string* file) {
  if (name == nullptr || name[0] == '\0') return false;
  char home[512];
  if (app_config_home(home, sizeof(home)) != HV_PLAT_OK) return false;
  *dir = std::string(home) + "/autostart";
  *file = *dir + "/" + entry_file_name(name);
  return true;
}

bool make_dirs(const std::string& path) {
  // Creates each parent in turn, "/home", "/home/u" and so on; starting at 1 skips the leading
  // slash, and i == size makes the last folder.
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i != path.size() && path[i] != '/') continue;
    std::string part = path.substr(0, i);
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// Desktop-entry quoting: the argument in double quotes, with '"', '`', '$'
// and '\' escaped by a backslash, and '%' doubled (field codes).
std::string quote_exec(const char* path) {
  std::string q = "\"";
  for (const char* p = path; *p != '\0'; ++p) {
    char c = *p;
    if (c == '"' || c == '`' || c == '$' || c == '\\') {
      q.push_back('\\');
      q.push_back(c);
    } else if (c == '%') {
      q += "%%";
    } else {
      q.push_back(c);
    }
  }
  q.push_back('"');
  return q;
}

// First argument of an Exec value; false when malformed.
bool unquote_exec(const char* value, std::string* out) {
  // Unquoted text ends at the first blank. Inside quotes a backslash takes the next character as
  // it is, "%%" gives one '%', and a lone '%' is malformed because it would start a field code.
  out->clear();
  const char* p = value;
  if (*p != '"') {
    while (*p != '\0' && *p != ' ') {
      if (*p == '%' && p[1] == '%') ++p;
      out->push_back(*p++);
    }
    return !out->empty();
  }
  for (++p; *p != '\0'; ++p) {
    if (*p == '"') return !out->empty();
    if (*p == '\\') {
      ++p;
      if (*p == '\0') return false;
    } else if (*p == '%') {
      if (p[1] != '%') return false;
      ++p;
    }
    out->push_back(*p);
  }
  return false;  // no closing quote
}

}  // namespace

int autostart_write(const char* name, const char* program_path, int enable) {
  std::string dir, file;
  if (!entry_path(name, &dir, &file)) return HV_PLAT_FAILED;
  // Removal comes before the path checks, so program_path may be null here.
  if (!enable) {
    if (unlink(file.c_str()) == 0 || errno == ENOENT) return HV_PLAT_OK;
    return HV_PLAT_FAILED;
  }
  // A newline in the path would end the Exec line and start another key.
  if (program_path == nullptr || program_path[0] == '\0' || std::strchr(program_path, '\n') != nullptr ||
      !make_dirs(dir)) {
    return HV_PLAT_FAILED;
  }
  std::string text = "[Desktop Entry]\nType=Application\nName=";
  text += name;
  text += "\nExec=" + quote_exec(program_path) + "\nX-GNOME-Autostart-enabled=true\n";
  // Beside the target, so the rename stays on one file system and readers see the old entry or the
  // new one whole.
  std::string tmp = file + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "we");
  if (f == nullptr) return HV_PLAT_FAILED;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // Buffered data may fail to reach the file only at fclose, so its result counts; it stands first
  // so that the file is closed even after a short write.
  ok = (std::fclose(f) == 0) && ok;
  if (!ok || std::rename(tmp.c_str(), file.c_str()) != 0) {
    unlink(tmp.c_str());
    return HV_PLAT_FAILED;
  }
  return HV_PLAT_OK;
}

int autostart_read(const char* name, char* out, size_t cap) {
  std::string dir, file;
  if (!entry_path(name, &dir, &file)) return 0;
  FILE* f = std::fopen(file.c_str(), "re");
  if (f == nullptr) return 0;
  std::string path;
  bool found = false;
  char line[4096];
  while (!found && std::fgets(line, sizeof(line), f) != nullptr) {
    if (std::strncmp(line, "Exec=", 5) != 0) continue;
    size_t n = std::strlen(line);
    if (n == 0 || line[n - 1] != '\n') break;  // longer than any path we accept
    line[n - 1] = '\0';
    found = unquote_exec(line + 5, &path);
    break;
  }
  std::fclose(f);
  // The terminator counts: 259 characters pass, 260 do not.
  if (!found || path.size() + 1 > kAutostartMaxPathBytes) return 0;
  if (out != nullptr && cap > 0) std::snprintf(out, cap, "%s", path.c_str());
  return 1;
}

int autostart_entry_name(const char* name, char* out, size_t cap) {
  if (name == nullptr || name[0] == '\0' || out == nullptr || cap == 0) return HV_PLAT_FAILED;
  const std::string file = entry_file_name(name);
  // Equal is too small as well, since the terminator needs a byte; out stays untouched then.
  if (file.size() >= cap) return HV_PLAT_FAILED;
  std::memcpy(out, file.c_str(), file.size() + 1);
  return HV_PLAT_OK;
}

}  // namespace plat
