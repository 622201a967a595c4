// The context's own handler tasks: start, stop, mode switch, local mode,
// broadcast, server tests, folder clean-up and the two record saves. Each runs
// once on the handler thread (a synchronous broadcast or stop on its caller's
// thread) and is deleted by whoever ran it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tasks/handler_task_bases.h"
#include "tasks/hosted_task.h"

class IPCAppContext;

// The context's own tasks reach the whole context (start, stop, modes) as host_.
using IPCAppHandlerTask = HostedTask<IPCAppContext, IPCBaseHandlerTask>;

class IPCAPPSTARTTASK : public IPCAppHandlerTask {
 public:
  IPCAPPSTARTTASK(int32_t* id_out, IPCAppContext* context, int32_t mode);
  int Run() override;

 private:
  int32_t mode_;
};

class IPCAPPSTOPTASK : public IPCAppHandlerTask {
 public:
  IPCAPPSTOPTASK(int32_t* id_out, IPCAppContext* context);
  int Run() override;
};

class IPCAPPCHANGEMODETASK : public IPCAppHandlerTask {
 public:
  IPCAPPCHANGEMODETASK(int32_t* id_out, IPCAppContext* context, int32_t mode)
      : HostedTask(id_out, context), mode_(mode) {}
  int Run() override;

 private:
  int32_t mode_;
};

// Logs out of the cloud when logged in, then loads the local device list.
class IPCAPPLOCALMODETASK : public IPCAppHandlerTask {
 public:
  using IPCAppHandlerTask::HostedTask;
  int Run() override;
};

// Posts one broadcast record to appout: id with prefix 255, code = type.
class IPCAPPBROADCASTTASK : public IPCAppHandlerTask {
 public:
  IPCAPPBROADCASTTASK(int32_t* id_out, IPCAppContext* context, int32_t type, int32_t value, int64_t value64)
      : HostedTask(id_out, context), type_(type), value_(value), value64_(value64) {}
  // 0 posted, -1 (logged) refused.
  int Run() override;

 private:
  int32_t type_;
  int32_t value_;
  int64_t value64_;
};

// Tries a TCP connection to each of the ten servers: one message per server
// (its text says how it went), then an empty one.
class IPCAPPTESTSERVERTASK : public IPCAppHandlerTask {
 public:
  using IPCAppHandlerTask::HostedTask;
  int Run() override;
};

// Whether one server can be reached: 0, or -15 without network or connection.
class IPCAPPCHECKSERVERCONNECTED : public IPCAppHandlerTask {
 public:
  IPCAPPCHECKSERVERCONNECTED(int32_t* id_out, IPCAppContext* context, const char* host, int32_t port);
  int Run() override;

 private:
  char server_[128] = {};
  int32_t port_ = 0;
};

// Deletes the files lying in each folder; the OR of the results.
class IPCAppDelFilesInDirTask : public IPCAppHandlerTask {
 public:
  IPCAppDelFilesInDirTask(int32_t* id_out, IPCAppContext* context, const char* const* folders, int32_t count);
  int Run() override;

 private:
  std::vector<std::string> folders_;
};

// Saving a recording template is not implemented: it reports -1, never success.
class IPCAPPRECORDTEMPLATESAVETASK : public IPCAppHandlerTask {
 public:
  IPCAPPRECORDTEMPLATESAVETASK(int32_t* id_out, IPCAppContext* context);
  int Run() override;
};
