// Lock order: the context lock alone (the queues take their own locks inside).
#include "statistics/log_service_context.h"

#include <cstring>
#include <new>
#include <string>

#include "cloudapi/zevuzevidoradoz.h"
#include "comm/comm_config.h"
#include "media/media_codec_caps.h"
#include "platform/clock.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

// Carries playback events from the players to the log server, one upload at a time. Other threads
// register activities and post events to a queue. Each step first settles the codec-facts query
// and then, while enabled, refreshes the switches, looks at the upload in flight and only after
// that takes the next event. A kept event stays in its activity until FinishSend clears it, so a
// retry can copy it again. The activity list is shared and searched by id under the lock, while
// requests go out from copies with the lock released.
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;
constexpr int kEventBytes = 512;

// How many bytes of an event to keep, by its type and the switches; 0: none.
size_t KeptBytes(const std::string& type, const LogServiceSwitches& sw, int32_t hw_codec, bool p2p_activity) {
  if (type == "firstPlayTime") return sw.firstPlayTime != 0 ? 40 : 0;
  // A p2p activity keeps no bytes of its finish event even with the switch on; TakeEvent still
  // marks the activity finished, so it leaves the list all the same.
  if (type == "finish") return sw.finish != 0 && !p2p_activity ? 72 : 0;
  if (type == "punch") return sw.punch != 0 ? 280 : 0;
  if (type == "p2p") return sw.p2p != 0 ? 128 : 0;
  if (type == "relay") return sw.relay != 0 ? 80 : 0;
  if (type == "r2p") return sw.changeType != 0 ? 56 : 0;
  if (type == "cloudStorage") return sw.cloudStorage != 0 ? 56 : 0;
  if (type == "hwDecode" || type == "hwEncode") return hw_codec != 0 ? 48 : 0;
  return 0;
}

void StoreCodec(int which, const LogCodecEntry& e) {
  // An entry that was not read leaves the limit already stored for this codec as it is.
  if (e.read == 0) return;
  const CodecLimit limit{e.supported, e.maxSupportedWidth, e.maxSupportedHeight, e.minUnsupportedWidth,
                         e.minUnsupportedHeight};
  media_codec_caps_set_limit(which, &limit);
}

}  // namespace

IPCAppLogServiceContext::IPCAppLogServiceContext(IPCLogServiceLinks links) : links_(std::move(links)) {
  sem_create_mutex(&lock_);
  msgq_init(1, 0, kLogEventQueueRecords, kEventBytes, &events_);
  msgq_init(1, 0, kLogReplyQueueRecords, kEventBytes, &replies_);
  msgq_init(1, 1, kLogReplyQueueRecords, kEventBytes, &send_replies_);
}

IPCAppLogServiceContext::~IPCAppLogServiceContext() {
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppLogServiceContext:deinit\n");
  msgq_destroy(&events_);
  // The log object was handed pointers to both reply queues, so it has to go before they are
  // destroyed.
  DropComm();
  msgq_destroy(&replies_);
  msgq_destroy(&send_replies_);
  activities_.deleteAllItems();
  sem_close(&lock_);
}

// Takes the log object apart in dependency order: unregistered while its HVWCOMMUNICATION still
// exists, then deleted, and the schema last because the log object was built on a pointer to it.
// Does nothing harmful when no object was set up.
void IPCAppLogServiceContext::DropComm() {
  if (comm_ != nullptr && comm_->GetComm() != nullptr && links_.unregister_comm) {
    links_.unregister_comm(comm_->GetComm());
  }
  comm_.reset();
  schema_.reset();
}

