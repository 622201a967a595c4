// The handler tasks that publish and search the device list: the list refresh
// after a load (clears the list kind's load state, broadcasts the change,
// rebuilds the preview list) and the local-network search. Each runs once on
// the handler thread and reports once; the load state is touched only under
// the group-tree lock, the one lock that guards it.
#pragma once
#include <cstdint>

#include "tasks/handler_task_bases.h"

enum {
  kLoadListTextLen = 65,
  kDiscoverIpLen = 48,
  // A load of the list kind has been posted and has not started yet.
  kLoadListPending = -26,
};

class IPCAPPLOADDEVLISTTASK : public IPCBaseHandlerTask {
 public:
  // text (may be null: empty) must fit 64 characters; the caller checked it.
  IPCAPPLOADDEVLISTTASK(int32_t* id_out, TaskHost* context, int32_t list_kind, int32_t value1, const char* text,
                        int32_t value2);
  int Run() override;
  int32_t GetListKind() const { return list_kind_; }

 private:
  int32_t list_kind_;
  int32_t value1_;
  int32_t value2_;
  char text_[kLoadListTextLen] = {};
};

// The search of this build finds nothing: it reports text 439.
class IPCAPPDEVDISCOVERTASK : public IPCBaseHandlerTask {
 public:
  IPCAPPDEVDISCOVERTASK(int32_t* id_out, TaskHost* context, const char* local_ip);
  int Run() override;

 private:
  char local_ip_[kDiscoverIpLen] = {};
};
