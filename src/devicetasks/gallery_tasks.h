// The face and people galleries of a camera: face comparison (its switch and
// mode, the alarms of its groups, the white and black lists of known faces),
// the face gallery (family and strange faces, their comments, the calendar of
// days with face events) and the people gallery (its switch, the people seen,
// searchable by date and clothing). Remote device tasks on the handler thread;
// what they read or sent goes into the device model under the device-list
// lock, never held across a wait. Gallery list reads hand their reply to the
// host's gallery peek, which reads and checks it (the model keeps no gallery
// list and the result message carries none): a reply that holds its list in
// another form fails the task. Each task owns its own values (id arrays are
// copies made by the constructor).
#pragma once
#include <cstdint>
#include <vector>

#include "devicemodel/gallery_records.h"
#include "devicetasks/gallery_task_host.h"
#include "devicetasks/remote_setting_task.h"

enum {
  kComparisonFacesMax = 100,  // faces of one comparison add or delete
  kFaceTextLen = 256,         // name and gender of a comparison face
  kFaceAgeLen = 4,
  kFaceCommentLen = 288,      // a gallery face's comment, a people id
  kFaceCommentSentMax = 255,  // what the device takes of either
  kComparisonListMax = 1000,  // faces of one comparison list the model keeps
};

// The device model's comparison list of white (nonzero) or black (0) faces.
HvArrayList<FaceEntry>* ComparisonFaceList(IPCDevice* device, int32_t white);
// Replaces that list (and its count) with the faces of a get_group_face
// reply: the faces read in reply order, then empty entries up to the reply's
// total (at most kComparisonListMax). Under the device-list lock.
void StoreComparisonFaces(IPCDevice* device, HVWCOMMHLIPC* comm, int32_t comm_id, int32_t white);

// A gallery task that may reload a comparison list after its own exchange.
class IPCFaceListTask : public IPCRemoteSettingTask {
 public:
  using IPCRemoteSettingTask::IPCRemoteSettingTask;

 protected:
  // The host's synchronous reload of the white or black list, which replaces
  // the model's list: 0, -1 when nothing could be sent or the reply held no
  // count, -2 time-out, -10 with the device's code, -6 the record left.
  int32_t ReloadList(int32_t white);
};

// A gallery list read: after a successful exchange, Peek hands the reply to
// the host's gallery peek (without the device-list lock). The peek's result
// becomes the task's (0 keeps the device's), the reader's its error code; a
// host that is no gallery task host fails the task (-1).
class IPCGalleryPeekTask : public IPCRemoteSettingTask {
 public:
  using IPCRemoteSettingTask::IPCRemoteSettingTask;

 protected:
  void OnResponse() override;
  virtual int Peek(GalleryTaskHost* host, int32_t* error_code, IPCDevice* device) = 0;
};

class IPCAPPDevGetFaceComparisonStatusTask : public IPCRemoteSettingTask {
 public:
  IPCAPPDevGetFaceComparisonStatusTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;
};

// enabled_flag set: "enabled"; else "mode".
class IPCAPPDevSetFaceComparisonStatusTask : public IPCRemoteSettingTask {
 public:
  IPCAPPDevSetFaceComparisonStatusTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                       int32_t enabled_flag, int32_t enabled, int32_t mode);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t enabled_flag_;
  int32_t enabled_;
  int32_t mode_;
};

// push_flag set and the device pushes face-group messages: the message push;
// otherwise the sound and light alarms the device supports. What is kept
// follows push_flag alone.
class IPCAPPDevSetFaceComparisonGroupConfigTask : public IPCRemoteSettingTask {
 public:
  IPCAPPDevSetFaceComparisonGroupConfigTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t white,
                                            int32_t push_flag, int32_t msg_push, int32_t sound_alarm,
                                            int32_t light_alarm);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t white_;
  int32_t push_flag_;
  int32_t msg_push_;
  int32_t sound_alarm_;
  int32_t light_alarm_;
};

// Adds up to 100 faces (family or strange) to a list, then reloads that list;
// the reload's result is the task's.
class IPCAPPDevAddFaceComparisonTask : public IPCFaceListTask {
 public:
  IPCAPPDevAddFaceComparisonTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t white,
                                 const char* name, const char* age, const char* gender, int32_t force_add,
                                 const int32_t* family_flags, const int32_t* face_ids, int32_t count);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void OnResponse() override;

 private:
  int32_t white_;
  char name_[kFaceTextLen] = {};
  char age_[kFaceAgeLen] = {};
  char gender_[kFaceTextLen] = {};
  int32_t force_add_;
  int32_t count_ = 0;
  int32_t face_ids_[kComparisonFacesMax] = {};
  int32_t family_flags_[kComparisonFacesMax] = {};
};

