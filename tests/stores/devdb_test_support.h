// Helpers of the dev.db tests: a store opened on a temporary file (or on a copy
// of a fixture), and one-value queries through a second raw connection.
#pragma once
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "stores/sql_context.h"
#include "support/temp_dir.h"
#include "util/rsa_util.h"

namespace devdbtest {

// The first column of the first row as text; "<none>" without a row, "<null>"
// for NULL.
inline std::string sql_value(const std::string& path, const std::string& query) {
  sqlite3* db = nullptr;
  std::string out = "<error>";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, query.c_str(), -1, &st, nullptr) == SQLITE_OK) {
      const int rc = sqlite3_step(st);
      if (rc == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(st, 0);
        out = t != nullptr ? reinterpret_cast<const char*>(t) : "<null>";
      } else {
        out = rc == SQLITE_DONE ? "<none>" : "<error>";
      }
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

inline int sql_exec(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return rc == SQLITE_OK ? 0 : -1;
}

// One RSA key pair per test run, generated here; no key lives in the sources.
struct TestKeyPair {
  char pub[640];
  char priv[1280];
};

inline const TestKeyPair& test_key_pair() {
  static const TestKeyPair keys = [] {
    TestKeyPair k{};
    if (rsa_generate_keypair_pem(k.pub, sizeof k.pub, k.priv, sizeof k.priv) != 0) std::abort();
    return k;
  }();
  return keys;
}

inline std::string fixture(const char* name) { return std::string(HV_STORES_FIXTURES) + "/" + name; }

// A store on dev.db in a fresh folder; From copies a fixture there first.
class DevDb {
 public:
  DevDb() : path(dir.Sub("dev.db")) {}
  int Open() { return store.Open(path.c_str()); }
  int From(const char* fixture_name) {
    std::error_code ec;
    std::filesystem::copy_file(fixture(fixture_name), path, ec);
    return ec ? -1 : Open();
  }
  std::string Value(const std::string& query) const { return sql_value(path, query); }

  testsupport::TempDir dir{"devdb"};
  std::string path;
  IPCSqlContext store;
};

}  // namespace devdbtest
