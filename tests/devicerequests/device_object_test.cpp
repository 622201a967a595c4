// The device request object itself: login state through an attached cloud
// engine, share info, the token text and error texts from either schema.
#include <gtest/gtest.h>

#include <string>

#include "cloudapi/cloud_account_schema.h"
#include "device_test_schema.h"
#include "devicemodel/hvwcommhlipc.h"

namespace {

// Joins a device request object and a cloud engine, each on its own schema. The members are
// destroyed in reverse order, so ipc goes before the cloud engine and the schema it points to;
// keep it declared last.
class DeviceObject : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(schema.ok());
    ASSERT_EQ(0, cloudapi::LoadCloudAccountSchema(&cloud_schema));
    ASSERT_EQ(0, cloud.Init(&cloud_schema, "127.0.0.1", 443, ""));
  }
  devtest::DeviceSchema schema;
  CommConfig cloud_schema;
  HVWCOMMUNICATION cloud;
  HVWCOMMHLIPC ipc{nullptr, &schema.schema, "0.0.0.0", 80, HVWCOMMHLIPC_PROTOCOL_HTTP};
};

TEST_F(DeviceObject, LoginStateFollowsALoggedInCloudEngineFirst) {
  const struct {
    bool attached;
    int32_t cloud_state;
    int32_t own_state;
    // The result is 1 when the attached engine or the object itself is logged in. The row {true,
    // 0, 1, 1} shows that an attached engine without a login does not hide the object's own state.
    int want;
  } cases[] = {{false, 0, 0, 0}, {false, 0, 1, 1}, {true, 1, 0, 1}, {true, 0, 1, 1}, {true, 0, 0, 0}};
  for (const auto& c : cases) {
    ipc.SetPassthroughComm(c.attached ? &cloud : nullptr);
    cloud.SetLoginState(c.cloud_state);
    ipc.SetLoginState(c.own_state);
    EXPECT_EQ(c.want, ipc.GetLoginState()) << c.attached << c.cloud_state << c.own_state;
  }
  // The last row attached the engine, so it is still the one returned.
  EXPECT_EQ(&cloud, ipc.GetPassthroughComm());
  EXPECT_EQ(0, ipc.GetSetupResult());
}

TEST_F(DeviceObject, ShareInfoAndTokenText) {
  EXPECT_EQ(0, ipc.HasShareInfo());
  ASSERT_EQ(0, ipc.SetShareInfo("share-abc", 7));
  EXPECT_EQ(1, ipc.HasShareInfo());
  char id[kIpcShareIdLen] = "";
  int32_t sub = 0;
  ASSERT_EQ(0, ipc.GetShareInfo(id, sizeof id, &sub));
  EXPECT_STREQ("share-abc", id);
  EXPECT_EQ(7, sub);
  // Four bytes hold three characters and the terminator. The cut is not reported: the call still
  // returns 0.
  char small[4] = "";
  ASSERT_EQ(0, ipc.GetShareInfo(small, sizeof small, nullptr));
  EXPECT_STREQ("sha", small);
  EXPECT_EQ(-1, ipc.GetShareInfo(nullptr, 0, &sub));
  ASSERT_EQ(0, ipc.ClearShareInfo());
  EXPECT_EQ(0, ipc.HasShareInfo());
  // After clearing, reading still succeeds and gives an empty id and 0, so HasShareInfo is the
  // call that tells whether a share exists.
  ASSERT_EQ(0, ipc.GetShareInfo(id, sizeof id, &sub));
  EXPECT_STREQ("", id);
  EXPECT_EQ(0, sub);
  ASSERT_EQ(0, ipc.SetShareInfo(nullptr, 3));  // an id is still missing: not shared
  EXPECT_EQ(0, ipc.HasShareInfo());

  // Starts as "x" so that the empty result below proves the buffer was written.
  char token[kIpcTokenTextLen] = "x";
  ASSERT_EQ(0, ipc.GetTokenText(token, sizeof token));
  EXPECT_STREQ("", token);
  ASSERT_EQ(0, ipc.SetTokenText("site token"));
  ASSERT_EQ(0, ipc.SetTokenText(nullptr));  // changes nothing
  ASSERT_EQ(0, ipc.GetTokenText(token, sizeof token));
  EXPECT_STREQ("site token", token);
}

TEST_F(DeviceObject, ErrorTextsComeFromTheDeviceSchemaThenTheCloudSchema) {
  char text[COMM_MESSAGE_TEXT_LEN] = "";
  int32_t level = -1;
  EXPECT_EQ(0, ipc.GetErrorText(-40405, text, sizeof text, &level));
  EXPECT_STREQ("Device in factory state", text);
  EXPECT_EQ(1, level);
  // A cloud code: unknown without a cloud engine, found through it.
  EXPECT_GT(0, ipc.GetErrorText(-20000, text, sizeof text, &level));
  EXPECT_STREQ("Unknown Error: -20000", text);
  EXPECT_EQ(0, level);
  ipc.SetPassthroughComm(&cloud);
  EXPECT_EQ(0, ipc.GetErrorText(-20000, text, sizeof text, &level));
  EXPECT_STREQ("Internal Server Error", text);
  EXPECT_EQ(1, level);
  // Neither schema: the device schema's unknown text.
  EXPECT_GT(0, ipc.GetErrorText(-123456, text, sizeof text, &level));
  EXPECT_STREQ("Unknown Error: -123456", text);
  EXPECT_EQ(0, level);
}

}  // namespace