int IPCAppLogServiceContext::SetupLogComm(const char* host, int32_t port) {
  // The old object goes first, so a schema that fails to load leaves no log object at all; the
  // steps then send nothing, and wanted client facts stay marked for later.
  DropComm();
  auto schema = std::make_unique<CommConfig>();
  if (cloudapi::LoadLogServerSchema(schema.get()) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppLogServiceContext:Failed to load log config\n");
    return -1;
  }
  schema_ = std::move(schema);
  comm_ = std::make_unique<ZEVUZEVIDORADOZ>(schema_.get(), host != nullptr ? host : "", port);
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppLogServiceContext:SetupLogComm, LogServer = %s, port = %d\n",
               host != nullptr ? host : "", port);
  if (comm_->GetComm() == nullptr || !links_.register_comm) return -1;
  // A negative result means the registration failed. The new log object is kept in that case too,
  // and only the return value tells the caller.
  return links_.register_comm(comm_->GetComm()) >= 0 ? 0 : -1;
}

void IPCAppLogServiceContext::SetMobileInfo(const char* model, const char* version, const char* build,
                                            const char* app_id, const char* app_category) {
  LogClientInfo info;
  {
    SemGuard guard(&lock_);
    if (model != nullptr) str_copy_field(client_.systemModel, model);
    if (version != nullptr) str_copy_field(client_.systemVersion, version);
    if (build != nullptr) str_copy_field(client_.buildNumber, build);
    if (app_id != nullptr) str_copy_field(client_.appId, app_id);
    if (app_category != nullptr) str_copy_field(client_.appCategory, app_category);
    // The log line below prints this copy, so the lock is not held while printing.
    info = client_;
    // The query goes out from the stepping thread, which alone uses the log object's queries.
    mobile_wanted_ = true;
  }
  hvwlog_print(kLogModule, HVLOG_INFO,
               "IPCAppLogServiceContext:SystemModel = %s, SystemVersion = %s, BuildNumber = %s, AppID = %s, "
               "AppCategory = %s\n",
               info.systemModel, info.systemVersion, info.buildNumber, info.appId, info.appCategory);
}

void IPCAppLogServiceContext::SetNetworkType(const char* text) {
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppLogServiceContext:IPCAppLogServiceContext::SetNetworkType = %s\n",
               text != nullptr ? text : "");
  SemGuard guard(&lock_);
  if (text != nullptr && std::strcmp(network_type_, text) != 0) str_copy_field(network_type_, text);
}

std::string IPCAppLogServiceContext::GetNetworkType() {
  SemGuard guard(&lock_);
  return network_type_;
}

// Call it after SetupLogComm: without a log object the flag is stored but no token is handed over.
// The token is set before the flag, so a step that sees the service enabled finds the token in
// place.
void IPCAppLogServiceContext::SetEnabled(int32_t flag) {
  if (flag != 0 && comm_ != nullptr && links_.cloud_token) {
    char token[257] = {};
    links_.cloud_token(token, sizeof token);
    comm_->SetToken(token);
    std::memset(token, 0, sizeof token);
  }
  enabled_.store(flag);
}

int IPCAppLogServiceContext::RegisterActivity(int64_t* id_out, const char* user_type, const char* activity_type,
                                              const LogDeviceRow* rows, int32_t count) {
  SemGuard guard(&lock_);
  // The service flag is read under the lock because the stepping thread clears it there when the
  // server reports the service expired.
  if (enabled_.load() == 0 || service_flag_ == 0) return 1;
  auto* a = new (std::nothrow) IPCAPPLOGSERVICEACTIVITY();
  if (a == nullptr) return -1;
  a->startTick = static_cast<uint64_t>(plat::monotonic_ms());
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppLogServiceContext:llStartTime = %lld\n",
               static_cast<long long>(a->startTick));
  // The list size separates ids made in the same microsecond: at 1000 us with 3 activities listed
  // the id is 512003, and the next one is 512004. This holds while the list has fewer than 512
  // entries.
  a->activityId = plat::monotonic_us() * 512 + activities_.count();
  str_copy_field(a->userType, user_type != nullptr ? user_type : "");
  str_copy_field(a->activityType, activity_type != nullptr ? activity_type : "");
  // Clamps the row count to the fixed array: 40 rows become 32, and a negative count or null rows
  // become 0.
  const int32_t n = rows == nullptr || count < 0 ? 0 : (count > kLogDeviceRowsMax ? kLogDeviceRowsMax : count);
  for (int32_t i = 0; i < n; ++i) {
    a->devices[i] = rows[i];
    hvwlog_print(kLogModule, HVLOG_INFO,
                 "IPCAppLogServiceContext:deviceID = %s, firmwareVersion = %s, deviceModel = %s\n", rows[i].devId,
                 rows[i].firmwareVersion, rows[i].devModel);
  }
  a->deviceCount = n;
  // The list owns the activity only once add succeeds; until then it must be deleted here.
  if (activities_.add(a) != 0) {
    delete a;
    return -1;
  }
  hvwlog_print(kLogModule, HVLOG_INFO,
               "IPCAppLogServiceContext:RegisterActivity successfully, list size = %d, ActivityID = %lld\n",
               activities_.count(), static_cast<long long>(a->activityId));
  if (id_out != nullptr) *id_out = a->activityId;
  return 0;
}

