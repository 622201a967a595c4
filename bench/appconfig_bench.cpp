// The settings store (HvSqlite, as appconfig.db is opened) against raw SQLite on
// the same table with the same settings, the same statements and the same
// transactions: single reads, single writes (one transaction each, the store's
// upsert) and batched writes (one transaction, the store's replace).
// Goal: at least 0.9x of raw SQLite. Reported, never asserted.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "devicemodel/hv_sqlite.h"

namespace {

// Each timed iteration walks all 256 keys, so a reported time covers 256 reads or writes, not one.
// Both sides of a pair share this count, which keeps their ratio meaningful.
constexpr int kKeys = 256;

// The process id keeps two runs at the same time apart, and the name keeps the benchmarks of one
// run apart. An empty TMPDIR counts as unset.
std::string bench_path(const char* name) {
  const char* tmp = getenv("TMPDIR");
  return std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/" + name + "-" + std::to_string(getpid());
}

// In WAL mode SQLite keeps two more files beside the database. They go with it, because a leftover
// log could be taken for part of a new database at the same path. A file that does not exist is
// passed over.
void remove_db(const std::string& p) {
  for (const char* suffix : {"", "-wal", "-shm"}) std::remove((p + suffix).c_str());
}

std::vector<std::string> keys() {
  std::vector<std::string> k;
  for (int i = 0; i < kKeys; ++i) k.push_back("/dev" + std::to_string(i) + "/channel0/upgradeRemind");
  return k;
}

struct Store {
  explicit Store(const char* name) : path(bench_path(name)) {
    remove_db(path);
    db.Open(path.c_str());
  }
  ~Store() {
    // Closed before the files go, so that no open connection is left on deleted files.
    db.Close();
    remove_db(path);
  }
  std::string path;
  HvSqlite db;
};

struct Raw {
  explicit Raw(const char* name) : path(bench_path(name)) {
    remove_db(path);
    {
      // The table must exist before the statements below are prepared, since preparing against an
      // unknown table fails. The block ends this store's life before the raw connection opens.
      HvSqlite maker;  // the same table
      maker.Open(path.c_str());
    }
    sqlite3_open(path.c_str(), &db);
    // The journal mode is kept in the database file, but synchronous belongs to the connection and
    // has to be set on this one.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db, "SELECT IntValue FROM HVNVRAM WHERE HVKEY = ?1", -1, &get, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO HVNVRAM(HVKEY, IntValue) VALUES(?1, ?2) "
                       "ON CONFLICT(HVKEY) DO UPDATE SET IntValue = excluded.IntValue",
                       -1, &set, nullptr);
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO HVNVRAM(HVKEY, IntValue) VALUES(?1, ?2)", -1, &replace, nullptr);
  }
  ~Raw() {
    // Statements go first: sqlite3_close refuses a connection that still has unfinalized ones and
    // leaves it open.
    sqlite3_finalize(get);
    sqlite3_finalize(set);
    sqlite3_finalize(replace);
    sqlite3_close(db);
    remove_db(path);
  }
  // The store's single write (SetInt).
  void Set(const std::string& k, int v) { Step(set, k, v); }
  // The store's batched write (SetIntArray).
  void Replace(const std::string& k, int v) { Step(replace, k, v); }
  // SQLITE_STATIC makes SQLite keep the pointer without copying, so k must live through the step.
  // The reset makes the statement ready for the next bind, which would otherwise be refused.
  static void Step(sqlite3_stmt* st, const std::string& k, int v) {
    sqlite3_bind_text(st, 1, k.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_int(st, 2, v);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  int Get(const std::string& k) {
    sqlite3_bind_text(get, 1, k.c_str(), -1, SQLITE_STATIC);
    // The value is read before the reset, which ends the row. A missing key gives -1, which the
    // read benchmark never stores (its values are 0 to 255).
    int v = sqlite3_step(get) == SQLITE_ROW ? sqlite3_column_int(get, 0) : -1;
    sqlite3_reset(get);
    return v;
  }
  std::string path;
  sqlite3* db = nullptr;
  sqlite3_stmt* get = nullptr;
  sqlite3_stmt* set = nullptr;
  sqlite3_stmt* replace = nullptr;
};

void BM_StoreRead(benchmark::State& state) {
  Store s("appconfig-read");
  const auto k = keys();
  // Filled before the timed loop, so that every read finds a row: "/dev3/channel0/upgradeRemind"
  // holds 3.
  for (int i = 0; i < kKeys; ++i) s.db.SetInt(i, k[i].c_str());
  for (auto _ : state) {
    for (int i = 0; i < kKeys; ++i) {
      int32_t v = 0;
      s.db.GetInt(&v, k[i].c_str());
      benchmark::DoNotOptimize(v);
    }
  }
}
BENCHMARK(BM_StoreRead);

void BM_RawRead(benchmark::State& state) {
  Raw r("appconfig-raw-read");
  const auto k = keys();
  for (int i = 0; i < kKeys; ++i) r.Set(k[i], i);
  for (auto _ : state) {
    for (int i = 0; i < kKeys; ++i) benchmark::DoNotOptimize(r.Get(k[i]));
  }
}
BENCHMARK(BM_RawRead);

void BM_StoreWrite(benchmark::State& state) {
  Store s("appconfig-write");
  const auto k = keys();
  // Runs on across iterations so that each write changes the stored value: the first key gets 1,
  // then 257, then 513.
  int n = 0;
  for (auto _ : state) {
    for (int i = 0; i < kKeys; ++i) s.db.SetInt(++n, k[i].c_str());
  }
}
BENCHMARK(BM_StoreWrite);

void BM_RawWrite(benchmark::State& state) {
  Raw r("appconfig-raw-write");
  const auto k = keys();
  int n = 0;
  for (auto _ : state) {
    for (int i = 0; i < kKeys; ++i) r.Set(k[i], ++n);  // autocommit: one transaction each
  }
}
BENCHMARK(BM_RawWrite);

void BM_StoreBatch(benchmark::State& state) {
  Store s("appconfig-batch");
  const auto k = keys();
  // These pointers lead into the strings of k, which must stay unchanged while they are used.
  std::vector<const char*> kp;
  for (const auto& x : k) kp.push_back(x.c_str());
  std::vector<int32_t> v(kKeys, 1);
  for (auto _ : state) s.db.SetIntArray(v.data(), kp.data(), kKeys);
}
BENCHMARK(BM_StoreBatch);

void BM_RawBatch(benchmark::State& state) {
  Raw r("appconfig-raw-batch");
  const auto k = keys();
  for (auto _ : state) {
    // BEGIN suspends autocommit, so the 256 replaces are committed together by COMMIT.
    sqlite3_exec(r.db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < kKeys; ++i) r.Replace(k[i], 1);
    sqlite3_exec(r.db, "COMMIT", nullptr, nullptr, nullptr);
  }
}
BENCHMARK(BM_RawBatch);

}  // namespace

BENCHMARK_MAIN();
