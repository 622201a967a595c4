/*
 * Checks the IPCUtils helpers that wait for result records and that turn codes, device names,
 * addresses, paths and passwords from one form into another. The wait tests post records into a
 * small local queue and drive the wait through a pause callback or a moved clock, so looks and
 * time limits can be counted without real delays. The conversion tests are largely tables of
 * inputs and expected results run through one loop. The clock source, message language and
 * password keys are set for the whole process, so the tests that change them put them back or
 * clear them again.
 */
#include "tasks/sdk_utils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "tasks/message_texts.h"
#include "support/log_capture.h"
#include "util/error_stash.h"
#include "util/rsa_util.h"

namespace {

// A locked queue that drops its oldest record when full, as the context's are.
struct Queue {
  // gtest's ASSERT macros return from the enclosing function, which does not compile in a
  // constructor, so a failed init is recorded with EXPECT and the test goes on.
  Queue() { EXPECT_EQ(0, msgq_init(1, 1, 16, 64, &q)); }
  ~Queue() { msgq_destroy(&q); }
  // A failed ASSERT leaves only Post; the calling test carries on and then misses the record.
  void Post(uint32_t id, int32_t code, uint32_t value) { ASSERT_EQ(0, msgq_post_header(id, 0, code, value, 0, &q)); }
  msgq q{};
};

// Counts the pauses between looks; posts a record at a chosen pause.
struct Pauses {
  int count = 0;
  // Compared after count has been raised, so 1 is the first pause and -1 is never reached.
  int postAt = -1;
  Queue* queue = nullptr;
  uint32_t id = 0;
  // The callback holds a pointer to this object, so the object must stay in place until the wait
  // has returned. The post happens on the waiting thread itself, between two looks, which makes
  // the look that finds the record predictable. queue must be set whenever postAt is positive.
  IPCWaitPause Fn() {
    return [this] {
      ++count;
      if (count == postAt) queue->Post(id, 0, 0);
    };
  }
};

// Searched for as a part of the captured text, so whatever the logger puts around it does not
// matter, but both blanks after the colons do.
const char kTimeoutLine[] = "IPCUtils::  Wait for result timeout";

// With a pause function, tries counts looks, and pauses fall only between looks: 3 tries pause
// twice, and a record posted in pause 2 is found by look 3. A result of -2 means not found. Only a
// positive tries that runs out writes the time-out line; 0 polls silently.
TEST(sdk_texts_utils_Wait, TriesDecideLooksAndLogging) {
  const struct {
    int tries;
    int postAt;  // pause at which the record arrives; -1 never
    int result;
    int pauses;
    bool logsTimeout;
  } cases[] = {
      {1, -1, -2, 0, true},    // one look, then the time-out line
      {0, -1, -2, 0, false},   // one silent look
      {3, -1, -2, 2, true},    // three looks, a pause between each two
      {3, 2, 0, 2, false},     // found at the third look
      {-1, 40, 0, 40, false},  // looks until found
  };
  for (const auto& c : cases) {
    // A new queue and a new counter for each row, so that neither records nor pauses carry over.
    Queue queue;
    Pauses pauses;
    pauses.postAt = c.postAt;
    pauses.queue = &queue;
    pauses.id = 0x01000007;
    testsupport::LogCapture log(6, 4);
    HVMESSAGE out{};
    EXPECT_EQ(c.result, IPCUtils::WaitForResult(0x01000007, c.tries, &out, &queue.q, pauses.Fn())) << c.tries;
    EXPECT_EQ(c.pauses, pauses.count) << c.tries;
    EXPECT_EQ(c.logsTimeout, log.Text().find(kTimeoutLine) != std::string::npos) << c.tries;
    if (c.result == 0) {
      EXPECT_EQ(0x01000007u, out.id);
    }
  }
}

// Without a pause the wait sleeps until the queue gets a post: another
// thread's records wake it (the first one posted is not the awaited one), and
// with nothing posted it ends once tries milliseconds have passed.
TEST(sdk_texts_utils_Wait, WithoutAPauseTheNextPostEndsTheSleep) {
  Queue queue;
  // The records may arrive before or after the wait begins; both orders must end with id 9. As -1
  // sets no limit, a lost wake-up would show as a hang and not as a failed check.
  std::thread poster([&] {
    queue.Post(8, 0, 0);
    queue.Post(9, 0, 42);
  });
  HVMESSAGE out{};
  EXPECT_EQ(0, IPCUtils::WaitForResult(9, -1, &out, &queue.q));
  // Joined before the queue can go out of scope, and because destroying a thread that is still
  // joinable ends the program.
  poster.join();
  EXPECT_EQ(42u, out.value);

  // The installed clock moves in steps until the wait gives up; the system's
  // own minute never passes meanwhile, so only the moved clock can end it, and
  // not before the whole limit has passed on it.
  testsupport::LogCapture log(6, 4);
  plat::FakeClock clock;
  // Declared after the clock it points to, so it is destroyed first and the clock outlives its
  // use.
  plat::ScopedClockSource scoped(&clock);
  // Read before the mover starts, so the span checked below holds every step the clock makes.
  const int64_t start_ms = clock.MonotonicMs();
  std::atomic<bool> waiting{true};
  std::thread mover([&] {
    while (waiting.load()) {
      clock.AdvanceMs(1000);
      std::this_thread::yield();
    }
  });
  const int r = IPCUtils::WaitForResult(10, 60000, &out, &queue.q);
  // The mover loops until this flag falls, so it has to be cleared before the join.
  waiting.store(false);
  mover.join();
  EXPECT_EQ(-2, r);
  // The mover can step on before the waiting thread wakes, so only a lower bound holds: at least
  // 60 steps of 1000 ms.
  EXPECT_GE(clock.MonotonicMs() - start_ms, 60000);
  EXPECT_NE(log.Text().find(kTimeoutLine), std::string::npos);
}

TEST(sdk_texts_utils_Wait, FoundRecordIsTakenAndQueueFaultIsLogged) {
  Queue queue;
  queue.Post(5, -6, 9);
  queue.Post(6, 0, 0);
  HVMESSAGE out{};
  // The return value tells only whether a record was found; the record's own code, -6 here,
  // arrives in out.
  EXPECT_EQ(0, IPCUtils::WaitForResult(5, 0, &out, &queue.q));
  EXPECT_EQ(-6, out.code);
  EXPECT_EQ(-2, IPCUtils::WaitForResult(5, 0, &out, &queue.q)) << "taken by the first wait";
  // A null out is accepted: the record is found and the caller does without its content.
  EXPECT_EQ(0, IPCUtils::WaitForResult(6, 1, nullptr, &queue.q));

  // A queue that was never initialised makes the look fail. That gives -1 at once, with a log line
  // of its own, and not the -2 of a wait that ran out.
  msgq unset{};
  testsupport::LogCapture log(6, 4);
  EXPECT_EQ(-1, IPCUtils::WaitForResult(5, 3, &out, &unset));
  EXPECT_NE(std::string::npos, log.Text().find("IPCUtils::  Wait for result failed: -1"));
}

TEST(sdk_texts_utils_Wait, WaitForResultsWithAndWithoutWaiting) {
  Queue queue;
  queue.Post(11, 0, 1);
  queue.Post(13, 0, 3);
  // The array is both request and progress: a found id is overwritten with 0, and its record goes
  // to the same index of out. After the first call {11, 12, 13} has become {0, 12, 0}, so passing
  // it again looks only for 12. Entries of 0 count as done.
  uint32_t ids[3] = {11, 12, 13};
  HVMESSAGE out[3] = {};
  // One pass: two found, one pending.
  EXPECT_EQ(-2, IPCUtils::WaitForResults(ids, 3, out, &queue.q, 0));
  EXPECT_EQ(0u, ids[0]);
  EXPECT_EQ(12u, ids[1]);
  EXPECT_EQ(0u, ids[2]);
  EXPECT_EQ(1u, out[0].value);
  EXPECT_EQ(3u, out[2].value);
  // Found in the pass: still -2 (it was pending when the pass began); the next pass gives 0.
  queue.Post(12, 0, 2);
  EXPECT_EQ(-2, IPCUtils::WaitForResults(ids, 3, out, &queue.q, 0));
  EXPECT_EQ(2u, out[1].value);
  EXPECT_EQ(0, IPCUtils::WaitForResults(ids, 3, out, &queue.q, 0));

  // Waiting: the last id arrives at the fifth pause; the pass after the one
  // that found it ends the wait, after its own pause.
  uint32_t more[2] = {21, 22};
  queue.Post(21, 0, 0);
  Pauses pauses;
  pauses.postAt = 5;
  pauses.queue = &queue;
  pauses.id = 22;
  EXPECT_EQ(0, IPCUtils::WaitForResults(more, 2, nullptr, &queue.q, 1, pauses.Fn()));
  EXPECT_EQ(0u, more[0]);
  EXPECT_EQ(0u, more[1]);
  // A pause follows each pass, the last one too. Pass 1 takes 21, the post of 22 comes in pause 5,
  // pass 6 takes it, and pass 7 finds nothing pending, pauses and returns, which makes 7.
  EXPECT_EQ(7, pauses.count);
}

// Code 0 is a success only with value 0; with another value the result is -10 and the value is
// handed out as the error code. Codes -5, -6 and -2 give -15, -16 and -2, the other failing codes
// in the table -1. The value travels unsigned and is read back as signed, so -2500 survives.
TEST(sdk_texts_utils_Wait, ResultCodeMapsTheRecord) {
  const struct {
    int32_t code;
    uint32_t value;
    int result;
    int32_t errorCode;
  } cases[] = {
      {0, 0, 0, 0},    {0, 123, -10, 123}, {-6, 0, -16, 0},
      {-5, 0, -15, 0}, {-2, 0, -2, 0},     {-1, 7, -1, 7},
      {-9, 0, -1, 0},  {3, 0, -1, 0},      {0, static_cast<uint32_t>(-2500), -10, -2500},
  };
  for (const auto& c : cases) {
    Queue queue;
    queue.Post(77, c.code, c.value);
    // Starts at a value no row expects, so a missing write is noticed.
    int32_t errorCode = 99;
    EXPECT_EQ(c.result, IPCUtils::WaitForResultCode(&errorCode, 77, 1, nullptr, &queue.q)) << c.code;
    EXPECT_EQ(c.errorCode, errorCode) << c.code;
  }
  Queue empty;
  int32_t errorCode = 99;
  EXPECT_EQ(-2, IPCUtils::WaitForResultCode(&errorCode, 77, 0, nullptr, &empty.q));
  // When no record came, the error code is set to 0 and does not keep its old value.
  EXPECT_EQ(0, errorCode);
}

TEST(sdk_texts_utils_Maps, CodeMaps) {
  // One input gives a different result in each map, so the maps cannot stand in for one another:
  // -2 becomes -2, -1 and -3, and -5 becomes -15, -1 and -19. Inputs without an entry of their
  // own, such as -12 or 5, give -1 in all three.
  const struct {
    int in, comm, post, download;
  } cases[] = {
      {0, 0, 0, 0},       {-1, -1, -1, -1},   {-2, -2, -1, -3},  {-3, -1, -3, -3},  {-4, -1, -1, -17},
      {-5, -15, -1, -19}, {-6, -16, -1, -1},  {-7, -1, -1, -24}, {-8, -1, -1, -25}, {-9, -1, -1, -15},
      {-10, -1, -1, -27}, {-11, -1, -1, -28}, {-12, -1, -1, -1}, {5, -1, -1, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.comm, IPCUtils::MapCommResult(c.in)) << c.in;
    EXPECT_EQ(c.post, IPCUtils::MapPostResult(c.in)) << c.in;
    EXPECT_EQ(c.download, IPCUtils::MapDownloadResult(c.in)) << c.in;
  }
  // Types 0 to 2 are their own class and subtype; 3 splits into class 1 and 4 into class 0, each
  // keeping its number as subtype. An unknown type also writes -1 to both outputs.
  const struct {
    int32_t type, cls, sub, result;
  } split[] = {{0, 0, 0, 0}, {1, 1, 1, 0}, {2, 2, 2, 0}, {3, 1, 3, 0}, {4, 0, 4, 0}, {5, -1, -1, -1}, {-1, -1, -1, -1}};
  for (const auto& s : split) {
    int32_t cls = 9, sub = 9;
    EXPECT_EQ(s.result, IPCUtils::SplitDeviceType(&cls, &sub, s.type));
    EXPECT_EQ(s.cls, cls) << s.type;
    EXPECT_EQ(s.sub, sub) << s.type;
  }
}

// Names match whole and without regard to case: "ipc" is type 0, while "IPC2", "IPCAM" and " IPC"
// with its leading blank are -1. Null and empty texts give -1 as well.
TEST(sdk_texts_utils_DeviceType, TypeTexts) {
  const struct {
    const char* text;
    int type;
  } cases[] = {
      {"VOROZ.IPCAM", 0},
      {"voroz.nvr", 1},
      {"Quillet.SurveillanceCamera", 0},
      {"quillet.networkvideorecorder", 1},
      {"CameraDisplayer", 3},
      {"doorbellcamera", 4},
      {"AccessControlDevice", 0},
      {"ipc", 0},
      {"IPC2", -1},
      {"IPCAM", -1},
      {"", -1},
      {nullptr, -1},
      {" IPC", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(c.type, IPCUtils::ParseDeviceType(c.text)) << (c.text ? c.text : "null");
  // 64 characters and more are no type, even when they begin with a known name.
  std::string longText = "VOROZ.NVR" + std::string(55, ' ');
  // 9 characters of name and 55 blanks make the shortest text that is refused for its length.
  ASSERT_EQ(64u, longText.size());
  EXPECT_EQ(-1, IPCUtils::ParseDeviceType(longText.c_str()));
  // 63 characters are within the length limit; this one fails because the name is unknown.
  EXPECT_EQ(-1, IPCUtils::ParseDeviceType(std::string(63, 'A').c_str()));
}

TEST(sdk_texts_utils_DeviceCode, Decoders) {
  // "HV1" + 16-character id + model digit + letter + class + one more.
  const struct {
    const char* code;
    // isCode is 0 for a well-formed code and -1 otherwise, so it must not be used as a boolean.
    // Each decoder judges its own characters: model digit 9 gives -1 for model and flag, while the
    // class is still read. The class character counts as an upper-case hexadecimal digit: 5 and 7
    // give 1, 9 and A give 2, G and lower-case c give -1.
    int isCode, kind, cls, model, flag, brand;
  } cases[] = {
      {"HV10123456789ABCDEF6X1Z", 0, 1, 0, 6, 0, 1},
      {"HV10123456789ABCDEF8X5Z", 0, 3, 1, 8, 0, 1},
      {"HV10123456789ABCDEF7Y9Z", 0, 4, 2, 7, 0, 1},
      {"HV10123456789ABCDEF2AAZ", 0, 1, 2, 2, 0, 1},
      {"HV10123456789ABCDEF9B0Z", 0, 1, 0, -1, -1, 1},
      {"HV10123456789ABCDEF3CDZ", 0, 0, 0, 3, 1, 1},
      {"HV10123456789ABCDEF0C7Z", 0, 0, 1, 0, 1, 1},
      {"HV10123456789ABCDEF0CGZ", 0, 0, -1, 0, 1, 1},
      {"HV10123456789ABCDEF0CcZ", 0, 0, -1, 0, 1, 1},
      {"HV10123456789ABCDEF0C6", -1, -1, -1, -1, -1, -1},    // 22 characters
      {"HV10123456789ABCDEF0C6ZZ", -1, -1, -1, -1, -1, -1},  // 24 characters
      {"HV20123456789ABCDEF0C6Z", -1, -1, -1, -1, -1, -1},
      {"", -1, -1, -1, -1, -1, -1},
      {nullptr, -1, -1, -1, -1, -1, -1},
  };
  for (const auto& c : cases) {
    const char* name = c.code != nullptr ? c.code : "null";
    EXPECT_EQ(c.isCode, IPCUtils::IsMakerDeviceCode(c.code)) << name;
    EXPECT_EQ(c.kind, IPCUtils::GetDeviceCodeKind(c.code)) << name;
    EXPECT_EQ(c.cls, IPCUtils::GetDeviceCodeClass(c.code)) << name;
    EXPECT_EQ(c.model, IPCUtils::GetDeviceCodeModelDigit(c.code)) << name;
    EXPECT_EQ(c.flag, IPCUtils::GetDeviceCodeFlag(c.code)) << name;
    EXPECT_EQ(c.brand, IPCUtils::GetDeviceCodeBrand(c.code)) << name;
  }
}

TEST(sdk_texts_utils_DeviceCode, ComposeAndExtract) {
  char code[64];
  // The code is filled with zeros up to 23 characters: 3 of prefix and 16 of id leave four zeros,
  // and the 17-character id below leaves three.
  ASSERT_EQ(0, IPCUtils::ComposeDeviceCode(code, sizeof code, "0123456789ABCDEF"));
  EXPECT_STREQ("HV10123456789ABCDEF0000", code);
  EXPECT_EQ(0, IPCUtils::IsMakerDeviceCode(code));
  ASSERT_EQ(0, IPCUtils::ComposeDeviceCode(code, sizeof code, "0123456789ABCDEFG"));
  EXPECT_STREQ("HV10123456789ABCDEFG000", code);
  EXPECT_EQ(23u, std::strlen(code));
  // 23 characters and the terminator need 24 bytes. On failure the buffer is emptied, so no
  // half-built code is left in it.
  EXPECT_EQ(-1, IPCUtils::ComposeDeviceCode(code, 23, "0123456789ABCDEF")) << "no room for the terminator";
  EXPECT_STREQ("", code);

  // ExtractDeviceCode takes no capacity, so the caller must provide the id length and one byte for
  // the terminator.
  char id[IPC_DEVICE_CODE_ID_LEN + 1];
  ASSERT_EQ(0, IPCUtils::ExtractDeviceCode(id, "HV10123456789ABCDEF6X1Z"));
  EXPECT_STREQ("0123456789ABCDEF", id);
  EXPECT_EQ(-1, IPCUtils::ExtractDeviceCode(id, "HV1012"));
  EXPECT_STREQ("", id);
}

// Accepted are exactly six groups of two hexadecimal digits, parted by ':' or '-', even mixed. The
// first group becomes the highest byte. Since 0 reports a failure, an address of all zeros cannot
// be told from a bad text.
TEST(sdk_texts_utils_Mac, ParseTable) {
  const struct {
    const char* text;
    uint64_t value;
  } cases[] = {
      {"00:1A:2b:3C:4d:5E", 0x001A2B3C4D5EULL},
      {"00-1A-2B-3C-4D-5E", 0x001A2B3C4D5EULL},
      {"00-1a:2B-3c:4D-5e", 0x001A2B3C4D5EULL},
      {"FF:FF:FF:FF:FF:FF", 0xFFFFFFFFFFFFULL},
      {"0:1A:2B:3C:4D:5E", 0},      // one-digit first group
      {"00:1A:2B:3C:4D:5", 0},      // one-digit last group
      {"000:1A:2B:3C:4D:5E", 0},    // three digits
      {"00:1A:2B:3C:4D:5E:6F", 0},  // seven groups
      {"00:1A:2B:3C:4D", 0},        // five groups
      {"00:1A:2B:3C:4D:5E:", 0},    // trailing separator
      {"00.1A.2B.3C.4D.5E", 0},     // other separator
      {"00:1A:2B:3C:4D:5G", 0},     // not hexadecimal
      {" 00:1A:2B:3C:4D:5E", 0},
      {"", 0},
      {nullptr, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value, IPCUtils::ParseMac(c.text)) << (c.text ? c.text : "null");
  char text[IPC_MAC_TEXT_CAP];
  // Only the low 48 bits are written: the leading AB is dropped. The output uses '-' and upper
  // case, which ParseMac reads back.
  ASSERT_EQ(0, IPCUtils::FormatMac(0xAB001A2B3C4D5EULL, text, sizeof text));
  EXPECT_STREQ("00-1A-2B-3C-4D-5E", text);
  EXPECT_EQ(0x001A2B3C4D5EULL, IPCUtils::ParseMac(text));
}

TEST(sdk_texts_utils_Texts, NumbersAddressesAndNames) {
  char text[64];
  ASSERT_EQ(0, IPCUtils::FormatIPv4(0xC0A8010Au, text, IPC_IPV4_TEXT_CAP));
  EXPECT_STREQ("192.168.1.10", text);
  // The longest possible address, 15 characters and the terminator, has to fit the capacity
  // constant.
  ASSERT_EQ(0, IPCUtils::FormatIPv4(0xFFFFFFFFu, text, IPC_IPV4_TEXT_CAP));
  EXPECT_STREQ("255.255.255.255", text);
  EXPECT_EQ(0xC0A8010Au, IPCUtils::ParseIPv4("192.168.1.10"));
  EXPECT_EQ(0x0A000000u, IPCUtils::ParseIPv4("10"));
  EXPECT_EQ(0u, IPCUtils::ParseIPv4(nullptr));

  // Reads decimal digits after blanks and a sign and stops at the first other character, so "0x10"
  // is 0. Values out of range are held at the int32 limits. A text without a number also gives 0,
  // so failure is not reported.
  const struct {
    const char* text;
    int32_t value;
  } ints[] = {{"42", 42},
              {"  -17abc", -17},
              {"+8", 8},
              {"abc", 0},
              {"", 0},
              {nullptr, 0},
              {"99999999999", INT32_MAX},
              {"-99999999999", INT32_MIN},
              {"0x10", 0}};
  for (const auto& c : ints) EXPECT_EQ(c.value, IPCUtils::ParseInt(c.text)) << (c.text ? c.text : "null");

  ASSERT_EQ(0, IPCUtils::JoinPath(text, sizeof text, "/data", "log"));
  EXPECT_STREQ("/data/log", text);
  ASSERT_EQ(0, IPCUtils::FormatMessageFileName(1700000000123LL, "a.jpg", text, sizeof text));
  EXPECT_STREQ("message_1700000000123_a.jpg", text);
  EXPECT_EQ(-1, IPCUtils::JoinPath(text, 4, "/data", "log")) << "cut is reported";
  EXPECT_EQ(7, IPCUtils::ReturnArgument(7));
  EXPECT_EQ(-3, IPCUtils::ReturnArgument2(-3));
}

TEST(sdk_texts_utils_Texts, ChannelNames) {
  char text[IPC_MESSAGE_TEXT_BUFFER];
  // Channel numbers start at 0 and are shown from 1. The last argument decides whether '-' and the
  // name follow; a null name then leaves the bare '-'.
  ASSERT_EQ(0, IPCUtils::FormatChannelName(text, sizeof text, 0, "Hall", 0));
  EXPECT_STREQ("Channel 1", text);
  ASSERT_EQ(0, IPCUtils::FormatChannelName(text, sizeof text, 15, "Hall", 1));
  EXPECT_STREQ("Channel 16-Hall", text);
  ASSERT_EQ(0, IPCUtils::FormatChannelName(text, sizeof text, 2, nullptr, 1));
  EXPECT_STREQ("Channel 3-", text);
  IPCUtils::SetMessageLanguage(3);
  ASSERT_EQ(0, IPCUtils::FormatChannelName(text, sizeof text, 0, "Flur", 1));
  // The language is shared by later callers, so it goes back to 0 as soon as the text has been
  // built.
  IPCUtils::SetMessageLanguage(0);
  EXPECT_STREQ("Kanal 1-Flur", text);
  EXPECT_EQ(-1, IPCUtils::FormatChannelName(nullptr, 10, 0, "x", 0));
}

// Both lookups give empty texts, so a non-empty text read back below must be the one that was
// stored.
struct TestStash : HVERRORMESSAGESTASH {
  int GetCodeMessage(char* text, int32_t) override { return text ? (text[0] = '\0', 0) : 0; }
  void GetDefaultMessage(char* text, int32_t* code) override {
    if (text) text[0] = '\0';
    if (code) *code = -1;
  }
};

TEST(sdk_texts_utils_Texts, FillResultMessageStashesTheText) {
  TestStash stash;
  ASSERT_EQ(0, stash.Init(4, 512));
  HVMESSAGE msg{};
  ASSERT_EQ(0, IPCUtils::FillResultMessage(&msg, &stash, -10, -2500, "Session expired"));
  EXPECT_EQ(-10, msg.code);
  EXPECT_EQ(-2500, msg.extra);
  int32_t code = 0;
  uint32_t value = 0;
  char text[512];
  // msg.value is the number under which the stash keeps the text; the stash entry repeats the code
  // and holds the extra code in unsigned form.
  ASSERT_EQ(0, stash.GetMessage(&code, &value, text, sizeof text, static_cast<int32_t>(msg.value)));
  EXPECT_STREQ("Session expired", text);
  EXPECT_EQ(-10, code);
  EXPECT_EQ(static_cast<uint32_t>(-2500), value);
  // A text the stash refuses travels as its negative code.
  std::string tooLong(600, 'x');
  // The call still returns 0 when the text does not fit, here 600 characters against 512. The
  // receiver has to read value as signed before using it to fetch a text.
  ASSERT_EQ(0, IPCUtils::FillResultMessage(&msg, &stash, -1, 0, tooLong.c_str()));
  EXPECT_EQ(static_cast<uint32_t>(-1), msg.value);
  EXPECT_EQ(-1, IPCUtils::FillResultMessage(nullptr, &stash, 0, 0, "x"));
}

TEST(sdk_texts_utils_Password, EncryptRoundTripWithEachKey) {
  char pub1[1024], priv1[2048], pub2[1024], priv2[2048];
  // Two fresh pairs let the test decrypt with the private halves and tell which public key was
  // used.
  ASSERT_EQ(0, rsa_generate_keypair_pem(pub1, sizeof pub1, priv1, sizeof priv1));
  ASSERT_EQ(0, rsa_generate_keypair_pem(pub2, sizeof pub2, priv2, sizeof priv2));
  // Cleared first, so keys left by earlier code cannot hide the failure expected without a key.
  IPCUtils::SetPasswordPublicKeys(nullptr, nullptr);
  char b64[kRsaB64Size];
  EXPECT_EQ(-1, IPCUtils::EncryptPasswordKey1("pw", 2, b64)) << "no key set";

  IPCUtils::SetPasswordPublicKeys(pub1, pub2);
  const char secret[] = "admin:S3cret!";
  const int len = static_cast<int>(std::strlen(secret));
  unsigned char plain[kRsaBlockSize];

  // 172 is the base64 length of a 128-byte RSA block: 43 groups of 4 characters. It does not
  // depend on the length of the password.
  ASSERT_EQ(172, IPCUtils::EncryptPasswordKey1(secret, len, b64));
  ASSERT_EQ(len, rsa_private_decrypt_b64(priv1, b64, 172, plain));
  // The decrypted bytes are compared by length, since no terminator was encrypted with them.
  EXPECT_EQ(0, std::memcmp(secret, plain, static_cast<size_t>(len)));
  EXPECT_EQ(-1, rsa_private_decrypt_b64(priv2, b64, 172, plain)) << "key 1 is not key 2";

  ASSERT_EQ(172, IPCUtils::EncryptPasswordKey2(secret, len, b64));
  ASSERT_EQ(len, rsa_private_decrypt_b64(priv2, b64, 172, plain));
  EXPECT_EQ(0, std::memcmp(secret, plain, static_cast<size_t>(len)));

  EXPECT_EQ(-1, IPCUtils::EncryptPasswordKey1(secret, 0, b64));
  EXPECT_EQ(-1, IPCUtils::EncryptPasswordKey1(nullptr, 3, b64));
  // The setting outlives this test, while pub1 and pub2 are its local arrays.
  IPCUtils::SetPasswordPublicKeys(nullptr, nullptr);
}

}  // namespace
