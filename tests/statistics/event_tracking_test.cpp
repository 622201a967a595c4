/*
 * Holds the event generator and the record type to their exact output, without the module, its
 * cache or a network. A generator case opens an event with Begin, may add phases to the id it got,
 * and closes it with End, which fills the caller's record and reports whether the id was still
 * open. The record cases build a record by constructor or setters and compare its hash, its ep
 * text or its whole JSON. Since whole JSON strings are compared, the order of the members is part
 * of what is checked.
 */
#include <gtest/gtest.h>

#include "statistics/internal/hv_data_event_generator.h"
#include "statistics/internal/hv_data_statistics.h"
#include "statistics_test_support.h"

namespace {

// A generator of its own per case, so ids and open events start afresh.
class EventTracking : public ::testing::Test {
 protected:
  HvDataKernelEventGenerator generator_;
};

TEST_F(EventTracking, IdsStartAtPrefixSixAndCount) {
  // Two open events of the same name and user still get ids of their own, because the id comes
  // from a counter and not from the arguments.
  EXPECT_EQ(generator_.Begin("Kernel.Login", "ann"), 0x06000000u);
  EXPECT_EQ(generator_.Begin("Kernel.Login", "ann"), 0x06000001u);
}

TEST_F(EventTracking, EndOfAnUnknownIdReturnsFalseAndLeavesTheRecordEmpty) {
  HvDataEventRecord out;
  EXPECT_FALSE(generator_.End(&out, 0x06000042u, 0, nullptr, 5));
  EXPECT_TRUE(out.GetEid().empty());
  EXPECT_TRUE(out.GetEp().empty());
}

TEST_F(EventTracking, EndWithoutParamsOrPhasesHoldsExactlyDurationAndCode) {
  uint32_t id = generator_.Begin("Kernel.Login", "ann");
  HvDataEventRecord out;
  ASSERT_TRUE(generator_.End(&out, id, -7, nullptr, 1234));
  // A duration that is not negative is taken as given, and "es" and "op" are left out altogether,
  // not written as empty members.
  EXPECT_EQ(out.GetEp(), "{\"td\":1234,\"ec\":-7}");
  EXPECT_EQ(out.GetEid(), "Kernel.Login");
  EXPECT_EQ(out.GetDty(), "core");
  EXPECT_EQ(out.GetId(), id);
  // The event is forgotten after its end.
  EXPECT_FALSE(generator_.End(&out, id, 0, nullptr, 1));
}

TEST_F(EventTracking, NegativeDurationMeasuresFromTheBegin) {
  uint32_t id = generator_.Begin("Kernel.Login", "ann");
  HvDataEventRecord out;
  // The -1 asks for the time since Begin. The upper bound below is loose on purpose: it passes on
  // a slow machine, yet an absolute time in milliseconds would be far above it.
  ASSERT_TRUE(generator_.End(&out, id, 0, nullptr, -1));
  cJSON* ep = hv_json_parse(out.GetEp().c_str());
  ASSERT_NE(ep, nullptr);
  int64_t td = hv_json_int64(hv_json_get(ep, "td"));
  cJSON_Delete(ep);
  EXPECT_GE(td, 0);
  EXPECT_LT(td, 60000);
}

TEST_F(EventTracking, PhasesParamsAndReplaceShapeTheEp) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, int>> phases;  // name, replace flag
    bool with_params;
    std::string ep;
  };
  // In the first case the phases A, B, C are followed by B with the replace flag: B and the C
  // after it go, and the new B is added, which leaves A, B. In the second case Z matches nothing,
  // so A stays and Z follows it.
  const std::vector<Case> cases = {
      {"a replace keeps the phases before the replaced one",
       {{"A", 0}, {"B", 0}, {"C", 0}, {"B", 1}},
       false,
       "{\"td\":5,\"ec\":0,\"es\":[{\"sn\":\"A\",\"dt\":10,\"ec\":1},{\"sn\":\"B\",\"dt\":10,\"ec\":1}]}"},
      {"a replace of an unknown name appends",
       {{"A", 0}, {"Z", 1}},
       false,
       "{\"td\":5,\"ec\":0,\"es\":[{\"sn\":\"A\",\"dt\":10,\"ec\":1},{\"sn\":\"Z\",\"dt\":10,\"ec\":1}]}"},
      {"parameters go to op in key order", {}, true, "{\"td\":5,\"ec\":0,\"op\":{\"a\":\"1\",\"b\":\"2\"}}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint32_t id = generator_.Begin("Kernel.Login", "ann");
    for (const auto& [name, replace] : c.phases) generator_.AddPhase(id, replace, name.c_str(), 10, 1, "", nullptr);
    HvDataParams params = {{"b", "2"}, {"a", "1"}};
    HvDataEventRecord out;
    ASSERT_TRUE(generator_.End(&out, id, 0, c.with_params ? &params : nullptr, 5));
    EXPECT_EQ(out.GetEp(), c.ep);
  }
}

