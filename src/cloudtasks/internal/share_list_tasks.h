// The share list tasks: the owned shares of one device channel or one sharer,
// the whole owned list (account shares, then social shares), and the received
// list, which is also written to the device database and applied to the
// devices. Pages of 50 follow the "seqId" cursor; a page of 50 or more asks for
// the next one. Executor tasks; the share lists lock themselves.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "cloudapi/share_records.h"
#include "cloudtasks/share_task_base.h"

// The frame of the three: the cursor, the limit and the page buffer.
class ShareListPageTask : public ShareExecutorTask {
 public:
  ShareListPageTask(int32_t* id_out, CloudTaskHost* host);
  const char* GetCursor() const { return cursor_; }

 protected:
  using PageReader = int (HVWCOMMHLCLOUD::*)(int32_t, CloudShareInfo_s*, int32_t, int32_t*);
  // Clears the page and reads the reply into it (at most 50 entries, a longer
  // reply cut); -1 with the task ended (result -1, the reader's code) when the
  // read fails, else the entry count.
  int32_t ReadPage(PageReader reader);
  // The cursor moves to the last entry's "seqId".
  void FollowCursor(int32_t count);
  void RestartCursor();

  char cursor_[SHARE_TEXT_LEN] = "-1";
  int32_t limit_ = kSharePageLimit;
  std::unique_ptr<CloudShareInfo_s[]> page_;
};

class IPCAppGetIntimateShareListAsOwnerTask : public ShareListPageTask {
 public:
  // by_sharer 0: the shares of the cloud device id and channel; 1: of the sharer (text).
  IPCAppGetIntimateShareListAsOwnerTask(int32_t* id_out, CloudTaskHost* host, int32_t by_sharer,
                                        const std::string& text, const std::string& channel_text);

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void OnStop() override;

 private:
  int32_t by_sharer_;
  std::string text_;
  std::string sub_device_;
};

class IPCAppGetShareListAsOwnerTask : public ShareListPageTask {
 public:
  IPCAppGetShareListAsOwnerTask(int32_t* id_out, CloudTaskHost* host);

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;
  void OnStop() override;
};

class IPCAppGetShareListAsSharerTask : public ShareListPageTask {
 public:
  // follow_up: the shared devices are refreshed after the list is applied.
  IPCAppGetShareListAsSharerTask(int32_t* id_out, CloudTaskHost* host, int32_t follow_up);

 protected:
  void OnStart() override;
  int32_t SendRequest(int32_t step) override;
  void OnResponse(int32_t step) override;

 private:
  int32_t follow_up_;
};
