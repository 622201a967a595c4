// The reader table of the device_readers fuzz target against the device
// object: a row for every reader the object declares (and none for a name it
// does not), and every row's modules known to the delivered dictionary, so
// the target reaches every reader and a reader added later without its row
// fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "comm/comm_config.h"
#include "comm/hvwcommunication.h"
#include "comm/internal/comm_method.h"
#include "device_reader_table.h"
#include "devicemodel/hvwcommhlipc.h"
#include "devicerequests/detection_kinds.h"
#include "devicerequests/schema/device_schema.h"

namespace {

// The members the device object's header declares in its reader sections:
// those headed "// ---- ... (devicereaders/...) ----" after "// ---- readers ----".
std::set<std::string> DeclaredReaders() {
  std::ifstream in(HV_DEVICE_OBJECT_HEADER);
  EXPECT_TRUE(in.good()) << HV_DEVICE_OBJECT_HEADER;
  const std::regex section(R"(^\s*// ---- (.*) ----\s*$)");
  const std::regex member(R"(^\s+(?:static\s+)?int\s+(\w+)\()");
  std::set<std::string> names;
  bool readers = false;
  bool in_reader_section = false;
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_match(line, m, section)) {
      if (m[1] == "readers") readers = true;
      in_reader_section = readers && m[1].str().find("(devicereaders/") != std::string::npos;
      continue;
    }
    if (readers && line.find("private:") != std::string::npos) break;
    if (in_reader_section && std::regex_search(line, m, member)) names.insert(m[1]);
  }
  return names;
}

TEST(ReaderTable, HoldsARowForEveryDeclaredReaderAndNoOther) {
  const std::set<std::string> declared = DeclaredReaders();
  ASSERT_GT(declared.size(), 200u);  // the parse found the reader sections
  std::set<std::string> rows;
  for (const fuzz::ReaderRow& row : fuzz::kReaderRows) rows.insert(row.name);
  std::ostringstream missing, unknown;
  for (const std::string& name : declared)
    if (rows.count(name) == 0) missing << ' ' << name;
  for (const std::string& name : rows)
    if (declared.count(name) == 0) unknown << ' ' << name;
  EXPECT_EQ("", missing.str()) << "readers without a row in fuzz/device_reader_table.h";
  EXPECT_EQ("", unknown.str()) << "rows naming no declared reader";
}

TEST(ReaderTable, EveryRowNamesModulesOfTheDictionary) {
  CommConfig dictionary;
  ASSERT_EQ(0, devicerequests::LoadDeviceSchema(&dictionary));
  HVWCOMMHLIPC ipc(nullptr, &dictionary, "127.0.0.1", 80, HVWCOMMHLIPC_PROTOCOL_HTTP);
  HVWCOMMUNICATION* engine = ipc.GetComm();
  ASSERT_NE(nullptr, engine);
  for (const fuzz::ReaderRow& row : fuzz::kReaderRows) {
    const int32_t kinds = row.kind_module ? detection::kTypeCount : 1;
    for (int32_t kind = 0; kind < kinds; ++kind) {
      std::istringstream words(std::string(row.kind_module ? detection::ModuleOf(kind) : "") + " " + row.modules);
      std::string word;
      while (words >> word) {
        CommMethod* m = comm_method_new();
        ASSERT_NE(nullptr, m);
        EXPECT_EQ(0, engine->ParseMethod(m, "", word.c_str())) << row.name << ": " << word;
        comm_method_delete(m);
      }
    }
  }
}

}  // namespace
