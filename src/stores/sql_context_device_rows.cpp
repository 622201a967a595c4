// Device, capability and channel rows of dev.db.
// Lock order: the caller's device-list lock, then the store mutex, then the
// settings store's lock (the credential vault).
#include <cinttypes>
#include <cstring>
#include <new>
#include <string>

#include "devicemodel/channel.h"
#include "devicemodel/device.h"
#include "devicemodel/device_list.h"
#include "stores/device_credential_vault.h"
#include "stores/sql_context.h"
#include "stores/internal/stores_log.h"
#include "stores/internal/sql_hex_blocks.h"
#include "util/secret_wipe.h"

namespace {

// Moves the caller's device list between memory and three tables: device rows, capability rows and
// channel rows. Structure blocks travel as hex text, one column each, while user name and password
// go to the credential vault and their columns get empty text. LoadDeviceList has to run first
// because it creates the device records; the capability and channel loads query only for devices
// already in the list. The reads and writes hold the store mutex for their whole run, and the
// write functions carry on after a failed row and report it at the end.
constexpr size_t kDeviceCredentialLen = 65;  // the record's user name and password fields

// REPLACE drops a row with the same key and inserts a new one, so a save rewrites the whole device
// row. WriteDeviceList fills the 21 placeholders by position, so a new column needs the same place
// here and in its binding chain.
constexpr char kWriteDevice[] =
    "REPLACE INTO IPCDEVICE (DeviceID, Type, HttpPort, VideoPort, "
    "VoiceCallMode, IP, Alias, Username, Password, "
    "Mac, State, SSID, QRCode, HideInactive, ChannelsHidden, DevModel, "
    "AddMode, SubType, CloudDeviceID, "
    "HttpsSupport, CloudServiceState) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?)";
constexpr char kDeleteDevice[] = "DELETE FROM IPCDEVICE WHERE DeviceID = ?";
// Twelve parameters: device id and firmware version, then the eight device_blocks entries as 3 to
// 10, then the common block and the linkage type as 11 and 12.
constexpr char kWriteCapability[] =
    "REPLACE INTO IPCDeviceCapability (DeviceID, FirmwareVersion, ModuleSpec, "
    "AudioCapability, MotorCapability, "
    "PTZCapability, ImageCapability, SmartDetection, ScaleCapability, "
    "FishEyeCapability, CommonModuleSpec, "
    "LinkageSupportType) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// Eleven parameters: the two ids, then the nine channel_blocks entries as 3 to 11.
constexpr char kWriteChannel[] =
    "REPLACE INTO IPCChannelInfo (DeviceID, ChannelID, ChannelBaseInfo, "
    "ModuleSpec, MotorCapability, PTZCapability, "
    "ImageSwitchConfig, AICapability, FishEyeCapability, ImageCapability, "
    "SmartDetection) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// The loads look columns up by name, so the column order in the file does not matter and an absent
// column can be detected.
constexpr char kLoadDevices[] = "SELECT * FROM IPCDEVICE";
constexpr char kLoadCapability[] = "SELECT * FROM IPCDeviceCapability WHERE DeviceID = ?";
constexpr char kLoadChannels[] = "SELECT * FROM IPCChannelInfo WHERE DeviceID = ?";

// The scale block is stored as its first pair only.
constexpr size_t kStoredScaleBytes = sizeof(ScalePair);

// A subtype-4 device stores its voice-call mode flipped (0 and 1 swap).
int32_t voice_mode_flip(int32_t subtype, int32_t mode) { return subtype == 4 ? (mode + 1) % 2 : mode; }

// Ties a column name to the memory of one block of a device or channel. The same entry serves both
// directions: bind_blocks reads from block, read_blocks writes into it. It owns nothing and is
// usable only while the record lives.
struct BlockRef {
  const char* column;
  void* block;
  size_t size;
};

// The device-level blocks in column order (CommonModuleSpec apart).
int device_blocks(IPCDevice* d, BlockRef* out) {
  // Saving depends on this order, since bind_blocks binds by position, while loading goes by the
  // column name. Moving an entry without moving its column in kWriteCapability would store blocks
  // under the wrong names.
  const BlockRef refs[] = {
      {"ModuleSpec", d->GetDeviceModuleSpec(), sizeof(ModuleSpec)},
      {"AudioCapability", d->GetAudioCapability(), sizeof(AudioCapability)},
      {"MotorCapability", d->GetMotorCapability(-1), sizeof(MotorCapability)},
      {"PTZCapability", d->GetPTZCapability(-1), sizeof(PTZCapability)},
      {"ImageCapability", d->GetImageCapability(-1), sizeof(ImageCapability)},
      {"SmartDetection", d->GetSmartDetection(-1), sizeof(SmartDetection)},
      {"ScaleCapability", d->GetScaleCapability(), kStoredScaleBytes},
      {"FishEyeCapability", d->GetFishEyeCapability(-1), sizeof(FishEyeCapability)},
  };
  int n = 0;
  for (const BlockRef& r : refs) out[n++] = r;
  return n;
}

// Channel counterpart of device_blocks: nine entries in the order of kWriteChannel. It fills an
// array of kMaxBlocks completely.
int channel_blocks(IPCChannel* c, BlockRef* out) {
  const BlockRef refs[] = {
      {"ChannelBaseInfo", c->GetBaseInfo(), sizeof(ChannelBaseInfo)},
      {"ModuleSpec", c->GetModuleSpec(), sizeof(ModuleSpec)},
      {"MotorCapability", c->GetMotorCapability(), sizeof(MotorCapability)},
      {"PTZCapability", c->GetPTZCapability(), sizeof(PTZCapability)},
      {"ImageSwitchConfig", c->GetImageSwitchConfig(), sizeof(ImageSwitchConfig)},
      {"AICapability", c->GetAICapability(), sizeof(AICapability)},
      {"FishEyeCapability", c->GetFishEyeCapability(), sizeof(FishEyeCapability)},
      {"ImageCapability", c->GetImageCapability(), sizeof(ImageCapability)},
      {"SmartDetection", c->GetSmartDetection(), sizeof(SmartDetection)},
  };
  int n = 0;
  for (const BlockRef& r : refs) out[n++] = r;
  return n;
}

// The larger of the two tables, nine channel blocks against eight device blocks. Callers size
// their stack arrays with it and the fill loops check no bound, so a tenth channel block needs a
// larger value here.
constexpr int kMaxBlocks = 9;

// Continues at the statement's next parameter, so the caller has to bind the two leading values
// first; block 0 then becomes parameter 3.
void bind_blocks(SqlStmt* st, const BlockRef* blocks, int n) {
  for (int b = 0; b < n; ++b) {
    const std::string hex = block_to_hex(blocks[b].block, blocks[b].size);
    st->Text(hex.data(), hex.size());
  }
}

// A NULL column leaves its block as it was.
void read_blocks(const SqlStmt& st, const BlockRef* blocks, int n, int64_t device_id) {
  for (int b = 0; b < n; ++b) {
    // A negative index means the result has no such column; it is treated like a NULL, so older
    // tables still load.
    const int c = st.Column(blocks[b].column);
    if (c >= 0 && !st.IsNull(c))
      block_from_hex(st.GetText(c), blocks[b].block, blocks[b].size, blocks[b].column, device_id);
  }
}

// Reads one IPCDEVICE row into a new record.
void read_device_row(const SqlStmt& st, IPCDevice* d) {
  auto col = [&st](const char* name) { return st.Column(name); };
  auto int_of = [&st](int c) { return static_cast<int32_t>(st.GetInt(c)); };
  // Reused by each lookup below: the assignment inside the condition fetches the index, and the
  // sign test guards its use.
  int c;
  if ((c = col("DeviceID")) >= 0 && !st.IsNull(c)) d->SetDeviceId(st.GetInt(c));
  if ((c = col("Type")) >= 0 && !st.IsNull(c)) d->SetType(int_of(c));
  if ((c = col("HttpPort")) >= 0 && !st.IsNull(c)) d->SetHttpPort(int_of(c));
  if ((c = col("VideoPort")) >= 0 && !st.IsNull(c)) d->SetVideoPort(int_of(c));
  if ((c = col("HideInactive")) >= 0 && !st.IsNull(c)) d->SetHideInactiveWord(int_of(c));
  if ((c = col("State")) >= 0 && !st.IsNull(c)) d->SetState(int_of(c));
  // Unlike the fields above, these are set even when the column is absent, to 0. SubType must be
  // set before the voice-call mode is mapped back at the end.
  d->SetAddMode((c = col("AddMode")) >= 0 ? int_of(c) : 0);
  d->SetSubType((c = col("SubType")) >= 0 ? int_of(c) : 0);
  d->SetHttpsSupport((c = col("HttpsSupport")) >= 0 ? int_of(c) : 0);
  // Rows written before the column existed (or by a build without it) hold none.
  d->SetCloudServiceState((c = col("CloudServiceState")) >= 0 && !st.IsNull(c) ? int_of(c) : 0);
  if ((c = col("IP")) >= 0 && !st.IsNull(c)) d->SetIP(st.GetText(c));
  if ((c = col("SSID")) >= 0 && !st.IsNull(c)) d->SetSSID(st.GetText(c));
  if ((c = col("QRCode")) >= 0 && !st.IsNull(c)) d->SetQRCode(st.GetText(c));
  // An empty model text leaves the new record's own value in place.
  if ((c = col("DevModel")) >= 0 && st.GetText(c)[0] != '\0') d->SetDevModel(st.GetText(c));
  if ((c = col("ChannelsHidden")) >= 0 && !st.IsNull(c)) d->SetChannelsHidden(st.GetText(c));
  if ((c = col("Alias")) >= 0 && !st.IsNull(c)) d->SetAlias(st.GetText(c));
  if ((c = col("Mac")) >= 0 && !st.IsNull(c)) d->SetMac(st.GetText(c));
  if ((c = col("CloudDeviceID")) >= 0 && !st.IsNull(c)) d->SetCloudDeviceId(st.GetText(c));
  // No credentials are kept in the file, whatever an old row holds.
  d->SetUsername("");
  d->SetPassword("");
  // The stored mode is mapped back once the subtype is known.
  if ((c = col("VoiceCallMode")) >= 0 && !st.IsNull(c)) {
    // The flip undoes itself: on subtype 4, mode 1 was stored as (1 + 1) % 2 = 0, and that 0 loads
    // as (0 + 1) % 2 = 1. Other subtypes pass through unchanged.
    d->SetVoiceCallMode(voice_mode_flip(d->GetSubType(), int_of(c)));
  }
}

}  // namespace

