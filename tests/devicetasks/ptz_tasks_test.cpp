// The pan-tilt, preset and tour tasks through the context's request methods,
// against the device stand-in: what each sends on private pan-tilt devices and
// on motor devices, what it stores, the re-login rules of the remote run, and
// a device removed while its task waits for the reply.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "device_task_fixture.h"
#include "devicemodel/channel.h"
#include "devicemodel/ptz_records.h"
#include "platform/fs.h"
#include "util/bounded_copy.h"

namespace devtasks_test {
namespace {

constexpr int64_t kCamera = 601;
// A preset list as the device sends it: one list per key.
constexpr char kTwoPresets[] =
    R"({"error_code":0,"preset":{"preset":{"id":["3","1"],"name":["gate","door"],"read_only":["0","1"],)"
    R"("position_pan":["0.1","0.2"],"position_tilt":["0.1","0.2"],"position_zoom":["1","1"]}}})";

class ptz_Tasks : public DeviceTaskRig {
 protected:
  void SetUp() override {
    DeviceTaskRig::SetUp();
    if (HasFatalFailure()) return;
    device.SetRequireLogin(false);
    AddCamera(kCamera, 1);
  }

  // A camera with one channel (its preset and tour lists); ptz 1: private
  // pan-tilt with pan range (-1, 1), tilt range (-0.5, 1) and both moves.
  void AddCamera(int64_t id, int ptz, int32_t kind = kLocal) {
    AddDevice(id, kind, 1);
    WithDevice(id, kind, [&](IPCDevice* d) {
      auto* c = new IPCChannel();
      c->SetChannelId(0);
      d->GetChannelList()->add(c);
      d->GetDeviceModuleSpec()->ptz = ptz;
      PTZCapability* cap = d->GetPTZCapability(-1);
      cap->position_pan_range[0] = -1.0f;
      cap->position_pan_range[1] = 1.0f;
      cap->position_tilt_range[0] = -0.5f;
      cap->position_tilt_range[1] = 1.0f;
      cap->absolute_move_supported = 1;
      cap->relative_move_supported = 1;
    });
  }

  IPCDeviceKey Key(int64_t id = kCamera, int32_t kind = kLocal) { return IPCDeviceKey{id, kind, -1}; }

  // Posts through the method and waits for the result; the bodies it sent.
  HVMESSAGE Run(const std::function<int(int32_t*)>& post, std::vector<std::string>* sent = nullptr) {
    const size_t before = device.RequestCount();
    int32_t id = 0;
    EXPECT_EQ(0, post(&id));
    const HVMESSAGE m = Result(id);
    if (sent != nullptr) {
      sent->clear();
      const std::vector<standin::DeviceRequest> all = device.Requests();
      for (size_t i = before; i < all.size(); ++i) sent->push_back(all[i].body);
    }
    return m;
  }

  // The channel's tours as "<id> <name> <status>", in list order.
  std::vector<std::string> TourRows() {
    std::vector<std::string> out;
    WithDevice(kCamera, kLocal, [&](IPCDevice* d) {
      HvArrayList<IPCTOUR_s>* l = d->GetTourList(0);
      for (int32_t i = 0; i < l->count(); ++i) {
        const IPCTOUR_s* t = l->get(i);
        out.push_back(std::to_string(t->id) + " " + t->name + " " + std::to_string(t->status));
      }
    });
    return out;
  }

  std::vector<int32_t> PresetIds(int64_t id = kCamera) {
    std::vector<int32_t> out;
    WithDevice(id, kLocal, [&](IPCDevice* d) {
      HvArrayList<IPCPRESET_s>* l = d->GetPresetList(0);
      for (int32_t i = 0; i < l->count(); ++i) out.push_back(l->get(i)->PresetID);
    });
    return out;
  }