int32_t IPCAppLogServiceContext::GetActivityCount() {
  SemGuard guard(&lock_);
  return activities_.count();
}

// The index holds only while the lock is held, since a removal moves the later entries. Callers
// therefore keep the id and search again each time they take the lock.
int32_t IPCAppLogServiceContext::FindActivity(int64_t activity_id) {
  for (int32_t i = 0; i < activities_.count(); ++i) {
    if (activities_.get(i)->activityId == activity_id) return i;
  }
  return -1;
}

// ---------------------------------------------------------------- step

int IPCAppLogServiceContext::Step() {
  StepMobileInfo();  // the codec facts are asked for whether or not the service is enabled
  if (enabled_.load() == 0) return 0;
  const int64_t now_ms = plat::monotonic_ms();
  StepSwitches(now_ms / 1000);
  // A nonzero time means the last upload was answered with a failure and waits out its pause. With
  // a reply at 10000 ms, the step at 12999 returns here and the one at 13000 sends again. No new
  // event is taken meanwhile.
  if (send_result_ms_ != 0) {
    if (now_ms - send_result_ms_ < kLogSendPauseMs) return 0;
    send_result_ms_ = 0;
    UploadEvent(send_activity_);
  }
  if (send_comm_ != 0) {
    HVMESSAGE reply{};
    if (msgq_fetch_by_id(static_cast<uint32_t>(send_comm_), &reply, 1, &send_replies_) == MSGQ_OK) {
      // Set for every reply; FinishSend resets it on success, so it survives only after a failure
      // and starts the pause before the retry.
      send_result_ms_ = now_ms;
      if (reply.code == 0 && reply.value == 0) FinishSend(send_activity_, true);
    }
  }
  // One upload at a time: until it is finished or given up, further events wait in the queue.
  if (send_comm_ != 0) return 0;
  TakeEvent();
  return 0;
}

// Keeps at most one codec-facts query pending. A failed reply changes no limits and is not retried
// by itself; the next query needs another SetMobileInfo.
void IPCAppLogServiceContext::StepMobileInfo() {
  if (mobile_comm_ == 0) {
    AskMobileInfo();
    return;
  }
  HVMESSAGE reply{};
  if (msgq_fetch_by_id(static_cast<uint32_t>(mobile_comm_), &reply, 1, &replies_) != MSGQ_OK) return;
  if (reply.code == 0 && reply.value == 0 && comm_ != nullptr) {
    LogMobileInfo info;
    comm_->OnQueryMobileInfo(mobile_comm_, &info);
    media_codec_caps_set_audio_out_gain(info.audioOutGain);
    StoreCodec(MEDIA_CODEC_H264_DECODE, info.h264Decode);
    StoreCodec(MEDIA_CODEC_H265_DECODE, info.h265Decode);
    StoreCodec(MEDIA_CODEC_H264_ENCODE, info.h264Encode);
  }
  mobile_comm_ = 0;
  AskMobileInfo();  // facts given while the query was pending are asked about now
}

