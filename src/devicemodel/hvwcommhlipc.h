// HVWCOMMHLIPC: the request object of one device, a HVWCOMMHL whose engine is
// set up for the device's host, port and protocol word (serial). It keeps the
// cloud engine its requests may pass through (borrowed), the share info of
// share passthrough requests and a 32 KB JSON scratch buffer guarded by the
// base lock. IpcRequestTarget: the routing record of one device request.
#pragma once
#include <cstddef>
#include <cstdint>

#include "comm/hvwcommhl.h"

// Routing record of a device request; field order is fixed.
struct IpcRequestTarget {
  int32_t route;    // -1 automatic, 0 local, 1 through the cloud
  int32_t channel;  // 1-based, -1 none
  char id[64];
  int32_t device_type;
};

enum : uint32_t {
  HVWCOMMHLIPC_PROTOCOL_HTTP = 0x20002,
  HVWCOMMHLIPC_PROTOCOL_HTTPS = 0x40002,
};

enum {
  kIpcShareIdLen = 256,
  kIpcScratchLen = 32 * 1024,
};

class HVWCOMMHLIPC : public HVWCOMMHL {
 public:
  // Creates the engine: Init(schema, host, port, "") and SetProtocol(protocol,
  // serial 1). passthrough (the cloud engine) may be null.
  HVWCOMMHLIPC(HVWCOMMUNICATION* passthrough, const CommConfig* schema, const char* host, int32_t port,
               uint32_t protocol);
  // Cancels the requests passing through the cloud engine for this engine
  // before the base destroys the engine.
  ~HVWCOMMHLIPC() override;

  int SetPassthroughComm(HVWCOMMUNICATION* engine) override;
  HVWCOMMUNICATION* GetPassthroughComm() const { return passthrough_; }
  // 0 when Init and SetProtocol succeeded, else -1.
  int GetSetupResult() const { return setup_result_; }

  // Share id (at most 255 characters kept) and sub-device number of the share
  // passthrough requests; comm names the request family and is not stored.
  int SetShareInfo(const char* comm, const char* share_id, int32_t sub_device);
  // share_id receives at most kIpcShareIdLen bytes; -1 for a null buffer.
  int GetShareInfo(const char* comm, char* share_id, int32_t* sub_device);

  // The scratch buffer; use it only between Lock and Unlock. Null when short of memory.
  char* Scratch() { return scratch_; }

 private:
  HVWCOMMUNICATION* passthrough_ = nullptr;
  int setup_result_ = -1;
  char share_id_[kIpcShareIdLen] = {};
  int32_t sub_device_ = 0;
  char* scratch_ = nullptr;
};
