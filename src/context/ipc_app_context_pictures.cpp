// The names of the picture files the context keeps under its data folder
// (device covers, panoramas, heat maps, setting and preset pictures,
// snapshots). Every name is made of the folder as the start took it, a fixed
// sub-folder and numbers, so it never leaves its folder; a name that does not
// fit its buffer is refused, never cut, and so is every name before a start
// took the folder. Run on the caller's thread; nothing is locked.
#include <cinttypes>

#include "context/ipc_app_context.h"
#include "devicetasks/local_preset_tasks.h"
#include "platform/fs.h"
#include "platform/result.h"
#include "util/bounded_copy.h"
#include "util/file_util.h"
#include "util/time_util.h"

namespace {

// Answer of FindDevicePicture for a missing buffer and also for a negative device id, which keeps
// both apart from the general failure of a picture that is not found.
constexpr int kNoBuffer = -4;

// Passes the result through after emptying the buffer, so a caller that ignores the result reads
// an empty name instead of a partial one. It accepts a null or zero-sized buffer, so the argument
// checks can call it before they know which argument was bad.
int Clear(char* out, size_t cap, int result) {
  if (out != nullptr && cap > 0) out[0] = '\0';
  return result;
}

}  // namespace

// Builds the folder first and then the file name in it: device 12, channel 0, folder "cover" and
// extension "temp" give "<data folder>/cover/12_0.temp". The channel is written as given, so a
// negative one shows its sign in the name.
int IPCAppContext::MakeDevicePicturePath(int64_t device_id, int32_t channel, size_t cap, char* out, const char* folder,
                                         const char* extension) {
  if (out == nullptr || cap == 0 || folder == nullptr || extension == nullptr) return Clear(out, cap, HV_RESULT_FAILED);
  const char* data = TakenDataFolder("a device picture's name");
  // The folder has its own kPathLen limit, so a data folder that is too long is refused however
  // large the caller's buffer is.
  char dir[kPathLen];
  if (data == nullptr || str_format_bounded(dir, sizeof dir, "%s/%s", data, folder) != 0) {
    return Clear(out, cap, HV_RESULT_FAILED);
  }
  // The folder is made so that the caller can write the picture at once. This happens before the
  // full name is built, so the folder can exist even when the name then fails to fit.
  if (!plat::fs_exists(dir)) mkdir_p(dir);
  if (str_format_bounded(out, cap, "%s/%" PRId64 "_%d.%s", dir, device_id, static_cast<int>(channel), extension) != 0) {
    return Clear(out, cap, HV_RESULT_FAILED);
  }
  return 0;
}

// The temp name lies in the same folder as the finished cover but ends in ".temp", so
// GetCoverPicture, which looks for ".jpg", does not find a picture still under this name.
int IPCAppContext::GetCoverTempPicturePath(int64_t device_id, int32_t channel, size_t cap, char* out) {
  return MakeDevicePicturePath(device_id, channel, cap, out, "cover", "temp");
}

int IPCAppContext::GetPanoramaTempPicturePath(int64_t device_id, int32_t channel, size_t cap, char* out) {
  return MakeDevicePicturePath(device_id, channel, cap, out, "panorama", "temp");
}

int IPCAppContext::GetHeatMapPicturePath(int64_t device_id, int32_t channel, size_t cap, char* out) {
  return MakeDevicePicturePath(device_id, channel, cap, out, "heatMap", "jpg");
}

int IPCAppContext::GetSettingPicturePath(int64_t device_id, int32_t channel, size_t cap, char* out) {
  return MakeDevicePicturePath(device_id, channel, cap, out, "setting", "jpg");
}

