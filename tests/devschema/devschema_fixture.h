// Test support for the device dictionary: the schema loaded once per process, the
// dictionary lines as laid out, and small helpers over both.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comm/comm_config.h"
#include "devicerequests/schema/device_schema.h"

namespace devschematest {

// The dictionary as loaded (no message tables); fails the test when it does not load.
inline const CommConfig& Schema() {
  static CommConfig* schema = [] {
    auto* s = new CommConfig();
    EXPECT_EQ(0, devicerequests::LoadDeviceSchema(s));
    return s;
  }();
  return *schema;
}

// The lines the loader reads, in order, up to "EOF".
inline std::vector<std::string> TableLines(const char* text) {
  std::vector<char> table;
  EXPECT_EQ(0, devicerequests::LayOutSchemaTable(text, &table));
  std::vector<std::string> out;
  const size_t w = devicerequests::kDeviceSchemaLineWidth;
  for (size_t at = 0; at + w <= table.size(); at += w) {
    std::string line(&table[at]);
    if (line == "EOF") break;
    out.push_back(line);
  }
  return out;
}

inline bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Module blocks, section definitions and key lines as written in the dictionary.
struct DefinitionCounts {
  int modules = 0, sections = 0, keys = 0;
};
inline DefinitionCounts CountDefinitions(const std::vector<std::string>& lines) {
  DefinitionCounts c;
  bool inList = false, inBlock = false;
  for (const std::string& l : lines) {
    if (StartsWith(l, "start comm ")) {
      // The header opens the module list; every later "start comm" opens a block.
      if (c.modules == 0 && !inList && !inBlock && l.find_first_not_of("0123456789 ", 11) == std::string::npos) {
        inList = true;
        continue;
      }
      inBlock = true;
      ++c.modules;
      continue;
    }
    if (StartsWith(l, "end comm")) {
      inList = false;
      inBlock = false;
      continue;
    }
    if (!inBlock) continue;
    if (StartsWith(l, "start group "))
      ++c.sections;
    else if (!StartsWith(l, "end group"))
      ++c.keys;
  }
  return c;
}

// A copy of the dictionary text with one row inserted after the first row that
// begins (after its indent) with the given text.
inline std::string WithRowAfter(const std::string& anchor, const std::string& row) {
  std::string text = devicerequests::DeviceSchemaText();
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    size_t first = text.find_first_not_of(' ', at);
    if (first < end && text.compare(first, anchor.size(), anchor) == 0) {
      text.insert(end + 1, row + "\n");
      return text;
    }
    at = end + 1;
  }
  ADD_FAILURE() << "no row begins with " << anchor;
  return text;
}

}  // namespace devschematest