TEST_F(EventTracking, AReplaceNamingTheEventDropsItsRecordSoTheEndFails) {
  uint32_t id = generator_.Begin("Kernel.Login", "ann");
  // The replace flag with the event's own name hits the event itself instead of one of its phases,
  // so the id is no longer open and both ends below fail.
  generator_.AddPhase(id, 1, "Kernel.Login", 3, 0, "", nullptr);
  HvDataEventRecord out;
  EXPECT_FALSE(generator_.End(&out, id, 0, nullptr, 5));
  EXPECT_FALSE(generator_.End(&out, id, 0, nullptr, 5));
}

TEST_F(EventTracking, APhaseCarriesClipAndItsParamsFlatEvenUnderAFixedName) {
  uint32_t id = generator_.Begin("Kernel.Login", "ann");
  HvDataParams params = {{"ec", "x"}, {"host", "h1"}};
  generator_.AddPhase(id, 0, "Dns", 7, -2, "10.0.0.1", &params);
  HvDataEventRecord out;
  ASSERT_TRUE(generator_.End(&out, id, 0, nullptr, 9));
  // The name "ec" appears twice here, once as the phase's code -2 and once as the parameter "x".
  // The text is compared because a lookup by name would show only one of them.
  EXPECT_EQ(out.GetEp(),
            "{\"td\":9,\"ec\":0,\"es\":[{\"sn\":\"Dns\",\"dt\":7,\"ec\":-2,\"clip\":\"10.0.0.1\",\"ec\":\"x\","
            "\"host\":\"h1\"}]}");
}

TEST_F(EventTracking, APhaseOrEndAfterCancelFindsNoEvent) {
  uint32_t id = generator_.Begin("Kernel.Login", "ann");
  generator_.Cancel(id);
  // A phase for a cancelled id must not bring the event back; the failing End shows that it did
  // not.
  generator_.AddPhase(id, 0, "A", 1, 0, "", nullptr);
  HvDataEventRecord out;
  EXPECT_FALSE(generator_.End(&out, id, 0, nullptr, 1));
}

TEST(EventRecord, UsiIsTheMd5OfTheUserNameEvenWhenEmpty) {
  HvDataEventRecord empty("E", "", "common", "", nullptr, 0);
  EXPECT_EQ(empty.GetUsi(), "d41d8cd98f00b204e9800998ecf8427e");
  // A null user name is hashed like an empty one, so both give the MD5 of no bytes.
  HvDataEventRecord null_user("E", nullptr, "common", "", nullptr, 0);
  EXPECT_EQ(null_user.GetUsi(), "d41d8cd98f00b204e9800998ecf8427e");
  HvDataEventRecord abc("E", "abc", "common", "", nullptr, 0);
  EXPECT_EQ(abc.GetUsi(), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(EventRecord, OneShotEpIsTheFlatParameterObjectOrEmpty) {
  HvDataParams params = {{"z", "1"}, {"a", "q\"uote"}};
  HvDataEventRecord with("E", "u", "common", "", &params, 0);
  EXPECT_EQ(with.GetEp(), "{\"a\":\"q\\\"uote\",\"z\":\"1\"}");
  // A parameter object that exists but has no entries gives an empty ep, not "{}".
  HvDataParams none;
  HvDataEventRecord without("E", "u", "common", "", &none, 0);
  EXPECT_TRUE(without.GetEp().empty());
}

TEST(EventRecord, ToJsonOrdersMembersAndEmbedsEpAsAValue) {
  HvDataEventRecord record = MakeRecord("E", 3, 1700000000123ull);
  // The id 3 is not part of the JSON, and path, pvi and ep are missing as long as they are empty.
  EXPECT_EQ(JsonText(record.ToJson()),
            "{\"eid\":\"E\",\"usi\":\"d41d8cd98f00b204e9800998ecf8427e\",\"ct\":1700000000123,\"dty\":\"common\"}");
  record.SetPath("/a;/b");
  record.SetPvi("p00001 1700000000123");
  // The ep is set as text but has to come out as a nested object, without quotes around it or
  // escapes in it.
  record.SetEp("{\"td\":1,\"ec\":0}");
  EXPECT_EQ(JsonText(record.ToJson()),
            "{\"eid\":\"E\",\"usi\":\"d41d8cd98f00b204e9800998ecf8427e\",\"ct\":1700000000123,\"dty\":\"common\","
            "\"path\":\"/a;/b\",\"pvi\":\"p00001 1700000000123\",\"ep\":{\"td\":1,\"ec\":0}}");
}

TEST(EventRecord, CopyAndEqualityNeedTheSameKind) {
  HvDataEventRecord record = MakeRecord("E", 3, 5);
  // The phase shares the name "E" with the record, so only the difference in kind can make the
  // copy and the comparison fail.
  HvDataEventPhase phase("E", 1, 0, "", nullptr);
  HvDataEventRecord copy;
  EXPECT_FALSE(record.CopyTo(&phase));
  EXPECT_FALSE(record.CopyTo(nullptr));
  ASSERT_TRUE(record.CopyTo(&copy));
  EXPECT_TRUE(copy.Equals(&record));
  EXPECT_FALSE(record.Equals(&phase));
  copy.SetCt(6);
  EXPECT_FALSE(copy.Equals(&record));
}

}  // namespace
