// The key-value settings store: key composition, typed values, prefix
// matching, array transactions, credential encryption and the upgrade steps.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/temp_dir.h"
#include "devicemodel/hv_kvstore.h"
#include "devicemodel/hv_sqlite.h"
#include "devicemodel/kvstore_legacy.h"
#include "util/bounded_copy.h"
#include "util/rsa_util.h"

namespace {

namespace kvfs = std::filesystem;

// One pair per run, generated here; no key lives in the sources.
struct KvTestKeys {
  // The first pair is the store's own. The second stands for another installation, so tests can
  // open a file with keys that did not encrypt its values.
  char pub[640];
  char priv[1280];
  char other_pub[640];
  char other_priv[1280];
};

// The function-local static is built on the first call and shared by the rest of the run. The
// returned reference stays valid, so callers can pass its arrays straight to Setup.
const KvTestKeys& KvKeys() {
  static const KvTestKeys keys = [] {
    KvTestKeys k{};
    // A failed generation aborts the whole run, because a fatal gtest assertion cannot be used in
    // a lambda that returns a value and no encryption test could mean anything without keys.
    if (rsa_generate_keypair_pem(k.pub, sizeof k.pub, k.priv, sizeof k.priv) != 0 ||
        rsa_generate_keypair_pem(k.other_pub, sizeof k.other_pub, k.other_priv, sizeof k.other_priv) != 0)
      std::abort();
    return k;
  }();
  return keys;
}

// Runs SQL on the file through a second connection (test set-up only).
void KvExecRaw(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  // A fatal assertion leaves only this helper, not the calling test. The caller goes on and fails
  // later on its own checks.
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
  EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
  // sqlite3_free accepts null, so the call is also right when no error text was set.
  sqlite3_free(err);
  sqlite3_close(db);
}

// gtest builds a new fixture object for each test, so each one works in its own temporary folder
// and the same file names can be used again without clashing.
class KvStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    dir_ = tmp_.path();
  }
  std::string Path(const char* name) const { return dir_ + "/" + name; }
  // Opens a fresh app-config store through Setup.
  void SetupApp(IPCNVRAM& s, NvramLegacySink* sink = nullptr) {
    ASSERT_EQ(s.Setup(Path("appconfig.db").c_str(), KvKeys().pub, KvKeys().priv, sink), 0);
  }
  // Reads through the backend, past key composition and decryption, so it shows what the row
  // really holds. The key must be given as stored, without the leading slash of an absolute key.
  // The buffer has ample room for the 172 characters of an encrypted value.
  static std::string Raw(IPCNVRAM& s, const char* exact_key) {
    char buf[400];
    if (s.Backend().GetString(buf, sizeof buf, exact_key) != 0) return "<absent>";
    return buf;
  }
  // Returns -1 when there is no version row. The -99 would show only if the backend reported
  // success without writing the output.
  static int32_t Version(IPCNVRAM& s) {
    int32_t v = -99;
    return s.Backend().GetInt(&v, "APPNVRAMVersion") == 0 ? v : -1;
  }

  testsupport::TempDir tmp_{"kvstore"};
  std::string dir_;
};

// A leading slash makes a key absolute: the slash is dropped and the directory ignored. Otherwise
// the key is joined to the directory with a slash, or stands alone when the directory is empty.
TEST_F(KvStoreTest, KeyComposition) {
  IPCNVRAM s;
  ASSERT_EQ(s.Open(Path("c.db").c_str()), 0);
  struct Case {
    const char* dir;
    const char* key;
    const char* stored;
  };
  const Case cases[] = {
      {"", "/X", "X"},
      {"A/B", "/X", "X"},
      {"A/B", "X", "A/B/X"},
      {"", "plain", "plain"},
      {"Offline/Dev3", "Username", "Offline/Dev3/Username"},
  };
  int32_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dir) + " + " + c.key);
    ASSERT_EQ(s.SetDirectory(c.dir), 0);
    // Each case writes a different number, so a row left by an earlier case cannot pass for the
    // new one. The first two cases both land on "X", which holds 1 and then 2.
    ASSERT_EQ(s.SetInt(++n, c.key), 0);
    int32_t v = 0;
    EXPECT_EQ(s.Backend().GetInt(&v, c.stored), 0);
    EXPECT_EQ(v, n);
  }
  // Entering a directory from an empty one keeps the leading slash, so the
  // relative key is a different row from the absolute one.
  s.ResetDirectory();
  // EnterDirectory appends a slash and the name to the current directory, where SetDirectory
  // replaces it. From empty this gives "/N", so "x" becomes "/N/x", while the absolute "/N/x"
  // loses its slash and becomes "N/x".
  ASSERT_EQ(s.EnterDirectory("N"), 0);
  EXPECT_STREQ(s.Directory(), "/N");
  ASSERT_EQ(s.SetInt(1, "x"), 0);
  ASSERT_EQ(s.SetInt(2, "/N/x"), 0);
  int32_t v = 0;
  EXPECT_EQ(s.Backend().GetInt(&v, "/N/x"), 0);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(s.Backend().GetInt(&v, "N/x"), 0);
  EXPECT_EQ(v, 2);
  ASSERT_EQ(s.EnterDirectory("M"), 0);
  EXPECT_STREQ(s.Directory(), "/N/M");

  // A key that would be cut is refused instead of addressing another row.
  const std::string long_key(130, 'k');
  EXPECT_EQ(s.SetInt(1, ("/" + long_key).c_str()), -1);
  EXPECT_EQ(s.SetDirectory(long_key.c_str()), -1);
  // A refused SetDirectory must leave the old directory in force, or later relative keys would go
  // to the wrong rows.
  EXPECT_STREQ(s.Directory(), "/N/M");
}

