// The device-list refresh and search through the context: the load state of a
// list kind refuses a second load until the first starts, is given back when
// the post fails and by a cancel, and the search of this build finds nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "device_task_fixture.h"
#include "devicetasks/device_list_tasks.h"
#include "support/wait_for.h"

namespace {

using devtasks_test::DeviceTaskRig;

// A handler task that holds the handler thread until released.
class HoldTask : public IPCThreadTask {
 public:
  HoldTask(IPCAppContext* ctx, std::atomic<int>* started, std::atomic<int>* release)
      : IPCThreadTask(nullptr, ctx), started_(started), release_(release) {}
  int Run() override {
    started_->store(1);
    while (release_->load() == 0) testsupport::WaitFor([this] { return release_->load() != 0; });
    return 0;
  }

 private:
  std::atomic<int>* started_;
  std::atomic<int>* release_;
};

class device_list_Load : public DeviceTaskRig {
 protected:
  // Holds the handler thread so posted tasks stay queued.
  void Hold() {
    ASSERT_EQ(0, ctx.PostTask(new HoldTask(&ctx, &started, &release), 0));
    ASSERT_TRUE(testsupport::WaitFor([this] { return started.load() == 1; }));
  }
  std::atomic<int> started{0};
  std::atomic<int> release{0};
};

TEST_F(device_list_Load, SecondLoadRefusedUntilTheFirstStarts) {
  Hold();
  int32_t first = 0;
  int32_t second = -77;
  ASSERT_EQ(0, ctx.LoadDevList(&first, 1, 0, nullptr, 0));
  EXPECT_EQ(first, ctx.GetDeviceListContext()->GetLoadState(1));
  EXPECT_EQ(kLoadListPending, ctx.LoadDevList(&second, 1, 0, "text", 0));
  EXPECT_EQ(-77, second);
  // Another kind has its own state.
  int32_t other = 0;
  ASSERT_EQ(0, ctx.LoadDevList(&other, 2, 0, nullptr, 0));
  release.store(1);
  const HVMESSAGE m = Result(first);
  EXPECT_EQ(0, m.code);
  EXPECT_EQ(0, Result(other).code);
  EXPECT_EQ(0, ctx.GetDeviceListContext()->GetLoadState(1));
  ASSERT_EQ(0, ctx.LoadDevList(&second, 1, 0, nullptr, 0));
  EXPECT_EQ(0, Result(second).code);
  EXPECT_EQ(HV_RESULT_FAILED, ctx.LoadDevList(&second, 1, 0, std::string(65, 't').c_str(), 0));
}

TEST_F(device_list_Load, FailedPostGivesTheClaimBack) {
  Hold();
  int queued = 0;
  while (ctx.PostTask(new devtasks_test::SlotTask(&ctx), 0) == 0) ++queued;
  ASSERT_GT(queued, 0);
  int32_t id = 0;
  EXPECT_EQ(HV_RESULT_BUSY, ctx.LoadDevList(&id, 1, 0, nullptr, 0));
  EXPECT_EQ(0, ctx.GetDeviceListContext()->GetLoadState(1));
  release.store(1);
  // Once there is room the same kind loads again.
  ASSERT_TRUE(testsupport::WaitFor([&] { return ctx.LoadDevList(&id, 1, 0, nullptr, 0) == 0; }));
  EXPECT_EQ(0, Result(id).code);
}

TEST_F(device_list_Load, CancelTakesTheQueuedLoadAndClearsTheState) {
  EXPECT_EQ(0, ctx.CancelLoadDevList(1));  // nothing pending
  Hold();
  int32_t id = 0;
  ASSERT_EQ(0, ctx.LoadDevList(&id, 1, 0, nullptr, 0));
  EXPECT_EQ(0, ctx.CancelLoadDevList(1));
  EXPECT_EQ(0, ctx.GetDeviceListContext()->GetLoadState(1));
  int32_t next = 0;
  ASSERT_EQ(0, ctx.LoadDevList(&next, 1, 0, nullptr, 0));
  release.store(1);
  EXPECT_EQ(0, Result(next).code);
  // The cancelled load never reports.
  HVMESSAGE none{};
  EXPECT_NE(0, IPCUtils::WaitForResult(static_cast<uint32_t>(id), 0, &none, ctx.GetAppOutQueue(0)));
}

using device_list_Discover = DeviceTaskRig;

TEST_F(device_list_Discover, ReportsNothingFound) {
  ASSERT_EQ(0, ctx.SetLocalIP("192.168.1.20"));
  int32_t id = 0;
  ASSERT_EQ(0, ctx.DevDiscover(&id));
  const HVMESSAGE m = Result(id);
  EXPECT_NE(0, m.code);
  EXPECT_EQ(Text(439), TextOf(m));
}

}  // namespace
