// The context's own handler tasks: start, stop, mode switch, local mode,
// broadcast, server tests, folder clean-up and the two record saves. Each runs
// once on the handler thread (a synchronous broadcast or stop on its caller's
// thread) and is deleted by whoever ran it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "context/handler_task_bases.h"

class IPCAPPSTARTTASK : public IPCBaseHandlerTask {
 public:
  IPCAPPSTARTTASK(int32_t* id_out, IPCAppContext* context, int32_t mode);
  int Run() override;

 private:
  int32_t mode_;
};

class IPCAPPSTOPTASK : public IPCBaseHandlerTask {
 public:
  IPCAPPSTOPTASK(int32_t* id_out, IPCAppContext* context);
  int Run() override;
};

class IPCAPPCHANGEMODETASK : public IPCBaseHandlerTask {
 public:
  IPCAPPCHANGEMODETASK(int32_t* id_out, IPCAppContext* context, int32_t mode)
      : IPCBaseHandlerTask(id_out, context), mode_(mode) {}
  int Run() override;

 private:
  int32_t mode_;
};

// Logs out of the cloud when logged in, then loads the local device list.
class IPCAPPLOCALMODETASK : public IPCBaseHandlerTask {
 public:
  using IPCBaseHandlerTask::IPCBaseHandlerTask;
  int Run() override;
};

// Posts one broadcast record to appout: id with prefix 255, code = type.
class IPCAPPBROADCASTTASK : public IPCBaseHandlerTask {
 public:
  IPCAPPBROADCASTTASK(int32_t* id_out, IPCAppContext* context, int32_t type, int32_t value, int64_t value64)
      : IPCBaseHandlerTask(id_out, context), type_(type), value_(value), value64_(value64) {}
  // 0 posted, -1 (logged) refused.
  int Run() override;

 private:
  int32_t type_;
  int32_t value_;
  int64_t value64_;
};

// Tries a TCP connection to each of the ten servers: one message per server
// (its text says how it went), then an empty one.
class IPCAPPTESTSERVERTASK : public IPCBaseHandlerTask {
 public:
  using IPCBaseHandlerTask::IPCBaseHandlerTask;
  int Run() override;
};

// Whether one server can be reached: 0, or -15 without network or connection.
class IPCAPPCHECKSERVERCONNECTED : public IPCBaseHandlerTask {
 public:
  IPCAPPCHECKSERVERCONNECTED(int32_t* id_out, IPCAppContext* context, const char* host, int32_t port);
  int Run() override;

 private:
  char host_[128] = {};
  int32_t port_ = 0;
};

// Deletes the files lying in each folder; the OR of the results.
class IPCAppDelFilesInDirTask : public IPCBaseHandlerTask {
 public:
  IPCAppDelFilesInDirTask(int32_t* id_out, IPCAppContext* context, const char* const* folders, int32_t count);
  int Run() override;

 private:
  std::vector<std::string> folders_;
};

// Saving a recording template is not implemented: it reports -1, never success.
class IPCAPPRECORDTEMPLATESAVETASK : public IPCBaseHandlerTask {
 public:
  IPCAPPRECORDTEMPLATESAVETASK(int32_t* id_out, IPCAppContext* context);
  int Run() override;
};
