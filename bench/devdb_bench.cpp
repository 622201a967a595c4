// dev.db speed: saving and loading 304 devices with four channels each through
// the store, against raw SQLite writing and reading the same rows (same file
// settings, same statements, the same texts bound, same hex encoding, one
// transaction per table); the raw load builds the same device and channel
// records the store builds. Goal: the store within 2x of raw SQLite. Reported,
// never asserted.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "allocator_settings.h"
#include "devicemodel/channel.h"
#include "devicemodel/device.h"
#include "devicemodel/device_list.h"
#include "stores/sql_context.h"
#include "util/encoding.h"

namespace {

// Times four cases on throwaway database files: save and load through IPCSqlContext, and the same
// two written by hand on the SQLite C interface. Every case starts by removing its file and ends
// by removing it again, so rows from one never reach another. The save cases build one device list
// up front and write it on every pass; the load cases write it once, untimed, then read it into an
// empty list on every pass. The raw side depends on the store for its tables, because RawDb opens
// the file through the store before opening it itself. In raw_load the device rows must be read
// first, since the capability and channel queries are driven by the ids already in the list.
constexpr int kDevices = 304;
constexpr int kChannels = 4;

// An unset or empty TMPDIR falls back to /tmp. The process id keeps two runs at the same time off
// each other's file: name devdb-raw in process 4321 gives /tmp/devdb-raw-4321.
std::string bench_path(const char* name) {
  const char* tmp = getenv("TMPDIR");
  std::string p = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/" + name + "-" + std::to_string(getpid());
  return p;
}

// In WAL mode SQLite keeps -wal and -shm files beside the database. They go together with it,
// since a leftover log must not be paired with a new database of the same name. The result of the
// removal is ignored, so a missing file is fine and this can run before the first open.
void remove_db(const std::string& p) {
  for (const char* suffix : {"", "-wal", "-shm"}) std::remove((p + suffix).c_str());
}

// Appends devices with ids 1000 to 1303, each with channels 0 to 3, which makes 1216 channel rows.
// The device ids differ because both the capability and the channel rows are found again by device
// id alone.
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

// Returns two digits per byte, without a terminator in the length. The buffer has one byte more
// than the digits need, and the resize cuts it off: 3 bytes use a buffer of 7 and return 6
// characters.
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
  // The list and the open store are reused, so a pass measures only the three writes. From the
  // second pass on, the same device ids are written again over a file that already holds them.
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
    // This list only seeds the file. Its scope ends before the timed loop, so the loads below
    // depend on what was stored and not on these records.
    IPCDEVICELIST list;
    fill_list(&list);
    store.WriteDeviceList(&list);
    store.WriteDeviceCapability(&list);
    store.WriteChannelInfo(&list);
  }
  for (auto _ : state) {
    // A new list on every pass keeps devices from piling up over the passes. Its construction and
    // destruction fall inside the timed loop, as they do in BM_RawLoad304, so the two figures
    // carry the same extra work.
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
    // Opening through the store creates the tables that the raw statements name. It is closed
    // again before the raw connection opens, so the two never hold the file together.
    IPCSqlContext maker;
    maker.Open(p.c_str());
    maker.Close();
    sqlite3_open(p.c_str(), &db);
    // WAL mode is recorded in the database file, but the synchronous setting belongs to a
    // connection and has to be given again on this one.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  }
  ~RawDb() { sqlite3_close(db); }
  sqlite3* db = nullptr;
};

