// The fixture of the share, friend and per-device query tests: a started
// context whose account cloud and business cloud are one loopback server that
// answers by method name (the business cloud's from its path; a device request
// through the cloud is "passthrough") and records every request.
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

constexpr char kShareAccount[] = "owner@example.test";
constexpr char kBusinessCloud[] =
    "server.cloud2.host = 127.0.0.1\nserver.business.host = 127.0.0.1\nserver.business.port = {cloud_port}\n";

// {"error_code":0,"errorCode":0,"result":{<members>}}
inline std::string OkWith(const std::string& members) {
  return R"({"error_code":0,"errorCode":0,"result":{)" + members + "}}";
}

// A device answer through the cloud relay: the device's reply as the relay's text.
// Its request names no method: the cloud object posts it to the server's root.
inline bool IsRelay(const std::string& method) { return method.empty() || method == "passthrough"; }
inline std::string RelayReply(int device_code) {
  return R"({"errorCode":0,"result":"{\"error_code\":)" + std::to_string(device_code) + R"(}"})";
}

class ShareRig : public CloudGroups {
 protected:
  void StartShares(Answer cloud) {
    Start(std::move(cloud), nullptr, kBusinessCloud);
    Ctx().SetServiceToken("account-token");
    // The account the received shares are kept for, as a login leaves it.
    Ctx().GetComm(kCommCloud)->SetUserName(kShareAccount);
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
  // The device requests relayed through the cloud ("passthrough"), their params as text, in order.
  std::vector<std::string> RelayedBodies() {
    std::vector<std::string> out;
    std::lock_guard<std::mutex> lock(mu_);
    for (const QJsonObject& c : cloud_calls_) {
      if (!IsRelay(c.value("method").toString().toStdString())) continue;
      const QJsonObject p = c.value("params").toObject();
      out.push_back(QJsonDocument(p).toJson(QJsonDocument::Compact).toStdString());
    }
    return out;
  }
  // Whether the relayed body names the share id (quoted, maybe escaped).
  static bool Names(const std::string& body, const std::string& id) {
    return body.find(id + "\"") != std::string::npos || body.find(id + "\\\"") != std::string::npos;
  }
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  IPCShareListContext* Shares() { return Ctx().GetShareListContext(); }
};

}  // namespace cloudtasks_test
