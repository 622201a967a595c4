/*
 * Checks the message texts of the tasks: the table of each language, the lookup by id, and the
 * choice of a text for a task result. The table tests compare the rows with the English row 0 and
 * read them through GetMessageText, which depends on a language setting shared by the tests. The
 * result tests go from result code to text id, and for result -10 on to error text sources, which
 * are faked first and then built from a real configuration.
 */
#include "tasks/message_texts.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "context/result_texts.h"
#include "comm/comm_config.h"
#include "comm/data/comm_test_schemas.h"
#include "util/bounded_copy.h"

namespace {

enum { kGerman = 3, kChinese = 12 };

// The printf conversions of a text, in order ("%%" is not one).
std::vector<std::string> Conversions(const char* text) {
  // Each entry runs from the percent sign to the conversion letter, flags and width included, so
  // "%5d" and "%d" count as different.
  std::vector<std::string> out;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p != '%') continue;
    if (p[1] == '%') {
      ++p;
      continue;
    }
    // The test for the end must come before strchr, which would also find the terminating zero. A
    // text that ends inside a conversion adds no entry.
    const char* start = p++;
    while (*p != '\0' && std::strchr("-+ #0123456789.*hlLzjt", *p) != nullptr) ++p;
    if (*p == '\0') break;
    // For "%d" the letter lies one past the start, so the length is 1 + 1 = 2.
    out.emplace_back(start, static_cast<size_t>(p - start + 1));
  }
  return out;
}

bool ValidUtf8(const char* text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p != 0) {
    // The lead byte tells how many bytes follow: 0xE6 >> 4 is 0xE, so two. A stray continuation
    // byte such as 0x88 matches no pattern and gives -1.
    int extra = *p < 0x80 ? 0 : (*p >> 5) == 0x6 ? 1 : (*p >> 4) == 0xE ? 2 : (*p >> 3) == 0x1E ? 3 : -1;
    if (extra < 0) return false;
    ++p;
    for (int i = 0; i < extra; ++i, ++p) {
      // The terminating zero fails this test too, so a text cut inside a character is rejected
      // before the loop can read past its end.
      if ((*p & 0xC0) != 0x80) return false;
    }
  }
  return true;
}

// Restores English after a test that switches the language.
struct LanguageGuard {
  // The destructor also runs when a failed ASSERT leaves the test early, so later tests that
  // compare with row 0 still find English.
  ~LanguageGuard() { IPCUtils::SetMessageLanguage(0); }
};

TEST(sdk_texts_utils_Table, EveryLanguageHasEveryTextWithTheEnglishConversions) {
  for (int lang = 0; lang < IPC_MESSAGE_LANGUAGE_COUNT; ++lang) {
    for (int id = 0; id < IPC_MESSAGE_TEXT_COUNT; ++id) {
      const char* english = IPCAppMessageTable[0][id];
      const char* text = IPCAppMessageTable[lang][id];
      // This has to be an ASSERT, since the checks below read through the pointer.
      ASSERT_NE(nullptr, text) << lang << "/" << id;
      EXPECT_NE('\0', text[0]) << lang << "/" << id;
      // Strictly less, so that the terminator fits as well and a buffer of this size never cuts a
      // table text.
      EXPECT_LT(std::strlen(text), static_cast<size_t>(IPC_MESSAGE_TEXT_BUFFER)) << lang << "/" << id;
      EXPECT_TRUE(ValidUtf8(text)) << lang << "/" << id;
      // printf takes its arguments by position, so a translation with another type or order would
      // misread the arguments meant for the English text.
      EXPECT_EQ(Conversions(english), Conversions(text)) << lang << "/" << id;
      if (!kMessageTextLanguageFilled[lang][id]) {
        EXPECT_STREQ(english, text) << "an empty cell falls back to English: " << lang << "/" << id;
      }
    }
  }
}

TEST(sdk_texts_utils_Table, GermanAndChineseAreComplete) {
  for (int lang : {0, static_cast<int>(kGerman), static_cast<int>(kChinese)}) {
    int filled = 0;
    for (int id = 0; id < IPC_MESSAGE_TEXT_COUNT; ++id) filled += kMessageTextLanguageFilled[lang][id];
    EXPECT_EQ(IPC_MESSAGE_TEXT_COUNT, filled) << "language " << lang;
  }
}

