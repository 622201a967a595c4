// Shared pieces of the value-added service tests: the loaded schema (English
// messages) and a cloud-service object on it.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "cloudapi/cloud_service_schema.h"
#include "cloudapi/hvwcommhlcloudservice.h"
#include "comm/comm_config.h"

namespace cloudtest {

inline const CommConfig& ServiceSchema() {
  static CommConfig* schema = [] {
    auto* s = new CommConfig();
    s->Init();
    EXPECT_EQ(cloudapi::LoadCloudServiceSchema(s, 0), 0);
    return s;
  }();
  return *schema;
}

}  // namespace cloudtest
