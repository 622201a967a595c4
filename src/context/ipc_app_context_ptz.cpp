// The pan-tilt, preset and tour request methods: each copies its arguments
// into a new remote device task and posts it to the handler thread; the task
// finds the device itself. The motor-moving tasks are posted with their one
// re-login switched off: an expired session is reported, not retried. No
// lock is taken here.
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include "context/ipc_app_context.h"
#include "devicemodel/ptz_records.h"
#include "devicetasks/ptz_motor_tasks.h"
#include "devicetasks/ptz_plan_tasks.h"
#include "devicetasks/ptz_preset_tasks.h"
#include "util/hvwlog.h"

namespace {

constexpr int kToHandler = 0;

// The one exit for refused arguments: it logs the method's name and gives the general failure, so
// the log tells which request was turned down while the caller sees the same code as for other
// failures.
int Refused(const char* method) {
  hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppContext:: %s refused: argument missing or out of range\n",
               method);
  return HV_RESULT_FAILED;
}

// Creates the task for the key on the channel, lets fill copy the arguments
// (a fill that answers non-zero refuses the request), posts it.
template <class Task, class Fill>
int PostPtz(IPCAppContext* context, const char* method, int32_t* id_out, const IPCDeviceKey* key, int32_t channel,
            int relogin, Fill fill) {
  // Must come before the task is made, since the key is dereferenced there. KeyChannel answers -1
  // for a null key and leaves the refusal to this line.
  if (key == nullptr) return Refused(method);
  auto* task = new (std::nothrow) Task(id_out, context, *key);
  // Running out of memory gives the same code as a refusal but writes no log line, as the
  // arguments were not at fault.
  if (task == nullptr) return HV_RESULT_FAILED;
  task->SetChannel(channel);
  // With 1 the task may log in again once when the session has expired; with 0 it reports the
  // expiry. A repeat of a movement could turn the camera at a moment the user no longer expects.
  task->SetAutoRelogin(relogin);
  // Fill runs here, before PostPtz returns, and is not kept. That is why the callers' lambdas can
  // capture their arguments by reference, and why pointers handed in by the caller need to live
  // only for the call.
  if (fill(task) != 0) {
    // The task has not been posted yet, so it still belongs to this function and has to be deleted
    // here.
    delete task;
    return Refused(method);
  }
  // From here on the task is in the hands of PostTask; it must not be used or deleted after this
  // call, whatever the result, which is returned unchanged.
  return context->PostTask(task, kToHandler);
}

// For requests that carry no arguments beyond the key and the channel: the fill does nothing and
// answers 0, so only a null key is refused.
template <class Task>
int PostPtz(IPCAppContext* context, const char* method, int32_t* id_out, const IPCDeviceKey* key, int32_t channel,
            int relogin) {
  return PostPtz<Task>(context, method, id_out, key, channel, relogin, [](Task*) { return 0; });
}

// The key's channel is the one the task works on.
int32_t KeyChannel(const IPCDeviceKey* key) { return key != nullptr ? key->channel_id : -1; }

// A name needs room for its terminator, so a field of N bytes takes at most N - 1 characters.
// strnlen stops at the field's length and does not run on through a longer text. A null name
// counts as fitting.
bool NameFits(const char* name) { return name == nullptr || strnlen(name, kPtzTaskNameLen) < kPtzTaskNameLen; }

}  // namespace

// ---------------------------------------------------------------- motor

int IPCAppContext::GetDevMotorCapability(int32_t* id_out, const IPCDeviceKey* key) {
  // The channel comes from the key, as this request has no channel argument of its own. Reading
  // the capability moves nothing, so the re-login stays on.
  return PostPtz<IPCAPPGETDEVMOTORCAPABILITYTASK>(this, "GetDevMotorCapability", id_out, key, KeyChannel(key), 1);
}

int IPCAppContext::GetDevMotorStatus(int32_t* id_out, const IPCDeviceKey* key, int32_t channel) {
  return PostPtz<IPCAPPGETDEVMOTORSTATUSTASK>(this, "GetDevMotorStatus", id_out, key, channel, 1);
}

// Stores speeds and does not start a movement, so the re-login is left on, unlike in the move
// requests below. The values are not range-checked here.
int IPCAppContext::SetDevMotorConfig(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, int32_t x_speed,
                                     int32_t y_speed, int32_t sustain) {
  return PostPtz<IPCAPPSETDEVMOTORCONFIGTASK>(this, "SetDevMotorConfig", id_out, key, channel, 1,
                                              [&](IPCAPPSETDEVMOTORCONFIGTASK* t) {
                                                t->Fill(x_speed, y_speed, sustain);
                                                return 0;
                                              });
}