TEST(sdk_texts_utils_Table, FixedEnglishTexts) {
  // A null text means that the row is checked against the table only, without a fixed wording.
  const struct {
    int id;
    const char* text;
  } cases[] = {
      {0, "Success"},
      {537, "Success"},
      {538, "Failed"},
      {539, "Canceled"},
      {540, "Timeout"},
      {541, "System is busy."},
      {528, "Channel %d"},
      {187, nullptr},
      {542, nullptr},
      {708, "Too many failed attempts. Please try again in lockedMinutes  minutes and lockedSeconds  seconds."},
  };
  for (const auto& c : cases) {
    char text[IPC_MESSAGE_TEXT_BUFFER];
    ASSERT_EQ(0, IPCUtils::GetMessageText(text, sizeof text, c.id));
    EXPECT_STREQ(IPCAppMessageTable[0][c.id], text);
    if (c.text != nullptr) {
      EXPECT_STREQ(c.text, text) << c.id;
    }
  }
  // The first 30 characters are exactly this sentence; whatever follows it in the text is left
  // open.
  EXPECT_EQ(0, std::strncmp("The device version is too low.", IPCAppMessageTable[0][187], 30));
}

// The names in code keep the numbers the tasks have always reported.
TEST(sdk_texts_utils_Table, NamesKeepTheTextIds) {
  const struct {
    int name;
    int id;
    const char* text;
  } cases[] = {
      {kMsgOk, 0, "Success"},
      {kMsgLoginOk, 12, "Log in successfully."},
      {kMsgNoPermission, 15, "Insufficient user permissions."},
      {kMsgGetRebootScheduleOk, 385, "Get scheduled reboot information successfully. "},
      {kMsgGetRebootScheduleFailed, 386, "Failed to get scheduled reboot information."},
      {kMsgGetRebootScheduleTimeout, 387, "Timeout: get the scheduled reboot information."},
      {kMsgChannelName, 528, "Channel %d"},
      {kMsgSuccess, 537, "Success"},
      {kMsgFailed, 538, "Failed"},
      {kMsgCanceled, 539, "Canceled"},
      {kMsgTimeout, 540, "Timeout"},
      {kMsgBusy, 541, "System is busy."},
      {kMsgDeviceOffline, 545, "The device is offline, please refresh the device list."},
      {kMsgLockedOut, 708, nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.id, c.name) << c.text;
    if (c.text != nullptr) {
      EXPECT_STREQ(c.text, IPCAppMessageTable[0][c.name]) << c.id;
    }
  }
  // The last id is also the fallback for ids outside the table, so moving it changes what the next
  // test expects.
  EXPECT_EQ(IPC_MESSAGE_TEXT_LAST_ID, kMsgLockedOut);
}

TEST(sdk_texts_utils_Table, IdsOutsideTheTableGiveTheLastText) {
  const char* last = IPCAppMessageTable[0][708];
  // 709 is the first id past the end. Negative ids give the last text as well, not the first one.
  for (int id : {709, -1, 100000, INT_MIN, INT_MAX}) {
    char text[IPC_MESSAGE_TEXT_BUFFER];
    ASSERT_EQ(0, IPCUtils::GetMessageText(text, sizeof text, id));
    EXPECT_STREQ(last, text) << id;
  }
  EXPECT_EQ(-1, IPCUtils::GetMessageText(nullptr, 512, 0));
}

TEST(sdk_texts_utils_Table, LanguageSwitchSelectsTheTableAndIgnoresBadIndexes) {
  LanguageGuard guard;
  char text[IPC_MESSAGE_TEXT_BUFFER];
  IPCUtils::SetMessageLanguage(2);
  ASSERT_EQ(0, IPCUtils::GetMessageText(text, sizeof text, kMsgSuccess));
  // Compared with the table and not with a fixed wording, because an unfilled cell would hold the
  // English text.
  EXPECT_STREQ(IPCAppMessageTable[2][kMsgSuccess], text);
  for (int bad : {23, -1, 1000}) {
    IPCUtils::SetMessageLanguage(bad);
    // A refused index leaves the earlier choice in place; it does not go back to English.
    EXPECT_EQ(2, IPCUtils::GetMessageLanguage()) << bad;
  }
  // A filled language really differs from English.
  IPCUtils::SetMessageLanguage(kGerman);
  ASSERT_EQ(0, IPCUtils::GetMessageText(text, sizeof text, kMsgSuccess));
  EXPECT_STREQ("Erfolg", text);
  IPCUtils::SetMessageLanguage(kChinese);
  ASSERT_EQ(0, IPCUtils::GetMessageText(text, sizeof text, kMsgSuccess));
  EXPECT_STREQ("成功", text);
}

