// The cloud request objects' schemas on a language switch: the switch re-reads
// the loaded schemas' messages while tasks keep reading them, and no reader ever
// finds the tables empty; German and "ch" (Traditional Chinese) have texts of
// their own, every other language reads English.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "comm/hvwcommhl.h"
#include "context/internal/cloud_comm_factory.h"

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
        } else if (std::string(text) != "The text is too short." && std::string(text) != "Der Text ist zu kurz." &&
                   std::string(text) != "文字過短。") {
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

std::string ServerText(HVWCOMMHL* comm, int code) {
  char text[512] = {};
  int32_t level = 0;
  EXPECT_EQ(0, comm->GetErrorText(code, text, sizeof text, &level)) << code;
  return text;
}

std::string PropertyText(HVWCOMMHL* comm, int code, const char* key, const char* module) {
  char text[512] = {};
  EXPECT_EQ(0, comm->GetPropertyErrorMessage(code, key, module, text, sizeof text)) << key;
  return text;
}

TEST(sdk_app_setup_CloudCommFactory, TheCloudTablesFollowTheLanguage) {
  IPCCloudCommFactory factory;
  ASSERT_EQ(0, factory.LoadSchema(kCommCloud));
  std::unique_ptr<HVWCOMMHL> cloud(factory.Create(kCommCloud, "127.0.0.1", 443));
  ASSERT_NE(nullptr, cloud);
  const struct {
    int language;
    const char* server;   // -4205
    const char* plain;    // a code without its own text
    const char* findPwd;  // account recovery, -1
    const char* group;    // device management, group name -7
    const char* alias;    // value-added service, alias -8
  } cases[] = {
      {3, "Benutzername oder Passwort ist falsch.", "Anfrage fehlgeschlagen (Fehler -82100).", "Zu häufige Anfragen",
       "Bitte geben Sie einen Gruppennamen ein.", "Der Name darf nicht nur aus Leerzeichen bestehen."},
      {12, "使用者名稱或密碼錯誤。", "請求失敗（錯誤 -82100）。", "請求過於頻繁", "請輸入群組名稱。",
       "名稱不能全為空格。"},
      {9, "Username or password is wrong.", "Request failed (error -82100).", "Request too frequent",
       "Please enter a group name.", nullptr},  // Russian: the cloud tables in English
      {0, "Username or password is wrong.", "Request failed (error -82100).", "Request too frequent",
       "Please enter a group name.", "The name can not be all spaces."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    EXPECT_EQ(0, factory.ReloadMessages(c.language));
    EXPECT_EQ(c.server, ServerText(cloud.get(), -4205));
    EXPECT_EQ(c.plain, ServerText(cloud.get(), -82100));
    // Schemas first loaded after the switch start in its language.
    IPCCloudCommFactory later;
    EXPECT_EQ(0, later.ReloadMessages(c.language));
    for (IPCCommKind kind : {kCommFindPwd, kCommDeviceManage, kCommCloudService}) ASSERT_EQ(0, later.LoadSchema(kind));
    std::unique_ptr<HVWCOMMHL> findPwd(later.Create(kCommFindPwd, "127.0.0.1", 443));
    std::unique_ptr<HVWCOMMHL> manage(later.Create(kCommDeviceManage, "127.0.0.1", 443));
    std::unique_ptr<HVWCOMMHL> service(later.Create(kCommCloudService, "127.0.0.1", 443));
    ASSERT_TRUE(findPwd && manage && service);
    EXPECT_EQ(c.findPwd, ServerText(findPwd.get(), -1));
    EXPECT_EQ(c.group, PropertyText(manage.get(), -7, "deviceGroupName", "addDeviceGroup"));
    if (c.alias != nullptr) {
      EXPECT_EQ(c.alias, PropertyText(service.get(), -8, "alias", "modifyAlias"));
    }
  }
}

}  // namespace
