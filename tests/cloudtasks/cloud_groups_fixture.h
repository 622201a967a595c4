// The fixture of the device-group and cloud command tests: a started context
// whose cloud and device-management objects talk to loopback servers that
// compute their answers from each request (method and params) and record them.
#pragma once
#include <gtest/gtest.h>

#include <QJsonArray>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "cloudtasks_fixture.h"
#include "support/queue_wait.h"

namespace cloudtasks_test {

using Answer = std::function<std::string(const std::string& method, const QJsonObject& params)>;

// Cloud device ids are 40 characters: the tag padded with dots.
inline std::string Cid(const std::string& tag) { return tag + std::string(40 - tag.size(), '.'); }

class CloudGroups : public Rig {
 protected:
  // The cloud answers the account's requests, the device-management service
  // its own; both record the methods they were asked.
  void Start(Answer cloud, Answer dm_answer, const std::string& extra = "") {
    cloud_answer_ = std::move(cloud);
    dm_answer_ = std::move(dm_answer);
    cloud_.SetHandler([this](const std::string& r) { return Handle(r, cloud_answer_, &cloud_calls_); });
    dm_.SetHandler([this](const std::string& r) { return Handle(r, dm_answer_, &dm_calls_); });
    ASSERT_EQ(dm_.StartHttps(ServerIdentity()), 0);
    StartOwnContext(ctx_ptr_, &data_, &cloud_, {}, extra);
    HVWCOMMHL* dm = Ctx().GetComm(kCommDeviceManage);
    ASSERT_NE(dm, nullptr);
    dm->SetIPDomain("127.0.0.1", dm_.port(), "");
    dm->SetToken("T");
  }
  void TearDown() override {
    Ctx().StopApp(nullptr, 1);
    cloud_.Stop();
    dm_.Stop();
  }
  // The context under test: the fixture's own unless a test fixture hands in another.
  IPCAppContext& Ctx() { return *ctx_ptr_; }
  std::string Handle(const std::string& request, const Answer& answer, std::vector<QJsonObject>* calls) {
    QJsonObject asked = CloudBody(request);
    if (!asked.contains("method")) {
      // The business cloud names the method by the path's last part; its body
      // is the params.
      const std::string line = request.substr(0, request.find(' ', request.find(' ') + 1));
      std::string path = line.substr(line.find(' ') + 1);
      path = path.substr(0, path.find('?'));
      QJsonObject wrapped;
      wrapped.insert("method", QString::fromStdString(path.substr(path.rfind('/') + 1)));
      wrapped.insert("params", asked);
      asked = wrapped;
    }
    {
      std::lock_guard<std::mutex> lock(mu_);
      calls->push_back(asked);
    }
    // The handler closes every connection after its reply: the client is told.
    const std::string body =
        answer ? answer(asked.value("method").toString().toStdString(), asked.value("params").toObject())
               : R"({"errorCode":0,"error_code":0,"result":{}})";
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
  }
  std::vector<QJsonObject> Calls(const std::vector<QJsonObject>& calls, const std::string& method) {
    std::lock_guard<std::mutex> lock(mu_);
    std::vector<QJsonObject> out;
    for (const auto& c : calls) {
      if (c.value("method").toString().toStdString() == method) out.push_back(c);
    }
    return out;
  }
  // The result on internal-appout (code -999 when none came).
  HVMESSAGE InternalResult(int32_t id) {
    HVMESSAGE m{};
    m.code = -999;
    IPCUtils::WaitForResult(static_cast<uint32_t>(id), 30000, &m, Ctx().GetAppOutQueue(1));
    return m;
  }
  // The result on appout and its text.
  HVMESSAGE AppResult(int32_t id) {
    HVMESSAGE m{};
    m.code = -999;
    IPCUtils::WaitForResult(static_cast<uint32_t>(id), 30000, &m, Ctx().GetAppOutQueue(0));
    return m;
  }
  std::string AppText(const HVMESSAGE& m) {
    char text[512] = {};
    Ctx().GetStashedMessage(text, sizeof(text), nullptr, nullptr, static_cast<int32_t>(m.value));
    return text;
  }
  // Takes the broadcast of the type from appout; false when none came within
  // limit_ms (the default is far beyond any task's time-out).
  bool TakeBroadcast(int32_t type, int64_t limit_ms = 30000) {
    return testsupport::TakeByCode(Ctx().GetAppOutQueue(0), type, nullptr, limit_ms);
  }

  IPCDevice* AddListed(int64_t id, const std::string& cloud_id, int cloud_state, int local_state = -1) {
    auto* d = new IPCDevice();
    d->SetDeviceId(id);
    d->SetCloudDeviceId(cloud_id.c_str());
    if (cloud_state >= 0) d->SetListState(cloud_state, 0);
    if (local_state >= 0) d->SetListState(local_state, 1);
    IPCDeviceListContext* list = Ctx().GetDeviceListContext();
    list->Lock();
    list->GetDeviceList()->add(d);
    list->Unlock();
    return d;
  }
  int32_t CloudMembers() {
    IPCDeviceListContext* list = Ctx().GetDeviceListContext();
    list->Lock();
    const int32_t n = list->CountDevices(0);
    list->Unlock();
    return n;
  }

  std::mutex mu_;
  Answer cloud_answer_;
  Answer dm_answer_;
  std::vector<QJsonObject> cloud_calls_;
  std::vector<QJsonObject> dm_calls_;
  standin::LoopbackServer dm_;
  IPCAppContext* ctx_ptr_ = &ctx_;
};

inline std::string DmReply(const std::string& result) { return R"({"error_code":0,"result":{)" + result + "}}"; }

inline std::string Members(int from, int to, const std::string& bitmap) {
  std::string out;
  for (int i = from; i < to; ++i) {
    if (!out.empty()) out += ",";
    out += R"({"deviceId":")" + Cid("dev-" + std::to_string(i)) + R"(","channelBitmap":")" + bitmap + R"("})";
  }
  return out;
}

}  // namespace cloudtasks_test
