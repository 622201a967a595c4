// The cloud request objects' schemas on a language switch: the switch re-reads
// the loaded schemas' messages while tasks keep reading them, and no reader ever
// finds the tables empty.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "comm/hvwcommhl.h"
#include "context/cloud_comm_factory.h"

namespace {

TEST(sdk_app_setup_CloudCommFactory, LanguageSwitchNeverEmptiesTheCloudMessages) {
  IPCCloudCommFactory factory;
  // Nothing loaded yet: nothing to re-read.
  EXPECT_EQ(0, factory.ReloadMessages(3));
  ASSERT_EQ(0, factory.LoadSchema(kCommCloud));
  ASSERT_EQ(0, factory.LoadSchema(kCommFindPwd));
  ASSERT_EQ(0, factory.LoadSchema(kCommDeviceManage));
  std::unique_ptr<HVWCOMMHL> cloud(factory.Create(kCommCloud, "127.0.0.1", 443));
  ASSERT_NE(nullptr, cloud);

  std::atomic<bool> stop{false};
  std::atomic<int> missing{0};
  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t) {
    readers.emplace_back([&] {
      char text[512];
      while (!stop.load()) {
        if (cloud->GetPropertyErrorMessage(-3, "cloudPassword", "register", text, sizeof text) != 0) {
          ++missing;
        } else if (std::string(text) != "The text is too short.") {
          ++wrong;
        }
      }
    });
  }
  for (int i = 0; i < 200; ++i) EXPECT_EQ(0, factory.ReloadMessages(i % 23));
  stop = true;
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(0, missing.load());
  EXPECT_EQ(0, wrong.load());
}

}  // namespace
