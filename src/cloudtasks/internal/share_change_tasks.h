// The device share tasks: account shares added and modified in batches on the
// business cloud, social shares added and modified, shares cancelled in
// batches, account shares enabled and disabled, and one received share's
// sequence number refreshed. Each keeps the share-list context in step with
// the cloud and tells the devices of changed shares through share knocks.
// Executor tasks; every record they were given is a copy they own.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cloudapi/cloud_service_records.h"
#include "cloudapi/share_records.h"
#include "cloudtasks/share_list_context.h"
#include "cloudtasks/share_task_base.h"

// The request's sharer names, fixed texts as the request builder takes them.
using ShareNameText = char[COMMHL_JOIN_TEXT_LEN];

// The frame of the add and modify tasks: the group id, the sharer names, the
// device entries and one shareDeviceListByGroup request per batch.
class ShareDeviceListTask : public ShareExecutorTask {
 public:
  ShareDeviceListTask(int32_t* id_out, CloudTaskHost* host, const char* end_line, std::vector<IPCShareInfo> records);

 protected:
  // The group id taken and printed; 0, -1 without the share list.
  int TakeGroupId();
  // The device share entry of the record (empty when its device is no cloud-list member).
  HvWShareDeviceInfo_s MakeDeviceEntry(const IPCShareInfo& record);
  // Sends the next batch of devices (at most batch_size_).
  int32_t SendBatch();
  // Reads the batch's results into at most capacity entries; -1 (task ended)
  // when the reply is not read or names a failure (result -10, its code).
  int ReadBatch(int32_t capacity);

  std::vector<IPCShareInfo> records_;
  int64_t group_ = 0;
  char group_id_[32] = {};
  std::vector<std::string> sharers_;
  std::unique_ptr<ShareNameText[]> sharer_texts_;
  std::vector<HvWShareDeviceInfo_s> devices_;
  int32_t left_ = 0;
  int32_t offset_ = 0;
  int32_t batch_size_ = kShareDeviceBatch;
  int32_t batch_ = 0;

 private:
  void CopySharerTexts();
};

class IPCAppAddDeviceShareTask : public ShareDeviceListTask {
 public:
  IPCAppAddDeviceShareTask(int32_t* id_out, CloudTaskHost* host, std::vector<IPCShareInfo> records);

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
};

class IPCAppModifyDeviceShareTask : public ShareDeviceListTask {
 public:
  // mode 1: one sharer, several devices; 0: one device, several sharers.
  IPCAppModifyDeviceShareTask(int32_t* id_out, CloudTaskHost* host, std::vector<IPCShareInfo> records, int32_t mode);

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  int32_t mode_;
  std::vector<IPCShareKnockEntry> knocks_;
  int32_t knocks_left_ = 0;
};

// Add (steps 10, 13, 11, 12) and modify (10, 11, 12, 13): the social share
// sent, sent again with its id, read back into the owned list, then knocked.
class IPCAppSocialShareTask : public ShareExecutorTask {
 public:
  IPCAppSocialShareTask(int32_t* id_out, CloudTaskHost* host, const IPCShareInfo& record, int add);
  const char* GetShareId() const { return share_id_; }

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void OnStop() override;

 private:
  int32_t PhaseOf(int32_t step) const;

  int add_;
  IPCShareInfo record_;
  char share_id_[SHARE_TEXT_LEN] = {};
  std::unique_ptr<CloudShareInfo_s> social_;
};

class IPCAppAddSocialShareTask : public IPCAppSocialShareTask {
 public:
  IPCAppAddSocialShareTask(int32_t* id_out, CloudTaskHost* host, const IPCShareInfo& record)
      : IPCAppSocialShareTask(id_out, host, record, 1) {}
};

class IPCAppModifySocialShareTask : public IPCAppSocialShareTask {
 public:
  IPCAppModifySocialShareTask(int32_t* id_out, CloudTaskHost* host, const IPCShareInfo& record)
      : IPCAppSocialShareTask(id_out, host, record, 0) {}
};

class IPCAppCancelShareTask : public ShareExecutorTask {
 public:
  // owner 1: shares this account gave (owned list); 0: shares it received.
  IPCAppCancelShareTask(int32_t* id_out, CloudTaskHost* host, std::vector<IPCShareInfo> records, int32_t owner);

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void OnStop() override;

 private:
  using Ids = std::vector<std::string>;
  int32_t SendIds(const Ids& ids, int social);
  void RemoveSent(const Ids& ids);

  std::vector<IPCShareInfo> records_;
  int32_t owner_;
  // Share ids by (device id, channel), ascending, each key's ids in record order.
  std::map<IPCShareDeviceKey, Ids> account_map_;
  std::map<IPCShareDeviceKey, Ids> social_map_;
  Ids account_ids_;  // in map order
  Ids social_ids_;
  std::vector<std::pair<IPCShareDeviceKey, int32_t>> social_keys_;  // key, its id count
  std::vector<std::string> social_subs_;                            // sub-device text per social id
  size_t key_index_ = 0;
  int32_t left_ = 0;
  int32_t offset_ = 0;
  int32_t batch_ = 0;
};

class IPCAppChangeIntimateShareEnableStatusTask : public CloudTask<IPCCloudServiceBaseExecutorTask> {
 public:
  IPCAppChangeIntimateShareEnableStatusTask(int32_t* id_out, CloudTaskHost* host, const char* cloud_device_id,
                                            const std::string& channel_text, std::vector<std::string> disable_ids,
                                            std::vector<std::string> enable_ids);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void OnStop() override;

 private:
  std::string sub_device_;
  std::vector<std::string> disable_ids_;
  std::vector<std::string> enable_ids_;
};

class IPCAppGetIntimateShareInfoTask : public ShareExecutorTask {
 public:
  IPCAppGetIntimateShareInfoTask(int32_t* id_out, CloudTaskHost* host, const char* share_id);

 protected:
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  char share_id_[SHARE_TEXT_LEN] = {};
};