// Without a store mutex there is nothing to lock, so the pointer is simply set. Once the mutex
// exists the change is made under it, because the device load and save read vault_ while holding
// it. The vault must outlive its use here; with a null one, credentials are neither saved nor
// loaded.
void IPCSqlContext::SetCredentialVault(DeviceCredentialVault* vault) {
  if (store_mutex_ == nullptr) {
    vault_ = vault;
    return;
  }
  SemGuard g(&store_mutex_);
  vault_ = vault;
}

// Saves each device as one row, or deletes the row when no storable state is left. A failed row
// does not stop the loop: the others are still written, Commit still runs, and the result is -1.
int IPCSqlContext::WriteDeviceList(IPCDEVICELIST* list) {
  if (list == nullptr || store_mutex_ == nullptr) return -1;
  SemGuard g(&store_mutex_);
  Begin();
  int rc = 0;
  for (int32_t i = 0; i < list->count(); ++i) {
    IPCDevice* d = list->get(i);
    if (d == nullptr) continue;
    // Kinds 3 and 4 are never stored; the record keeps them.
    const int32_t state = d->GetState();
    // SetListState changes the caller's own record, so the full state is saved beforehand and put
    // back once the reduced value has been read. The caller's device-list lock keeps others from
    // seeing the value in between.
    d->SetListState(-1, 3);
    d->SetListState(-1, 4);
    const int32_t stored_state = d->GetState();
    d->SetState(state);
    // A device that was only in kinds 3 or 4 ends up here with 0: its row goes, and its vault
    // entry with it.
    if (stored_state == 0) {
      SqlStmt st(&db_, kDeleteDevice);
      // Deleting a device that never had a row is no error in SQLite, so it does not affect rc.
      rc |= st.Int(d->GetDeviceId()).Run();
      if (vault_ != nullptr) vault_->Remove(d->GetDeviceId());
      continue;
    }
    // A record without a password (not logged in yet) keeps what the vault has.
    if (vault_ != nullptr && d->GetPassword()[0] != '\0' &&
        vault_->Save(d->GetDeviceId(), d->GetUsername(), d->GetPassword()) != 0) {
      // Logged only; the device row is still written and the return value reports row failures
      // alone.
      hvwlog_print(kStoresLogModule, HVLOG_ERROR, "IPCSqlContext:: credentials of device %" PRId64 " not kept\n",
                   d->GetDeviceId());
    }
    // The length is capped at kChannelsHiddenLen below, so the text may fill its field without a
    // terminator.
    const char* hidden = d->GetChannelsHidden();
    SqlStmt st(&db_, kWriteDevice);
    // The order is that of kWriteDevice. The eighth and ninth values are the blank credentials,
    // and the eleventh is stored_state, not the record's full state.
    st.Int(d->GetDeviceId())
        .Int(d->GetType())
        .Int(d->GetHttpPort())
        .Int(d->GetBaseInfo()->VideoPort)
        .Int(voice_mode_flip(d->GetSubType(), d->GetVoiceCallMode()))
        .Text(d->GetIP())
        .Text(d->GetAlias())
        .Text("")
        .Text("")
        .Text(d->GetMac())
        .Int(stored_state)
        .Text(d->GetWlanApInfo()->ssid)
        .Text(d->GetQRCode())
        .Int(d->GetHideInactiveWord())
        .Text(hidden, strnlen(hidden, kChannelsHiddenLen))
        .Text(d->GetDevModel())
        .Int(d->GetAddMode())
        .Int(d->GetSubType())
        .Text(d->GetCloudDeviceId())
        .Int(d->GetHttpsSupport())
        .Int(d->GetCloudServiceState());
    rc |= st.Run();
  }
  Commit();
  return rc != 0 ? -1 : 0;
}

