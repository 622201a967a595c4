// The per-device cloud queries over the device list: device codes of the
// cameras that have none (up to 64 requests in flight), cloud-storage support
// and offline times of the offline cloud devices (20 a request), and the share
// knock that tells one device of its shares. Executor tasks reporting to
// internal-appout; device records are read and written under the device-list
// lock, found again by their ids at every reply.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "cloudapi/cloudapi_records.h"
#include "cloudtasks/share_task_base.h"

enum {
  kQrCodeBatch = 64,  // device-code requests in flight
  kQueryIdLen = 65,   // a cloud device id as the queries keep it
  kQueryBatch = 20,   // devices a storage or offline-time request names
};

// Reads the device code of comm_id's reply into the cloud-list member with the
// cloud id, as a full device code, unless it has a valid one already. The
// read's result goes to *error_code. -1 when the read failed, else 0 (also for
// a device that is gone or already has its code).
int StoreDeviceQRCode(TaskHost* host, int32_t* error_code, const char* cloud_id, int32_t comm_id);

class IPCAppGetQrcodeForAllDeviceTask : public ShareExecutorTask {
 public:
  IPCAppGetQrcodeForAllDeviceTask(int32_t* id_out, CloudTaskHost* host);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  char ids_[kQrCodeBatch][kQueryIdLen] = {};
  int32_t comms_[kQrCodeBatch] = {};
  int32_t next_ = 0;
  int32_t noted_count_ = 0;
};

// The frame of the storage and offline-time queries: the chosen devices'
// cloud ids, taken at construction, sent 20 a request.
class DeviceBatchQueryTask : public ShareExecutorTask {
 public:
  DeviceBatchQueryTask(int32_t* id_out, CloudTaskHost* host, const char* end_line);
  int32_t GetIdCount() const { return static_cast<int32_t>(ids_.size()); }

 protected:
  void OnStart() override;
  // The pointers of the batch's ids.
  std::vector<const char*> Batch() const;
  // Moves on to the next batch, or ends.
  void NextBatch();
  // Takes the cloud ids of the listed devices that keep() accepts, under the list lock.
  void CollectIds(CloudTaskHost* host, bool (*keep)(const IPCDevice*));

  std::vector<std::string> ids_;
  int32_t offset_ = 0;
  int32_t batch_ = 0;
};

class IPCCloudCheckStorageSupportTask : public DeviceBatchQueryTask {
 public:
  IPCCloudCheckStorageSupportTask(int32_t* id_out, CloudTaskHost* host);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void OnStop() override;
};

class IPCCloudGetDeviceOfflineTimeTask : public DeviceBatchQueryTask {
 public:
  IPCCloudGetDeviceOfflineTimeTask(int32_t* id_out, CloudTaskHost* host);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
};

class IPCAPPDEVICESHAREKNOCKTASK : public ShareExecutorTask {
 public:
  // share_type 0 account share, 1 social share (another value sends no type);
  // refresh: each share's sequence number asked for first.
  IPCAPPDEVICESHAREKNOCKTASK(int32_t* id_out, CloudTaskHost* host, const IPCDeviceKey& key,
                             std::vector<IPCShareKnockEntry> entries, int32_t mandatory, int32_t share_type,
                             int32_t refresh);

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  std::vector<IPCShareKnockEntry> entries_;
  int32_t mandatory_;
  int32_t share_type_;
  int32_t refresh_;
  size_t index_ = 0;
  int32_t outer_comm_id_ = -1;
};
