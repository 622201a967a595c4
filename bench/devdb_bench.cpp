// dev.db speed: saving and loading 304 devices with four channels each through
// the store, against raw SQLite writing and reading the same rows (same file
// settings, same hex encoding, one transaction per table). Goal: the store
// within 2x of raw SQLite. Reported, never asserted.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "devicemodel/channel.h"
#include "devicemodel/device.h"
#include "devicemodel/device_list.h"
#include "stores/sql_context.h"
#include "util/encoding.h"

namespace {

constexpr int kDevices = 304;
constexpr int kChannels = 4;

std::string bench_path(const char* name) {
  const char* tmp = getenv("TMPDIR");
  std::string p = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/" + name + "-" + std::to_string(getpid());
  return p;
}

void remove_db(const std::string& p) {
  for (const char* suffix : {"", "-wal", "-shm"}) std::remove((p + suffix).c_str());
}

void fill_list(IPCDEVICELIST* list) {
  for (int i = 0; i < kDevices; ++i) {
    IPCDevice* d = new IPCDevice();
    d->SetDeviceId(1000 + i);
    d->SetState(DEVICE_STATE_CLOUD);
    d->SetAlias("camera");
    d->SetCapabilityComplete(1);
    for (int c = 0; c < kChannels; ++c) {
      IPCChannel* ch = new IPCChannel();
      ch->GetBaseInfo()->channel_id = c;
      d->GetChannelList()->add(ch);
    }
    list->add(d);
  }
}

std::string hex(const void* p, size_t n) {
  std::string s(2 * n + 1, '\0');
  hex_encode_lower(p, n, &s[0]);
  s.resize(2 * n);
  return s;
}

void BM_StoreSave304(benchmark::State& state) {
  const std::string path = bench_path("devdb-store");
  remove_db(path);
  IPCSqlContext store;
  store.Open(path.c_str());
  IPCDEVICELIST list;
  fill_list(&list);
  for (auto _ : state) {
    store.WriteDeviceList(&list);
    store.WriteDeviceCapability(&list);
    store.WriteChannelInfo(&list);
  }
  store.Close();
  remove_db(path);
}
BENCHMARK(BM_StoreSave304)->Unit(benchmark::kMillisecond);

void BM_StoreLoad304(benchmark::State& state) {
  const std::string path = bench_path("devdb-store-load");
  remove_db(path);
  IPCSqlContext store;
  store.Open(path.c_str());
  {
    IPCDEVICELIST list;
    fill_list(&list);
    store.WriteDeviceList(&list);
    store.WriteDeviceCapability(&list);
    store.WriteChannelInfo(&list);
  }
  for (auto _ : state) {
    IPCDEVICELIST loaded;
    store.LoadDeviceList(&loaded);
    store.LoadDeviceCapability(&loaded);
    store.LoadChannelInfo(&loaded);
    benchmark::DoNotOptimize(loaded.count());
  }
  store.Close();
  remove_db(path);
}
BENCHMARK(BM_StoreLoad304)->Unit(benchmark::kMillisecond);

// Raw SQLite: the same tables (made by the store), the same rows.
struct RawDb {
  explicit RawDb(const std::string& p) {
    IPCSqlContext maker;
    maker.Open(p.c_str());
    maker.Close();
    sqlite3_open(p.c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  }
  ~RawDb() { sqlite3_close(db); }
  sqlite3* db = nullptr;
};

void raw_save(sqlite3* db, IPCDEVICELIST* list) {
  sqlite3_stmt* dev = nullptr;
  sqlite3_stmt* cap = nullptr;
  sqlite3_stmt* chn = nullptr;
  sqlite3_prepare_v2(db,
                     "REPLACE INTO IPCDEVICE (DeviceID, Type, HttpPort, "
                     "VideoPort, VoiceCallMode, IP, Alias, "
                     "Username, Password, Mac, State, SSID, QRCode, "
                     "HideInactive, ChannelsHidden, DevModel, AddMode, "
                     "SubType, CloudDeviceID, HttpsSupport) VALUES (?, ?, ?, "
                     "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                     "?, ?, ?, ?)",
                     -1, &dev, nullptr);
  sqlite3_prepare_v2(db,
                     "REPLACE INTO IPCDeviceCapability (DeviceID, "
                     "FirmwareVersion, ModuleSpec, AudioCapability, "
                     "MotorCapability, PTZCapability, ImageCapability, "
                     "SmartDetection, ScaleCapability, "
                     "FishEyeCapability, CommonModuleSpec, LinkageSupportType) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                     "?, ?)",
                     -1, &cap, nullptr);
  sqlite3_prepare_v2(db,
                     "REPLACE INTO IPCChannelInfo (DeviceID, ChannelID, "
                     "ChannelBaseInfo, ModuleSpec, "
                     "MotorCapability, PTZCapability, ImageSwitchConfig, "
                     "AICapability, FishEyeCapability, "
                     "ImageCapability, SmartDetection) VALUES (?, ?, ?, ?, ?, "
                     "?, ?, ?, ?, ?, ?)",
                     -1, &chn, nullptr);
  sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
  for (int32_t i = 0; i < list->count(); ++i) {
    IPCDevice* d = list->get(i);
    sqlite3_reset(dev);
    sqlite3_bind_int64(dev, 1, d->GetDeviceId());
    for (int k = 2; k <= 5; ++k) sqlite3_bind_int(dev, k, 0);
    sqlite3_bind_text(dev, 6, d->GetIP(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(dev, 7, d->GetAlias(), -1, SQLITE_TRANSIENT);
    for (int k = 8; k <= 10; ++k) sqlite3_bind_text(dev, k, "", 0, SQLITE_TRANSIENT);
    sqlite3_bind_int(dev, 11, d->GetState());
    for (int k = 12; k <= 13; ++k) sqlite3_bind_text(dev, k, "", 0, SQLITE_TRANSIENT);
    sqlite3_bind_int(dev, 14, 0);
    sqlite3_bind_text(dev, 15, d->GetChannelsHidden(), 512, SQLITE_TRANSIENT);
    sqlite3_bind_text(dev, 16, "", 0, SQLITE_TRANSIENT);
    sqlite3_bind_int(dev, 17, 0);
    sqlite3_bind_int(dev, 18, 0);
    sqlite3_bind_text(dev, 19, "", 0, SQLITE_TRANSIENT);
    sqlite3_bind_int(dev, 20, 0);
    sqlite3_step(dev);
  }
  sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
  for (int32_t i = 0; i < list->count(); ++i) {
    IPCDevice* d = list->get(i);
    const std::string blocks[] = {hex(d->GetDeviceModuleSpec(), sizeof(ModuleSpec)),
                                  hex(d->GetAudioCapability(), sizeof(AudioCapability)),
                                  hex(d->GetMotorCapability(-1), sizeof(MotorCapability)),
                                  hex(d->GetPTZCapability(-1), sizeof(PTZCapability)),
                                  hex(d->GetImageCapability(-1), sizeof(ImageCapability)),
                                  hex(d->GetSmartDetection(-1), sizeof(SmartDetection)),
                                  hex(d->GetScaleCapability(), sizeof(ScalePair)),
                                  hex(d->GetFishEyeCapability(-1), sizeof(FishEyeCapability))};
    sqlite3_reset(cap);
    sqlite3_bind_int64(cap, 1, d->GetDeviceId());
    sqlite3_bind_text(cap, 2, d->GetFirmwareVersion(), -1, SQLITE_TRANSIENT);
    for (int k = 0; k < 8; ++k)
      sqlite3_bind_text(cap, 3 + k, blocks[k].data(), static_cast<int>(blocks[k].size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(cap, 11, "", 0, SQLITE_TRANSIENT);
    sqlite3_bind_int(cap, 12, 0);
    sqlite3_step(cap);
  }
  sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
  for (int32_t i = 0; i < list->count(); ++i) {
    IPCDevice* d = list->get(i);
    for (int32_t c = 0; c < d->GetChannelList()->count(); ++c) {
      IPCChannel* ch = d->GetChannelList()->get(c);
      const std::string blocks[] = {hex(ch->GetBaseInfo(), sizeof(ChannelBaseInfo)),
                                    hex(ch->GetModuleSpec(), sizeof(ModuleSpec)),
                                    hex(ch->GetMotorCapability(), sizeof(MotorCapability)),
                                    hex(ch->GetPTZCapability(), sizeof(PTZCapability)),
                                    hex(ch->GetImageSwitchConfig(), sizeof(ImageSwitchConfig)),
                                    hex(ch->GetAICapability(), sizeof(AICapability)),
                                    hex(ch->GetFishEyeCapability(), sizeof(FishEyeCapability)),
                                    hex(ch->GetImageCapability(), sizeof(ImageCapability)),
                                    hex(ch->GetSmartDetection(), sizeof(SmartDetection))};
      sqlite3_reset(chn);
      sqlite3_bind_int64(chn, 1, d->GetDeviceId());
      sqlite3_bind_int(chn, 2, ch->GetChannelId());
      for (int k = 0; k < 9; ++k)
        sqlite3_bind_text(chn, 3 + k, blocks[k].data(), static_cast<int>(blocks[k].size()), SQLITE_TRANSIENT);
      sqlite3_step(chn);
    }
  }
  sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
  sqlite3_finalize(dev);
  sqlite3_finalize(cap);
  sqlite3_finalize(chn);
}

void BM_RawSave304(benchmark::State& state) {
  const std::string path = bench_path("devdb-raw");
  remove_db(path);
  {
    RawDb raw(path);
    IPCDEVICELIST list;
    fill_list(&list);
    for (auto _ : state) raw_save(raw.db, &list);
  }
  remove_db(path);
}
BENCHMARK(BM_RawSave304)->Unit(benchmark::kMillisecond);

void BM_RawLoad304(benchmark::State& state) {
  const std::string path = bench_path("devdb-raw-load");
  remove_db(path);
  {
    RawDb raw(path);
    IPCDEVICELIST list;
    fill_list(&list);
    raw_save(raw.db, &list);
    for (auto _ : state) {
      // The same reads: every device row, then per device its capability and
      // channel rows, decoded.
      std::vector<int64_t> ids;
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(raw.db, "SELECT * FROM IPCDEVICE", -1, &st, nullptr);
      while (sqlite3_step(st) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(st, 0));
      sqlite3_finalize(st);
      std::vector<unsigned char> block(1024);
      sqlite3_stmt* cap = nullptr;
      sqlite3_stmt* chn = nullptr;
      sqlite3_prepare_v2(raw.db, "SELECT * FROM IPCDeviceCapability WHERE DeviceID = ?", -1, &cap, nullptr);
      sqlite3_prepare_v2(raw.db, "SELECT * FROM IPCChannelInfo WHERE DeviceID = ?", -1, &chn, nullptr);
      sqlite3_exec(raw.db, "begin", nullptr, nullptr, nullptr);
      for (int64_t id : ids) {
        for (sqlite3_stmt* s : {cap, chn}) {
          sqlite3_reset(s);
          sqlite3_bind_int64(s, 1, id);
          while (sqlite3_step(s) == SQLITE_ROW) {
            for (int c = 2; c < sqlite3_column_count(s); ++c) {
              const char* t = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
              const int n = sqlite3_column_bytes(s, c);
              if (t != nullptr && n / 2 <= static_cast<int>(block.size())) hex_decode_strict(t, n, block.data());
            }
          }
        }
      }
      sqlite3_exec(raw.db, "commit", nullptr, nullptr, nullptr);
      sqlite3_finalize(cap);
      sqlite3_finalize(chn);
      benchmark::DoNotOptimize(ids.size());
    }
  }
  remove_db(path);
}
BENCHMARK(BM_RawLoad304)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
