/*
 * Holds the working state of one camera onboarding and sends packets whose payload is only zeros,
 * so the length of each carries the information. Scan results are copied in and kept sorted, the
 * device record receives the scanned identity, and character checks go through that record's
 * request object. The router's request object exists apart from the device and is registered with
 * the comm executor while it lives. For broadcasting, the lengths are set first; each send then
 * opens the socket if needed and advances a cursor through them.
 */
#include "devicemodel/onboard_context.h"

#include <cstring>
#include <new>
#include <vector>

#include "comm/comm_executor.h"
#include "devicemodel/device_list_context.h"
#include "comm/hvwcommunication.h"
#include "net/udp_client.h"
#include "platform/clock.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/num_parse.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr char kOnboardingModule[] = "onboarding";

// Entry a sorts before b: named before unnamed, then the stronger signal.
bool SortsFirst(const HvWOnboardWifiInfo& a, const HvWOnboardWifiInfo& b) {
  const bool named_a = a.device_name[0] != '\0';
  const bool named_b = b.device_name[0] != '\0';
  if (named_a != named_b) return named_a;
  // Equal strengths count as in order, so the sort below does not swap them.
  return a.rssi >= b.rssi;
}

}  // namespace

// Every octet takes three characters, two hex digits and a separator, so octet i starts at i * 3
// and its separator precedes it. "00-00-00-00-01-02" gives 0x0102, which is 258. An all-zero MAC
// gives 0 too, the same as a malformed text.
uint64_t onboard_parse_mac(const char* text) {
  // The limit of 18 is enough to tell 17 characters from a longer text without reading further.
  if (text == nullptr || strnlen(text, 18) != 17) return 0;
  uint64_t mac = 0;
  for (int i = 0; i < 6; ++i) {
    if (i > 0 && text[i * 3 - 1] != '-' && text[i * 3 - 1] != ':') return 0;
    uint64_t byte = 0;
    if (num_parse_hex_u64(text + i * 3, 2, 0xFF, &byte) != NUM_PARSE_OK) return 0;
    mac = (mac << 8) | byte;
  }
  return mac;
}

IPCONBOARDCONTEXT::IPCONBOARDCONTEXT() {
  Reset();
  sem_create_mutex(&lock_);
}

IPCONBOARDCONTEXT::~IPCONBOARDCONTEXT() {
  // The router object goes while links_ is still alive, because unregistering it needs the
  // executor link.
  CloseBroadcastSocket();
  DropRouterComm();
  sem_close(&lock_);
  device_.ReleaseCommAndReset();
  list_.free(1);
}

int IPCONBOARDCONTEXT::Reset() {
  ResetAllButList();
  list_.deleteAllItems();
  return 0;
}

// The router data, broadcast destination, length table, task timeout and connect status survive.
// With the cursor and send time at 0, the next broadcast starts at the first length without
// waiting.
void IPCONBOARDCONTEXT::ResetAllButList() {
  cursor_ = 0;
  last_send_ms_ = 0;
  device_.ReleaseCommAndReset();
  qr_kind_ = 0;
  CloseBroadcastSocket();
  connect_time_ms_ = 0;
  support_ap_ = 0;
  mac_ = 0;
}

int IPCONBOARDCONTEXT::PrepareDevice(const char* address, int32_t http_port, int32_t type) {
  ResetAllButList();
  return links_.prepare_device ? links_.prepare_device(&device_, http_port, type, address) : -1;
}

void IPCONBOARDCONTEXT::ClearWifiList() { list_.deleteAllItems(); }

// Takes no lock itself, so the caller holds Lock() around it. If a copy fails, the entries already
// added stay, unsorted.
int IPCONBOARDCONTEXT::AddScannedWifiList(int32_t count, const HvWOnboardWifiInfo* entries) {
  if (count < 0 || (count > 0 && entries == nullptr)) return -1;
  for (int32_t i = 0; i < count; ++i) {
    if (list_.addCopy(entries[i]) != 0) return -1;
  }
  // One pass per position: the position takes the entry that sorts first among the rest.
  for (int32_t i = 0; i < list_.count(); ++i) {
    // Unnamed -40, named -70, named -50 becomes named -50, unnamed -40, named -70 after the first
    // pass, and named -50, named -70, unnamed -40 after the second.
    for (int32_t j = i + 1; j < list_.count(); ++j) {
      if (!SortsFirst(*list_.get(i), *list_.get(j))) list_.swap(i, j);
    }
  }
  return 0;
}

