// IPCONBOARDCONTEXT: the state of one onboarding of a camera onto a Wi-Fi
// network: the device being onboarded (an embedded record with its own request
// object), the networks it reported, its connect information, the onboarding QR
// code kind, the account router's Wi-Fi and request object, and a UDP sender of
// length-coded broadcast packets. Made by the application context on first use.
// Thread-safety: the lock guards the scanned list; the device and its request
// object are used under the owner's device-list lock; the other fields are
// written by one onboarding task at a time. Owns its entries, socket and router object.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "devicemodel/device.h"
#include "devicemodel/wifi_records.h"
#include "util/hv_array_list.h"
#include "util/sem.h"

class CommConfig;
class HVWCOMMEXECUTOR;
class HVWCOMMUNICATION;
class UDPCLIENT;

enum {
  kOnboardLengthTableMax = 512,
  kOnboardPacketMax = 4096,
  kOnboardBroadcastGapMs = 15,
  kOnboardBroadcastPort = 8888,
  kOnboardScanMax = 64,
};

struct IPCOnboardRouterInfo {
  char ssid[33];
  char password[64];
  char device_id[65];
  HVWCOMMHLIPC* comm;  // owned by the onboarding context
};

// What the owner hands the onboarding context; an empty function means none.
struct IPCOnboardLinks {
  std::function<int()> cloud_login_state;            // non-zero while logged in
  std::function<HVWCOMMUNICATION*()> cloud_engine;   // the default cloud object's engine
  std::function<const CommConfig*()> device_schema;  // null before it is loaded
  std::function<HVWCOMMEXECUTOR*()> comm_executor;
  // Gives a device its address, port, type, schema, executor and request object.
  std::function<int(IPCDevice* device, int32_t http_port, int32_t type, const char* address)> prepare_device;
};

class IPCONBOARDCONTEXT {
 public:
  IPCONBOARDCONTEXT();
  ~IPCONBOARDCONTEXT();
  IPCONBOARDCONTEXT(const IPCONBOARDCONTEXT&) = delete;
  IPCONBOARDCONTEXT& operator=(const IPCONBOARDCONTEXT&) = delete;

  void SetContext(void* context) { context_ = context; }
  void SetLinks(IPCOnboardLinks links) { links_ = std::move(links); }
  void Lock() { sem_wait(&lock_); }
  void Unlock() { sem_release(&lock_); }
  // Cursor and send time 0, device reset, QR kind 0, socket closed, list
  // emptied, connect information 0.
  int Reset();
  IPCDevice* GetDevice() { return &device_; }
  // Reset but for the scanned list (the caller empties it under the lock),
  // then the owner prepares the device for the address (no device id, MAC or
  // list membership). The caller holds the lock its tasks use the device under.
  // -1 when the owner gave no preparation.
  int PrepareDevice(const char* address, int32_t http_port, int32_t type);

  // ---- scanned networks
  void ClearWifiList();
  int32_t GetWifiCount() const { return list_.count(); }
  // Appends copies and sorts: named entries first, then by rssi, highest first.
  int AddScannedWifiList(int32_t count, const HvWOnboardWifiInfo* entries);
  // Under the lock, appends a copy of every entry to out in list order. 0; -1 for null.
  int GetScanedWifiInfoList(HvArrayList<HvWOnboardWifiInfo>* out);

  // ---- connect information
  // Stores them; the task timeout becomes the connect time rounded up to seconds.
  int SetConnectInfo(int32_t connect_time_ms, int32_t support_ap, uint64_t mac);
  int32_t GetConnectTime() const { return connect_time_ms_; }
  int32_t GetSupportAp() const { return support_ap_; }
  // "%.2X-%.2X-%.2X-%.2X-%.2X-%.2X" of the MAC.
  int GetMacText(char* out, size_t cap) const;
  int32_t GetTaskTimeout() const { return task_timeout_s_; }
  int32_t GetConnectStatus() const { return connect_status_; }
  void SetConnectStatus(int32_t value) { connect_status_ = value; }
  int32_t GetQRCodeKind() const { return qr_kind_; }
  void SetQRCodeKind(int32_t value) { qr_kind_ = value; }

  // ---- checks through the device's request object (-1 while it has none)
  int CheckSsid(const char* ssid, char* message, size_t cap);
  int CheckWifiPassword(const HvWOnboardWifiInfo* wifi, char* message, size_t cap);

  // ---- the account's router
  IPCOnboardRouterInfo* GetRouterInfo() { return &router_; }
  // At most 32 characters of the SSID and 63 of the password (null: empty).
  int SetRouterWifi(const char* ssid, const char* password);
  // The router id; while logged in the router's request object is made (on the
  // cloud engine, registered with the comm executor), else it is dropped.
  int SetRouterDevice(const char* device_id);
  // Drops the router's request object (it is built on the cloud engine: the
  // owner calls this before that engine goes).
  void DropRouterComm();

  // ---- the device
  // MAC text, DeviceID from the MAC, IP and QR code of a scanned device.
  int SetDeviceFromScan(const char* mac, const char* ip, const char* qr_code);
  // A member of the local list (online with the flag), value into the device.
  int SetDeviceListState(int online, int32_t value);
  // Class and type from a device type code.
  int SetDeviceType(int32_t code);

  // ---- length-coded broadcasts
  // Where the packets go: 255.255.255.255:8888 unless a test points them elsewhere.
  void SetBroadcastDestination(const char* ipv4, uint16_t port);
  // The lengths to send in turn (each at most 4096; at most 512 kept).
  int SetBroadcastLengths(const int16_t* lengths, int32_t count);
  int OpenBroadcastSocket();
  // One packet of the next length: 0 sent; -1 within 15 ms of the last send, on
  // a socket failure (the socket is closed; the next call opens a new one) or
  // with no lengths.
  int SendNextBroadcast();
  int CloseBroadcastSocket();
  int32_t GetBroadcastCursor() const { return cursor_; }

 private:
  void ResetAllButList();

  void* context_ = nullptr;  // not owned
  IPCOnboardLinks links_;
  HVSEM lock_ = nullptr;
  int32_t task_timeout_s_ = 0;
  int32_t connect_status_ = 0;
  HvArrayList<HvWOnboardWifiInfo> list_;  // lock_
  int32_t connect_time_ms_ = 0;
  int32_t support_ap_ = 0;
  uint64_t mac_ = 0;
  IPCDevice device_;
  int32_t qr_kind_ = 0;
  int16_t lengths_[kOnboardLengthTableMax] = {};
  int32_t length_count_ = 0;
  int32_t cursor_ = 0;
  uint64_t last_send_ms_ = 0;
  UDPCLIENT* socket_ = nullptr;
  std::string destination_ = "255.255.255.255";
  uint16_t destination_port_ = kOnboardBroadcastPort;
  IPCOnboardRouterInfo router_{};
};

// "AA-BB-CC-DD-EE-FF" (or with ':') as a 48-bit number; 0 when not a MAC.
uint64_t onboard_parse_mac(const char* text);
