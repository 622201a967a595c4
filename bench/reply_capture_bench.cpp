// Reply capture: a reply of N values parsed into an engine's value store and the
// values read back, as a request task does; and the value store alone. Reported
// as times per run, never asserted.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "comm/comm_config.h"
#include "comm/internal/comm_method.h"
#include "comm/internal/comm_value_store.h"
#include "comm/hvwcommunication.h"

namespace {

// Times the parsing of a generated device list into an engine's value store, with or without
// reading ids back, and separately times bare set and take calls on a value store. The schema
// table and the reply text are built once before the timed loop, so only capture, optional reading
// and deletion are measured. Each pass files its values under a fresh comm id and deletes them by
// that id.
std::vector<char> CaptureSchemaTable() {
  const char* lines[] = {
      "start comm 1 4 4 4",      "getDeviceList 3 0", "end comm",       "start comm getDeviceList 4 4 4",
      "start group devices 2 1", "deviceId 2 l - -",  "alias 2 c 0 64", "end group devices",
      "end comm getDeviceList"};
  const size_t n = sizeof lines / sizeof lines[0];
  // Nine lines plus one row for the end mark give 10 * 256 = 2560 bytes. The zero fill terminates
  // each copied line, as memcpy below leaves out the terminator.
  std::vector<char> table((n + 1) * 256, '\0');
  for (size_t i = 0; i < n; ++i) std::memcpy(&table[i * 256], lines[i], std::strlen(lines[i]));
  // Four bytes, so the terminator is copied along with the three letters.
  std::memcpy(&table[n * 256], "EOF", 4);
  return table;
}

// N values: N / 2 devices with an id and an alias each.
std::string CaptureReply(int values) {
  std::string json = "{\"errorCode\":0,\"result\":{\"devices\":[";
  // Two values per device: 1000 values make 500 devices, and an odd count would lose its last
  // value.
  for (int i = 0; i < values / 2; ++i) {
    if (i > 0) json += ',';
    json += "{\"deviceId\":" + std::to_string(1000000 + i) + ",\"alias\":\"cam" + std::to_string(i) + "\"}";
  }
  return json + "]}}";
}

// With read_back, the values are also read one by one through the getter.
void RunReplyCapture(benchmark::State& state, bool read_back) {
  const int values = static_cast<int>(state.range(0));
  std::vector<char> table = CaptureSchemaTable();
  CommConfig schema;
  schema.LoadFromMemory(table.data(), nullptr, 256, 0);
  HVWCOMMUNICATION engine;
  engine.Init(&schema, "cloud.example", 443, "");
  engine.SetProtocol(0x40004, 0);
  const std::string reply = CaptureReply(values);
  for (auto _ : state) {
    CommMethod m{};
    m.commId = HVWCOMMUNICATION::NewCommID();
    m.iRequestCommNum = 1;
    m.comms[0] = schema.GetCommIndex("getDeviceList");
    if (engine.ParseResponse(reply.c_str(), &m) != 0) state.SkipWithError("capture failed");
    int64_t id = 0;
    // Reads one id per device and no alias, so 1000 captured values mean 500 getter calls.
    for (int i = 0; read_back && i < values / 2; ++i) {
      engine.GetValueLongInGroupByIndex(&id, i, "deviceId", "devices", m.commId, "getDeviceList");
    }
    // Deletion is inside the timed loop and keeps the store from growing from pass to pass.
    engine.ReplyStore()->DeleteCommValues(m.commId);
  }
  state.SetItemsProcessed(state.iterations() * values);
}
void BM_ReplyCapture(benchmark::State& state) { RunReplyCapture(state, false); }
void BM_ReplyCaptureAndRead(benchmark::State& state) { RunReplyCapture(state, true); }
BENCHMARK(BM_ReplyCapture)->Arg(1000)->Arg(10000)->Arg(60000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplyCaptureAndRead)->Arg(1000)->Arg(10000)->Arg(60000)->Unit(benchmark::kMillisecond);

void BM_ValueStoreSetThenTake(benchmark::State& state) {
  const int values = static_cast<int>(state.range(0));
  CommValuePage store;
  for (auto _ : state) {
    for (int i = 0; i < values; ++i) {
      CommValueTag t;
      t.iCommIdx = 0;
      t.iKeyIdx = 1;
      t.iInstanceIdx = i;
      store.SetInt(7, i, t);
    }
    int32_t v = 0;
    // The tags must match those of the first loop field by field, under the same id 7, to reach
    // the values just set.
    for (int i = 0; i < values; ++i) {
      CommValueTag t;
      t.iCommIdx = 0;
      t.iKeyIdx = 1;
      t.iInstanceIdx = i;
      store.TakeInt(7, &v, t);
    }
  }
  // A set and its take count as one item, so the rate is in pairs.
  state.SetItemsProcessed(state.iterations() * values);
}
BENCHMARK(BM_ValueStoreSetThenTake)->Arg(1000)->Arg(60000)->Arg(250000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
