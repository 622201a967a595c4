// GalleryTaskHost: what the face and people gallery tasks ask of their host
// beyond TaskHost: the reply peeks of the gallery lists, called from the
// tasks' response steps, and the comparison list reload. The application
// context implements it; a task reaches it through its host (GalleryHostOf).
// Each peek reads the finished reply of comm_id from the device's request
// object under the device-list lock, with the reader of its list, into the
// output the caller gives (null: the reply is read and checked, its values
// dropped; a task's result message carries no list). Called on the task's
// thread without the device-list lock. Outputs are the caller's.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "devicemodel/gallery_records.h"
#include "tasks/task_host.h"

enum {
  // Rows one gallery list peek reads at most; rows beyond stay unread (logged).
  kGalleryPeekRowsMax = 1000,
};

// The videos of a face-gallery video list and the faces they show.
struct GalleryFaceMedia {
  std::vector<HvWVideoClip_s> clips;
  std::vector<HvWFaceInfo_s> family;   // family_face_<n> entries of the face list
  std::vector<HvWFaceInfo_s> strange;  // stranger face ids of the face list
  int32_t rest = 0;                    // videos the device holds beyond these
};

// A people-gallery date list.
struct GalleryDates {
  std::vector<std::string> dates;  // as the device wrote them (cut to kGalleryDateTextLen - 1)
  int32_t total = 0;
  int32_t rest = 0;
};

class GalleryTaskHost : public virtual TaskHost {
 public:
  // Every peek: 0 when the reply held its list in form and the reader found
  // what it needs; else the reader's result (or -1 for a list sent in another
  // form) mapped as comm results are (-1 mostly), and nothing is handed out.
  // -6 when the record is no longer listed. The reader's result goes to
  // *error_code. A list left out of the reply is an empty list.
  //
  // Family faces (the family_face table, paged or whole) and strange faces
  // (the strange_face table; each row needs its id and picture path).
  virtual int PeekFamilyFaces(int32_t* error_code, IPCDevice* device, int32_t comm_id,
                              std::vector<HvWFaceInfo_s>* faces) = 0;
  virtual int PeekStrangeFaces(int32_t* error_code, IPCDevice* device, int32_t comm_id,
                               std::vector<HvWFaceInfo_s>* faces) = 0;
  // One family face (section family_face_<face_id>).
  virtual int PeekSelectedFamilyFace(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t face_id,
                                     HvWFaceInfo_s* face) = 0;
  // The whole gallery's videos with the faces they show; one face's videos
  // (media->family and media->strange stay empty).
  virtual int PeekFaceVideoList(int32_t* error_code, IPCDevice* device, int32_t comm_id, GalleryFaceMedia* media) = 0;
  virtual int PeekFaceVideoListOfFace(int32_t* error_code, IPCDevice* device, int32_t comm_id,
                                      GalleryFaceMedia* media) = 0;
  // The people attributes the device tells (every list and the accessory).
  virtual int PeekPeopleAttrCapability(int32_t* error_code, IPCDevice* device, int32_t comm_id,
                                       HvWPeopleAttr_s* attr) = 0;
  // The people of a search; the days of a date search (with total_num and rest_num).
  virtual int PeekPeopleList(int32_t* error_code, IPCDevice* device, int32_t comm_id,
                             std::vector<HvWPeopleInfo_s>* people) = 0;
  virtual int PeekPeopleDates(int32_t* error_code, IPCDevice* device, int32_t comm_id, GalleryDates* dates) = 0;

  // Asks for the white (nonzero) or black comparison list, waits for it in
  // the calling thread and replaces the device's list and count (at most
  // kComparisonListMax faces kept). 0, -1 (nothing sent, or a reply without
  // the list's count), -2, -10 with the device's code in *error_code, -6.
  virtual int DoGetGroupFaces(int32_t* error_code, IPCDevice* device, const IPCDeviceKey* key, int32_t white) = 0;
};

// host as the gallery tasks' host; null, with a log line, when it is none.
GalleryTaskHost* GalleryHostOf(TaskHost* host);
