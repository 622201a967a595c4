// The device message tables as delivered: their layout, the texts of device
// codes and refused values, and which stored block each interface language reads.
#include <gtest/gtest.h>

#include <string>

#include "comm/comm_config.h"
#include "devicerequests/schema/device_messages.h"
#include "devicerequests/schema/device_schema.h"
#include "support/log_capture.h"
#include "util/hvwlog.h"

namespace {

using devicerequests::DeviceMessageTable;

// Hands back the text as the result and the return code and level through the pointers, so one
// call checks all three. The buffer is zeroed first, so a lookup that wrote nothing gives an empty
// string instead of stack bytes. The level is not reset here: if the lookup leaves it alone, the
// caller sees its own starting value.
std::string ServerText(const CommConfig& schema, int code, int* level, int* rc) {
  char text[COMM_MESSAGE_TEXT_LEN] = {};
  *rc = schema.GetServerErrorMessage(code, text, sizeof text, level);
  return text;
}

// Follows the delivered text through the whole path: laid out into a table, loaded together with
// the dictionary at language 0, then switched to languages 3 and 12 on the same schema without
// loading the dictionary again. The layout and each load or switch is an ASSERT, because the
// lookups after it mean nothing once it fails.
TEST(devschema_Messages, DeliveredTablesLoadWholeWithTheDictionary) {
  DeviceMessageTable table;
  ASSERT_EQ(0, devicerequests::LayOutDeviceMessages(devicerequests::DeviceMessagesText(), &table));
  EXPECT_EQ(0, table.start[0]);
  // start is indexed by stored block, not by language: German is block 12 here but language 3 in
  // the SelectDeviceMessages call below.
  EXPECT_GT(table.start[12], 0);  // German
  CommConfig schema;
  ASSERT_EQ(0, devicerequests::LoadDeviceSchemaWithMessages(&schema, table, 0));
  int success = -1;
  int server = -1;
  int property = -1;
  schema.GetMessageCapacities(&success, &server, &property);
  // The same two numbers are expected again after each switch below, so a block that gains or
  // loses room has to be matched by the other two languages and by this test.
  EXPECT_EQ(721, server);
  EXPECT_EQ(43, property);

  const struct {
    int code;
    const char* text;
  } server_cases[] = {
      {-40405, "Device in factory state"},
      {-40101, "System error"},
      {-40111, "App version is too low. Pleases upgrade the app."},
      {-52201, "System Error: -52201"},
      {-73309, "Unknown Error: -73309"},  // a code without a text of its own
  };
  for (const auto& c : server_cases) {
    SCOPED_TRACE(c.code);
    // Both start at values that no case expects, so an output the lookup leaves unwritten fails
    // the checks below.
    int level = -1;
    int rc = -9;
    EXPECT_EQ(c.text, ServerText(schema, c.code, &level, &rc));
    EXPECT_EQ(0, rc);
    EXPECT_EQ(1, level);
  }
  int level = -1;
  int rc = 0;
  // A code the table lacks still yields a readable text built from the number, in the same form as
  // -73309 above. Only the return code -1 and level 0 tell the two apart, so callers cannot judge
  // by the text.
  EXPECT_EQ("Unknown Error: -12345", ServerText(schema, -12345, &level, &rc));
  EXPECT_EQ(-1, rc);
  EXPECT_EQ(0, level);

  // One code means different things for different keys: -4 is a length message for dev_alias and a
  // time limit for pre_record. The section "null" is a section's name as text, not a null pointer.
  const struct {
    int code;
    const char* module;
    const char* section;
    const char* key;
    const char* text;
  } property_cases[] = {
      {-7, "login", "null", "password", "Enter the device password."},
      {-3, "login", "null", "password", "Please enter 6\u201332 characters"},
      {-4, "system", "sys", "dev_alias", "Please enter 1-31 characters."},
      {-8, "system", "basic", "dev_name", "The name can not be all spaces."},
      {-12, "onboarding", "connect", "password", "WEP password can only contain numbers and letters A-F."},
      {-4, "plan_advance", "plan_advance", "pre_record", "The pre-recording time cannot be longer than 30 seconds."},
      {5, "wlan", "default_ap", "key", "Password Strength: Weak"},
  };
  for (const auto& c : property_cases) {
    SCOPED_TRACE(std::string(c.module) + "." + c.section + "." + c.key);
    char text[COMM_MESSAGE_TEXT_LEN] = {};
    // The arguments run key, section, module, the reverse of the order in the case rows. All three
    // are plain strings, so a swap would compile and just look up the wrong entry.
    EXPECT_EQ(0, schema.GetPropertyErrorMessageInGroup(c.code, c.key, c.section, c.module, text, sizeof text));
    EXPECT_STREQ(c.text, text);
  }

  // The German block is as complete: index 3 reads it.
  ASSERT_EQ(0, devicerequests::SelectDeviceMessages(&schema, table, 3));
  schema.GetMessageCapacities(&success, &server, &property);
  EXPECT_EQ(721, server);
  EXPECT_EQ(43, property);
  // The bytes c3 a4 are the UTF-8 form of the umlaut, and texts are compared byte for byte. The
  // hex escape ends at the "t" only because that is no hex digit; before a letter from a to f the
  // literal would have to be split.
  EXPECT_EQ("Ger\xc3\xa4t im Werkszustand", ServerText(schema, -40405, &level, &rc));
  EXPECT_EQ("Unknown Error: -73309", ServerText(schema, -73309, &level, &rc));
  char text[COMM_MESSAGE_TEXT_LEN] = {};
  EXPECT_EQ(0, schema.GetPropertyErrorMessageInGroup(-4, "dev_alias", "sys", "system", text, sizeof text));
  EXPECT_STREQ("Bitte 1-31 Zeichen eingeben.", text);

  // So is the Traditional Chinese block the shell's "ch" (index 12) reads.
  EXPECT_GT(table.start[4], 0);
  // 12 is the language index and its block is number 4. Passing the block number instead would
  // select language 4, which is Italian.
  ASSERT_EQ(0, devicerequests::SelectDeviceMessages(&schema, table, 12));
  schema.GetMessageCapacities(&success, &server, &property);
  EXPECT_EQ(721, server);
  EXPECT_EQ(43, property);
  EXPECT_EQ("裝置處於出廠狀態", ServerText(schema, -40405, &level, &rc));
  EXPECT_EQ("Unknown Error: -73309", ServerText(schema, -73309, &level, &rc));
  EXPECT_EQ(0, schema.GetPropertyErrorMessageInGroup(-4, "dev_alias", "sys", "system", text, sizeof text));
  EXPECT_STREQ("請輸入 1-31 個字元。", text);
}

TEST(devschema_Messages, LanguageIndexesReadTheirOwnBlocksNeverArabic) {
  // The position in this list is the language index, so a name put in the middle shifts those
  // after it. If the count grows without a name added here, the new slot is null and the
  // comparison fails.
  const char* expected[devicerequests::kDeviceLanguageCount] = {
      "English",
      "Portuguese (Brazil)",
      "French",
      "German",
      "Italian",
      "Japanese",
      "Korean",
      "Spanish (Latin America)",
      "Portuguese",
      "Russian",
      "Spanish",
      "Thai",
      "Chinese (traditional)",
      "Turkish",
      "Vietnamese",
      "Ukrainian",
      "Hungarian",
      "Slovak",
      "Bulgarian",
      "Czech",
      "Polish",
      "Serbian",
      "Romanian",
  };
  bool seen[devicerequests::kDeviceMessageBlockCount] = {};
  for (int i = 0; i < devicerequests::kDeviceLanguageCount; ++i) {
    const int block = devicerequests::DeviceMessageBlockOfLanguage(i);
    // Stops the test on a negative block, since the number is used as an index into seen just
    // below.
    ASSERT_GE(block, 0) << i;
    EXPECT_STREQ(expected[i], devicerequests::DeviceMessageBlockName(block)) << i;
    EXPECT_FALSE(seen[block]) << "block " << block << " twice";
    seen[block] = true;
  }
  // Block 13 exists and has a name, yet no index from 0 to 22 led to it in the loop above.
  EXPECT_STREQ("Arabic", devicerequests::DeviceMessageBlockName(13));
  EXPECT_FALSE(seen[13]);
  EXPECT_EQ(-1, devicerequests::DeviceMessageBlockOfLanguage(-1));
  EXPECT_EQ(-1, devicerequests::DeviceMessageBlockOfLanguage(23));
}

// Blocks of a few languages: a switch selects the language's own block, and a
// language without one shows English with a logged notice.
TEST(devschema_Messages, SwitchSelectsTheLanguagesBlockOrEnglishWithANotice) {
  const char* text =
      "// two of the 24 blocks\n"
      "language English\n"
      "start serverErrorMessage 1\n"
      "-40405 1 Device in factory state\n"
      "end serverErrorMessage\n"
      "language German\n"
      "start serverErrorMessage 1\n"
      "-40405 1 Ger\xc3\xa4t im Werkszustand\n"
      "end serverErrorMessage\n"
      "language Arabic\n"
      "start serverErrorMessage 1\n"
      "-40405 1 arabic text\n"
      "end serverErrorMessage\n";
  DeviceMessageTable table;
  ASSERT_EQ(0, devicerequests::LayOutDeviceMessages(text, &table));
  CommConfig schema;
  ASSERT_EQ(0, devicerequests::LoadDeviceSchemaWithMessages(&schema, table, 0));
  int level = 0;
  int rc = 0;
  EXPECT_EQ("Device in factory state", ServerText(schema, -40405, &level, &rc));

  ASSERT_EQ(0, devicerequests::SelectDeviceMessages(&schema, table, 3));
  EXPECT_EQ("Ger\xc3\xa4t im Werkszustand", ServerText(schema, -40405, &level, &rc));

  // Language 1 is the first one tried and comes straight after German was selected, so reading
  // English there shows that the switch replaced the German texts and did not just leave the old
  // block in place.
  for (int language = 0; language < devicerequests::kDeviceLanguageCount; ++language) {
    if (language == 3 || language == 0) continue;
    SCOPED_TRACE(language);
    testsupport::LogCapture log(HVLOG_MODULE_ENGINE, HVLOG_ERROR);
    // The fallback still returns 0, so the logged notice is the only sign that the language had no
    // block. The capture is made anew on each pass, which keeps an earlier language's notice from
    // satisfying the search.
    ASSERT_EQ(0, devicerequests::SelectDeviceMessages(&schema, table, language));
    EXPECT_EQ("Device in factory state", ServerText(schema, -40405, &level, &rc));
    EXPECT_NE(std::string::npos, log.Text().find("no block for language " + std::to_string(language)));
  }
}

TEST(devschema_Messages, LayoutRefusesTablesTheLoaderWouldMisread) {
  // 5 characters of code and level plus 300 of text make a line of 305.
  const std::string long_line = "-1 1 " + std::string(300, 'x');
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"no English block", "language German\nstart serverErrorMessage 1\n-1 1 x\nend serverErrorMessage\n"},
      {"unknown language", "language English\nlanguage Klingon\n"},
      {"repeated language", "language English\nlanguage English\n"},
      {"line before the first block", "start serverErrorMessage 1\nlanguage English\n"},
      {"line longer than the loader reads",
       "language English\nstart serverErrorMessage 1\n" + long_line + "\nend serverErrorMessage\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceMessageTable table;
    EXPECT_EQ(-1, devicerequests::LayOutDeviceMessages(c.text.c_str(), &table));
    // A refused table must hold no lines, so a caller cannot go on to load the part that was read
    // before the bad line.
    EXPECT_TRUE(table.lines.empty());
  }
}

}  // namespace
