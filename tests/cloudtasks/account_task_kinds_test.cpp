// Each account helper kind is made as the task class of its own name, with the
// texts of its kind.
#include <gtest/gtest.h>

#include <memory>

#include "cloudtasks/account_command_tasks.h"

namespace {

// Compares by runtime type, so a null task or one of another class gives false. As a template
// function it has one plain address per class, which lets the table below store it as an ordinary
// function pointer.
template <class Named>
bool Is(IPCAppCloudAccountCommandTask* task) {
  return dynamic_cast<Named*>(task) != nullptr;
}

TEST(AccountTaskKinds, EachKindIsItsNamedTask) {
  struct Case {
    AccountOp op;
    const char* name;
    bool (*is_named)(IPCAppCloudAccountCommandTask*);
  };
  const Case cases[] = {
      {AccountOp::kSendRegisterCode, "send register code", Is<IPCAPPCLOUDSENDREGISTERVERIFYCODETASK>},
      {AccountOp::kCheckRegisterCode, "check register code", Is<IPCAPPCLOUDCHECKREGISTERVERIFYCODETASK>},
      {AccountOp::kSendResetCode, "send reset code", Is<IPCAPPCLOUDSENDRESETPWDVERIFYCODETASK>},
      {AccountOp::kCheckResetCode, "check reset code", Is<IPCAPPCLOUDCHECKRESETPWDVERIFYCODETASK>},
      {AccountOp::kSendModifyDevPwdCode, "device password code", Is<IPCAppCloudSendModifyDevPwdVerifyCodeTask>},
      {AccountOp::kResetDeviceLocalPwdCode, "device local password code", Is<IPCAPPCLOUDGETRESETDEVICELOCALPWDVC>},
      {AccountOp::kResetPasswordEmail, "reset e-mail", Is<IPCAPPCLOUDGETRESETPASSWORDEMAILTASK>},
      {AccountOp::kResendEmail, "resend e-mail", Is<IPCAPPCLOUDRESENDEMAILTASK>},
      {AccountOp::kAccountStatus, "account status", Is<IPCAPPCLOUDGETACCOUNTSTATUSTASK>},
  };
  // The id is reset for each kind, so a value other than 0 proves that this very call wrote it.
  // The tasks are made with a null context and never posted, which is why the unique_ptr deletes
  // them here.
  for (const Case& c : cases) {
    int32_t id = 0;
    std::unique_ptr<IPCAppCloudAccountCommandTask> task(
        NewAccountCommandTask(&id, nullptr, c.op, "a@example.invalid", "123456", nullptr, "app", "term"));
    ASSERT_NE(task, nullptr) << c.name;
    EXPECT_TRUE(c.is_named(task.get())) << c.name;
    EXPECT_NE(id, 0) << c.name;
  }
  int32_t id = 0;
  // 99 matches none of the nine kinds in the table. The factory must answer such a value with null
  // and not fall back to some default task.
  EXPECT_EQ(NewAccountCommandTask(&id, nullptr, static_cast<AccountOp>(99), "a", "b", "c", "app", "term"), nullptr);
}

}  // namespace