void IPCAppLogServiceContext::AskMobileInfo() {
  // Returns before the wanted mark is cleared, so facts given before SetupLogComm are asked about
  // once a log object exists.
  if (comm_ == nullptr) return;
  LogClientInfo info;
  {
    SemGuard guard(&lock_);
    if (!mobile_wanted_) return;
    // Cleared together with taking the copy, so a SetMobileInfo that arrives during the query sets
    // it again and leads to another query.
    mobile_wanted_ = false;
    info = client_;
  }
  const int id = comm_->QueryMobileInfo(info.systemModel, info.systemVersion, info.buildNumber, &replies_);
  hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppLogServiceContext:queryMobileInfo, commID = %d\n", id);
  if (id > 0) mobile_comm_ = id;
}

void IPCAppLogServiceContext::StepSwitches(int64_t now_s) {
  if (comm_ == nullptr) return;
  if (switch_comm_ == 0) {
    // The asked flag lets the first query out at once, even when the monotonic clock is still
    // below a day. After a query at 1000 s the next one goes out at 87401 s, as exactly 86400 s
    // still waits.
    if (switch_asked_ && now_s - switch_time_s_ <= kLogSwitchPeriodS) return;
    const int id = comm_->QuerySwitch(&replies_);
    hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppLogServiceContext:querySwitch, commID = %d\n", id);
    switch_asked_ = true;
    switch_time_s_ = now_s;  // a request that could not go out is tried again a day later
    if (id > 0) switch_comm_ = id;
    return;
  }
  HVMESSAGE reply{};
  if (msgq_fetch_by_id(static_cast<uint32_t>(switch_comm_), &reply, 1, &replies_) != MSGQ_OK) return;
  const auto server_code = static_cast<int32_t>(reply.value);
  // An expired service only stops new registrations: activities already listed go on uploading,
  // and nothing in the steps sets the flag back.
  if (reply.code == 0 && server_code == kLogServiceExpired) {
    SemGuard guard(&lock_);
    service_flag_ = 0;
  } else if (reply.code == 0 && server_code == 0) {
    comm_->OnQuerySwitch(switch_comm_, &switches_);
    hvwlog_print(kLogModule, HVLOG_INFO,
                 "IPCAppLogServiceContext:finish = %d, networkChange = %d, firstPlayTime = %d, p2p = %d, punch = %d, "
                 "cloudStorage = %d, relay = %d, changeType = %d\n",
                 switches_.finish, switches_.networkChange, switches_.firstPlayTime, switches_.p2p, switches_.punch,
                 switches_.cloudStorage, switches_.relay, switches_.changeType);
  }
  // Done for failed replies too: the old switches stay in force and the next query is a full
  // period away, counted from this reply.
  switch_comm_ = 0;
  switch_time_s_ = now_s;
}

// Takes at most one message per step. A message with another id, or for an activity no longer
// listed, is consumed and dropped.
void IPCAppLogServiceContext::TakeEvent() {
  HVMESSAGE m{};
  if (msgq_take(&m, &events_) != MSGQ_OK || m.id != kLogEventMessageId) return;
  const int64_t activity_id = m.extra;
  char type[kLogEventTypeLen] = {};
  // Copies one byte less than the buffer, whose zero fill then ends the text even if the payload
  // has no terminator.
  std::memcpy(type, m.payload, sizeof type - 1);
  bool upload = false;
  {
    SemGuard guard(&lock_);
    const int32_t i = FindActivity(activity_id);
    if (i < 0) {
      hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppLogServiceContext:do not find activity by id: %lld\n",
                   static_cast<long long>(activity_id));
      return;
    }
    hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppLogServiceContext:activityID = %lld: receive EventType = %s\n",
                 static_cast<long long>(activity_id), type);
    IPCAPPLOGSERVICEACTIVITY* a = activities_.get(i);
    const bool p2p_activity = std::strcmp(a->activityType, "p2p") == 0;
    // Marked before the switches are consulted, so the activity is removed even when its finish
    // event is not kept.
    if (std::strcmp(type, "finish") == 0) a->finished = 1;
    const size_t keep = KeptBytes(type, switches_, hw_codec_switch_, p2p_activity);
    if (keep > 0 && a->eventCount == 0) {
      // Bytes past the payload the player sent are zero.
      a->event.assign(keep, 0);
      // Copies the smaller of the two sizes: for a relay event, which keeps 80 bytes, a 50-byte
      // payload leaves 30 zeros and a 120-byte one is cut to 80.
      const size_t given = m.length > 0 ? static_cast<size_t>(m.length) : 0;
      std::memcpy(a->event.data(), m.payload, given < keep ? given : keep);
      a->eventCount = 1;
    }
    // A finished activity goes on even with no event kept: UploadEvent then sends nothing but
    // reaches FinishSend, which removes it.
    upload = a->finished != 0 || a->eventCount != 0 || p2p_activity;
  }
  if (upload) UploadEvent(activity_id);
}

