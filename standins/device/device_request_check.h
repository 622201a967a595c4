// DeviceRequestCheck: judges one device-protocol request body against a device
// dictionary the way a device does before it touches its state: every module,
// section and key must exist, each value must be of the key's wire form and
// within its limits, and a channel's copy of a section exists only where the
// dictionary made one. Test tooling. Thread-safety: const after construction;
// the dictionary is not owned and must outlive the check.
#pragma once
#include <string>

class CommConfig;
struct CommEntry;
struct cJSON;

namespace standin {

class DeviceRequestCheck {
 public:
  // The dictionary the program ships, loaded once per process (null, with a
  // log line, when it does not load).
  static const CommConfig* DeliveredDictionary();

  explicit DeviceRequestCheck(const CommConfig* dictionary) : dictionary_(dictionary) {}

  // "" when a device takes the request; otherwise what it refused, as
  // "<module>.<section>.<key>: <why>".
  std::string Check(const cJSON* request) const;
  // "" when the dictionary has the module, the section (a section, a row
  // "<table>_<n>" of a table section, or "" for a key of the module itself)
  // and the key; otherwise what it lacks.
  std::string CheckName(const std::string& module, const std::string& section, const std::string& key) const;
  // The same for every name of a state tree of the stand-in's form.
  std::string CheckState(const cJSON* tree) const;

 private:
  std::string CheckModule(const std::string& method, int ci, const cJSON* part) const;
  std::string CheckGet(int ci, const cJSON* part) const;
  std::string CheckAdd(int ci, const cJSON* part) const;
  std::string CheckDelete(int ci, const cJSON* part) const;
  // A member of a set or do body: a section object, a table's rows, a list or
  // a single key (of the module or of its section "null").
  std::string CheckMember(const std::string& method, int ci, const cJSON* member) const;
  std::string CheckSection(int ci, int gi, const cJSON* object) const;
  // Rows of table section gi; key, when given, is the table key whose name
  // the rows may carry instead of the section's.
  std::string CheckRows(int ci, int gi, const cJSON* rows, const char* key) const;
  // The top-level key name of module ci, or the key of its section "null".
  const CommEntry* PlainKey(int ci, const char* name) const;
  std::string CheckValue(int ci, const CommEntry* e, const cJSON* item) const;
  std::string CheckScalar(int ci, const CommEntry* e, const cJSON* item) const;
  // The table section named by a row name "<section>_<n>", or -1.
  int TableOfRow(int ci, const char* row) const;

  const CommConfig* dictionary_;
};

}  // namespace standin