class IPCAPPDevDeleteFaceComparisonTask : public IPCFaceListTask {
 public:
  IPCAPPDevDeleteFaceComparisonTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t white,
                                    const int32_t* face_ids, int32_t count);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void OnResponse() override;

 private:
  int32_t white_;
  int32_t count_ = 0;
  int32_t face_ids_[kComparisonFacesMax] = {};
};

class IPCAPPDevGetFaceGallerySwitchTask : public IPCRemoteSettingTask {
 public:
  IPCAPPDevGetFaceGallerySwitchTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;
};

// cloud set: "cloud_enabled"; else "enabled".
class IPCAPPDevSetFaceGallerySwitchTask : public IPCRemoteSettingTask {
 public:
  IPCAPPDevSetFaceGallerySwitchTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t value,
                                    int32_t cloud);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t value_;
  int32_t cloud_;
};

// Faces 1..the family-face maximum where the device reports one, else the
// family_face table.
class IPCAPPDevGetFaceGalleryFamilyFaceListTask : public IPCGalleryPeekTask {
 public:
  IPCAPPDevGetFaceGalleryFamilyFaceListTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  int Peek(GalleryTaskHost* host, int32_t* error_code, IPCDevice* device) override;
};

// The two further numbers are kept for the caller's sake and not sent.
class IPCAPPDevGetFaceGallerySelectedFamilyFaceTask : public IPCGalleryPeekTask {
 public:
  IPCAPPDevGetFaceGallerySelectedFamilyFaceTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                                int32_t face_id, int32_t first, int32_t second);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  int Peek(GalleryTaskHost* host, int32_t* error_code, IPCDevice* device) override;

 private:
  int32_t face_id_;
  int32_t first_;
  int32_t second_;
};

// start_index only from 1, end_index only above 0.
class IPCAPPDevGetFaceGalleryStrangeFaceListTask : public IPCGalleryPeekTask {
 public:
  IPCAPPDevGetFaceGalleryStrangeFaceListTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                             int32_t start_index, int32_t end_index);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  int Peek(GalleryTaskHost* host, int32_t* error_code, IPCDevice* device) override;

 private:
  int32_t start_index_;
  int32_t end_index_;
};

class IPCAPPDevGetStrangerFaceByIdTask : public IPCRemoteSettingTask {
 public:
  IPCAPPDevGetStrangerFaceByIdTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t face_id,
                                   int32_t first, int32_t second);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;

 private:
  int32_t face_id_;
  int32_t first_;
  int32_t second_;
};

class IPCAPPDevSetFaceGalleryFaceCommentTask : public IPCRemoteSettingTask {
 public:
  // The comment is cut to its field (the request method refuses a longer one).
  IPCAPPDevSetFaceGalleryFaceCommentTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t face_id,
                                         const char* comment, int32_t family);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;

 private:
  int32_t face_id_;
  char comment_[kFaceCommentLen] = {};
  int32_t family_;
};

class IPCAPPDeleteFaceGalleryFamilyFaceTask : public IPCRemoteSettingTask {
 public:
  IPCAPPDeleteFaceGalleryFamilyFaceTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                        const int32_t* face_ids, int32_t count);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;

 private:
  std::vector<int32_t> face_ids_;
};

class IPCAPPAddFaceGalleryFamilyFaceFromStrangeFaceTask : public IPCRemoteSettingTask {
 public:
  IPCAPPAddFaceGalleryFamilyFaceFromStrangeFaceTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                                    const int32_t* stranger_ids, int32_t count, int32_t force_add);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;

 private:
  std::vector<int32_t> stranger_ids_;
  int32_t force_add_;
};

// Times in milliseconds, sent in whole seconds (start from 1 s, end above 0).
class IPCAPPDevGetFaceGalleryCalendarDateListTask : public IPCRemoteSettingTask {
 public:
  IPCAPPDevGetFaceGalleryCalendarDateListTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                              int64_t start_ms, int64_t end_ms);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;

 private:
  int64_t start_ms_;
  int64_t end_ms_;
};