// Writes a row just for devices whose capability is complete; for the others any stored row stays
// as it is, so partial data does not replace it.
int IPCSqlContext::WriteDeviceCapability(IPCDEVICELIST* list) {
  if (list == nullptr || store_mutex_ == nullptr) return -1;
  SemGuard g(&store_mutex_);
  Begin();
  int rc = 0;
  for (int32_t i = 0; i < list->count(); ++i) {
    IPCDevice* d = list->get(i);
    if (d == nullptr || !d->GetCapabilityComplete()) continue;
    BlockRef blocks[kMaxBlocks];
    const int n = device_blocks(d, blocks);
    SqlStmt st(&db_, kWriteCapability);
    st.Int(d->GetDeviceId()).Text(d->GetFirmwareVersion());
    bind_blocks(&st, blocks, n);
    // A single-channel device still binds an empty text, which keeps the linkage type at parameter
    // 12; on load that text leaves the common block alone.
    const std::string common =
        d->IsMultiChannel() ? block_to_hex(d->GetCommonModuleSpec(), sizeof(ModuleSpec)) : std::string();
    st.Text(common.data(), common.size()).Int(d->GetLinkageSupportType());
    rc |= st.Run();
  }
  Commit();
  return rc != 0 ? -1 : 0;
}

// Writes one row per channel, again only for devices with complete capability. The device id and
// channel id come first, then the nine blocks.
int IPCSqlContext::WriteChannelInfo(IPCDEVICELIST* list) {
  if (list == nullptr || store_mutex_ == nullptr) return -1;
  SemGuard g(&store_mutex_);
  Begin();
  int rc = 0;
  for (int32_t i = 0; i < list->count(); ++i) {
    IPCDevice* d = list->get(i);
    if (d == nullptr || !d->GetCapabilityComplete()) continue;
    IPCChannelList* channels = d->GetChannelList();
    for (int32_t k = 0; k < channels->count(); ++k) {
      IPCChannel* c = channels->get(k);
      if (c == nullptr) continue;
      BlockRef blocks[kMaxBlocks];
      const int n = channel_blocks(c, blocks);
      SqlStmt st(&db_, kWriteChannel);
      st.Int(d->GetDeviceId()).Int(c->GetChannelId());
      bind_blocks(&st, blocks, n);
      rc |= st.Run();
    }
  }
  Commit();
  return rc != 0 ? -1 : 0;
}

