// The cloud's device rows for the decoder tests: a cloud request object whose
// engine takes canned getDeviceDetails/getIpcPage replies, rows holding
// capability documents as the cloud sends them (JSON text members), and the
// device stand-in (DeliveredDevice) for the same content as a device's reply.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "cloudapi/hvwcommhlcloud.h"
#include "cloudapi/reply_fixture.h"
#include "delivered_device_fixture.h"
#include "devicereaders/cloud_row_decoder.h"

namespace rowtest {

using cloudtest::FeedReply;
using cloudtest::List;
using cloudtest::Quoted;

constexpr char kRowDetails[] = "getDeviceDetails";

// A getDeviceDetails reply whose row holds the given members (each capability
// document as the JSON text value the cloud sends).
inline std::string RowDetailsReply(const std::string& members) {
  return std::string(R"({"errorCode":0,"result":{"id":7,"deviceName":"gate")") +
         (members.empty() ? "" : "," + members) + "}}";
}
inline std::string RowMember(const char* key, const std::string& document) {
  return "\"" + std::string(key) + "\":" + Quoted(document);
}

template <class T>
bool RowBlockZero(const T& block) {
  const auto* p = reinterpret_cast<const unsigned char*>(&block);
  for (size_t i = 0; i < sizeof block; ++i)
    if (p[i] != 0) return false;
  return true;
}

class CloudRowDecoders : public readtest::DeliveredDevice {
 protected:
  void SetUp() override {
    DeliveredDevice::SetUp();
    cloud = std::make_unique<HVWCOMMHLCLOUD>(&cloudtest::Schema(), "unused", "127.0.0.1", 443);
    cloud->SetRowDecoder(&decoder);
  }

  int32_t Feed(const std::string& reply, const char* comm = kRowDetails) {
    const int32_t id = FeedReply(cloud->GetComm(), comm, reply);
    EXPECT_GT(id, 0) << reply.substr(0, 200);
    return id;
  }

  // A zeroed row as the readers make one, then one decoder call.
  std::unique_ptr<HvWRegionDevice_s> Row(int64_t parent_id = -1) {
    auto row = std::make_unique<HvWRegionDevice_s>();
    row->parentId = parent_id;
    return row;
  }

  HVWCOMMUNICATION* engine() { return cloud->GetComm(); }

  CloudRowDecoder decoder;
  std::unique_ptr<HVWCOMMHLCLOUD> cloud;
};

}  // namespace rowtest
