// The context's device-management, order, account-recovery and alarm-binding
// request objects as its own factory makes them: the request tokens and the
// order salt come from deployment.ini, and without them those requests are
// refused with nothing sent.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "cloudapi/hvwcommhlcloudorder.h"
#include "cloudapi/hvwcommhlipcdm.h"
#include "cloudapi/hvwcommhlipcfindpwd.h"
#include "cloudapi/hvwcommhlipcmsgalarm.h"
#include "cloudapi/internal/request_values.h"
#include "comm/request_signature.h"
#include "context/ipc_app_context.h"
#include "support/temp_dir.h"

namespace {

// Dummy deployment values of the real form (40 lower-case hex digits).
constexpr char kFindPwdToken[] = "1111111111aaaaaaaaaa2222222222bbbbbbbbbb";
constexpr char kAlarmToken[] = "3333333333cccccccccc4444444444dddddddddd";
constexpr char kSalt[] = "5555555555eeeeeeeeee6666666666ffffffffff";

// Copies the token out through a local buffer, so the result stays valid whatever later happens to
// comm. A null comm gives an empty string, which matches neither deployed token.
std::string TokenOf(HVWCOMMHL* comm) {
  char token[COMM_TOKEN_LEN] = "";
  if (comm != nullptr) comm->GetToken(token, sizeof token);
  return token;
}

TEST(sdk_app_setup_ServiceComms, DeployedTokensAndSaltReachTheirObjects) {
  testsupport::TempDir data;
  // The stream is a temporary, closed at the end of this statement, so the settings are on disk
  // before the context starts and reads them.
  std::ofstream(data.Sub("deployment.ini")) << "token.findpwd = " << kFindPwdToken << "\n"
                                            << "token.msgalarm = " << kAlarmToken << "\n"
                                            << "salt.order = " << kSalt << "\n";
  IPCAppContext ctx;
  ASSERT_EQ(ctx.SetDataPath(data.path().c_str()), 0);
  ASSERT_EQ(ctx.StartApp(nullptr, 1, 0), 0);
  // The cast checks the concrete class the factory made for the kind. A missing object fails here
  // too, since casting a null pointer gives null.
  EXPECT_NE(dynamic_cast<HVWCOMMHLIPCDM*>(ctx.GetComm(kCommDeviceManage)), nullptr);
  EXPECT_NE(dynamic_cast<HvWCommHLCloudOrder*>(ctx.GetComm(kCommOrder)), nullptr);
  auto* findPwd = dynamic_cast<HVWCOMMHLIPCFINDPWD*>(ctx.GetComm(kCommFindPwd));
  auto* alarm = dynamic_cast<HvWCommHLIPCMsgAlarm*>(ctx.GetComm(kCommMsgAlarm));
  ASSERT_NE(findPwd, nullptr);
  ASSERT_NE(alarm, nullptr);
  EXPECT_EQ(TokenOf(findPwd), kFindPwdToken);
  EXPECT_EQ(TokenOf(alarm), kAlarmToken);
  // The salt is read through a free function that takes no context: it belongs to the process, not
  // to the order object.
  EXPECT_STREQ(order_signature_salt(), kSalt);
  ASSERT_EQ(ctx.StopApp(nullptr, 1), 0);
  // Clears the process-wide salt, which would otherwise carry over into later tests, such as the
  // one below that expects an order request to be refused.
  set_order_signature_salt(nullptr);
}

TEST(sdk_app_setup_ServiceComms, WithoutThemTheRequestsAreRefused) {
  testsupport::TempDir data;
  IPCAppContext ctx;
  ASSERT_EQ(ctx.SetDataPath(data.path().c_str()), 0);
  ASSERT_EQ(ctx.StartApp(nullptr, 1, 0), 0);
  auto* findPwd = dynamic_cast<HVWCOMMHLIPCFINDPWD*>(ctx.GetComm(kCommFindPwd));
  auto* alarm = dynamic_cast<HvWCommHLIPCMsgAlarm*>(ctx.GetComm(kCommMsgAlarm));
  auto* order = dynamic_cast<HvWCommHLCloudOrder*>(ctx.GetComm(kCommOrder));
  ASSERT_NE(findPwd, nullptr);
  ASSERT_NE(alarm, nullptr);
  ASSERT_NE(order, nullptr);
  // With an account token set, the order request has its token and lacks only the salt.
  order->SetToken("account-token");
  msgq* queue = ctx.GetAppOutQueue(1);
  EXPECT_EQ(findPwd->SendSMS("13800138000", "1700000000000", queue), cloudapi::kRequestUnconfigured);
  EXPECT_EQ(alarm->GetPublicAccountInfo(queue), cloudapi::kRequestUnconfigured);
  EXPECT_EQ(order->GetOrderById("1001", HvWCommHLCloudOrder::kCloudStorage, queue), cloudapi::kRequestUnconfigured);
  // Idle right after the refusals: no request was started behind the returned code.
  EXPECT_EQ(findPwd->GetComm()->IsIdle(), 1);
  EXPECT_EQ(order->GetComm()->IsIdle(), 1);
  ASSERT_EQ(ctx.StopApp(nullptr, 1), 0);
}

}  // namespace
