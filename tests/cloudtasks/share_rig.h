// The fixture of the share, friend and per-device query tests: a started
// context whose account cloud and business cloud are one loopback server that
// answers by method name (the business cloud's from its path, a device request
// through the cloud by the device's number) and records every request.
#pragma once
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <string>
#include <vector>

#include "cloud_groups_fixture.h"
#include "cloudtasks/share_list_context.h"
#include "devicemodel/device_list_context.h"
#include "devicemodel/friend_list.h"
#include "util/bounded_copy.h"

namespace cloudtasks_test {

constexpr char kBusinessCloud[] =
    "server.cloud2.host = 127.0.0.1\nserver.business.host = 127.0.0.1\nserver.business.port = {cloud_port}\n";

// {"error_code":0,"errorCode":0,"result":{<members>}}
inline std::string OkWith(const std::string& members) {
  return R"({"error_code":0,"errorCode":0,"result":{)" + members + "}}";
}

// A device answer through the cloud relay: the device's reply as the relay's text.
inline std::string RelayReply(int device_code) {
  return R"({"errorCode":0,"result":"{\"error_code\":)" + std::to_string(device_code) + R"(}"})";
}

class ShareRig : public CloudGroups {
 protected:
  void StartShares(Answer cloud) {
    Start(std::move(cloud), nullptr, kBusinessCloud);
    Ctx().SetServiceToken("account-token");
  }
  // A cloud-list member with a request object that reaches it through the cloud.
  void AddCloudDevice(int64_t id, const std::string& cloud_id, int32_t type = DEVICE_TYPE_CAMERA, int online = 0) {
    auto* d = new IPCDevice();
    d->SetDeviceId(id);
    d->SetCloudDeviceId(cloud_id.c_str());
    d->SetType(type);
    d->SetListState(online ? 1 : 0, 0);
    d->SetCommSchema(Ctx().GetDevCommConfig());
    d->SetCommExecutor(Ctx().GetCommExecutor());
    d->SetCloudComm(Ctx().GetCloudCommByDevice(nullptr));
    d->CreateComm(nullptr, 0);
    IPCDeviceListContext* list = Ctx().GetDeviceListContext();
    list->Lock();
    list->GetDeviceList()->add(d);
    list->Unlock();
  }
  static IPCShareInfo Share(int64_t device, int32_t channel, const std::string& sharer, const std::string& id = "") {
    IPCShareInfo e = IPCShareInfo::Make();
    e.DeviceID = device;
    e.channel = channel;
    str_copy_field(e.sharer_user_name, sharer.c_str());
    str_copy_field(e.share_id, id.c_str());
    e.permission = 1;
    e.period_count = 1;
    e.periods[0] = IPCSharePeriod{0x7F, 8, 0, 18, 0};
    return e;
  }
  // The requests of a method, params only, in order.
  std::vector<QJsonObject> Params(const std::string& method) {
    std::vector<QJsonObject> out;
    for (const QJsonObject& c : Calls(cloud_calls_, method)) out.push_back(c.value("params").toObject());
    return out;
  }
  // The device numbers the relayed device requests went to, in order.
  std::vector<std::string> RelayedTo() {
    std::lock_guard<std::mutex> lock(mu_);
    std::vector<std::string> out;
    for (const QJsonObject& c : cloud_calls_) {
      const std::string m = c.value("method").toString().toStdString();
      if (!m.empty() && m.find_first_not_of("0123456789") == std::string::npos) out.push_back(m);
    }
    return out;
  }
  // The relayed device request bodies, as text, in order.
  std::vector<std::string> RelayedBodies() {
    std::lock_guard<std::mutex> lock(mu_);
    std::vector<std::string> out;
    for (const QJsonObject& c : cloud_calls_) {
      const std::string m = c.value("method").toString().toStdString();
      if (m.empty() || m.find_first_not_of("0123456789") != std::string::npos) continue;
      out.push_back(QJsonDocument(c.value("params").toObject()).toJson(QJsonDocument::Compact).toStdString());
    }
    return out;
  }
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  IPCShareListContext* Shares() { return Ctx().GetShareListContext(); }
};

}  // namespace cloudtasks_test