// Writes the list in three passes, one for each table. The statements are prepared once per call
// and reused for all rows, so their preparation is part of the measured time.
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
  // Without an explicit transaction every REPLACE would commit by itself, giving 304 commits for
  // this table instead of one.
  sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
  for (int32_t i = 0; i < list->count(); ++i) {
    IPCDevice* d = list->get(i);
    const char* hidden = d->GetChannelsHidden();
    // A statement that has been stepped must be reset before it takes new values. Reset keeps the
    // old bindings, so every parameter is bound again for each device.
    sqlite3_reset(dev);
    sqlite3_bind_int64(dev, 1, d->GetDeviceId());
    sqlite3_bind_int(dev, 2, d->GetType());
    sqlite3_bind_int(dev, 3, d->GetHttpPort());
    sqlite3_bind_int(dev, 4, d->GetBaseInfo()->VideoPort);
    // For sub type 4 the column holds the mode flipped: 0 is stored as 1 and 1 as 0. raw_load
    // applies the same formula, so both values come back unchanged; a mode of 2 would be stored as
    // 1 and read back as 0.
    sqlite3_bind_int(dev, 5, d->GetSubType() == 4 ? (d->GetVoiceCallMode() + 1) % 2 : d->GetVoiceCallMode());
    sqlite3_bind_text(dev, 6, d->GetIP(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(dev, 7, d->GetAlias(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(dev, 8, "", 0, SQLITE_TRANSIENT);
    sqlite3_bind_text(dev, 9, "", 0, SQLITE_TRANSIENT);
    sqlite3_bind_text(dev, 10, d->GetMac(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(dev, 11, d->GetState());
    sqlite3_bind_text(dev, 12, d->GetWlanApInfo()->ssid, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(dev, 13, d->GetQRCode(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(dev, 14, d->GetHideInactiveWord());
    // The length is bounded by the array size, so a text that fills the whole array without a
    // terminator is not read past its end.
    sqlite3_bind_text(dev, 15, hidden, static_cast<int>(strnlen(hidden, kChannelsHiddenLen)), SQLITE_TRANSIENT);
    sqlite3_bind_text(dev, 16, d->GetDevModel(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(dev, 17, d->GetAddMode());
    sqlite3_bind_int(dev, 18, d->GetSubType());
    sqlite3_bind_text(dev, 19, d->GetCloudDeviceId(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(dev, 20, d->GetHttpsSupport());
    sqlite3_step(dev);
  }
  sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
  for (int32_t i = 0; i < list->count(); ++i) {
    IPCDevice* d = list->get(i);
    // The order here must follow the columns ModuleSpec to FishEyeCapability in the statement,
    // because the loop below binds by position. The text length is twice the structure size, and
    // decode_block relies on that to recognize a block of the right layout.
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
    // Block k goes to parameter 3 + k, so the eight blocks fill parameters 3 to 10 and leave 11
    // and 12 for the two values bound after the loop.
    for (int k = 0; k < 8; ++k)
      sqlite3_bind_text(cap, 3 + k, blocks[k].data(), static_cast<int>(blocks[k].size()), SQLITE_TRANSIENT);
    // A device that is not multi-channel gets an empty text, which decode_block skips on loading,
    // so the block in the new record keeps its initial content.
    const std::string common = d->IsMultiChannel() ? hex(d->GetCommonModuleSpec(), sizeof(ModuleSpec)) : std::string();
    sqlite3_bind_text(cap, 11, common.data(), static_cast<int>(common.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(cap, 12, d->GetLinkageSupportType());
    sqlite3_step(cap);
  }
  sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
  for (int32_t i = 0; i < list->count(); ++i) {
    IPCDevice* d = list->get(i);
    for (int32_t c = 0; c < d->GetChannelList()->count(); ++c) {
      IPCChannel* ch = d->GetChannelList()->get(c);
      // Same rule as for the device blocks: the order follows the columns from ChannelBaseInfo on,
      // and the nine entries fill parameters 3 to 11.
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
    // The inner scope closes the raw connection before remove_db deletes the file and its
    // companions.
    RawDb raw(path);
    IPCDEVICELIST list;
    fill_list(&list);
    for (auto _ : state) raw_save(raw.db, &list);
  }
  remove_db(path);
}
BENCHMARK(BM_RawSave304)->Unit(benchmark::kMillisecond);

// Turns a NULL column into an empty text, so callers can read the first character or pass the
// pointer on without a check. The pointer belongs to SQLite and holds only until the statement is
// stepped, reset or finalized.
const char* text_of(sqlite3_stmt* st, int c) {
  const unsigned char* t = sqlite3_column_text(st, c);
  return t != nullptr ? reinterpret_cast<const char*>(t) : "";
}

// Decodes a stored block the way the store does: an empty text leaves it, a
// text of the wrong length or not hex zeroes it.
void decode_block(sqlite3_stmt* st, int c, void* block, size_t size) {
  if (sqlite3_column_type(st, c) == SQLITE_NULL) return;
  const char* t = text_of(st, c);
  // The byte count is asked for after the text, so it is the length of that UTF-8 text.
  const size_t n = static_cast<size_t>(sqlite3_column_bytes(st, c));
  if (n == 0) return;
  // The length is tested first, so decoding runs only when the result fits the block exactly: a
  // 4-byte block needs 8 digits, and 6 digits zero it without decoding. The memset also clears
  // whatever a failed decode may have written.
  if (n != 2 * size || hex_decode_strict(t, n, static_cast<unsigned char*>(block)) != 0) memset(block, 0, size);
}

// The store's three loads by hand: one record per device row with the same
// fields set, its capability blocks decoded into it, one channel record per
// channel row.
void raw_load(sqlite3* db, IPCDEVICELIST* list) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT DeviceID, Type, HttpPort, VideoPort, HideInactive, State, AddMode, SubType, "
                     "HttpsSupport, IP, SSID, QRCode, DevModel, ChannelsHidden, Alias, Mac, CloudDeviceID, "
                     "VoiceCallMode FROM IPCDEVICE",
                     -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW) {
    IPCDevice* d = new IPCDevice();
    d->SetDeviceId(sqlite3_column_int64(st, 0));
    d->SetType(sqlite3_column_int(st, 1));
    d->SetHttpPort(sqlite3_column_int(st, 2));
    d->SetVideoPort(sqlite3_column_int(st, 3));
    d->SetHideInactiveWord(sqlite3_column_int(st, 4));
    d->SetState(sqlite3_column_int(st, 5));
    d->SetAddMode(sqlite3_column_int(st, 6));
    d->SetSubType(sqlite3_column_int(st, 7));
    d->SetHttpsSupport(sqlite3_column_int(st, 8));
    d->SetIP(text_of(st, 9));
    d->SetSSID(text_of(st, 10));
    d->SetQRCode(text_of(st, 11));
    // An empty model is not set, so the record keeps the value it was constructed with.
    if (text_of(st, 12)[0] != '\0') d->SetDevModel(text_of(st, 12));
    d->SetChannelsHidden(text_of(st, 13));
    d->SetAlias(text_of(st, 14));
    d->SetMac(text_of(st, 15));
    d->SetCloudDeviceId(text_of(st, 16));
    d->SetUsername("");
    d->SetPassword("");
    const int mode = sqlite3_column_int(st, 17);
    // Undoes the flip made on saving. It reads the sub type back from the record, so SetSubType
    // must have run before this line.
    d->SetVoiceCallMode(d->GetSubType() == 4 ? (mode + 1) % 2 : mode);
    list->add(list->count(), d);
  }
  sqlite3_finalize(st);

  sqlite3_stmt* cap = nullptr;
  sqlite3_stmt* chn = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT FirmwareVersion, ModuleSpec, AudioCapability, MotorCapability, PTZCapability, "
                     "ImageCapability, SmartDetection, ScaleCapability, FishEyeCapability, CommonModuleSpec, "
                     "LinkageSupportType FROM IPCDeviceCapability WHERE DeviceID = ?",
                     -1, &cap, nullptr);
  sqlite3_prepare_v2(db,
                     "SELECT ChannelBaseInfo, ModuleSpec, MotorCapability, PTZCapability, ImageSwitchConfig, "
                     "AICapability, FishEyeCapability, ImageCapability, SmartDetection FROM IPCChannelInfo "
                     "WHERE DeviceID = ?",
                     -1, &chn, nullptr);
  // One transaction around the lookups keeps a single read view open, where otherwise each of the
  // 304 queries would start and end its own.
  sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
  for (int32_t i = 0; i < list->count(); ++i) {
    IPCDevice* d = list->get(i);
    sqlite3_reset(cap);
    sqlite3_bind_int64(cap, 1, d->GetDeviceId());
    // A device without a capability row skips the body and keeps its initial blocks and flags.
    while (sqlite3_step(cap) == SQLITE_ROW) {
      d->SetFirmwareVersion(text_of(cap, 0));
      // Both flags are set here and again for each channel row, so a device with only one of the
      // two kinds of row still ends up with both.
      d->SetCapabilityFromStore(1);
      d->SetChannelInfoFromStore(1);
      decode_block(cap, 1, d->GetDeviceModuleSpec(), sizeof(ModuleSpec));
      decode_block(cap, 2, d->GetAudioCapability(), sizeof(AudioCapability));
      decode_block(cap, 3, d->GetMotorCapability(-1), sizeof(MotorCapability));
      decode_block(cap, 4, d->GetPTZCapability(-1), sizeof(PTZCapability));
      decode_block(cap, 5, d->GetImageCapability(-1), sizeof(ImageCapability));
      decode_block(cap, 6, d->GetSmartDetection(-1), sizeof(SmartDetection));
      decode_block(cap, 7, d->GetScaleCapability(), sizeof(ScalePair));
      decode_block(cap, 8, d->GetFishEyeCapability(-1), sizeof(FishEyeCapability));
      decode_block(cap, 9, d->GetCommonModuleSpec(), sizeof(ModuleSpec));
      d->SetLinkageSupportType(sqlite3_column_int(cap, 10));
    }
  }
  sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
  for (int32_t i = 0; i < list->count(); ++i) {
    IPCDevice* d = list->get(i);
    sqlite3_reset(chn);
    sqlite3_bind_int64(chn, 1, d->GetDeviceId());
    while (sqlite3_step(chn) == SQLITE_ROW) {
      IPCChannel* ch = new IPCChannel();
      // The ChannelID column is not selected. The channel number comes back inside this block,
      // where fill_list put it before saving.
      decode_block(chn, 0, ch->GetBaseInfo(), sizeof(ChannelBaseInfo));
      decode_block(chn, 1, ch->GetModuleSpec(), sizeof(ModuleSpec));
      decode_block(chn, 2, ch->GetMotorCapability(), sizeof(MotorCapability));
      decode_block(chn, 3, ch->GetPTZCapability(), sizeof(PTZCapability));
      decode_block(chn, 4, ch->GetImageSwitchConfig(), sizeof(ImageSwitchConfig));
      decode_block(chn, 5, ch->GetAICapability(), sizeof(AICapability));
      decode_block(chn, 6, ch->GetFishEyeCapability(), sizeof(FishEyeCapability));
      decode_block(chn, 7, ch->GetImageCapability(), sizeof(ImageCapability));
      decode_block(chn, 8, ch->GetSmartDetection(), sizeof(SmartDetection));
      d->GetChannelList()->add(d->GetChannelList()->count(), ch);
      d->SetCapabilityFromStore(1);
      d->SetChannelInfoFromStore(1);
    }
  }
  sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
  sqlite3_finalize(cap);
  sqlite3_finalize(chn);
}

void BM_RawLoad304(benchmark::State& state) {
  const std::string path = bench_path("devdb-raw-load");
  remove_db(path);
  {
    RawDb raw(path);
    IPCDEVICELIST list;
    fill_list(&list);
    // Seeds the file with the raw writer before timing starts, so the loop reads rows written by
    // the same statements that BM_RawSave304 measures.
    raw_save(raw.db, &list);
    for (auto _ : state) {
      IPCDEVICELIST loaded;
      raw_load(raw.db, &loaded);
      benchmark::DoNotOptimize(loaded.count());
    }
  }
  remove_db(path);
}
BENCHMARK(BM_RawLoad304)->Unit(benchmark::kMillisecond);

}  // namespace

// The BENCHMARK lines above register their cases during static initialization, so they are already
// known when main hands over to the shared runner.
int main(int argc, char** argv) { return bench::RunNotedBenchmarks(argc, argv); }
