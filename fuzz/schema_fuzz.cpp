// Request schemas and their message tables as the loader reads them (fixed-
// width line tables): the input holds the schema lines, then after a line
// "%%" the message lines. A schema that loads is then asked for every comm,
// key and group it declared, and a second message table is loaded over it.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "comm/comm_config.h"

namespace {

// Lines (split at '\n') into slots of width bytes, then the "EOF" slot.
std::vector<char> Table(const std::string& text, int width) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  std::vector<char> table((lines.size() + 1) * static_cast<size_t>(width), '\0');
  for (size_t i = 0; i < lines.size(); ++i) {
    size_t n = strnlen(lines[i].c_str(), lines[i].size());
    if (n > static_cast<size_t>(width) - 1) n = static_cast<size_t>(width) - 1;
    std::memcpy(&table[i * static_cast<size_t>(width)], lines[i].data(), n);
  }
  std::memcpy(&table[lines.size() * static_cast<size_t>(width)], "EOF", 4);
  return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string messages;
  size_t split = text.find("\n%%\n");
  if (split != std::string::npos) {
    messages = text.substr(split + 4);
    text.resize(split);
  }
  std::vector<char> schemaTable = Table(text, 256);
  std::vector<char> messageTable = Table(messages, 512);
  CommConfig config;
  if (config.LoadFromMemory(schemaTable.data(), split != std::string::npos ? messageTable.data() : nullptr, 256, 512) !=
      0)
    return 0;
  char out[512];
  int level = 0;
  for (int c = 0; c < config.GetCommCount(); ++c) {
    const CommInfo* info = config.GetComm(c);
    const char* name = config.GetCommName(c);
    if (info == nullptr || name == nullptr) __builtin_trap();
    for (int k = 0; k < info->KeyCount(); ++k) {
      const char* key = info->keys[static_cast<size_t>(k)].name;
      config.GetKeyIndex(key, c);
      config.GetPropertyErrorMessage(-7, key, name, out, sizeof out);
    }
    for (int g = 0; g < info->GroupCount(); ++g) config.GetGroupIndex(info->groups[static_cast<size_t>(g)].name, c);
    config.GetSuccessMessage(c, out, sizeof out);
  }
  config.GetServerErrorMessage(-1, out, sizeof out, &level);
  if (split != std::string::npos) config.ReloadMessages(messageTable.data(), 512);
  return 0;
}
