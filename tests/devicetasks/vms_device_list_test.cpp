// The VMS device-list load and its wrappers in a started context: one load at
// a time (-26 for a second while the first has not ended, accepted again after
// its message), and wrappers whose VMS device tasks cannot be started report
// the failure at once instead of holding the handler thread.
#include <gtest/gtest.h>

#include <future>
#include <new>

#include "context/internal/vms_device_list_tasks.h"
#include "device_task_fixture.h"
#include "devicetasks/device_list_tasks.h"
#include "util/bounded_copy.h"

namespace {

// A handler task that holds the handler thread until the test opens the gate.
class GateTask : public IPCThreadTask {
 public:
  GateTask(IPCAppContext* ctx, std::shared_future<void> gate) : IPCThreadTask(nullptr, ctx), gate_(gate) {}
  int Run() override {
    gate_.wait();
    return 0;
  }

 private:
  std::shared_future<void> gate_;
};

using vms_device_list = devtasks_test::DeviceTaskRig;

TEST_F(vms_device_list, OneLoadAtATimeAndAcceptedAgainAfterItsMessage) {
  std::promise<void> open;
  ASSERT_EQ(0, ctx.PostTask(new GateTask(&ctx, open.get_future().share()), 0));
  int32_t first = 0;
  ASSERT_EQ(0, ctx.LoadVMSDeviceList(&first, 1));
  EXPECT_EQ(first, ctx.GetDeviceListContext()->GetVmsListRequestId());
  int32_t second = -77;
  EXPECT_EQ(kLoadListPending, ctx.LoadVMSDeviceList(&second, 1));
  EXPECT_EQ(-77, second);  // no task was made
  open.set_value();

  // Without a cloud the load fails; its message carries the load's text.
  const HVMESSAGE m = Result(first);
  EXPECT_NE(-999, m.code);
  EXPECT_EQ(0, ctx.GetDeviceListContext()->GetVmsListRequestId());
  int32_t third = 0;
  ASSERT_EQ(0, ctx.LoadVMSDeviceList(&third, 1));
  EXPECT_NE(-999, Result(third).code);
}

TEST_F(vms_device_list, WrappersWhoseTasksCannotStartFailWithoutBlocking) {
  // This rig has no VMS server to answer: every VMS device task fails, and
  // the wrapper reports it.
  int32_t by_id = 0;
  auto* task = new (std::nothrow) VMSDeviceByDeviceIdTASK(&by_id, &ctx);
  ASSERT_NE(nullptr, task);
  str_copy_bounded(task->VmsId(), kVmsIdLen, "5c8f1a7e39b64d02a1e6c7f83b9d0e4a");
  task->id_count_ = 3;
  task->device_ids_[0] = 11;
  task->device_ids_[1] = 12;
  task->device_ids_[2] = 13;
  ASSERT_EQ(0, ctx.PostTask(task, 0));

  int32_t site = 0;
  auto* empty_site = new (std::nothrow) VMSDeviceInSiteTASK(&site, &ctx);
  ASSERT_NE(nullptr, empty_site);
  ASSERT_EQ(0, ctx.PostTask(empty_site, 0));

  HVMESSAGE m = Result(by_id);
  EXPECT_EQ(HV_RESULT_FAILED, m.code);
  // A site task with no VMS id starts nothing and posts value -1 at once.
  m = Result(site);
  EXPECT_EQ(0, m.code);
  EXPECT_EQ(0xFFFFFFFFu, static_cast<uint32_t>(m.value & 0xFFFFFFFFu));
}

}  // namespace