int IPCONBOARDCONTEXT::GetScanedWifiInfoList(HvArrayList<HvWOnboardWifiInfo>* out) {
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCONBOARDCONTEXT:: Onboard GetScanedWifiInfoList enter\n");
  if (out == nullptr) return -1;
  SemGuard guard(&lock_);
  for (int32_t i = 0; i < list_.count(); ++i) out->addCopy(*list_.get(i));
  return 0;
}

int IPCONBOARDCONTEXT::SetConnectInfo(int32_t connect_time_ms, int32_t support_ap, uint64_t mac) {
  connect_time_ms_ = connect_time_ms;
  support_ap_ = support_ap;
  mac_ = mac;
  // Widening to 64 bits keeps the added 999 from overflowing near the 32-bit maximum. 1500 ms
  // gives 2 s, and 2000 ms stays 2 s.
  const int64_t seconds = (static_cast<int64_t>(connect_time_ms) + 999) / 1000;
  task_timeout_s_ = static_cast<int32_t>(seconds);
  return 0;
}

int IPCONBOARDCONTEXT::GetMacText(char* out, size_t cap) const {
  if (out == nullptr) return -1;
  return str_format_bounded(out, cap, "%.2X-%.2X-%.2X-%.2X-%.2X-%.2X", static_cast<unsigned>((mac_ >> 40) & 0xFF),
                            static_cast<unsigned>((mac_ >> 32) & 0xFF), static_cast<unsigned>((mac_ >> 24) & 0xFF),
                            static_cast<unsigned>((mac_ >> 16) & 0xFF), static_cast<unsigned>((mac_ >> 8) & 0xFF),
                            static_cast<unsigned>(mac_ & 0xFF));
}

int IPCONBOARDCONTEXT::CheckSsid(const char* ssid, char* message, size_t cap) {
  HVWCOMMHLIPC* comm = device_.GetComm();
  if (comm == nullptr || comm->GetComm() == nullptr || ssid == nullptr) return -1;
  return comm->GetComm()->CheckCharInGroup(ssid, "ssid", "connect", kOnboardingModule, message, cap);
}

int IPCONBOARDCONTEXT::CheckWifiPassword(const HvWOnboardWifiInfo* wifi, char* message, size_t cap) {
  HVWCOMMHLIPC* comm = device_.GetComm();
  if (comm == nullptr) return -1;
  return comm->CheckWifiPassword(wifi, message, cap);
}

int IPCONBOARDCONTEXT::SetRouterWifi(const char* ssid, const char* password) {
  str_copy_field_utf8(router_.ssid, ssid != nullptr ? ssid : "");
  str_copy_field_utf8(router_.password, password != nullptr ? password : "");
  return 0;
}

// Unregistering comes before the delete so that the executor is not left with a pointer to a freed
// object. Repeated calls do nothing.
void IPCONBOARDCONTEXT::DropRouterComm() {
  if (router_.comm == nullptr) return;
  HVWCOMMEXECUTOR* executor = links_.comm_executor ? links_.comm_executor() : nullptr;
  if (executor != nullptr) executor->UnregisterComm(router_.comm->GetComm());
  delete router_.comm;
  router_.comm = nullptr;
}

// A null id changes nothing and returns 0. Any other id is stored even while logged out, but the
// request object is only made by a call that finds the login present.
int IPCONBOARDCONTEXT::SetRouterDevice(const char* device_id) {
  if (device_id == nullptr) return 0;
  str_copy_field(router_.device_id, device_id);
  const bool logged_in = links_.cloud_login_state && links_.cloud_login_state() != 0;
  if (!logged_in) {
    DropRouterComm();
    return 0;
  }
  // An existing object is kept and just given the new id, so changing routers does not register a
  // second one.
  if (router_.comm == nullptr) {
    HVWCOMMUNICATION* cloud = links_.cloud_engine ? links_.cloud_engine() : nullptr;
    const CommConfig* schema = links_.device_schema ? links_.device_schema() : nullptr;
    router_.comm = new (std::nothrow) HVWCOMMHLIPC(cloud, schema, "0.0.0.0", 80, HVWCOMMHLIPC_PROTOCOL_HTTP);
    if (router_.comm == nullptr) return -1;
    HVWCOMMEXECUTOR* executor = links_.comm_executor ? links_.comm_executor() : nullptr;
    if (executor != nullptr) executor->RegisterComm(router_.comm->GetComm());
  }
  router_.comm->SetDeviceID(router_.device_id);
  return 0;
}

