// The context's device schema: loaded with its message tables by the start,
// kept across a stop, its texts explaining device codes and following the
// interface language.
#include <gtest/gtest.h>

#include <string>

#include "comm/comm_config.h"
#include "context/ipc_app_context.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "util/hvwlog.h"

namespace {

std::string ErrorText(IPCAppContext* ctx, int32_t code, int32_t* level, int* rc) {
  char text[512] = {};
  *rc = ctx->GetErrorText(code, text, sizeof text, level);
  return text;
}

TEST(sdk_devschema_Start, StartLoadsTheDeviceSchemaWithItsMessages) {
  testsupport::TempDir dir;
  IPCAppContext ctx;
  ASSERT_EQ(0, ctx.SetDataPath(dir.path().c_str()));
  EXPECT_EQ(nullptr, ctx.GetDevCommConfig());
  ASSERT_EQ(0, ctx.Start(0));
  const CommConfig* schema = ctx.GetDevCommConfig();
  ASSERT_NE(nullptr, schema);
  EXPECT_GE(schema->GetCommIndex("weather_forecast"), 0);

  int32_t level = -1;
  int rc = -9;
  EXPECT_EQ("Device in factory state", ErrorText(&ctx, -40405, &level, &rc));
  EXPECT_EQ(0, rc);
  EXPECT_EQ(1, level);
  EXPECT_EQ("Unknown Error: -12345", ErrorText(&ctx, -12345, &level, &rc));
  EXPECT_EQ(-1, rc);
  EXPECT_EQ(0, level);

  // Index 3 is German; French (2) has no block of its own yet: English, and
  // the log says so.
  EXPECT_EQ(0, ctx.SetLanguage(3));
  EXPECT_EQ("Ger\xc3\xa4t im Werkszustand", ErrorText(&ctx, -40405, &level, &rc));
  {
    testsupport::LogCapture log(HVLOG_MODULE_ENGINE, HVLOG_ERROR);
    EXPECT_EQ(0, ctx.SetLanguage(2));
    EXPECT_EQ("Device in factory state", ErrorText(&ctx, -40405, &level, &rc));
    EXPECT_NE(std::string::npos, log.Text().find("no block for language 2 (French), English shown"));
  }
  // A start after a switch loads the language's block.
  EXPECT_EQ(0, ctx.SetLanguage(0));

  // Device objects point at the schema: a stop keeps it, the next start reuses it.
  ASSERT_EQ(0, ctx.Stop());
  EXPECT_EQ(schema, ctx.GetDevCommConfig());
  ASSERT_EQ(0, ctx.Start(0));
  EXPECT_EQ(schema, ctx.GetDevCommConfig());
  ASSERT_EQ(0, ctx.Stop());
}

}  // namespace