// The lambda answers 0 whatever the coordinates are, so a null key is the only argument refused.
// The re-login is off because a late repeat would still move the camera.
int IPCAppContext::DevMotorMoveTo(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, int32_t x, int32_t y) {
  return PostPtz<IPCAPPDEVMOTORMOVETOTASK>(this, "DevMotorMoveTo", id_out, key, channel, 0,
                                           [&](IPCAPPDEVMOTORMOVETOTASK* t) {
                                             t->Fill(x, y);
                                             return 0;
                                           });
}

// Takes the same arguments as DevMotorMoveTo but posts a different task. The re-login matters even
// more here: a relative move carried out twice would go twice as far.
int IPCAppContext::DevMotorMoveBy(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, int32_t x, int32_t y) {
  return PostPtz<IPCAPPDEVMOTORMOVEBYTASK>(this, "DevMotorMoveBy", id_out, key, channel, 0,
                                           [&](IPCAPPDEVMOTORMOVEBYTASK* t) {
                                             t->Fill(x, y);
                                             return 0;
                                           });
}

// Direction, speed and timeout are handed to the task as given; no range is checked on this side.
int IPCAppContext::DevMotorMoveStep(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, int32_t direction,
                                    int32_t speed, int32_t timeout_s) {
  return PostPtz<IPCAPPDEVMOTORMOVESTEPTASK>(this, "DevMotorMoveStep", id_out, key, channel, 0,
                                             [&](IPCAPPDEVMOTORMOVESTEPTASK* t) {
                                               t->Fill(direction, speed, timeout_s);
                                               return 0;
                                             });
}

// The stop also goes without the re-login, so an expired session is reported and the caller learns
// that the stop was not carried out. It is posted to the same handler thread as the moves.
int IPCAppContext::DevMotorStop(int32_t* id_out, const IPCDeviceKey* key, int32_t channel) {
  return PostPtz<IPCAPPDEVMOTORSTOPTASK>(this, "DevMotorStop", id_out, key, channel, 0);
}

// Zooming drives the motor too, so it follows the moves in switching the re-login off.
int IPCAppContext::DevMotorZoom(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, int32_t zoom_speed) {
  return PostPtz<IPCAPPDEVMOTORZOOMTASK>(this, "DevMotorZoom", id_out, key, channel, 0, [&](IPCAPPDEVMOTORZOOMTASK* t) {
    t->Fill(zoom_speed);
    return 0;
  });
}

// Calibration is posted like a movement, with the re-login off and no arguments of its own.
int IPCAppContext::DevManualCalibrate(int32_t* id_out, const IPCDeviceKey* key, int32_t channel) {
  return PostPtz<IPCAPPDEVMANUALCALIBRATETASK>(this, "DevManualCalibrate", id_out, key, channel, 0);
}

int IPCAppContext::DevDo3DPosition(int32_t* id_out, const IPCDeviceKey* key, int32_t channel,
                                   const HvW3DPosition_s* area) {
  // PostPtz checks only the key, and the lambda dereferences the area, so a null area has to be
  // refused before the call.
  if (area == nullptr) return Refused("DevDo3DPosition");
  return PostPtz<IPCAPPDEVDO3DPOSITIONTASK>(this, "DevDo3DPosition", id_out, key, channel, 1,
                                            [&](IPCAPPDEVDO3DPOSITIONTASK* t) {
                                              t->Fill(*area);
                                              return 0;
                                            });
}

// Passes 1 for the re-login, as DevDo3DPosition does, so both differ from DevMotorMoveTo: after an
// expired session these requests may be tried once more.
int IPCAppContext::DevSetPanoramaCloseUpAbsoluteMove(int32_t* id_out, const IPCDeviceKey* key, int32_t channel,
                                                     int32_t x, int32_t y) {
  return PostPtz<IPCAppDevSetPanoramaCloseUpAbsoluteMoveTask>(this, "DevSetPanoramaCloseUpAbsoluteMove", id_out, key,
                                                              channel, 1,
                                                              [&](IPCAppDevSetPanoramaCloseUpAbsoluteMoveTask* t) {
                                                                t->Fill(x, y);
                                                                return 0;
                                                              });
}

// Any value of enabled is passed on as it is; it is not reduced to 0 or 1 here.
int IPCAppContext::DevSetLensMask(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, int32_t enabled) {
  return PostPtz<IPCAPPDEVSETLENSMASKTASK>(this, "DevSetLensMask", id_out, key, channel, 1,
                                           [&](IPCAPPDEVSETLENSMASKTASK* t) {
                                             t->Fill(enabled);
                                             return 0;
                                           });
}