TEST(sdk_texts_utils_Table, SmallBuffersCutOnCharacterBoundaries) {
  LanguageGuard guard;
  IPCUtils::SetMessageLanguage(kChinese);
  const char* full = IPCAppMessageTable[kChinese][kMsgBusy];
  ASSERT_GT(std::strlen(full), 6u);
  // The capacities run from room for the terminator alone up to room for the whole text.
  for (size_t cap = 1; cap <= std::strlen(full) + 1; ++cap) {
    // The 'x' filling keeps a missing terminator from being hidden by zeros already in the vector.
    std::vector<char> text(cap, 'x');
    ASSERT_EQ(0, IPCUtils::GetMessageText(text.data(), cap, kMsgBusy));
    size_t len = std::strlen(text.data());
    EXPECT_LT(len, cap);
    EXPECT_EQ(0, std::strncmp(full, text.data(), len));
    EXPECT_TRUE(ValidUtf8(text.data())) << cap;
    // With three-byte characters, a capacity of 6 has room for 5 bytes, keeps one character of 3
    // and leaves 2 unused.
    EXPECT_LE(cap - 1 - len, 3u) << "at most one character is dropped";
  }
  // The plain byte copy beside it cuts anywhere; the UTF-8 one never splits.
  char four[4];
  // The text has 4 bytes but only 3 fit beside the terminator, so the whole three-byte character
  // goes and the result 1 reports the cut. "abc" below just fits and gives 0.
  EXPECT_EQ(1, str_copy_bounded_utf8(four, sizeof four, "a\xE6\x88\x90"));
  EXPECT_STREQ("a", four);
  EXPECT_EQ(0, str_copy_bounded_utf8(four, sizeof four, "abc"));
  EXPECT_STREQ("abc", four);
}

// ---- result texts ----

struct ResultCase {
  int32_t result;
  int id;  // kSuccess/kFailure/kTimeout stand for the task's own ids
};
// These differ from the fixed ids in the cases below, so a mix-up shows, and they are real rows of
// the table, so the formatted text can be compared too.
enum { kSuccess = 12, kFailure = 13, kTimeout = 14 };

TEST(sdk_texts_utils_Results, EveryResultCodeChoosesItsText) {
  // Results without a text of their own, among them the positive 1 and INT32_MIN, fall to the
  // failure id of the task.
  const ResultCase cases[] = {
      {0, kSuccess},   {-2, kTimeout},  {-3, 541},         {-5, 187},       {-6, 544},
      {-7, 184},       {-9, 185},       {-12, 15},         {-13, 539},      {-14, 186},
      {-15, 542},      {-16, 543},      {-19, 545},        {-20, 553},      {-21, 554},
      {-1, kFailure},  {-4, kFailure},  {-8, kFailure},    {-11, kFailure}, {-17, kFailure},
      {-18, kFailure}, {-22, kFailure}, {-2500, kFailure}, {1, kFailure},   {INT32_MIN, kFailure},
  };
  for (const ResultCase& c : cases) {
    EXPECT_EQ(c.id, IPCUtils::ResultTextId(c.result, kSuccess, kFailure, kTimeout)) << c.result;
    char text[IPC_MESSAGE_TEXT_BUFFER] = "unchanged";
    // The server code 77 must have no effect here, because only result -10 takes its text from the
    // server code.
    ASSERT_EQ(0, IPCUtils::FormatResultMessage(text, sizeof text, c.result, 77, kSuccess, kFailure, kTimeout, nullptr));
    EXPECT_STREQ(IPCAppMessageTable[0][c.id], text) << c.result;
  }
  // Result -10 has no table id, which -1 tells the caller. A null buffer gives 0 below, unlike in
  // GetMessageText, where it gives -1.
  EXPECT_EQ(-1, IPCUtils::ResultTextId(-10, kSuccess, kFailure, kTimeout));
  EXPECT_EQ(0, IPCUtils::FormatResultMessage(nullptr, 512, 0, 0, 1, 2, 3, nullptr));
}

TEST(sdk_texts_utils_Results, ServerCodeResultReadsTheErrorTextOfTheCode) {
  int asked = 0;
  int32_t askedCode = 0;
  // This source writes level without a null check, so FormatResultMessage must pass it a valid
  // pointer.
  IPCErrorTextFn source = [&](int32_t code, char* text, size_t cap, int32_t* level) {
    ++asked;
    askedCode = code;
    str_copy_bounded(text, cap, "Token expired");
    *level = 3;
    return 0;
  };
  char text[IPC_MESSAGE_TEXT_BUFFER];
  ASSERT_EQ(0, IPCUtils::FormatResultMessage(text, sizeof text, -10, -20651, 1, 2, 3, source));
  EXPECT_STREQ("Token expired", text);
  EXPECT_EQ(1, asked);
  EXPECT_EQ(-20651, askedCode);
  // Without a source the code still gets a text.
  ASSERT_EQ(0, IPCUtils::FormatResultMessage(text, sizeof text, -10, -42, 1, 2, 3, nullptr));
  EXPECT_STREQ("Unknown Error: -42", text);
}