class IPCAPPDevGetSpecificFaceGalleryCalendarDateListTask : public IPCRemoteSettingTask {
 public:
  IPCAPPDevGetSpecificFaceGalleryCalendarDateListTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                                      int32_t family, int32_t face_id, int64_t start_ms,
                                                      int64_t end_ms);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;

 private:
  int32_t family_;
  int32_t face_id_;
  int64_t start_ms_;
  int64_t end_ms_;
};

// The videos of the whole gallery or of one face, times as given; no request
// method creates it (callers fill it before posting).
class IPCAPPGetFaceGalleryFaceEventTask : public IPCGalleryPeekTask {
 public:
  IPCAPPGetFaceGalleryFaceEventTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);
  void Fill(int32_t whole_gallery, int32_t family, int32_t face_id, int64_t start_time, int64_t end_time);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  int Peek(GalleryTaskHost* host, int32_t* error_code, IPCDevice* device) override;

 private:
  int32_t whole_gallery_ = 0;
  int32_t family_ = 0;
  int32_t face_id_ = 0;
  int64_t start_time_ = 0;
  int64_t end_time_ = 0;
};

class IPCAPPDevSetPeopleGallerySwitchTask : public IPCRemoteSettingTask {
 public:
  IPCAPPDevSetPeopleGallerySwitchTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key, int32_t enabled);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;

 private:
  int32_t enabled_;
};

class IPCAPPDevGetPeopleGallerySwitchTask : public IPCRemoteSettingTask {
 public:
  IPCAPPDevGetPeopleGallerySwitchTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;
};

class IPCAPPDevGetPeopleGalleryAttrCapabilityTask : public IPCGalleryPeekTask {
 public:
  IPCAPPDevGetPeopleGalleryAttrCapabilityTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  int Peek(GalleryTaskHost* host, int32_t* error_code, IPCDevice* device) override;
};

// Paging stays unsent (start index -1, maximum 0).
class IPCAPPDevGetPeopleGalleryPeopleListByAttrTask : public IPCGalleryPeekTask {
 public:
  IPCAPPDevGetPeopleGalleryPeopleListByAttrTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                                const HvWPeopleAttr_s& filter, int64_t start_time, int64_t end_time);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  int Peek(GalleryTaskHost* host, int32_t* error_code, IPCDevice* device) override;

 private:
  HvWPeopleAttr_s filter_;
  int64_t start_time_;
  int64_t end_time_;
  int32_t start_index_ = -1;
  int32_t max_num_ = 0;
};

// Reports the day count as the message's value and the latest day as its text.
class IPCAPPDevGetPeopleGalleryLatestDayTask : public IPCRemoteSettingTask {
 public:
  IPCAPPDevGetPeopleGalleryLatestDayTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  void Apply(IPCDevice* device, HVWCOMMHLIPC* comm) override;
  void Report() override;

 private:
  int32_t total_ = 0;
  char day_[kGalleryDateTextLen] = {};
};

class IPCAPPDevGetPeopleGalleryDateByPeopleDetectedTask : public IPCGalleryPeekTask {
 public:
  IPCAPPDevGetPeopleGalleryDateByPeopleDetectedTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                                    int64_t start_date, int64_t end_date);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  int Peek(GalleryTaskHost* host, int32_t* error_code, IPCDevice* device) override;

 private:
  int64_t start_date_;
  int64_t end_date_;
  int32_t start_index_ = -1;
  int32_t max_num_ = 0;
};

class IPCAPPDevGetPeopleGalleryDateByPeopleIdTask : public IPCGalleryPeekTask {
 public:
  // The people id is cut to its field (the request method refuses a longer one).
  IPCAPPDevGetPeopleGalleryDateByPeopleIdTask(int32_t* id_out, TaskHost* context, const IPCDeviceKey& key,
                                              const char* people_id, int64_t start_date, int64_t end_date);

 protected:
  int32_t Build(IPCDevice* device, HVWCOMMHLIPC* comm, msgq* replies) override;
  int Peek(GalleryTaskHost* host, int32_t* error_code, IPCDevice* device) override;

 private:
  char people_id_[kFaceCommentLen] = {};
  int64_t start_date_;
  int64_t end_date_;
  int32_t start_index_ = -1;
  int32_t max_num_ = 0;
};
