// The start's refusal of a data folder whose path cannot be had as it is
// spelt: the reason names the entry on the way at fault (another account's
// link with its owner, a file where a folder belongs) and what to change, and
// nothing is made where the path led.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "context/ipc_app_context.h"
#include "support/temp_dir.h"

namespace {

TEST(sdk_app_setup_StartPath, AnEntryInTheWayRefusesTheStartNamedWithWhatToChange) {
  constexpr uid_t kStartPathOther = 4321;
  const struct {
    const char* name;
    const char* path;  // below the case's folder
    bool needs_chown;
    const char* reason;  // after "the data folder <path> "; @ is the case's folder
  } cases[] = {
      {"another account's link in a shared sticky folder", "shared/lnk/data", true,
       "runs through the link @/shared/lnk of user 4321, who may point it elsewhere at any time"},
      {"a file where a folder belongs", "own/file/data", false,
       "cannot be made: @/own/file on its way is not a folder: remove or rename it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_chown && geteuid() != 0) continue;  // a link of another account (lchown) needs the superuser
    testsupport::TempDir dir;
    const std::string base = dir.Real();
    ASSERT_EQ(mkdir((base + "/own").c_str(), 0700), 0);
    ASSERT_TRUE(static_cast<bool>(std::ofstream(base + "/own/file") << "x"));
    ASSERT_EQ(mkdir((base + "/shared").c_str(), 0700), 0);
    ASSERT_EQ(chmod((base + "/shared").c_str(), 01777), 0);
    ASSERT_EQ(symlink((base + "/own").c_str(), (base + "/shared/lnk").c_str()), 0);
    if (c.needs_chown) {
      ASSERT_EQ(lchown((base + "/shared/lnk").c_str(), kStartPathOther, kStartPathOther), 0);
    }
    const std::string data = base + "/" + c.path;
    IPCAppContext ctx;
    ASSERT_EQ(ctx.SetDataPath(data.c_str()), 0);
    EXPECT_NE(ctx.StartApp(nullptr, 1, 0), 0);
    std::string reason = c.reason;
    for (size_t at = reason.find('@'); at != std::string::npos; at = reason.find('@')) reason.replace(at, 1, base);
    const std::string why = ctx.GetStartRefusal();
    EXPECT_EQ(why.rfind("the data folder " + data + " " + reason, 0), 0u) << why;
    EXPECT_FALSE(std::filesystem::exists(base + "/own/data"));
  }
}

}  // namespace