  std::string Picture(int32_t preset) {
    char path[512];
    EXPECT_EQ(0, ctx.GetPresetPicturePath(path, sizeof path, kCamera, -1, preset));
    return path;
  }
};

struct MoveCase {
  const char* name;
  int ptz;
  std::function<int(IPCAppContext*, int32_t*, const IPCDeviceKey*)> post;
  int32_t code;
  std::vector<std::string> present;  // in the one body sent
  std::vector<std::string> absent;
};

TEST_F(ptz_Tasks, MovesSendWhatTheDeviceTakes) {
  const MoveCase cases[] = {
      {"absolute move normalised onto the ranges",
       1,
       [](IPCAppContext* c, int32_t* id, const IPCDeviceKey* k) { return c->DevMotorMoveTo(id, k, -1, 90, -45); },
       0,
       {"\"absolute_move\"", "\"position_pan\":\"0.500000\"", "\"position_tilt\":\"-0.125000\""},
       {"position_zoom", "speed_"}},
      {"relative move",
       1,
       [](IPCAppContext* c, int32_t* id, const IPCDeviceKey* k) { return c->DevMotorMoveBy(id, k, -1, -180, 180); },
       0,
       {"\"translation_pan\":\"-1.000000\"", "\"translation_tilt\":\"1.000000\""},
       {"translation_zoom"}},
      {"step 45 carries no velocity",
       1,
       [](IPCAppContext* c, int32_t* id, const IPCDeviceKey* k) { return c->DevMotorMoveStep(id, k, -1, 45, 7, -1); },
       0,
       {"\"continuous_move\""},
       {"velocity_", "timeout"}},
      {"step 90 at full speed with a time-out",
       1,
       [](IPCAppContext* c, int32_t* id, const IPCDeviceKey* k) { return c->DevMotorMoveStep(id, k, -1, 90, 7, 3); },
       0,
       {"\"velocity_tilt\":\"1.000000\"", "\"timeout\""},
       {"velocity_pan", "velocity_zoom"}},
      {"zoom speed 7",
       1,
       [](IPCAppContext* c, int32_t* id, const IPCDeviceKey* k) { return c->DevMotorZoom(id, k, -1, 7); },
       0,
       {"\"velocity_zoom\":\"4.000000\""},
       {"velocity_pan", "velocity_tilt", "timeout"}},
      {"stop",
       1,
       [](IPCAppContext* c, int32_t* id, const IPCDeviceKey* k) { return c->DevMotorStop(id, k, -1); },
       0,
       {"\"stop\""},
       {}},
      {"motor move to",
       0,
       [](IPCAppContext* c, int32_t* id, const IPCDeviceKey* k) { return c->DevMotorMoveTo(id, k, -1, 90, -45); },
       0,
       {"\"motor\"", "\"x_coord\":\"90\"", "\"y_coord\":\"-45\""},
       {"position_pan"}},
      {"motor step",
       0,
       [](IPCAppContext* c, int32_t* id, const IPCDeviceKey* k) { return c->DevMotorMoveStep(id, k, -1, 45, 7, -1); },
       0,
       {"\"motor\"", "\"direction\":\"45\""},
       {"continuous_move"}},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    WithDevice(kCamera, kLocal, [&](IPCDevice* d) { d->GetDeviceModuleSpec()->ptz = c.ptz; });
    const IPCDeviceKey key = Key();
    std::vector<std::string> sent;
    const HVMESSAGE m = Run([&](int32_t* id) { return c.post(&ctx, id, &key); }, &sent);
    EXPECT_EQ(c.code, m.code);
    ASSERT_EQ(1u, sent.size());
    for (const std::string& p : c.present) EXPECT_NE(std::string::npos, sent[0].find(p)) << p << " in " << sent[0];
    for (const std::string& a : c.absent) EXPECT_EQ(std::string::npos, sent[0].find(a)) << a << " in " << sent[0];
  }
}

TEST_F(ptz_Tasks, MovesTheDeviceCannotMakeAreNotSent) {
  const struct {
    const char* name;
    int ptz;
    int absolute;
    std::function<int(int32_t*)> post;
  } cases[] = {
      {"absolute move without support", 1, 0,
       [&](int32_t* id) {
         const IPCDeviceKey k = Key();
         return ctx.DevMotorMoveTo(id, &k, -1, 10, 10);
       }},
      {"zoom on a motor device", 0, 1,
       [&](int32_t* id) {
         const IPCDeviceKey k = Key();
         return ctx.DevMotorZoom(id, &k, -1, 3);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WithDevice(kCamera, kLocal, [&](IPCDevice* d) {
      d->GetDeviceModuleSpec()->ptz = c.ptz;
      d->GetPTZCapability(-1)->absolute_move_supported = c.absolute;
    });
    std::vector<std::string> sent;
    const HVMESSAGE m = Run(c.post, &sent);
    EXPECT_EQ(HV_RESULT_FAILED, m.code);
    EXPECT_TRUE(sent.empty());
  }
}

TEST_F(ptz_Tasks, UnknownDeviceEndsWithDeviceNotFound) {
  const IPCDeviceKey unknown = Key(999);
  std::vector<std::string> sent;
  const HVMESSAGE m = Run([&](int32_t* id) { return ctx.DevGetTour(id, &unknown, -1); }, &sent);
  EXPECT_EQ(HV_RESULT_NO_DEVICE, m.code);
  EXPECT_EQ(Text(544), TextOf(m));
  EXPECT_TRUE(sent.empty());
  // Nothing to post: refused at once, no message.
  int32_t id = 0;
  EXPECT_EQ(HV_RESULT_FAILED, ctx.DevGetTour(&id, nullptr, -1));
}

// An expired session: one login and one resend when the task may log in
// again; the motor moves report it at once. Only -2500 marks the device offline.
TEST_F(ptz_Tasks, ExpiredSessionRelogsInOnceWhereAllowed) {
  const struct {
    const char* name;
    std::vector<int> errors;  // the replies before the stand-in answers normally
    bool motor;               // a motor move (no re-login)
    int32_t code;
    int32_t error;
    size_t logins;
    int32_t state;  // list state afterwards
  } cases[] = {
      {"-2500, re-login on", {-2500}, false, 0, 0, 1, 1},
      {"-40209, re-login on", {-40209}, false, 0, 0, 1, 1},
      {"second expiry", {-2500, -2500}, false, HV_RESULT_SERVER_CODE, -2500, 1, 0},
      {"-2500, re-login off", {-2500}, true, HV_RESULT_SERVER_CODE, -2500, 0, 0},
      {"-40209, re-login off", {-40209}, true, HV_RESULT_SERVER_CODE, -40209, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WithDevice(kCamera, kLocal, [](IPCDevice* d) {
      d->SetListState(1, kLocal);
      d->GetDeviceModuleSpec()->ptz = 1;
    });
    const char* module = c.motor ? "ptz" : "tour";
    for (int e : c.errors) device.ScriptError(module, e);
    const IPCDeviceKey key = Key();
    std::vector<std::string> sent;
    const HVMESSAGE m = Run(
        [&](int32_t* id) {
          return c.motor ? ctx.DevMotorStop(id, &key, -1) : ctx.DevDoTourOperation(id, &key, -1, 1, 0);
        },
        &sent);
    EXPECT_EQ(c.code, m.code);
    EXPECT_EQ(c.error, static_cast<int32_t>(m.extra));
    size_t logins = 0;
    for (const std::string& b : sent) logins += b.find("\"username\"") != std::string::npos ? 1 : 0;
    EXPECT_EQ(c.logins, logins);
    EXPECT_EQ(c.state, ListState(kCamera, kLocal));
  }
}

TEST_F(ptz_Tasks, GetPresetsFillsTheListAndReportsTheCommId) {
  device.ScriptReply("preset", kTwoPresets);
  const IPCDeviceKey key = Key();
  const HVMESSAGE m = Run([&](int32_t* id) { return ctx.DevGetPreset(id, &key, -1, 0); });
  ASSERT_EQ(0, m.code);
  EXPECT_GT(static_cast<int32_t>(m.value), 0);  // the comm id
  ASSERT_EQ((std::vector<int32_t>{3, 1}), PresetIds());
  WithDevice(kCamera, kLocal, [](IPCDevice* d) {
    EXPECT_STREQ("gate", d->GetPresetList(0)->get(0)->PresetName);
    EXPECT_EQ(-1, d->GetPresetList(0)->get(0)->DisplayMode);
  });
  // A failed read posts no value.
  device.ScriptError("preset", -40101);
  const HVMESSAGE failed = Run([&](int32_t* id) { return ctx.DevGetPreset(id, &key, -1, 0); });
  EXPECT_EQ(HV_RESULT_SERVER_CODE, failed.code);
}

TEST_F(ptz_Tasks, NewPresetsGoInIdOrderOnlyOnPrivatePanTiltDevices) {
  for (int ptz : {1, 0}) {
    SCOPED_TRACE(ptz);
    WithDevice(kCamera, kLocal, [&](IPCDevice* d) {
      d->GetDeviceModuleSpec()->ptz = ptz;
      HvArrayList<IPCPRESET_s>* l = d->GetPresetList(0);
      l->deleteAllItems();
      for (int32_t id : {2, 9}) {
        IPCPRESET_s p{};
        p.PresetID = id;
        l->addCopy(p);
      }
    });
    const std::string prepared = data.Sub("prepared.jpg");
    std::ofstream(prepared) << "jpeg";
    device.ScriptReply("preset", R"({"error_code":0,"preset":{"id":5,"name":"gate"}})");
    const IPCDeviceKey key = Key();
    std::vector<std::string> sent;
    const HVMESSAGE m =
        Run([&](int32_t* id) { return ctx.DevAddPreset(id, &key, -1, nullptr, prepared.c_str(), 0, nullptr, 0, 0); },
            &sent);
    ASSERT_EQ(0, m.code);
    EXPECT_EQ(Text(322), TextOf(m));
    ASSERT_EQ(1u, sent.size());
    // No name given: none sent (the device refuses an empty one).
    EXPECT_EQ(std::string::npos, sent[0].find("\"name\"")) << sent[0];
    EXPECT_EQ(ptz ? (std::vector<int32_t>{2, 5, 9}) : (std::vector<int32_t>{2, 9, 5}), PresetIds());
    EXPECT_TRUE(plat::fs_exists(Picture(5).c_str()));
    EXPECT_FALSE(plat::fs_exists(prepared.c_str()));
    plat::fs_remove_file(Picture(5).c_str());
  }
}

TEST_F(ptz_Tasks, AnExistingIdIsRenamedAndAFailureLeavesNoPicture) {
  WithDevice(kCamera, kLocal, [](IPCDevice* d) {
    IPCPRESET_s p{};
    p.PresetID = 5;
    str_copy_field(p.PresetName, "old");
    d->GetPresetList(0)->addCopy(p);
  });
  const std::string prepared = data.Sub("prepared.jpg");
  std::ofstream(prepared) << "jpeg";
  device.ScriptReply("preset", R"({"error_code":0,"preset":{"id":5,"name":"new"}})");
  const IPCDeviceKey key = Key();
  ASSERT_EQ(0, Run([&](int32_t* id) {
                 return ctx.DevAddPreset(id, &key, -1, "new", prepared.c_str(), 0, nullptr, 0, 0);
               }).code);
  EXPECT_EQ((std::vector<int32_t>{5}), PresetIds());
  WithDevice(kCamera, kLocal, [](IPCDevice* d) { EXPECT_STREQ("new", d->GetPresetList(0)->get(0)->PresetName); });
  EXPECT_FALSE(plat::fs_exists(Picture(5).c_str()));
  // The prepared picture of a preset that did not come to be is deleted.
  EXPECT_FALSE(plat::fs_exists(prepared.c_str()));

  std::ofstream(prepared) << "jpeg";
  device.ScriptError("preset", -40101);
  const HVMESSAGE m =
      Run([&](int32_t* id) { return ctx.DevAddPreset(id, &key, -1, "x", prepared.c_str(), 0, nullptr, 0, 0); });
  EXPECT_EQ(HV_RESULT_SERVER_CODE, m.code);
  EXPECT_FALSE(plat::fs_exists(prepared.c_str()));
  EXPECT_EQ((std::vector<int32_t>{5}), PresetIds());
}

TEST_F(ptz_Tasks, TourSpotsAndAddedToursInIdOrder) {
  const IPCDeviceKey key = Key();
  const struct {
    int32_t count;
    const char* spot;
  } cases[] = {{3, R"({"id":["1","2","3"],"stay_time":["10","20","30"]})"}, {0, R"({"id":[],"stay_time":[]})"}};
  for (const auto& c : cases) {
    HvWPtzTour_s tour{};
    tour.id = 4;
    str_copy_field(tour.name, "yard");
    tour.spot_count = c.count;
    for (int32_t i = 0; i < c.count; ++i) tour.spots[i] = HvWPtzTourSpot_s{i + 1, (i + 1) * 10};
    std::vector<std::string> sent;
    EXPECT_EQ(0, Run([&](int32_t* id) { return ctx.DevModifyTour(id, &key, -1, &tour); }, &sent).code);
    ASSERT_EQ(1u, sent.size());
    EXPECT_NE(std::string::npos, sent[0].find(std::string("\"spot\":") + c.spot)) << sent[0];
  }
  HvWPtzTour_s too_many{};
  too_many.spot_count = 33;
  int32_t id = 0;
  EXPECT_EQ(HV_RESULT_FAILED, ctx.DevModifyTour(&id, &key, -1, &too_many));

  WithDevice(kCamera, kLocal, [](IPCDevice* d) {
    for (int32_t t : {1, 7}) {
      IPCTOUR_s tour{};
      tour.id = t;
      d->GetTourList(0)->addCopy(tour);
    }
  });
  // An add is answered at the top level: the new row's name.
  device.ScriptReply("tour", R"({"error_code":0,"name":["tour_3"]})");
  ASSERT_EQ(0, Run([&](int32_t* out) { return ctx.DevAddTour(out, &key, -1, 3, "yard"); }).code);
  std::vector<int32_t> ids;
  WithDevice(kCamera, kLocal, [&](IPCDevice* d) {
    for (int32_t i = 0; i < d->GetTourList(0)->count(); ++i) ids.push_back(d->GetTourList(0)->get(i)->id);
  });
  EXPECT_EQ((std::vector<int32_t>{1, 3, 7}), ids);
}

// The tour list as the device answers it: rows tour_<id> with their state,
// one tour added through the protocol, one running; read in reply order. A
// device that has no tours or presets leaves its lists out: both reads
// succeed with empty lists.
TEST_F(ptz_Tasks, ToursComeFromTheDevicesAnswerAndListsLeftOutAreEmpty) {
  const IPCDeviceKey key = Key();
  device.Answer("POST", "", R"({"method":"add","tour":{"table":"tour","name":"tour_3","para":{"name":"yard"}}})", true);
  device.AddRow("tour", "tour", {{"name", "gate"}, {"status", "touring"}});
  auto tours = [&]() {
    std::vector<std::string> out;
    WithDevice(kCamera, kLocal, [&](IPCDevice* d) {
      HvArrayList<IPCTOUR_s>* l = d->GetTourList(0);
      for (int32_t i = 0; i < l->count(); ++i) out.push_back(std::to_string(l->get(i)->id) + " " + l->get(i)->name);
    });
    return out;
  };
  const HVMESSAGE m = Run([&](int32_t* id) { return ctx.DevGetTour(id, &key, -1); });
  EXPECT_EQ(0, m.code);
  EXPECT_GT(static_cast<int32_t>(m.value), 0);  // the comm id
  EXPECT_EQ((std::vector<std::string>{"3 yard", "2 gate"}), tours());

  device.ScriptReply("preset", kTwoPresets);
  ASSERT_EQ(0, Run([&](int32_t* id) { return ctx.DevGetPreset(id, &key, -1, 0); }).code);
  ASSERT_EQ((std::vector<int32_t>{3, 1}), PresetIds());
  device.ScriptReply("tour", R"({"error_code":0})");
  EXPECT_EQ(0, Run([&](int32_t* id) { return ctx.DevGetTour(id, &key, -1); }).code);
  EXPECT_TRUE(tours().empty());
  device.ScriptReply("preset", R"({"error_code":0})");
  EXPECT_EQ(0, Run([&](int32_t* id) { return ctx.DevGetPreset(id, &key, -1, 0); }).code);
  EXPECT_TRUE(PresetIds().empty());
}

// The device reports each tour's state with the list; a tour added through
// the protocol is idle. A list with a row short of its state is a failed read:
// the task fails and the channel keeps the list it had.
TEST_F(ptz_Tasks, TourListCarriesEachToursStateAndARowWithoutOneFailsTheTask) {
  const IPCDeviceKey key = Key();
  device.Answer("POST", "", R"({"method":"add","tour":{"table":"tour","name":"tour_1","para":{"name":"yard"}}})", true);
  device.AddRow("tour", "tour", {{"name", "gate"}, {"status", "touring"}});
  device.AddRow("tour", "tour", {{"name", "pier"}, {"status", "paused"}});
  const HVMESSAGE m = Run([&](int32_t* id) { return ctx.DevGetTour(id, &key, -1); });
  EXPECT_EQ(0, m.code) << TextOf(m);
  const std::vector<std::string> read{"1 yard 0", "2 gate 1", "3 pier 2"};
  EXPECT_EQ(read, TourRows());

  device.AddRow("tour", "tour", {{"name", "porch"}});
  EXPECT_NE(0, Run([&](int32_t* id) { return ctx.DevGetTour(id, &key, -1); }).code);
  EXPECT_EQ(read, TourRows());
}

// Neither a read of single tours nor an add says what a tour is doing: a tour
// read again keeps the state the list gave it, a new one is idle.
TEST_F(ptz_Tasks, ToursReadOrAddedOneByOneKeepTheirState) {
  const IPCDeviceKey key = Key();
  WithDevice(kCamera, kLocal, [](IPCDevice* d) {
    const int32_t seeded[][2] = {{1, kPtzTourTouring}, {7, kPtzTourPaused}};
    for (const auto& s : seeded) {
      IPCTOUR_s tour{};
      tour.id = s[0];
      tour.status = s[1];
      str_copy_field(tour.name, "old");
      d->GetTourList(0)->addCopy(tour);
    }
  });
  device.ScriptReply("tour", R"({"error_code":0,"tour":{"tour_7":{".name":"tour_7","name":"pier",)"
                             R"("spot_id":["2","4"],"spot_stay_time":["5","5"]}}})");
  const int32_t ids[] = {7};
  ASSERT_EQ(0, Run([&](int32_t* id) { return ctx.DevGetSpecificTour(id, &key, -1, ids, 1); }).code);
  device.ScriptReply("tour", R"({"error_code":0,"name":["tour_3"]})");
  ASSERT_EQ(0, Run([&](int32_t* id) { return ctx.DevAddTour(id, &key, -1, 3, "yard"); }).code);
  EXPECT_EQ((std::vector<std::string>{"1 old 1", "3 tour_3 0", "7 pier 2"}), TourRows());
  WithDevice(kCamera, kLocal, [](IPCDevice* d) {
    const IPCTOUR_s* pier = d->GetTourList(0)->get(2);
    ASSERT_EQ(2, pier->spot_count);
    EXPECT_EQ(4, pier->spots[1]);
  });
}

TEST_F(ptz_Tasks, MultiPointPlanSendsEveryEntryForEachWeekday) {
  HvArrayList<HvWPTZPLAN_s> entries;
  for (int32_t i = 0; i < 2; ++i) {
    HvWPTZPLAN_s e{};
    e.start_time = 60 * (i + 1);
    e.end_time = 60 * (i + 2);
    e.action_id = 10 + i;
    e.position = i;
    entries.addCopy(e);
  }
  const IPCDeviceKey key = Key();
  std::vector<std::string> sent;
  ASSERT_EQ(0, Run([&](int32_t* id) { return ctx.DevSetMultiPointPlan(id, &key, &entries); }, &sent).code);
  ASSERT_EQ(1u, sent.size());
  size_t rows = 0;
  for (size_t at = sent[0].find("\"start_time\""); at != std::string::npos;
       at = sent[0].find("\"start_time\"", at + 1)) {
    ++rows;
  }
  EXPECT_EQ(14u, rows) << sent[0];
  for (const char* day : {"sunday", "monday", "saturday"}) EXPECT_NE(std::string::npos, sent[0].find(day));
  WithDevice(kCamera, kLocal, [](IPCDevice* d) {
    ASSERT_EQ(2, d->GetPtzPlanList()->count());
    EXPECT_EQ(11, d->GetPtzPlanList()->get(1)->action_id);
    EXPECT_EQ(4, d->GetPtzPlanList()->get(1)->action_type);
  });
  // An empty list sends no row and empties the device's list.
  HvArrayList<HvWPTZPLAN_s> none;
  ASSERT_EQ(0, Run([&](int32_t* id) { return ctx.DevSetMultiPointPlan(id, &key, &none); }, &sent).code);
  EXPECT_EQ(std::string::npos, sent[0].find("start_time"));
  WithDevice(kCamera, kLocal, [](IPCDevice* d) { EXPECT_EQ(0, d->GetPtzPlanList()->count()); });
}

TEST_F(ptz_Tasks, PlanAdvanceOfTheLargestIdPostsNothing) {
  const IPCDeviceKey key{std::numeric_limits<int64_t>::max(), kLocal, -1};
  int32_t id = -77;
  EXPECT_EQ(0, ctx.DevGetPlanAdvance(&id, &key));
  EXPECT_EQ(0, ctx.DevSetPlanAdvance(&id, &key, 5, 10));
  EXPECT_EQ(-77, id);
  EXPECT_EQ(0u, device.RequestCount());
}

TEST_F(ptz_Tasks, ReadsAndSetsStoreIntoTheModel) {
  const IPCDeviceKey key = Key();
  device.SetValue("motor", "status", "x_coord", "12");
  device.SetValue("motor", "status", "y_coord", "-7");
  device.SetValue("motor", "status", "x_speed", "3");
  device.SetValue("motor", "status", "y_speed", "4");
  ASSERT_EQ(0, Run([&](int32_t* id) { return ctx.GetDevMotorStatus(id, &key, -1); }).code);
  WithDevice(kCamera, kLocal, [](IPCDevice* d) {
    EXPECT_EQ(12, d->GetMotorStatus()->x_coord);
    EXPECT_EQ(-7, d->GetMotorStatus()->y_coord);
  });
  ASSERT_EQ(0, Run([&](int32_t* id) { return ctx.DevSetPlanAdvance(id, &key, 5, 30); }).code);
  WithDevice(kCamera, kLocal, [](IPCDevice* d) {
    EXPECT_EQ(5, PtzPairFirst(d->GetPlanAdvance()));
    EXPECT_EQ(30, PtzPairSecond(d->GetPlanAdvance()));
  });
  std::vector<std::string> sent;
  ASSERT_EQ(0, Run([&](int32_t* id) { return ctx.DeviceSetTargetTrackStatus(id, &key, 1, 1); }, &sent).code);
  EXPECT_EQ(std::string::npos, sent[0].find("people_enabled")) << "no people tracking in the AI capability";
  WithDevice(kCamera, kLocal, [](IPCDevice* d) { EXPECT_EQ(1, d->GetSwitchStatusInfo()->target_tracking); });
  const HVMESSAGE track = Run([&](int32_t* id) { return ctx.DeviceGetTargetTrackStatus(id, &key); });
  EXPECT_EQ(0, track.code);
  EXPECT_GT(static_cast<int32_t>(track.value), 0);
}

// Fault 8: the record is never held across the wait: a device removed while
// its task waits for the reply (or before it looks the device up) ends the
// task without touching the freed record (ASan), with -6 when the removal
// came first.
TEST_F(ptz_Tasks, DeviceRemovedWhileTheTaskRuns) {
  // A reply lost with the closed request object is waited out on the test clock.
  plat::FakeClock clock(plat::monotonic_ms(), plat::wall_epoch_ms());
  plat::ScopedClockSource scoped(&clock);
  IPCDeviceListContext* list = ctx.GetDeviceListContext();
  for (int before_lookup : {1, 0}) {
    SCOPED_TRACE(before_lookup);
    const int64_t id64 = before_lookup ? 610 : 611;
    AddCamera(id64, 1);
    const IPCDeviceKey key = Key(id64);
    device.ClearRequests();
    device.ScriptReply("preset", kTwoPresets);
    int32_t id = 0;
    if (before_lookup) list->Lock();  // the task cannot look the device up before it is gone
    ASSERT_EQ(0, ctx.DevGetPreset(&id, &key, -1, 0));
    if (!before_lookup) {
      ASSERT_TRUE(device.WaitForBody("preset", std::chrono::seconds(20)));
      list->Lock();
    }
    IPCDevice* d = list->FindDeviceById(nullptr, key, 1);
    ASSERT_NE(nullptr, d);
    d->SetListState(-1, kLocal);
    list->Unlock();
    list->PurgeRemovedDevices();
    const HVMESSAGE m = ResultPassingTime(&clock, id);
    if (before_lookup) {
      EXPECT_EQ(HV_RESULT_NO_DEVICE, m.code);
      EXPECT_EQ(0u, device.RequestCount());
    } else {
      // The reply may have been stored before the removal; or the removal
      // ended the wait at once (the device left its list), or closed the
      // request object before the task looked again.
      EXPECT_TRUE(m.code == HV_RESULT_NO_DEVICE || m.code == 0 || m.code == HV_RESULT_CANCELLED ||
                  m.code == HV_RESULT_TIMEOUT)
          << m.code;
    }
  }
}

}  // namespace
}  // namespace devtasks_test
