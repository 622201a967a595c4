// The context's own handler tasks: start, stop, mode switch and broadcast.
// Each runs once on the handler thread (a synchronous broadcast on its caller's
// thread) and is deleted by whoever ran it.
#pragma once
#include <cstdint>

#include "context/ipc_thread_task.h"

class IPCAPPSTARTTASK : public IPCThreadTask {
 public:
  IPCAPPSTARTTASK(int32_t* id_out, IPCAppContext* context, int32_t mode)
      : IPCThreadTask(id_out, context), mode_(mode) {}
  int Run() override;

 private:
  int32_t mode_;
};

class IPCAPPSTOPTASK : public IPCThreadTask {
 public:
  using IPCThreadTask::IPCThreadTask;
  int Run() override;
};

class IPCAPPCHANGEMODETASK : public IPCThreadTask {
 public:
  IPCAPPCHANGEMODETASK(int32_t* id_out, IPCAppContext* context, int32_t mode)
      : IPCThreadTask(id_out, context), mode_(mode) {}
  int Run() override;

 private:
  int32_t mode_;
};

// Posts one broadcast record to appout: id with prefix 255, code = type.
class IPCAPPBROADCASTTASK : public IPCThreadTask {
 public:
  IPCAPPBROADCASTTASK(int32_t* id_out, IPCAppContext* context, int32_t type, int32_t value, int64_t value64)
      : IPCThreadTask(id_out, context), type_(type), value_(value), value64_(value64) {}
  // 0 posted, -1 (logged) refused.
  int Run() override;

 private:
  int32_t type_;
  int32_t value_;
  int64_t value64_;
};