void IPCAppLogServiceContext::UploadEvent(int64_t activity_id) {
  IPCAPPLOGSERVICEACTIVITY snapshot;
  LogClientInfo client;
  char network[sizeof network_type_] = {};
  bool send = false;
  {
    SemGuard guard(&lock_);
    const int32_t i = FindActivity(activity_id);
    IPCAPPLOGSERVICEACTIVITY* a = i >= 0 ? activities_.get(i) : nullptr;
    // After three started sends the event is given up: the fourth call skips the send and falls
    // through to FinishSend.
    if (a != nullptr && a->sendCount < kLogSendsMax && comm_ != nullptr && a->eventCount != 0) {
      snapshot = *a;
      client = client_;
      str_copy_field(network, network_type_);
      send = true;
    }
  }
  if (send) {
    hvwlog_print(
        kLogModule, HVLOG_INFO,
        "IPCAppLogServiceContext:activityID = %lld: UploadEvent, bFinish = %d, bFirstSend = %d, eventNum = %d\n",
        static_cast<long long>(activity_id), snapshot.finished, snapshot.firstSend, snapshot.eventCount);
    const int id = comm_->SendActivityEvent("1.2", "app", network, client, snapshot, &send_replies_);
    if (id >= 0) {
      send_comm_ = id;
      send_activity_ = activity_id;
      SemGuard guard(&lock_);
      const int32_t i = FindActivity(activity_id);
      // Counts only sends that started. The activity is searched again because the lock was
      // released during the request.
      if (i >= 0) ++activities_.get(i)->sendCount;
      return;
    }
    hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppLogServiceContext:SendActivityInfo failed, iret = %d\n", id);
  }
  // Reached when there is nothing to send, the sends are used up or the request could not start.
  // The event is dropped, and the first-send mark stays for the next one.
  FinishSend(activity_id, false);
}

// Ends the current upload, sent or given up, and frees the step to take the next event. It takes
// the lock itself, so call it without holding it.
void IPCAppLogServiceContext::FinishSend(int64_t activity_id, bool sent) {
  send_comm_ = 0;
  send_result_ms_ = 0;
  SemGuard guard(&lock_);
  const int32_t i = FindActivity(activity_id);
  if (i < 0) return;
  IPCAPPLOGSERVICEACTIVITY* a = activities_.get(i);
  a->event.clear();
  // The activity's own facts went out with its first event.
  if (sent) a->firstSend = 0;
  if (a->finished != 0) {
    hvwlog_print(kLogModule, HVLOG_INFO, "IPCAppLogServiceContext:activityID = %lld: reset active to be 0\n",
                 static_cast<long long>(activity_id));
    activities_.removeAt(i);
  } else {
    // An activity still running gets a fresh slot and three new sends for its next event.
    a->eventCount = 0;
    a->sendCount = 0;
  }
}

// ---------------------------------------------------------------- the task

IPCAPPLOGSERVICETASK::IPCAPPLOGSERVICETASK(int32_t* id_out, TaskHost* context, IPCLogServiceLinks links)
    : IPCBaseExecutorTask(id_out, context, nullptr, -1),
      log_(new (std::nothrow) IPCAppLogServiceContext(std::move(links))) {}

int IPCAPPLOGSERVICETASK::Run() { return log_ != nullptr ? log_->Step() : -1; }