int IPCONBOARDCONTEXT::SetDeviceFromScan(const char* mac, const char* ip, const char* qr_code) {
  device_.SetMac(mac != nullptr ? mac : "");
  // A null or malformed MAC makes the id 0, though the text above is stored as given.
  device_.SetDeviceId(static_cast<int64_t>(onboard_parse_mac(mac)));
  device_.SetIP(ip != nullptr ? ip : "");
  device_.SetQRCode(qr_code != nullptr ? qr_code : "");
  return 0;
}

int IPCONBOARDCONTEXT::SetDeviceListState(int online, int32_t value) {
  device_.SetListState(online ? 1 : 0, 1);
  device_.SetOnboardMode(value);
  return 0;
}

int IPCONBOARDCONTEXT::SetDeviceType(int32_t code) {
  int32_t type = -1;
  int32_t subtype = -1;
  device_split_type(code, &type, &subtype);
  device_.SetType(type);
  device_.SetSubType(subtype);
  return 0;
}

void IPCONBOARDCONTEXT::SetBroadcastDestination(const char* ipv4, uint16_t port) {
  destination_ = ipv4 != nullptr ? ipv4 : "";
  destination_port_ = port;
  // The peer is fixed when the socket opens, so a new destination needs a new socket, which the
  // next send opens.
  CloseBroadcastSocket();
}

int IPCONBOARDCONTEXT::SetBroadcastLengths(const int16_t* lengths, int32_t count) {
  if (count < 0 || (count > 0 && lengths == nullptr)) return -1;
  length_count_ = 0;
  for (int32_t i = 0; i < count && length_count_ < kOnboardLengthTableMax; ++i) {
    if (lengths[i] < 0 || lengths[i] > kOnboardPacketMax) return -1;
    lengths_[length_count_++] = lengths[i];
  }
  cursor_ = 0;
  return 0;
}

int IPCONBOARDCONTEXT::OpenBroadcastSocket() {
  if (socket_ != nullptr) return 0;
  UDPCLIENT* s = new (std::nothrow) UDPCLIENT();
  if (s == nullptr) return -1;
  // socket_ is set only once all three steps succeed, so a non-null socket_ is ready to send. The
  // system refuses broadcast addresses on a socket without the broadcast option.
  if (s->Open(0, 0) != 0 || s->SetPeer(destination_port_, destination_.c_str()) != 0 || s->EnableBroadcast() != 0) {
    delete s;
    return -1;
  }
  socket_ = s;
  return 0;
}

int IPCONBOARDCONTEXT::CloseBroadcastSocket() {
  if (socket_ != nullptr) {
    socket_->Close();
    delete socket_;
    socket_ = nullptr;
  }
  return 0;
}

int IPCONBOARDCONTEXT::SendNextBroadcast() {
  if (OpenBroadcastSocket() != 0) return -1;
  const uint64_t now = static_cast<uint64_t>(plat::monotonic_ms());
  // A zero send time means nothing was sent yet. After a send at 1000 ms, a call at 1010 returns
  // -1 with socket and cursor untouched, and one at 1015 goes on.
  if (last_send_ms_ != 0 && now - last_send_ms_ < kOnboardBroadcastGapMs) return -1;
  char peer[64] = {};
  int32_t port = 0;
  socket_->GetPeer(peer, &port);
  if (destination_ == peer && port == destination_port_ && length_count_ > 0) {
    // With lengths 100 and 200 the packets run 100, 200, 100 and so on.
    if (cursor_ >= length_count_) cursor_ = 0;
    const std::vector<char> zeros(static_cast<size_t>(lengths_[cursor_]), '\0');
    // A short send counts as a failure; the cursor stays, so the same length is tried again on a
    // new socket.
    if (socket_->Send(zeros.data(), static_cast<int32_t>(zeros.size())) == static_cast<int>(zeros.size())) {
      ++cursor_;
      last_send_ms_ = now;
      return 0;
    }
  }
  CloseBroadcastSocket();
  return -1;
}