// Exists returns a count of the rows whose key begins with the given text, not a yes or no. Letter
// case is ignored here, while DeleteKey respects it.
TEST_F(KvStoreTest, ExistsCountsPrefixLiterallyAndIgnoringCase) {
  IPCNVRAM s;
  ASSERT_EQ(s.Open(Path("e.db").c_str()), 0);
  for (const char* k : {"/a", "/a/b", "/ab", "/A", "/b", "/x%_y", "/xaby", "/xQ"}) ASSERT_EQ(s.SetInt(1, k), 0);
  struct Case {
    const char* key;
    int32_t count;
  };
  // "/a" counts a, a/b, ab and A. "/x_" must give 0: if the underscore worked as a wildcard, it
  // would match x%_y, xaby and xQ. "/" leaves an empty prefix, which all 8 rows begin with.
  const Case cases[] = {{"/a", 4}, {"/x%_", 1}, {"/x%", 1}, {"/x_", 0}, {"/none", 0}, {"/", 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(s.Exists(c.key), c.count);
  }
  // The second argument may occur anywhere after the prefix: the underscore sits inside x%_y. In
  // the next check X and Y match x%_y and xaby in spite of their case, but not xQ.
  EXPECT_EQ(s.CountMatching("/x", "_"), 1);
  EXPECT_EQ(s.CountMatching("/X", "Y"), 2);
}

// The rows removed are the exact key and those that begin with the key plus a slash. Matching on
// the bare prefix would also take Dev10, Dev19 and Dev1x, which belong to other entries.
TEST_F(KvStoreTest, DeleteKeyRemovesTheKeyAndItsSubtreeOnly) {
  IPCNVRAM s;
  ASSERT_EQ(s.Open(Path("d.db").c_str()), 0);
  const char* keys[] = {"/Offline/Dev1",
                        "/Offline/Dev1/Username",
                        "/Offline/Dev1/a/b",
                        "/Offline/Dev10/Password",
                        "/Offline/Dev19/x",
                        "/offline/dev1/Other",
                        "/Offline/Dev1x",
                        "/p%/a",
                        "/pX/a"};
  for (const char* k : keys) ASSERT_EQ(s.SetString("v", k), 0);
  ASSERT_EQ(s.DeleteKey("/Offline/Dev1"), 0);
  // No row is named "p%" itself, yet the call succeeds and removes the row below it. The percent
  // sign is literal, so "pX/a" has to survive.
  ASSERT_EQ(s.DeleteKey("/p%"), 0);
  // The keys here lack the leading slash because Raw looks up the stored form.
  // "offline/dev1/Other" stays since deletion respects case.
  const std::pair<const char*, bool> expect[] = {{"Offline/Dev1", false},
                                                 {"Offline/Dev1/Username", false},
                                                 {"Offline/Dev1/a/b", false},
                                                 {"Offline/Dev10/Password", true},
                                                 {"Offline/Dev19/x", true},
                                                 {"offline/dev1/Other", true},
                                                 {"Offline/Dev1x", true},
                                                 {"p%/a", false},
                                                 {"pX/a", true}};
  for (const auto& e : expect) {
    SCOPED_TRACE(e.first);
    EXPECT_EQ(Raw(s, e.first) != "<absent>", e.second);
  }
}

// Quotes, SQL text and pattern characters in a key or value must be treated as data. The second
// row shares the start of the first, so a pattern match in place of a literal one would show.
TEST_F(KvStoreTest, HostileKeysAreStoredAndMatchedLiterally) {
  IPCNVRAM s;
  ASSERT_EQ(s.Open(Path("h.db").c_str()), 0);
  const char* hostile = "/'; DROP TABLE HVNVRAM;--%_";
  ASSERT_EQ(s.SetString("it's \"quoted\"", hostile), 0);
  ASSERT_EQ(s.SetInt(5, "/'; DROP TABLE HVNVRAM;--ab"), 0);
  char out[64];
  ASSERT_EQ(s.GetString(out, sizeof out, hostile), 0);
  EXPECT_STREQ(out, "it's \"quoted\"");
  // As wildcards, the final percent sign and underscore would also cover the "ab" of the other row
  // and give 2.
  EXPECT_EQ(s.Exists(hostile), 1);
  EXPECT_EQ(s.Exists("/'; DROP TABLE HVNVRAM;--"), 2);
  ASSERT_EQ(s.DeleteKey(hostile), 0);
  int32_t v = 0;
  // That this row can still be read shows both that the table exists and that the deletion took
  // only the exact key.
  EXPECT_EQ(s.GetInt(&v, "/'; DROP TABLE HVNVRAM;--ab"), 0);
  EXPECT_EQ(v, 5);
}

TEST_F(KvStoreTest, TypedValuesAndColumns) {
  IPCNVRAM s;
  ASSERT_EQ(s.Open(Path("t.db").c_str()), 0);
  // Update of an existing key while siblings share its beginning.
  ASSERT_EQ(s.SetInt(1, "/k"), 0);
  // This neighbour begins with "k" too. The next write to "/k" must find its own row by the full
  // key, neither changing "k2" nor adding a second "k".
  ASSERT_EQ(s.SetInt(2, "/k2"), 0);
  ASSERT_EQ(s.SetInt(3, "/k"), 0);
  int32_t i32 = 0;
  ASSERT_EQ(s.GetInt(&i32, "/k"), 0);
  EXPECT_EQ(i32, 3);
  EXPECT_EQ(s.Exists("/k"), 2);

  // Integer and string writes touch only their own column.
  ASSERT_EQ(s.SetString("text", "/k"), 0);
  ASSERT_EQ(s.GetInt(&i32, "/k"), 0);
  EXPECT_EQ(i32, 3);

  // A row holding only one kind reads the other as 0 / empty, with success.
  ASSERT_EQ(s.SetString("only", "/s"), 0);
  // Preset to a value other than 0, so that the check proves the read wrote the output.
  i32 = 7;
  ASSERT_EQ(s.GetInt(&i32, "/s"), 0);
  EXPECT_EQ(i32, 0);
  char out[32] = "stale";
  ASSERT_EQ(s.GetString(out, sizeof out, "/k2"), 0);
  EXPECT_STREQ(out, "");

  // 64-bit values; unsigned ones keep their bit pattern.
  ASSERT_EQ(s.SetUInt64(UINT64_MAX, "/u"), 0);
  // SQLite integers are signed 64-bit, so UINT64_MAX is held as -1 and turns back into the same 64
  // bits when read as unsigned.
  uint64_t u = 0;
  ASSERT_EQ(s.GetUInt64(&u, "/u"), 0);
  EXPECT_EQ(u, UINT64_MAX);
  ASSERT_EQ(s.SetInt64(INT64_MIN, "/i64"), 0);
  int64_t i64 = 0;
  ASSERT_EQ(s.GetInt64(&i64, "/i64"), 0);
  EXPECT_EQ(i64, INT64_MIN);

  // Absent keys: -1 and the output untouched.
  i32 = 42;
  EXPECT_EQ(s.GetInt(&i32, "/missing"), -1);
  EXPECT_EQ(i32, 42);
  str_copy_field(out, "keep");
  EXPECT_EQ(s.GetString(out, sizeof out, "/missing"), -1);
  EXPECT_STREQ(out, "keep");

  // A 10-byte buffer receives 9 of 20 characters and the result 1.
  ASSERT_EQ(s.SetString("abcdefghijklmnopqrst", "/long"), 0);
  // One of the ten bytes goes to the terminator, which leaves nine characters, "a" to "i". A cut
  // read is told apart from success and from an absent key by its own result.
  char small[10];
  EXPECT_EQ(s.GetString(small, sizeof small, "/long"), kNvramCut);
  EXPECT_STREQ(small, "abcdefghi");
  EXPECT_EQ(s.Backend().GetString(small, sizeof small, "long"), kHvSqliteCut);

  // SetString refuses a value longer than its work buffer.
  EXPECT_EQ(s.SetString(std::string(176, 'v').c_str(), "/big"), -1);
  // With its terminator, 175 characters take 176 bytes, the most that is accepted. The refused
  // call before it must not be confused with a cut: nothing is shortened on writing.
  EXPECT_EQ(s.SetString(std::string(175, 'v').c_str(), "/big"), 0);
}

// Unlike the integer and string writes, which leave each other's column alone, a blob write
// discards what the row held before.
TEST_F(KvStoreTest, SetBlobReplacesTheWholeRow) {
  IPCNVRAM s;
  ASSERT_EQ(s.Open(Path("b.db").c_str()), 0);
  ASSERT_EQ(s.SetInt(9, "/blob"), 0);
  ASSERT_EQ(s.SetString("str", "/blob"), 0);
  // The data starts with a zero byte, so a copy that stopped at a terminator would lose all of it.
  // The length alone decides how much is stored.
  const unsigned char data[5] = {0, 1, 2, 0xfe, 0xff};
  ASSERT_EQ(s.SetBlob(data, sizeof data, "/blob"), 0);
  int32_t v = 9;
  ASSERT_EQ(s.GetInt(&v, "/blob"), 0);
  EXPECT_EQ(v, 0);
  char str[8] = "x";
  ASSERT_EQ(s.GetString(str, sizeof str, "/blob"), 0);
  EXPECT_STREQ(str, "");
  unsigned char back[16] = {};
  size_t len = 0;
  ASSERT_EQ(s.GetBlob(back, sizeof back, "/blob", &len), 0);
  EXPECT_EQ(len, sizeof data);
  EXPECT_EQ(std::memcmp(back, data, sizeof data), 0);
  // Cut to the caller's capacity; a row without a blob counts as absent.
  ASSERT_EQ(s.GetBlob(back, 2, "/blob", &len), 0);
  // A blob cut to the capacity still returns 0, and only the reported length shows how many bytes
  // arrived. This differs from GetString, which has a separate result for a cut.
  EXPECT_EQ(len, 2u);
  ASSERT_EQ(s.SetInt(1, "/noblob"), 0);
  // The row exists but has no blob, and that is -1 here. GetInt and GetString report success with
  // 0 or empty text in the like case.
  EXPECT_EQ(s.GetBlob(back, sizeof back, "/noblob"), -1);
}

// The backend's insert calls need an absent key and its update calls an existing one. Each reports
// -1 otherwise, and a refused insert leaves the stored value alone.
TEST_F(KvStoreTest, BackendInsertAndUpdateNeedTheRightState) {
  HvSqlite db;
  ASSERT_EQ(db.Open(Path("config.db").c_str()), 0);
  char guid[64];
  EXPECT_EQ(db.GetString(guid, sizeof guid, "GUID"), -1);
  EXPECT_EQ(db.UpdateString("g", "GUID"), -1);
  ASSERT_EQ(db.InsertString("0f1e-guid", "GUID"), 0);
  EXPECT_EQ(db.InsertString("other", "GUID"), -1);
  ASSERT_EQ(db.GetString(guid, sizeof guid, "GUID"), 0);
  EXPECT_STREQ(guid, "0f1e-guid");
  EXPECT_EQ(db.UpdateInt(1, "nope"), -1);
  ASSERT_EQ(db.InsertInt64(-5, "n"), 0);
  ASSERT_EQ(db.UpdateUInt64(UINT64_MAX - 1, "n"), 0);
  uint64_t u = 0;
  ASSERT_EQ(db.GetUInt64(&u, "n"), 0);
  EXPECT_EQ(u, UINT64_MAX - 1);
  EXPECT_EQ(db.MigrateVersion(), 0);
  ASSERT_EQ(db.Close(), 0);
  // On a closed store a read returns -1, the same result as for an absent key.
  EXPECT_EQ(db.GetString(guid, sizeof guid, "GUID"), -1);
  // Reopening keeps the data and ignores the existing blob column.
  ASSERT_EQ(db.Open(Path("config.db").c_str()), 0);
  ASSERT_EQ(db.GetString(guid, sizeof guid, "GUID"), 0);
  // The column is already in the file, so asking for it directly fails, although Open has just
  // succeeded on the same file.
  EXPECT_EQ(db.AddBlobColumn(), -1);

  HvSqlite bad;
  // Open creates a missing file but not missing folders, and after the failure the object counts
  // as closed.
  EXPECT_EQ(bad.Open(Path("no/such/folder/x.db").c_str()), -1);
  EXPECT_FALSE(bad.IsOpen());
}

// Array reads return the number of keys found and pack those values at the front of the output.
// The index array tells which requested key each value belongs to.
TEST_F(KvStoreTest, ArrayReadsAndWrites) {
  IPCNVRAM s;
  ASSERT_EQ(s.Open(Path("a.db").c_str()), 0);
  const char* keys[] = {"arr/0", "arr/1", "arr/2"};
  const int32_t ints[] = {10, 11, 12};
  // A count of zero or less is refused as an error, not accepted as an empty write.
  EXPECT_EQ(s.SetIntArray(ints, keys, 0), -1);
  EXPECT_EQ(s.SetIntArray(ints, keys, -1), -1);
  ASSERT_EQ(s.SetIntArray(ints, keys, 3), 0);

  const char* read_keys[] = {"arr/0", "missing", "arr/2"};
  int32_t got[3] = {};
  int32_t idx[3] = {};
  // The middle key is missing, so two values come back: got[1] is 12 and idx[1] is 2, the position
  // of "arr/2" in the request.
  ASSERT_EQ(s.GetIntArray(got, idx, read_keys, 3), 2);
  EXPECT_EQ(got[0], 10);
  EXPECT_EQ(idx[0], 0);
  EXPECT_EQ(got[1], 12);
  EXPECT_EQ(idx[1], 2);

  const int64_t longs[] = {INT64_MAX, -1};
  ASSERT_EQ(s.SetInt64Array(longs, keys, 2), 0);
  int64_t got64[2] = {};
  ASSERT_EQ(s.GetInt64Array(got64, idx, keys, 2), 2);
  EXPECT_EQ(got64[0], INT64_MAX);

  const char* strs[] = {"zero", "one", "two"};
  // Indexed keys are built as prefix, number, slash and name, with numbers from 0: "list0/name",
  // "list1/name", "list2/name".
  ASSERT_EQ(s.SetIndexedStringArray(strs, "list", "name", 3), 0);
  HvStringSlot slots[3];
  ASSERT_EQ(s.GetIndexedStringArray(slots, idx, "list", "name", 3), 3);
  EXPECT_STREQ(slots[2], "two");
  EXPECT_EQ(Raw(s, "list1/name"), "one");

  const unsigned char b0[] = {1, 2};
  const unsigned char b1[] = {3};
  const void* blobs[] = {b0, b1};
  const int32_t lens[] = {2, 1};
  ASSERT_EQ(s.SetBlobArray(blobs, lens, keys, 2), 0);
  int32_t v = 5;
  ASSERT_EQ(s.GetInt(&v, "/arr/0"), 0);
  EXPECT_EQ(v, 0);  // the blob write replaced the row

  ASSERT_EQ(s.SetStringArray(strs, keys, 3), 0);
  ASSERT_EQ(s.GetStringArray(slots, idx, read_keys, 3), 2);
  EXPECT_STREQ(slots[1], "two");
  // These rows hold only text, yet all three count as found, since an integer read of such a row
  // succeeds with 0.
  ASSERT_EQ(s.GetIndexedIntArray(got, idx, "list", "name", 3), 3);
}

// An array write is one transaction: either every entry is stored or none is. The file is prepared
// in a first session, and then a trigger makes one key fail.
TEST_F(KvStoreTest, FailedArrayStatementRollsBackEverything) {
  const std::string path = Path("r.db");
  {
    IPCNVRAM s;
    ASSERT_EQ(s.Open(path.c_str()), 0);
    ASSERT_EQ(s.SetInt(1, "/keep"), 0);
  }
  // The file itself refuses one key, so one statement in the middle fails.
  KvExecRaw(path,
            "CREATE TRIGGER refuse BEFORE INSERT ON HVNVRAM WHEN NEW.HVKEY = 'bad' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  IPCNVRAM s;
  ASSERT_EQ(s.Open(path.c_str()), 0);
  // The order matters: "keep" is an update and "first" an insert, both done before "bad" fails.
  // The rollback has to undo both kinds, so "keep" stays 1 instead of 100 and "first" stays
  // absent.
  const char* keys[] = {"keep", "first", "bad", "last"};
  const int32_t ints[] = {100, 2, 3, 4};
  // RAISE(ABORT) undoes only the failing statement and leaves the transaction open, so the store
  // must roll back the earlier statements itself.
  EXPECT_EQ(s.SetIntArray(ints, keys, 4), -1);
  const char* strs[] = {"a", "b", "c", "d"};
  EXPECT_EQ(s.SetStringArray(strs, keys, 4), -1);
  EXPECT_EQ(s.SetIndexedStringArray(strs, "bad", "", 1), 0);  // "bad0/" is allowed
  // The null key comes second, after a valid one, so "first" must not remain from this call
  // either.
  const char* null_key[] = {"first", nullptr};
  EXPECT_EQ(s.SetIntArray(ints, null_key, 2), -1);

  int32_t v = 0;
  ASSERT_EQ(s.GetInt(&v, "/keep"), 0);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(s.GetInt(&v, "/first"), -1);
  EXPECT_EQ(s.GetInt(&v, "/last"), -1);
  // The connection is usable afterwards (no transaction left open).
  ASSERT_EQ(s.SetIntArray(ints + 1, keys + 1, 1), 0);
  ASSERT_EQ(s.GetInt(&v, "/first"), 0);
  EXPECT_EQ(v, 2);
}

// A new file has no version row, so Setup brings it to the current version. The table checked here
// decides which keys are encrypted on writing and decrypted on reading.
TEST_F(KvStoreTest, SetupOnNewFileEndsAtVersion4WithThePatternTable) {
  IPCNVRAM s;
  SetupApp(s);
  EXPECT_EQ(Version(s), kNvramVersion);
  const NvramKeyTable t = nvram_app_key_table();
  ASSERT_EQ(t.count, 14);
  EXPECT_STREQ(t.rows[13].prefix, "bssid");
  EXPECT_EQ(t.rows[13].operation, kNvramDecryptOnRead);
  EXPECT_EQ(nvram_upgrade_key_table().count, 4);

  // Every encrypting pattern of the table stores cipher text and reads plain.
  const char* secret_keys[] = {"/Offline/Dev0/Password", "/Offline/Dev7/Username", "/Online/Dev2/Password",
                               "/Online/Dev2/Username",  "/login/username",        "/login/password",
                               "/bssid/a1b2/password"};
  for (const char* k : secret_keys) {
    SCOPED_TRACE(k);
    ASSERT_EQ(s.SetString("s3cret pw", k), 0);
    // Skipping the first character drops the slash and gives the key as stored.
    const std::string raw = Raw(s, k + 1);
    // 172 is the Base64 length of a 128-byte cipher block: 43 groups of 4 characters, the last one
    // padded. The length does not depend on the length of the secret.
    EXPECT_EQ(raw.size(), 172u);
    EXPECT_EQ(raw.find("s3cret"), std::string::npos);
    char out[64];
    ASSERT_EQ(s.GetString(out, sizeof out, k), 0);
    EXPECT_STREQ(out, "s3cret pw");
  }
  // Keys outside the table stay plain.
  ASSERT_EQ(s.SetString("visible", "/Offline/Dev0/Name"), 0);
  EXPECT_EQ(Raw(s, "Offline/Dev0/Name"), "visible");
}

TEST_F(KvStoreTest, EncryptedValueLimitsAndCutReads) {
  IPCNVRAM s;
  SetupApp(s);
  const std::string v100(100, 'p');
  ASSERT_EQ(s.SetString(v100.c_str(), "/Offline/Dev0/Password"), 0);
  // Room for 64 characters and the terminator. For a plain value such a cut gives kNvramCut, but
  // for an encrypted one the result is 0, so a caller cannot learn of the cut from it.
  char out65[65];
  // The result is the read's: the decrypted text is cut, the read was whole.
  EXPECT_EQ(s.GetString(out65, sizeof out65, "/Offline/Dev0/Password"), 0);
  EXPECT_EQ(std::string(out65), std::string(64, 'p'));

  // 116 characters is the longest secret that can be stored, because the terminator is encrypted
  // as well and makes it 117 bytes.
  const std::string v116(116, 'q');
  ASSERT_EQ(s.SetString(v116.c_str(), "/Offline/Dev0/Password"), 0);
  char out[200];
  ASSERT_EQ(s.GetString(out, sizeof out, "/Offline/Dev0/Password"), 0);
  EXPECT_EQ(std::string(out), v116);

  // 117 characters no longer fit one block: nothing stored, old value kept.
  EXPECT_EQ(s.SetString(std::string(117, 'r').c_str(), "/Offline/Dev0/Password"), -1);
  ASSERT_EQ(s.GetString(out, sizeof out, "/Offline/Dev0/Password"), 0);
  EXPECT_EQ(std::string(out), v116);
  // The same refusal for a key that had no row: it must not leave an empty or partial one behind.
  EXPECT_EQ(s.SetString(std::string(117, 'r').c_str(), "/Offline/Dev5/Password"), -1);
  EXPECT_EQ(Raw(s, "Offline/Dev5/Password"), "<absent>");
}

TEST_F(KvStoreTest, DecryptionFailureIsReportedNotHidden) {
  const std::string path = Path("appconfig.db");
  {
    IPCNVRAM s;
    SetupApp(s);
    ASSERT_EQ(s.SetString("right", "/login/password"), 0);
    // A plain value where cipher text belongs.
    ASSERT_EQ(s.Backend().SetString("not cipher", "Online/Dev1/Password"), 0);
    char out[32] = "untouched";
    EXPECT_EQ(s.GetString(out, sizeof out, "/Online/Dev1/Password"), -1);
    EXPECT_STREQ(out, "untouched");
  }
  // The same file under another pair cannot be read, and says so.
  IPCNVRAM other;
  // Setup succeeds although the pair does not fit the stored values; the mismatch shows only when
  // one is read. The file is already at version 4, so no upgrade step touches it.
  ASSERT_EQ(other.Setup(path.c_str(), KvKeys().other_pub, KvKeys().other_priv, nullptr), 0);
  char out[32] = "untouched";
  EXPECT_EQ(other.GetString(out, sizeof out, "/login/password"), -1);
  EXPECT_STREQ(out, "untouched");
}

// The key table is applied to each entry of an array, so one call may mix encrypted and plain
// values.
TEST_F(KvStoreTest, EncryptedArrays) {
  IPCNVRAM s;
  SetupApp(s);
  const char* keys[] = {"Offline/Dev0/Password", "Offline/Dev0/Name", "Offline/Dev1/Password"};
  const char* vals[] = {"pw0", "name0", "pw1"};
  ASSERT_EQ(s.SetStringArray(vals, keys, 3), 0);
  EXPECT_EQ(Raw(s, "Offline/Dev0/Password").size(), 172u);
  EXPECT_EQ(Raw(s, "Offline/Dev0/Name"), "name0");
  // One damaged entry is left out of the read, the others come back plain.
  ASSERT_EQ(s.Backend().SetString("garbage", "Offline/Dev0/Password"), 0);
  HvStringSlot slots[3];
  int32_t idx[3];
  // An entry that cannot be decrypted is treated like a missing key: the count drops to 2 and the
  // later values move up, with idx holding 1 and 2.
  ASSERT_EQ(s.GetStringArray(slots, idx, keys, 3), 2);
  EXPECT_STREQ(slots[0], "name0");
  EXPECT_EQ(idx[0], 1);
  EXPECT_STREQ(slots[1], "pw1");
  EXPECT_EQ(idx[1], 2);

  const char* pws[] = {"a", "b"};
  ASSERT_EQ(s.SetIndexedStringArray(pws, "Online/Dev", "Password", 2), 0);
  EXPECT_EQ(Raw(s, "Online/Dev1/Password").size(), 172u);
  ASSERT_EQ(s.GetIndexedStringArray(slots, idx, "Online/Dev", "Password", 2), 2);
  EXPECT_STREQ(slots[1], "b");
  // An entry too long to encrypt fails the whole write.
  const std::string too_long(117, 'x');
  const char* bad[] = {"ok", too_long.c_str()};
  EXPECT_EQ(s.SetIndexedStringArray(bad, "Online/Dev", "Password", 2), -1);
  // "ok" came before the entry that was too long, yet the first row still reads "a", so no part of
  // the failed write was kept.
  ASSERT_EQ(s.GetIndexedStringArray(slots, idx, "Online/Dev", "Password", 1), 1);
  EXPECT_STREQ(slots[0], "a");
}

// Records what the upgrade hands to the device-list side.
class KvRecordingSink : public NvramLegacySink {
 public:
  int AddLegacyDevice(IPCNVRAM& store, int32_t list_kind, int32_t row) override {
    // The key is relative, so this finds the user name only if the upgrade has already made the
    // device's directory current. A readable name also shows that the credentials can be decrypted
    // by then.
    char user[64] = "";
    store.GetString(user, sizeof user, "Username");
    devices.push_back(std::to_string(list_kind) + ":" + std::to_string(row) + ":" + store.Directory() + ":" + user);
    // The call is recorded before the failure is returned, so a test can check what was offered
    // even when the import fails.
    return fail_devices ? -1 : 0;
  }
  int SaveLegacyDevices(IPCNVRAM&) override {
    ++saves;
    return 0;
  }
  bool IsStalePreviewWindow(int64_t device_id, int32_t channel_id) override {
    windows.push_back(std::to_string(device_id) + "/" + std::to_string(channel_id));
    return device_id == stale_device && channel_id == stale_channel;
  }
  std::vector<std::string> devices;
  std::vector<std::string> windows;
  int saves = 0;
  bool fail_devices = false;
  // With both defaults at -1, no window with ordinary ids is called stale unless a test names one.
  int64_t stale_device = -1;
  int32_t stale_channel = -1;
};

// The credential step runs for every version below 4 and for a missing version row. The preview
// window step runs only when the version is missing or below 3.
TEST_F(KvStoreTest, UpgradeRunsTheStepsTheStoredVersionAsks) {
  struct Case {
    const char* name;
    int32_t version;  // -1: no version row
    bool step0;       // plain credential encrypted (by every upgrade)
    bool step2;       // preview windows looked at
  };
  const Case cases[] = {
      {"no version", -1, true, true}, {"negative", -3, true, true},   {"version 2", 2, true, true},
      {"version 3", 3, true, false},  {"version 4", 4, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path("appconfig.db");
    {
      HvSqlite db;
      ASSERT_EQ(db.Open(path.c_str()), 0);
      if (c.version != -1) {
        ASSERT_EQ(db.SetInt(c.version, "APPNVRAMVersion"), 0);
      }
      ASSERT_EQ(db.SetString("admin", "Offline/Dev3/Username"), 0);
      // Both windows use device 77 but different channels, 9 and 1, so only window 3 fits the pair
      // set as stale. Their numbers share the digit 3 to catch a deletion by bare prefix.
      ASSERT_EQ(db.SetInt64(77, "online/previewwindow3/deviceId"), 0);
      ASSERT_EQ(db.SetInt(9, "online/previewwindow3/channelId"), 0);
      ASSERT_EQ(db.SetInt64(77, "online/previewwindow30/deviceId"), 0);
      ASSERT_EQ(db.SetInt(1, "online/previewwindow30/channelId"), 0);
    }
    KvRecordingSink sink;
    sink.stale_device = 77;
    sink.stale_channel = 9;
    IPCNVRAM s;
    SetupApp(s, &sink);
    EXPECT_EQ(Version(s), c.version >= 4 ? c.version : kNvramVersion);
    const std::string raw = Raw(s, "Offline/Dev3/Username");
    // A length of 172 means encrypted. At version 4 the plain text is left as it is, since no step
    // runs any more.
    EXPECT_EQ(raw.size() == 172u, c.step0) << raw;
    if (c.step0) {
      char out[32];
      ASSERT_EQ(s.GetString(out, sizeof out, "/Offline/Dev3/Username"), 0);
      EXPECT_STREQ(out, "admin");
    }
    EXPECT_TRUE(sink.devices.empty());  // not a dev.db path
    EXPECT_EQ(sink.windows.size(), c.step2 ? 2u : 0u);
    // Window 3 is stale; deleting it keeps window 30.
    EXPECT_NE(Raw(s, "online/previewwindow30/deviceId"), "<absent>");
    int32_t ch = 0;
    // The channel row must be gone exactly when the window step ran, and must still be readable
    // when it did not.
    EXPECT_EQ(s.GetInt(&ch, "/online/previewwindow3/channelId") == 0, !c.step2);
    // The next case uses the same path, so the store is closed and its file removed first.
    // Otherwise that case would start from rows already upgraded.
    s.Close();
    kvfs::remove(path);
  }
}

TEST_F(KvStoreTest, FailedStepLeavesTheVersionAndARerunIsHarmless) {
  // The file name matters: for dev.db the upgrade offers the stored devices to the sink, which it
  // does not do for appconfig.db.
  const std::string path = Path("dev.db");
  {
    HvSqlite db;
    ASSERT_EQ(db.Open(path.c_str()), 0);
    ASSERT_EQ(db.SetString("admin", "Offline/Dev0/Username"), 0);
    ASSERT_EQ(db.SetString("pw", "Offline/Dev0/Password"), 0);
    ASSERT_EQ(db.SetString("cloud", "Online/Dev2/Username"), 0);
    // A stored credential too long to encrypt cannot stay in clear.
    ASSERT_EQ(db.SetString(std::string(150, 'L').c_str(), "Online/Dev4/Password"), 0);
  }
  {
    KvRecordingSink sink;
    sink.fail_devices = true;
    IPCNVRAM s;
    // A failed import does not make Setup fail. The store is open and usable, and the missing
    // version row makes the next Setup repeat the upgrade.
    ASSERT_EQ(s.Setup(path.c_str(), KvKeys().pub, KvKeys().priv, &sink), 0);
    EXPECT_EQ(Version(s), -1);  // the version row was not written
    // Dev4 held only the over-long value, so no row is left to import.
    ASSERT_EQ(sink.devices.size(), 2u);
    // The parts are list kind, row number, current directory and user name. Offline devices come
    // as kind 1 and online ones as kind 0, and the row number is the one in the directory name.
    EXPECT_EQ(sink.devices[0], "1:0:Offline/Dev0:admin");
    EXPECT_EQ(sink.devices[1], "0:2:Online/Dev2:cloud");
    EXPECT_EQ(Raw(s, "Online/Dev4/Password"), "<absent>");
    // The import moves through the device directories, so it has to go back to the empty one even
    // after a failure. If not, the application's relative keys would land under a device.
    EXPECT_STREQ(s.Directory(), "");
  }
  // Step 0 runs again over values it already encrypted and leaves them be.
  KvRecordingSink sink;
  IPCNVRAM s;
  ASSERT_EQ(s.Setup(path.c_str(), KvKeys().pub, KvKeys().priv, &sink), 0);
  EXPECT_EQ(Version(s), kNvramVersion);
  EXPECT_EQ(sink.saves, 1);
  char out[32];
  // An encrypted value has 172 characters, over the limit of 116. If the second run took it for
  // plain text, it would drop it as too long, so this read proves that it was recognised.
  ASSERT_EQ(s.GetString(out, sizeof out, "/Offline/Dev0/Password"), 0);
  EXPECT_STREQ(out, "pw");
  ASSERT_EQ(s.GetString(out, sizeof out, "/Online/Dev2/Username"), 0);
  EXPECT_STREQ(out, "cloud");
}

// Writes string rows (and the version row, unless -1) straight into the
// file, as an older version left them.
void KvSeed(const std::string& path, int32_t version, std::initializer_list<std::pair<const char*, std::string>> rows) {
  // The backend is used directly, so the values go in unencrypted and no upgrade runs. The
  // connection belongs to this function and is gone before the caller opens the store.
  HvSqlite db;
  ASSERT_EQ(db.Open(path.c_str()), 0);
  if (version != -1) {
    ASSERT_EQ(db.SetInt(version, "APPNVRAMVersion"), 0);
  }
  for (const auto& r : rows) ASSERT_EQ(db.SetString(r.second.c_str(), r.first), 0) << r.first;
}

TEST_F(KvStoreTest, EveryUpgradeEncryptsEachCredentialTheTableNames) {
  // Version 3 skips the preview window step, which leaves the credential sweep as the part under
  // test.
  KvSeed(Path("appconfig.db"), 3,
         {{"login/username", "user"},
          {"login/password", "pw"},
          {"bssidAA/password", "wifi"},
          {"bssidAA/name", "name"},       // no secret
          {"Login/password", "pw"},       // another key: case counts
          {"my/login/password", "pw"}});  // does not begin with the prefix
  IPCNVRAM s;
  SetupApp(s);
  EXPECT_EQ(Version(s), kNvramVersion);
  for (const char* key : {"login/username", "login/password", "bssidAA/password"}) {
    EXPECT_EQ(Raw(s, key).size(), 172u) << key;
  }
  EXPECT_EQ(Raw(s, "bssidAA/name"), "name");
  EXPECT_EQ(Raw(s, "Login/password"), "pw");
  EXPECT_EQ(Raw(s, "my/login/password"), "pw");
  char out[32];
  ASSERT_EQ(s.GetString(out, sizeof out, "/bssidAA/password"), 0);
  EXPECT_STREQ(out, "wifi");
}

// A store written under another installation's pair: its cipher blocks are
// not plain text, so the sweep keeps them byte for byte (never re-encrypted,
// never removed as too long); the plain credential beside them is encrypted.
TEST_F(KvStoreTest, CredentialsOfAnotherPairAreKeptAsStored) {
  char user_block[kRsaB64Size];
  char password_block[kRsaB64Size];
  // The length 6 covers the five letters and the terminator, the form in which the store encrypts
  // its own values, so the decrypted bytes are a complete string.
  ASSERT_EQ(rsa_public_encrypt_b64(KvKeys().other_pub, "admin", 6, user_block), 172);
  ASSERT_EQ(rsa_public_encrypt_b64(KvKeys().other_pub, "secret", 7, password_block), 172);
  const std::string path = Path("appconfig.db");
  KvSeed(path, 2,
         {{"Online/Dev1/Username", user_block},
          {"Online/Dev1/Password", password_block},
          {"Offline/Dev2/Password", "plain"}});
  {
    IPCNVRAM s;
    SetupApp(s);
    // Blocks that this pair cannot read do not hold the upgrade back; the version still advances.
    EXPECT_EQ(Version(s), kNvramVersion);
    EXPECT_EQ(Raw(s, "Online/Dev1/Username"), user_block);
    EXPECT_EQ(Raw(s, "Online/Dev1/Password"), password_block);
    char out[32] = "untouched";
    EXPECT_EQ(s.GetString(out, sizeof out, "/Online/Dev1/Password"), -1);  // not ours to read
    EXPECT_STREQ(out, "untouched");
    ASSERT_EQ(Raw(s, "Offline/Dev2/Password").size(), 172u);
    ASSERT_EQ(s.GetString(out, sizeof out, "/Offline/Dev2/Password"), 0);
    EXPECT_STREQ(out, "plain");
  }
  // The pair that wrote them still reads them.
  IPCNVRAM other;
  // The file now holds values under both pairs. It is at version 4, so this Setup runs no sweep,
  // and each pair can read just the values it encrypted.
  ASSERT_EQ(other.Setup(path.c_str(), KvKeys().other_pub, KvKeys().other_priv, nullptr), 0);
  char out[32];
  ASSERT_EQ(other.GetString(out, sizeof out, "/Online/Dev1/Username"), 0);
  EXPECT_STREQ(out, "admin");
  ASSERT_EQ(other.GetString(out, sizeof out, "/Online/Dev1/Password"), 0);
  EXPECT_STREQ(out, "secret");
}

TEST_F(KvStoreTest, WithoutAKeyPairSecretsAreRefusedAndTheUpgradeWaits) {
  const std::string path = Path("appconfig.db");
  // One value could be encrypted and the other is over the limit, so a sweep with a pair would
  // rewrite the first and remove the second. Without a pair both must stay.
  KvSeed(path, -1, {{"Offline/Dev0/Username", "admin"}, {"Online/Dev4/Password", std::string(150, 'L')}});
  {
    KvRecordingSink sink;
    IPCNVRAM s;
    // Passing neither key is allowed and gives an open store without a pair. The version row stays
    // unwritten, so the upgrade remains due.
    ASSERT_EQ(s.Setup(path.c_str(), nullptr, nullptr, &sink), 0);
    EXPECT_FALSE(s.HasKeyPair());
    EXPECT_EQ(Version(s), -1);
    EXPECT_TRUE(sink.windows.empty());
    // Nothing was rewritten or removed, and no secret is written in clear.
    EXPECT_EQ(Raw(s, "Offline/Dev0/Username"), "admin");
    EXPECT_EQ(Raw(s, "Online/Dev4/Password").size(), 150u);
    EXPECT_EQ(s.SetString("pw", "/login/password"), -1);
    EXPECT_EQ(Raw(s, "login/password"), "<absent>");
    const char* keys[] = {"bssidAA/password"};
    const char* vals[] = {"pw"};
    // The array write follows the same rule as the single write: a key that the table marks for
    // encryption is refused.
    EXPECT_EQ(s.SetStringArray(vals, keys, 1), -1);
    EXPECT_EQ(Raw(s, "bssidAA/password"), "<absent>");
    char out[32] = "untouched";
    // The row holds readable text, but its key calls for decryption, so the read fails instead of
    // handing out the unencrypted value.
    EXPECT_EQ(s.GetString(out, sizeof out, "/Offline/Dev0/Username"), -1);
    EXPECT_STREQ(out, "untouched");
    // Other settings are kept as ever.
    EXPECT_EQ(s.SetString("plain", "/win/name"), 0);
    EXPECT_EQ(Raw(s, "win/name"), "plain");
  }
  // One key without the other is no key pair either: refused.
  IPCNVRAM half;
  EXPECT_EQ(half.Setup(path.c_str(), KvKeys().pub, nullptr, nullptr), -1);
  // With the pair, the next set-up upgrades.
  IPCNVRAM s;
  SetupApp(s);
  EXPECT_EQ(Version(s), kNvramVersion);
  EXPECT_EQ(Raw(s, "Offline/Dev0/Username").size(), 172u);
}

TEST_F(KvStoreTest, StoreFilesAreTheOwnersAlone) {
  const kvfs::perms rw = kvfs::perms::owner_read | kvfs::perms::owner_write;
  const std::string fresh = Path("config.db");
  {
    HvSqlite db;
    ASSERT_EQ(db.Open(fresh.c_str()), 0);
    ASSERT_EQ(db.SetString("guid", "GUID"), 0);
    // The side files of SQLite's write-ahead log exist while the database is in use, so the check
    // has to run before the connection closes.
    for (const std::string& p : {fresh, fresh + "-wal", fresh + "-shm"}) {
      ASSERT_TRUE(kvfs::exists(p)) << p;
      EXPECT_EQ(kvfs::status(p).permissions() & kvfs::perms::mask, rw) << p;
    }
  }
  // Wider rights of an existing store and its side files are narrowed at open.
  const kvfs::perms wide = rw | kvfs::perms::group_read | kvfs::perms::others_read;
  const std::string old = Path("appconfig.db");
  // Creating a table makes SQLite write the file, so a real database with wide rights is there
  // before the store opens it.
  KvExecRaw(old, "CREATE TABLE t(x)");
  // Empty side files are made by hand so that they too exist with wide rights beforehand. Rights
  // applied only to newly created files would miss them.
  for (const std::string& p : {old + "-wal", old + "-shm"}) std::ofstream(p).close();
  for (const std::string& p : {old, old + "-wal", old + "-shm"}) kvfs::permissions(p, wide);
  HvSqlite db;
  ASSERT_EQ(db.Open(old.c_str()), 0);
  ASSERT_EQ(db.SetInt(1, "k"), 0);
  for (const std::string& p : {old, old + "-wal", old + "-shm"}) {
    ASSERT_TRUE(kvfs::exists(p)) << p;
    EXPECT_EQ(kvfs::status(p).permissions() & kvfs::perms::mask, rw) << p;
  }
  // A link in the store's place is refused.
  kvfs::create_symlink(old, Path("linked.db"));
  HvSqlite linked;
  // The link points to a store that opens under its own name, so the refusal is due to the link
  // itself.
  EXPECT_EQ(linked.Open(Path("linked.db").c_str()), -1);
}

TEST_F(KvStoreTest, SetupRefusesWhatItCannotOpen) {
  IPCNVRAM s;
  EXPECT_EQ(s.Setup(Path("missing/appconfig.db").c_str(), KvKeys().pub, KvKeys().priv, nullptr), -1);
  EXPECT_EQ(s.Setup(nullptr, KvKeys().pub, KvKeys().priv, nullptr), -1);
  // 700 characters is more than the 640 bytes this file gives a public key. The path in this call
  // is good, so the key alone causes the refusal.
  const std::string huge(700, 'k');
  EXPECT_EQ(s.Setup(Path("appconfig.db").c_str(), huge.c_str(), KvKeys().priv, nullptr), -1);
  // Checked after the last call, whose path could have been opened: a refused Setup must not leave
  // the backend open.
  EXPECT_FALSE(s.Backend().IsOpen());
}

// Four threads use one store object without a lock of their own, so the store has to order the
// calls itself.
TEST_F(KvStoreTest, ConcurrentWritersShareOneStore) {
  IPCNVRAM s;
  SetupApp(s);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The thread number is captured by value because the loop changes it while the threads run.
    // The store is captured by reference and outlives them, since they are joined below.
    threads.emplace_back([&s, t] {
      for (int i = 0; i < 25; ++i) {
        const std::string key = "/t" + std::to_string(t) + "/k" + std::to_string(i);
        EXPECT_EQ(s.SetInt(t * 100 + i, key.c_str()), 0);
        // True for i = 0, 5, 10, 15 and 20, so the shared key gets 20 encrypted writes among the
        // 100 integer writes.
        if (i % 5 == 0) {
          const std::string pw = "/login/password";
          EXPECT_EQ(s.SetString("pw", pw.c_str()), 0);
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t) {
    // The closing slash limits the count to one thread's keys. A total of 25 for each shows that
    // no write was lost.
    EXPECT_EQ(s.Exists(("/t" + std::to_string(t) + "/").c_str()), 25);
  }
  char out[16];
  // Which thread wrote last is open, but all wrote the same text, so any complete write decrypts
  // to "pw".
  ASSERT_EQ(s.GetString(out, sizeof out, "/login/password"), 0);
  EXPECT_STREQ(out, "pw");
}

}  // namespace
