// The schemas of the device-management, account-recovery, alarm-binding and
// order classes as loaded, and the splicing and slot checks of schema lines.
#include <string>

#include "cloudapi/internal/schema_lines.h"
#include "cloudapi/service_schemas.h"
#include "cloudapi_fixture.h"
#include "comm/comm_config.h"

namespace cloudtest {
namespace {

TEST(ServiceSchemas, CommsAndMessageTables) {
  struct Case {
    const char* name;
    // Held by reference, so a row refers to the loaded schema and makes no copy of it.
    const CommConfig& schema;
    int comms, success, server, property;
    int code;
    const char* text;
  };
  const Case cases[] = {
      {"device management", LoadedSchema<cloudapi::LoadDeviceManageSchema>(), 12, 0, 0, 5, 0, ""},
      {"account recovery", LoadedSchema<cloudapi::LoadFindPasswordSchema>(), 5, 5, 19, 24, -17,
       "Verification code incorrect "},
      {"alarm binding", LoadedSchema<cloudapi::LoadMessageAlarmSchema>(), 6, 6, 10, 0, -81205,
       "检测到您尚未关注公众号"},
      {"orders", LoadedSchema<cloudapi::LoadOrderSchema>(), 13, 0, 46, 0, -15703, "注册电话格式超出范围"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.schema.GetCommCount(), c.comms) << c.name;
    // The counts start at -1 because several rows expect 0; a count that was never written would
    // otherwise pass.
    int success = -1, server = -1, property = -1;
    c.schema.GetMessageCapacities(&success, &server, &property);
    EXPECT_EQ(success, c.success) << c.name;
    EXPECT_EQ(server, c.server) << c.name;
    EXPECT_EQ(property, c.property) << c.name;
    // Code 0 marks a schema without server messages. Device management expects a server count of
    // 0, so there is no text to look up.
    if (c.code == 0) continue;
    char text[512] = "";
    int level = 0;
    EXPECT_EQ(c.schema.GetServerErrorMessage(c.code, text, sizeof text, &level), 0) << c.name;
    EXPECT_STREQ(text, c.text) << c.name;
    EXPECT_EQ(level, 1) << c.name;
  }
  // The groups several order comms share are spliced into each.
  const CommConfig& orders = LoadedSchema<cloudapi::LoadOrderSchema>();
  for (const char* comm : {"add", "upgradeService", "pay"}) {
    EXPECT_NE(orders.GetGroupEntryByName("prePayId", "payMsg", comm), nullptr) << comm;
  }
  for (const char* comm : {"getInvoices", "getLatestInvoices"}) {
    EXPECT_NE(orders.GetGroupEntryByName("deliveryName", "content", comm), nullptr) << comm;
  }
}

TEST(ServiceSchemas, SplicedLinesAndLinesTooLongForTheirSlot) {
  const char* const part[] = {"b1", "b2", nullptr};
  const cloudapi::SchemaPart parts[] = {{"b", part}};
  const char* const text[] = {"a", "=b", "=c", "d", nullptr};
  // "=b" is replaced by the lines of the part named "b", while "=c" names no given part and stays
  // as it is. The result is a, b1, b2, =c, d and the closing nullptr, which makes six elements.
  const std::vector<const char*> out = cloudapi::SpliceLines(text, parts, 1);
  ASSERT_EQ(out.size(), 6u);
  EXPECT_STREQ(out[1], "b1");
  EXPECT_STREQ(out[2], "b2");
  EXPECT_STREQ(out[3], "=c");
  EXPECT_EQ(out[5], nullptr);

  // The prefix has 19 characters, so the line has 319 and cannot fit the slot width of 256 given
  // below.
  const std::string wide = "start comm 1 1 0 0 " + std::string(300, 'x');
  const char* const tooLong[] = {wide.c_str(), nullptr};
  CommConfig schema;
  schema.Init();
  EXPECT_EQ(cloudapi::LoadSchemaLines(&schema, tooLong, 256, nullptr, 0), -1);
  // The refused line leaves no comm behind in the schema.
  EXPECT_EQ(schema.GetCommCount(), 0);
}

// The loads keep what they laid out by the lines' address: lines at the same
// address that now say something else are read as they are now.
TEST(ServiceSchemas, LinesChangedInPlaceAreLoadedAsTheyAreNow) {
  // The first three lines list the comm "a", the next three hold its one entry. The last number of
  // "x 1 i 0 8" is the entry's max, which the checks below read back as 8.
  const char* lines[] = {"start comm 1 2 0 0", "a 3", "end comm", "start comm a", "x 1 i 0 8", "end comm a", nullptr};
  const char* messages[] = {"start serverErrorMessage 1", "-1 1 first", "end serverErrorMessage", nullptr};
  // The second round loads the same unchanged lines into a new CommConfig and must give the same
  // result as the first.
  for (int round = 0; round < 2; ++round) {
    CommConfig schema;
    ASSERT_EQ(cloudapi::LoadSchemaLines(&schema, lines, 256, messages, 256), 0) << round;
    ASSERT_NE(schema.GetEntryByName("x", "a"), nullptr) << round;
    EXPECT_EQ(schema.GetEntryByName("x", "a")->max, 8) << round;
    char text[64];
    int level = 0;
    ASSERT_EQ(schema.GetServerErrorMessage(-1, text, sizeof text, &level), 0) << round;
    EXPECT_STREQ(text, "first") << round;
  }
  // Only the pointers inside the arrays change; the arrays stay where they are. A load that went
  // by the address alone would still give 8 and "first" instead of 9 and "second".
  lines[4] = "x 1 i 0 9";
  messages[1] = "-1 1 second";
  CommConfig changed;
  ASSERT_EQ(cloudapi::LoadSchemaLines(&changed, lines, 256, messages, 256), 0);
  EXPECT_EQ(changed.GetEntryByName("x", "a")->max, 9);
  char text[64];
  int level = 0;
  ASSERT_EQ(changed.GetServerErrorMessage(-1, text, sizeof text, &level), 0);
  EXPECT_STREQ(text, "second");
  // A line that no longer fits is refused though the lines were loaded before.
  const std::string wide = "x 1 i 0 9 " + std::string(300, 'x');
  // The line has 310 characters against a slot width of 256. The array only borrows its text, so
  // the string has to live until the load is done.
  lines[4] = wide.c_str();
  CommConfig refused;
  EXPECT_EQ(cloudapi::LoadSchemaLines(&refused, lines, 256, nullptr, 0), -1);
}

}  // namespace
}  // namespace cloudtest