// A source that knows one code and counts how often it is asked.
struct FakeSource {
  int32_t known;
  const char* text;
  int asked = 0;
  // The function keeps a pointer to this object, so the object must outlive it and must not be
  // moved if the count is to stay right.
  IPCErrorTextFn Fn() {
    return [this](int32_t code, char* out, size_t cap, int32_t* level) {
      ++asked;
      if (code != known) {
        // The text is written on failure too, so only the return value tells a caller to go on to
        // the next source.
        str_format_bounded(out, cap, "Unknown Error: %d", code);
        if (level != nullptr) *level = 0;
        return -1;
      }
      str_copy_bounded(out, cap, text);
      if (level != nullptr) *level = 2;
      return 0;
    };
  }
};

TEST(sdk_texts_utils_Results, ErrorTextAsksTheFourSourcesInTurn) {
  const struct {
    int32_t code;
    int expectResult;
    const char* expectText;
    // The expected calls per source: code -3 fails in the first two, is found by the third, and
    // the fourth is never asked.
    int asked[4];
  } cases[] = {
      {-1, 0, "device", {1, 0, 0, 0}},
      {-2, 0, "cloud", {1, 1, 0, 0}},
      {-3, 0, "find password", {1, 1, 1, 0}},
      {-4, 0, "message alarm", {1, 1, 1, 1}},
      {-5, -1, "Unknown Error: -5", {1, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    // Built anew for each row, so that the counts start at zero.
    FakeSource s[4] = {{-1, "device"}, {-2, "cloud"}, {-3, "find password"}, {-4, "message alarm"}};
    IPCErrorTextSources sources{s[0].Fn(), s[1].Fn(), s[2].Fn(), s[3].Fn(), nullptr};
    char text[IPC_MESSAGE_TEXT_BUFFER];
    // -9 is neither 2 nor 0, so a level that was never written shows up.
    int32_t level = -9;
    EXPECT_EQ(c.expectResult, IPCUtils::LookupErrorText(sources, c.code, text, sizeof text, &level));
    EXPECT_STREQ(c.expectText, text);
    EXPECT_EQ(c.expectResult == 0 ? 2 : 0, level);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c.asked[i], s[i].asked) << c.code << " source " << i;
  }
  // Missing sources are skipped and the unknown text still stands.
  IPCErrorTextSources none;
  char text[IPC_MESSAGE_TEXT_BUFFER];
  EXPECT_EQ(-1, IPCUtils::LookupErrorText(none, 7, text, sizeof text, nullptr));
  EXPECT_STREQ("Unknown Error: 7", text);
}

TEST(sdk_texts_utils_Results, SchemaAndCommSourcesReadTheServerErrorTable) {
  auto schema = commtest::CloudSchema();
  auto messages = commtest::MakeTable(
      {"start serverErrorMessage 2", "-20651 4 Session expired", "-3 1 Busy", "end serverErrorMessage"}, 256);
  CommConfig config;
  ASSERT_EQ(0, config.LoadFromMemory(schema.data(), messages.data(), 256, 256));
  int loads = 0;
  IPCErrorTextSources sources;
  // The getter runs at lookup time, not when the source is built.
  sources.deviceSchema = IPCErrorTextFromSchema([&]() -> const CommConfig* {
    ++loads;  // a schema loaded on first use is fetched through the getter
    return &config;
  });
  // Neither a null handle nor a missing getter may stop the search; the lookup of -77 below passes
  // through both.
  sources.cloud = IPCErrorTextFromComm([]() -> HVWCOMMHL* { return nullptr; });
  sources.findPasswordSchema = IPCErrorTextFromSchema(nullptr);
  char text[IPC_MESSAGE_TEXT_BUFFER];
  int32_t level = 0;
  EXPECT_EQ(0, IPCUtils::LookupErrorText(sources, -20651, text, sizeof text, &level));
  EXPECT_STREQ("Session expired", text);
  // The table row "-20651 4 Session expired" holds code, level and text in that order.
  EXPECT_EQ(4, level);
  EXPECT_EQ(-1, IPCUtils::LookupErrorText(sources, -77, text, sizeof text, &level));
  EXPECT_STREQ("Unknown Error: -77", text);
  EXPECT_EQ(0, level);
  // One call for each of the two lookups, whether the code was found or not.
  EXPECT_EQ(2, loads);
}

}  // namespace
