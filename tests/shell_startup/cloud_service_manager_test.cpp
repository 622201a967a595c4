// The cloud service manager: one answer per cycle, after both requests ended,
// whatever order their result messages arrive in; foreign and repeated
// message ids change nothing.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <string>
#include <vector>

#include "shell/bus/IPCQtEventBus.h"
#include "shell/cloud/IPCCloudServiceManager.h"
#include "shell/startup/ShellContext.h"

namespace {

constexpr int kTrialId = 11;
constexpr int kServiceId = 12;

// Answers the two requests with fixed ids (or a refused post).
class FakeRequests : public ShellCloudServiceRequests {
 public:
  // A refused post gives id 0 and returns -1, so no result message will ever match it.
  int CloudCheckProbation(int32_t* id, const char* device_id, int32_t type) override {
    calls.push_back(std::string("probation ") + device_id + " " + std::to_string(type));
    *id = trial_ok ? kTrialId : 0;
    return trial_ok ? 0 : -1;
  }
  // This request is accepted in every test, so a cycle with a refused trial request still has one
  // answer to wait for.
  int CloudGetServiceInfo(int32_t* id, const char* device_id, int32_t channel, int32_t type) override {
    calls.push_back(std::string("service ") + device_id + " " + std::to_string(channel) + " " + std::to_string(type));
    *id = kServiceId;
    return 0;
  }
  std::vector<std::string> calls;
  bool trial_ok = true;
};

struct Message {
  int id;
  int result;
};

}  // namespace

TEST(cloud_service_manager, OneAnswerPerCycleWhateverTheOrderOfTheMessages) {
  struct Case {
    const char* what;
    std::vector<Message> messages;
    // Empty when the cycle must still be open, because one of the two results has not come.
    std::vector<bool> answers;  // after the last message
  } cases[] = {
      {"both succeed, trial first", {{kTrialId, 0}, {kServiceId, 0}}, {true}},
      {"both succeed, service first", {{kServiceId, 0}, {kTrialId, 0}}, {true}},
      {"trial fails first: waits for the service", {{kTrialId, -2}}, {}},
      {"trial fails, service succeeds", {{kTrialId, -2}, {kServiceId, 0}}, {false}},
      {"service fails last", {{kTrialId, 0}, {kServiceId, -10}}, {false}},
      {"foreign ids are ignored", {{99, 0}, {kTrialId, 0}, {98, -1}}, {}},
      {"a repeated id is ignored", {{kTrialId, 0}, {kTrialId, -1}, {kServiceId, 0}, {kServiceId, -1}}, {true}},
  };
  for (const Case& c : cases) {
    FakeRequests requests;
    IPCQtEventBus bus;
    IPCCloudServiceManager manager(&requests, &bus);
    QSignalSpy spy(&manager, SIGNAL(signalGetTrialAndServiceFinished(bool)));
    manager.requestTrialAndServiceInfo(4);
    // The two spaces show that the device id is empty; -1 is the channel, and the final 4 is the
    // type passed in.
    EXPECT_EQ(requests.calls, (std::vector<std::string>{"probation  4", "service  -1 4"})) << c.what;
    for (const Message& m : c.messages) emit bus.signalMessageResponse(m.id, m.result, 0, 0);
    // Stops the test on a wrong count, so the loop below cannot index past the expected answers.
    // For "a repeated id is ignored" four messages must give one answer: the second trial result,
    // -1, neither ends the cycle nor turns it to false.
    ASSERT_EQ(spy.count(), static_cast<int>(c.answers.size())) << c.what;
    for (int i = 0; i < spy.count(); ++i) EXPECT_EQ(spy.at(i).at(0).toBool(), c.answers[i]) << c.what;
  }
}

TEST(cloud_service_manager, ARefusedRequestCountsAsFailedAndANewCycleIgnoresOldIds) {
  FakeRequests requests;
  requests.trial_ok = false;
  IPCQtEventBus bus;
  IPCCloudServiceManager manager(&requests, &bus);
  QSignalSpy finished(&manager, SIGNAL(signalGetTrialAndServiceFinished(bool)));
  QSignalSpy jump(&manager, SIGNAL(signalJumpByServiceType(int)));
  manager.requestTrialAndServiceInfo(1);
  EXPECT_EQ(finished.count(), 0);  // the service request is still out
  // The service succeeds, yet the answer is false: the refused trial request counts as a failed
  // one.
  emit bus.signalMessageResponse(kServiceId, 0, 0, 0);
  ASSERT_EQ(finished.count(), 1);
  EXPECT_FALSE(finished.at(0).at(0).toBool());

  // From here both posts succeed, so a failure carried over from the first cycle would show as
  // false below.
  requests.trial_ok = true;
  manager.requestTrialAndServiceInfo(1);  // the same bus: still one connection per slot
  emit bus.signalMessageResponse(kTrialId, 0, 0, 0);
  emit bus.signalMessageResponse(kServiceId, 0, 0, 0);
  // One answer more than before, so the second cycle was answered once and not twice.
  ASSERT_EQ(finished.count(), 2);
  EXPECT_TRUE(finished.at(1).at(0).toBool());
  manager.jumpByServiceType(3);
  // The type is passed on unchanged, with no request needed first.
  ASSERT_EQ(jump.count(), 1);
  EXPECT_EQ(jump.at(0).at(0).toInt(), 3);
}