// ---------------------------------------------------------------- presets and tours

int IPCAppContext::DevGotoPreset(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, int32_t preset_id) {
  // The target is a stored preset and the re-login is on: going to the same preset a second time
  // ends at the same place, unlike a relative move.
  return PostPtz<IPCAPPDEVGOTOPRESETTASK>(this, "DevGotoPreset", id_out, key, channel, 1,
                                          [&](IPCAPPDEVGOTOPRESETTASK* t) {
                                            t->Fill(preset_id);
                                            return 0;
                                          });
}

int IPCAppContext::DevGetTour(int32_t* id_out, const IPCDeviceKey* key, int32_t channel) {
  return PostPtz<IPCAPPDEVGETTOURTASK>(this, "DevGetTour", id_out, key, channel, 1);
}

int IPCAppContext::DevGetSpecificTour(int32_t* id_out, const IPCDeviceKey* key, int32_t channel,
                                      const int32_t* tour_ids, int32_t count) {
  // The one tour request whose Fill result decides: the lambda returns it, so a non-zero answer
  // about the list deletes the task and logs the refusal. The ids and the count are not checked
  // before that.
  return PostPtz<IPCAPPDEVGETSPECIFICTOURTASK>(
      this, "DevGetSpecificTour", id_out, key, channel, 1,
      [&](IPCAPPDEVGETSPECIFICTOURTASK* t) { return t->Fill(tour_ids, count); });
}

int IPCAppContext::DevAddTour(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, int32_t tour_id,
                              const char* name) {
  // The length is checked here because the lambda answers 0 and could not refuse a long name. A
  // null name passes on to Fill.
  if (!NameFits(name)) return Refused("DevAddTour");
  return PostPtz<IPCAPPDEVADDTOURTASK>(this, "DevAddTour", id_out, key, channel, 1, [&](IPCAPPDEVADDTOURTASK* t) {
    t->Fill(tour_id, name);
    return 0;
  });
}

int IPCAppContext::DevModifyTour(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, const HvWPtzTour_s* tour) {
  // The null test must come first, as the other tests read the record. A tour with no spots is
  // accepted, and so is one with exactly kPtzTourSpotMax; one more is refused. The name must have
  // its terminator inside its own array, since it could otherwise be read past its end.
  if (tour == nullptr || tour->spot_count < 0 || tour->spot_count > kPtzTourSpotMax ||
      strnlen(tour->name, sizeof tour->name) >= sizeof tour->name) {
    return Refused("DevModifyTour");
  }
  return PostPtz<IPCAPPDEVMODIFYTOURTASK>(this, "DevModifyTour", id_out, key, channel, 1,
                                          [&](IPCAPPDEVMODIFYTOURTASK* t) {
                                            t->Fill(*tour);
                                            return 0;
                                          });
}

// The tour id and the action are passed through unchecked, so an unknown action is not refused at
// this point.
int IPCAppContext::DevDoTourOperation(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, int32_t tour_id,
                                      int32_t action) {
  return PostPtz<IPCAPPDEVDOTOUROPERATIONTASK>(this, "DevDoTourOperation", id_out, key, channel, 1,
                                               [&](IPCAPPDEVDOTOUROPERATIONTASK* t) {
                                                 t->Fill(tour_id, action);
                                                 return 0;
                                               });
}

// Unlike DevGetTour, this request takes no channel and works on the one in the key, so the caller
// must set channel_id in the key first.
int IPCAppContext::DevGetTourInfo(int32_t* id_out, const IPCDeviceKey* key) {
  return PostPtz<IPCAPPDEVGETTOURINFOTASK>(this, "DevGetTourInfo", id_out, key, KeyChannel(key), 1);
}

int IPCAppContext::DevSetTourInfo(int32_t* id_out, const IPCDeviceKey* key, int32_t enabled, int32_t tour_type) {
  return PostPtz<IPCAPPDEVSETTOURINFOTASK>(this, "DevSetTourInfo", id_out, key, KeyChannel(key), 1,
                                           [&](IPCAPPDEVSETTOURINFOTASK* t) {
                                             t->Fill(enabled, tour_type);
                                             return 0;
                                           });
}

int IPCAppContext::DevGetScanTour(int32_t* id_out, const IPCDeviceKey* key) {
  return PostPtz<IPCAPPDEVGETSCANTOURTASK>(this, "DevGetScanTour", id_out, key, KeyChannel(key), 1);
}