// Looks up a finished picture without creating anything: the name is built straight in the
// caller's buffer and kept only if the file exists. A failure leaves the buffer empty.
int IPCAppContext::FindDevicePicture(char* out, size_t cap, int64_t device_id, int32_t channel, const char* folder) {
  if (out == nullptr || cap == 0) return kNoBuffer;
  if (device_id < 0) return Clear(out, cap, kNoBuffer);
  // Every channel below -1 is treated as -1, so channel -5 of device 12 looks for "12_-1.jpg".
  // MakeDevicePicturePath does not do this, so a picture stored under channel -5 would not be
  // found.
  if (channel < -1) channel = -1;
  const char* data = TakenDataFolder("a device picture");
  // The order of the tests matters: the folder must be known before it is formatted, and the name
  // must be complete before the file system is asked about it.
  if (data == nullptr ||
      str_format_bounded(out, cap, "%s/%s/%" PRId64 "_%d.jpg", data, folder, device_id, static_cast<int>(channel)) !=
          0 ||
      !plat::fs_exists(out)) {
    return Clear(out, cap, HV_RESULT_FAILED);
  }
  return 0;
}

int IPCAppContext::GetCoverPicture(char* out, size_t cap, int64_t device_id, int32_t channel) {
  return FindDevicePicture(out, cap, device_id, channel, "cover");
}

int IPCAppContext::GetPanoramaPicture(char* out, size_t cap, int64_t device_id, int32_t channel) {
  return FindDevicePicture(out, cap, device_id, channel, "panorama");
}

// Removes each plain file in the cover folder, the temp pictures included, and leaves sub-folders
// alone. A folder that cannot be opened gives a failure; after that the answer is 0 whatever the
// single removals did.
int IPCAppContext::ClearCoverPictures() {
  const char* data = TakenDataFolder("clearing the cover pictures");
  char dir[kPathLen];
  if (data == nullptr || str_format_bounded(dir, sizeof dir, "%s/cover", data) != 0) return HV_RESULT_FAILED;
  plat::DirListing* listing = nullptr;
  if (plat::fs_dir_open(dir, "*", &listing) != HV_PLAT_OK) return HV_RESULT_FAILED;
  plat::DirEntry entry{};
  while (plat::fs_dir_next(listing, &entry) == HV_PLAT_OK) {
    if (entry.is_dir) continue;
    // Leaves 256 bytes beyond the longest folder for the separator, the entry's name and the
    // terminator. An entry that still does not fit is skipped, so a cut name cannot remove a
    // different file.
    char path[kPathLen + 256];
    if (str_format_bounded(path, sizeof path, "%s/%s", dir, entry.name) == 0) plat::fs_remove_file(path);
  }
  // The loop has no early return, so the listing is closed on each path that opened it.
  plat::fs_dir_close(listing);
  return 0;
}

int IPCAppContext::RemoveFile(const char* path) {
  if (path != nullptr) plat::fs_remove_file(path);
  return 0;
}

int IPCAppContext::GetPresetPicturePath(char* out, size_t cap, int64_t device_id, int32_t channel, int32_t preset_id) {
  return LocalPresetPicturePath(data_folder_, device_id, channel, preset_id, out, cap);
}

// Gets the name from GetPresetPicturePath, so the removal aims at the same file that callers of
// that method are given. A name that cannot be built removes nothing.
int IPCAppContext::RemovePresetPicture(int64_t device_id, int32_t channel, int32_t preset_id) {
  char path[kPathLen];
  if (GetPresetPicturePath(path, sizeof path, device_id, channel, preset_id) != 0) return HV_RESULT_FAILED;
  plat::fs_remove_file(path);
  return 0;
}

// Makes the name from the local time, with no separator added after the folder. On 5 March 2024 at
// 07:08:09 with a tick of 123 the file is "20240305_07.08.09.123.jpg". Three digits are the least
// for the tick, not the most: 7 is written as 007 and 123456 in full. The first argument takes no
// part in the name.
int IPCAppContext::MakeSnapshotPath(int32_t, char* out, size_t cap) {
  char folder[kPathLen];
  if (out == nullptr || cap == 0 || GetPresetFolder(folder, sizeof folder) != 0) return Clear(out, cap, -1);
  if (!plat::fs_exists(folder)) mkdir_p(folder);
  const plat::CalendarTime t = time_to_local_fields(time_now());
  if (str_format_bounded(out, cap, "%s%04d%02d%02d_%02d.%02d.%02d.%03lld.jpg", folder, t.year, t.month, t.day, t.hour,
                         t.minute, t.second, static_cast<long long>(time_tick_ms())) != 0) {
    return Clear(out, cap, -1);
  }
  return 0;
}