// Appends to the list without clearing it. On a failure the devices added so far stay in the list
// and -1 is returned, so the caller must be ready for a partial list.
int IPCSqlContext::LoadDeviceList(IPCDEVICELIST* list) {
  if (list == nullptr || store_mutex_ == nullptr) return -1;
  SemGuard g(&store_mutex_);
  SqlStmt st(&db_, kLoadDevices);
  // Step gives 1 for a row and 0 at the end; anything else is a failure.
  int step;
  while ((step = st.Step()) == 1) {
    IPCDevice* d = new (std::nothrow) IPCDevice();
    if (d == nullptr) return -1;
    read_device_row(st, d);
    // The lookup needs the device id, so it follows read_device_row, which has also blanked both
    // credentials. A device the vault cannot supply therefore keeps empty ones.
    if (vault_ != nullptr) {
      char user[kDeviceCredentialLen];
      char password[kDeviceCredentialLen];
      // The buffers are not initialised, so they are read only after Load returned 0.
      if (vault_->Load(d->GetDeviceId(), user, sizeof user, password, sizeof password) == 0) {
        d->SetUsername(user);
        d->SetPassword(password);
      }
      // Runs whether or not Load succeeded, so the password does not linger on the stack; the
      // record keeps what was set.
      secret_wipe(password, sizeof password);
    }
    // Adding at count() appends. The list takes the device over only on success, hence the delete
    // on failure.
    if (list->add(list->count(), d) != 0) {
      delete d;
      return -1;
    }
  }
  return step == 0 ? 0 : -1;
}