int IPCAppContext::DevSetScanTour(int32_t* id_out, const IPCDeviceKey* key, const HvWScanTour_s* tour) {
  // The record is dereferenced in the lambda, so it is checked here, and the log names this
  // method.
  if (tour == nullptr) return Refused("DevSetScanTour");
  return PostPtz<IPCAPPDEVSETSCANTOURTASK>(this, "DevSetScanTour", id_out, key, KeyChannel(key), 1,
                                           [&](IPCAPPDEVSETSCANTOURTASK* t) {
                                             t->Fill(*tour);
                                             return 0;
                                           });
}

// ---------------------------------------------------------------- plans, park, tracking

int IPCAppContext::DevSetMultiPointPlan(int32_t* id_out, const IPCDeviceKey* key,
                                        const HvArrayList<HvWPTZPLAN_s>* entries) {
  // The list pointer is given to Fill unchecked, null included, and Fill's answer decides whether
  // the request is posted or refused.
  return PostPtz<IPCAPPDEVSETMULTIPOINTPLANTASK>(this, "DevSetMultiPointPlan", id_out, key, KeyChannel(key), 1,
                                                 [&](IPCAPPDEVSETMULTIPOINTPLANTASK* t) { return t->Fill(entries); });
}

int IPCAppContext::DevGetPlanAdvance(int32_t* id_out, const IPCDeviceKey* key) {
  // A key whose device id is the largest 64-bit value, 9223372036854775807, is answered with 0 at
  // once: no task is posted and id_out is not written, so the caller must not wait for a reply. A
  // null key goes on to PostPtz, which refuses it.
  if (key != nullptr && key->device_id == std::numeric_limits<int64_t>::max()) return 0;
  return PostPtz<IPCAPPDEVGETPLANADVANCETASK>(this, "DevGetPlanAdvance", id_out, key, KeyChannel(key), 1);
}

int IPCAppContext::DevSetPlanAdvance(int32_t* id_out, const IPCDeviceKey* key, int32_t pre_record,
                                     int32_t delay_record) {
  // Same shortcut as in DevGetPlanAdvance; the two must stay alike, or a device id would be
  // skipped in reading and yet be written to. The 0 does not mean that the values were stored.
  if (key != nullptr && key->device_id == std::numeric_limits<int64_t>::max()) return 0;
  return PostPtz<IPCAPPDEVSETPLANADVANCETASK>(this, "DevSetPlanAdvance", id_out, key, KeyChannel(key), 1,
                                              [&](IPCAPPDEVSETPLANADVANCETASK* t) {
                                                t->Fill(pre_record, delay_record);
                                                return 0;
                                              });
}

// Takes the channel as an argument and not from the key, as DevSetPark does, so both must be given
// the same channel to read back what was set.
int IPCAppContext::DevGetPark(int32_t* id_out, const IPCDeviceKey* key, int32_t channel) {
  return PostPtz<IPCAPPDEVGETPARKTASK>(this, "DevGetPark", id_out, key, channel, 1);
}

int IPCAppContext::DevSetPark(int32_t* id_out, const IPCDeviceKey* key, int32_t channel, const HvWParkConfig_s* park) {
  // Only a missing record is refused here; its contents go to the task without a check.
  if (park == nullptr) return Refused("DevSetPark");
  return PostPtz<IPCAPPDEVSETPARKTASK>(this, "DevSetPark", id_out, key, channel, 1, [&](IPCAPPDEVSETPARKTASK* t) {
    t->Fill(*park);
    return 0;
  });
}

// Reads the status for the key's channel; the setter below takes its channel in the same way, so
// one key serves both.
int IPCAppContext::DeviceGetTargetTrackStatus(int32_t* id_out, const IPCDeviceKey* key) {
  return PostPtz<IPCAPPDEVICEGETTARGETTRACKSTATUSTASK>(this, "DeviceGetTargetTrackStatus", id_out, key, KeyChannel(key),
                                                       1);
}

// Both switches are sent together, so a caller who wants to change one has to pass the current
// value of the other as well.
int IPCAppContext::DeviceSetTargetTrackStatus(int32_t* id_out, const IPCDeviceKey* key, int32_t enabled,
                                              int32_t people_enabled) {
  return PostPtz<IPCAPPDEVICESETTARGETTRACKSTATUSTASK>(this, "DeviceSetTargetTrackStatus", id_out, key, KeyChannel(key),
                                                       1, [&](IPCAPPDEVICESETTARGETTRACKSTATUSTASK* t) {
                                                         t->Fill(enabled, people_enabled);
                                                         return 0;
                                                       });
}