// Fills the capability of devices already in the list, one query per device. A device without a
// row is left as it was and is not an error; a failed query sets -1 but the next device is still
// tried.
int IPCSqlContext::LoadDeviceCapability(IPCDEVICELIST* list) {
  if (list == nullptr || store_mutex_ == nullptr) return -1;
  SemGuard g(&store_mutex_);
  Begin();
  int rc = 0;
  for (int32_t i = 0; i < list->count(); ++i) {
    IPCDevice* d = list->get(i);
    if (d == nullptr) continue;
    SqlStmt st(&db_, kLoadCapability);
    st.Int(d->GetDeviceId());
    int step;
    while ((step = st.Step()) == 1) {
      int c = st.Column("FirmwareVersion");
      if (c >= 0 && !st.IsNull(c)) {
        d->SetFirmwareVersion(st.GetText(c));
        // A row with a firmware version marks both the capability and the channel information as
        // coming from the store.
        d->SetCapabilityFromStore(1);
        d->SetChannelInfoFromStore(1);
      }
      BlockRef blocks[kMaxBlocks];
      // device_blocks fills the array while the arguments are evaluated, so the entries are ready
      // when read_blocks starts.
      read_blocks(st, blocks, device_blocks(d, blocks), d->GetDeviceId());
      // Only a multi-channel device has a common block; an empty text leaves
      // it.
      c = st.Column("CommonModuleSpec");
      if (c >= 0 && !st.IsNull(c)) {
        block_from_hex(st.GetText(c), d->GetCommonModuleSpec(), sizeof(ModuleSpec), "CommonModuleSpec",
                       d->GetDeviceId());
      }
      c = st.Column("LinkageSupportType");
      if (c >= 0 && !st.IsNull(c)) d->SetLinkageSupportType(static_cast<int32_t>(st.GetInt(c)));
    }
    if (step != 0) rc = -1;
  }
  Commit();
  return rc;
}

// Takes the store mutex so that it does not run in the middle of another store operation.
int IPCSqlContext::ReleaseCache() {
  if (store_mutex_ == nullptr) return -1;
  SemGuard g(&store_mutex_);
  return db_.ReleaseMemory();
}

// Rebuilds channels from their rows and appends them to devices already in the list; channels
// present before are not removed.
int IPCSqlContext::LoadChannelInfo(IPCDEVICELIST* list) {
  if (list == nullptr || store_mutex_ == nullptr) return -1;
  SemGuard g(&store_mutex_);
  Begin();
  int rc = 0;
  for (int32_t i = 0; i < list->count(); ++i) {
    IPCDevice* d = list->get(i);
    if (d == nullptr) continue;
    SqlStmt st(&db_, kLoadChannels);
    st.Int(d->GetDeviceId());
    int step;
    while ((step = st.Step()) == 1) {
      IPCChannel* ch = new (std::nothrow) IPCChannel();
      if (ch == nullptr) {
        rc = -1;
        break;
      }
      BlockRef blocks[kMaxBlocks];
      // The ChannelID column is not read back: the new channel gets its content from the nine
      // blocks alone.
      read_blocks(st, blocks, channel_blocks(ch, blocks), d->GetDeviceId());
      IPCChannelList* channels = d->GetChannelList();
      // As with devices, ownership passes only on success. A rejected channel is freed and the
      // next row is still read.
      if (channels->add(channels->count(), ch) != 0) {
        delete ch;
        rc = -1;
        continue;
      }
      // Reached only when a channel was really added, so a device without channel rows keeps its
      // flags.
      d->SetCapabilityFromStore(1);
      d->SetChannelInfoFromStore(1);
    }
    // After an allocation failure the loop breaks with step still 1; rc is already -1 in that
    // case.
    if (step < 0) rc = -1;
  }
  Commit();
  return rc;
}
