// The context's peeks of the face and people gallery lists
// (ipc_app_context_device_peeks.h tells the conventions, gallery_task_host.h
// the members): each checks that the reply holds its list in form, counts the
// rows (at most kGalleryPeekRowsMax), reads them with the list's reader under
// the device-list lock and hands them out only when the read succeeded.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "context/internal/ipc_app_context_device_peeks.h"
#include "devicetasks/gallery_task_host.h"
#include "devicetasks/reply_sections.h"

using device_peeks::Rule;

namespace {

// Copies gallery lists out of a device's reply for the caller. PeekDeviceReply supplies the comm
// object to a lambda, which tests that the expected table is there, counts its rows, sizes local
// storage and lets an OnGet reader fill it. Results stay local until the reader returns 0, so a
// failed peek leaves the caller's output as it was. The output pointers of the lists may be null,
// and then the reply is still read and its result code returned.
constexpr int kMapped = static_cast<int>(Rule::kMapped);
constexpr char kFaceGallery[] = "face_gallery";
constexpr char kPeopleGallery[] = "people_gallery";

// The values of key in section of the reply's module, capped at the rows a
// peek reads (a cut is logged); the count takes nothing from the reply.
int32_t Rows(HVWCOMMHLIPC* comm, int32_t comm_id, const char* module, const char* section, const char* key) {
  // Module, section and key together choose what is counted, so the key must be one that occurs
  // once for each wanted row.
  IpcReply r(comm, comm_id, module);
  r.In(section);
  const int32_t n = r.Count(key);
  if (n > kGalleryPeekRowsMax) {
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppContext:: %s holds %d rows, the first %d are read\n",
                 section, static_cast<int>(n), static_cast<int>(kGalleryPeekRowsMax));
    return kGalleryPeekRowsMax;
  }
  // A negative count becomes 0, which keeps the later casts to size_t from turning it into a huge
  // size.
  return std::max<int32_t>(n, 0);
}

// Zeroed records for n rows; never empty, as the readers refuse a null array.
template <class T>
std::vector<T> RowStore(int32_t n) {
  return std::vector<T>(static_cast<size_t>(std::max<int32_t>(n, 1)));
}

// The first n rows read go to out (when given).
template <class T>
void HandOut(std::vector<T>* read, int32_t n, std::vector<T>* out) {
  // Removes the spare record that RowStore adds for an empty list: with n 0 the store holds 1
  // record and the caller gets 0. With n 5 the size stays 5.
  read->resize(static_cast<size_t>(n));
  if (out != nullptr) *out = std::move(*read);
}

// A face list table (family_face, strange_face) read by reader(rows, count).
template <class Reader>
int ReadFaceTable(HVWCOMMHLIPC* comm, int32_t comm_id, const char* table, const char* row_key,
                  std::vector<HvWFaceInfo_s>* out, Reader reader) {
  // comm is tested first, as ReplyCarriesTables and the reader both use it.
  if (comm == nullptr || ReplyCarriesTables(comm, comm_id, kFaceGallery, {table}) != 0) return HV_RESULT_FAILED;
  const int32_t n = Rows(comm, comm_id, kFaceGallery, table, row_key);
  std::vector<HvWFaceInfo_s> read = RowStore<HvWFaceInfo_s>(n);
  // The reader gets n and not the size of the store, so for an empty list it is told 0 although
  // one record exists.
  const int rc = reader(read.data(), n);
  if (rc == 0) HandOut(&read, n, out);
  return rc;
}

// A face_media reply: its clips and, with faces set, the faces they show.
int ReadFaceMedia(HVWCOMMHLIPC* comm, int32_t comm_id, int faces, GalleryFaceMedia* out) {
  if (comm == nullptr || ReplyCarriesTables(comm, comm_id, kFaceGallery, {"face_media"}) != 0) {
    return HV_RESULT_FAILED;
  }
  const int32_t clip_rows = Rows(comm, comm_id, kFaceGallery, "face_media", "start_time");
  const int32_t face_rows = faces != 0 ? Rows(comm, comm_id, kFaceGallery, "face_media", "face_list") : 0;
  // The reader takes one row count for all its arrays, so each must have room for the larger list.
  // With 3 clips and 5 faces, n is 5 and all three arrays get 5 records.
  const int32_t n = std::max(clip_rows, face_rows);
  GalleryFaceMedia read;
  read.clips = RowStore<HvWVideoClip_s>(n);
  int rc = 0;
  int32_t family = 0;
  int32_t strange = 0;
  if (faces != 0) {
    read.family = RowStore<HvWFaceInfo_s>(n);
    read.strange = RowStore<HvWFaceInfo_s>(n);
    // The reader reports how many family and strange faces it filled in; these counts, not n, set
    // the final sizes below.
    rc = comm->OnGetFaceMedia(&family, &strange, &read.rest, read.clips.data(), read.family.data(), read.strange.data(),
                              comm_id, n);
  } else {
    rc = comm->OnGetFaceVideoList(&read.rest, read.clips.data(), comm_id, n);
  }
  if (rc != 0) return rc;
  // Cuts the arrays from the shared size to their own: in the case of 3 clips and 5 faces, clips
  // shrinks from 5 to 3. Without faces, family and strange are still 0, so those two lists stay
  // empty.
  read.clips.resize(static_cast<size_t>(clip_rows));
  read.family.resize(static_cast<size_t>(family));
  read.strange.resize(static_cast<size_t>(strange));
  if (out != nullptr) *out = std::move(read);
  return 0;
}

}  // namespace

int IPCAppContext::PeekFamilyFaces(int32_t* error_code, IPCDevice* device, int32_t comm_id,
                                   std::vector<HvWFaceInfo_s>* faces) {
  return PeekDeviceReply(
      error_code, device, kMapped, "IPCAppContext:: Failed to peek family faces\n", nullptr,
      [&](IPCDevice*, HVWCOMMHLIPC* comm) {
        // The face number comes from the name of the row that holds "path".
        return ReadFaceTable(comm, comm_id, "family_face", "path", faces,
                             [&](HvWFaceInfo_s* rows, int32_t n) { return comm->OnGetFamilyFaces(rows, n, comm_id); });
      });
}

int IPCAppContext::PeekStrangeFaces(int32_t* error_code, IPCDevice* device, int32_t comm_id,
                                    std::vector<HvWFaceInfo_s>* faces) {
  return PeekDeviceReply(
      error_code, device, kMapped, "IPCAppContext:: Failed to peek strange faces\n", nullptr,
      [&](IPCDevice*, HVWCOMMHLIPC* comm) {
        // Rows are counted by stranger_face_id here, whereas family faces are counted by path.
        return ReadFaceTable(comm, comm_id, "strange_face", "stranger_face_id", faces,
                             [&](HvWFaceInfo_s* rows, int32_t n) { return comm->OnGetStrangeFaces(rows, n, comm_id); });
      });
}

int IPCAppContext::PeekSelectedFamilyFace(int32_t* error_code, IPCDevice* device, int32_t comm_id, int32_t face_id,
                                          HvWFaceInfo_s* face) {
  return PeekDeviceReply(
      error_code, device, kMapped, "IPCAppContext:: Failed to peek family face\n", nullptr,
      [&](IPCDevice*, HVWCOMMHLIPC* comm) {
        // Each family face has a section of its own: face_id 12 gives "family_face_12". The string
        // is a named local so that the c_str() pointer stays valid during the test.
        const std::string section = "family_face_" + std::to_string(face_id);
        if (comm == nullptr || ReplyCarriesTables(comm, comm_id, kFaceGallery, {section.c_str()}) != 0) {
          // The cast gives this return the same type as rc; a lambda without a stated return type
          // needs all its returns to agree.
          return static_cast<int>(HV_RESULT_FAILED);
        }
        HvWFaceInfo_s read{};
        const int rc = comm->OnGetFamilyFace(face_id, &read, comm_id);
        if (rc == 0 && face != nullptr) *face = read;
        return rc;
      });
}

int IPCAppContext::PeekFaceVideoList(int32_t* error_code, IPCDevice* device, int32_t comm_id, GalleryFaceMedia* media) {
  return PeekDeviceReply(error_code, device, kMapped, "IPCAppContext:: Failed to peek face video list\n", nullptr,
                         [&](IPCDevice*, HVWCOMMHLIPC* comm) { return ReadFaceMedia(comm, comm_id, 1, media); });
}

// Passes 0 for faces, so only clips and rest are filled, through OnGetFaceVideoList;
// PeekFaceVideoList passes 1 and gets the faces too.
int IPCAppContext::PeekFaceVideoListOfFace(int32_t* error_code, IPCDevice* device, int32_t comm_id,
                                           GalleryFaceMedia* media) {
  return PeekDeviceReply(error_code, device, kMapped, "IPCAppContext:: Failed to peek face video list\n", nullptr,
                         [&](IPCDevice*, HVWCOMMHLIPC* comm) { return ReadFaceMedia(comm, comm_id, 0, media); });
}

int IPCAppContext::PeekPeopleAttrCapability(int32_t* error_code, IPCDevice* device, int32_t comm_id,
                                            HvWPeopleAttr_s* attr) {
  return PeekDeviceReply(
      error_code, device, kMapped, "IPCAppContext:: Failed to peek people attributes\n", nullptr,
      [&](IPCDevice*, HVWCOMMHLIPC* comm) {
        if (comm == nullptr || ReplyCarriesTables(comm, comm_id, kPeopleGallery, {"people_attr_capability"}) != 0) {
          return static_cast<int>(HV_RESULT_FAILED);
        }
        // Starts zeroed, so a field that the reader leaves alone comes out as 0 and not as a stray
        // value.
        HvWPeopleAttr_s read{};
        const int rc = comm->OnGetPeopleAttrCapability(&read, comm_id);
        if (rc == 0 && attr != nullptr) *attr = read;
        return rc;
      });
}

int IPCAppContext::PeekPeopleList(int32_t* error_code, IPCDevice* device, int32_t comm_id,
                                  std::vector<HvWPeopleInfo_s>* people) {
  return PeekDeviceReply(
      error_code, device, kMapped, "IPCAppContext:: Failed to peek people list\n", nullptr,
      [&](IPCDevice*, HVWCOMMHLIPC* comm) {
        if (comm == nullptr || ReplyCarriesTables(comm, comm_id, kPeopleGallery, {"people_list"}) != 0) {
          return static_cast<int>(HV_RESULT_FAILED);
        }
        const int32_t n = Rows(comm, comm_id, kPeopleGallery, "people_list", "people_id");
        std::vector<HvWPeopleInfo_s> read = RowStore<HvWPeopleInfo_s>(n);
        const int rc = comm->OnGetPeopleList(read.data(), n, comm_id);
        if (rc == 0) HandOut(&read, n, people);
        return rc;
      });
}

int IPCAppContext::PeekPeopleDates(int32_t* error_code, IPCDevice* device, int32_t comm_id, GalleryDates* dates) {
  return PeekDeviceReply(
      error_code, device, kMapped, "IPCAppContext:: Failed to peek people dates\n", nullptr,
      [&](IPCDevice*, HVWCOMMHLIPC* comm) {
        if (comm == nullptr || ReplyCarriesTables(comm, comm_id, kPeopleGallery, {"date_list"}) != 0) {
          return static_cast<int>(HV_RESULT_FAILED);
        }
        const int32_t n = Rows(comm, comm_id, kPeopleGallery, "date_list", "date");
        // One flat block holds all the date texts, each in kGalleryDateTextLen bytes. It has at
        // least one row, so data() is not null for an empty list, and it starts as zero bytes.
        std::vector<char> texts(static_cast<size_t>(std::max<int32_t>(n, 1)) * kGalleryDateTextLen);
        GalleryDates read;
        // The cast lets the reader see the block as rows of kGalleryDateTextLen characters, the
        // same layout the loop below relies on.
        const int rc = comm->OnGetPeopleDateList(reinterpret_cast<char(*)[kGalleryDateTextLen]>(texts.data()), n,
                                                 &read.total, &read.rest, comm_id);
        if (rc != 0) return rc;
        // Text i starts at i * kGalleryDateTextLen, so the third begins at twice that length. Each
        // is copied up to its terminator, and the loop runs to n, which skips the spare row of an
        // empty list.
        for (int32_t i = 0; i < n; ++i) read.dates.emplace_back(&texts[i * kGalleryDateTextLen]);
        if (dates != nullptr) *dates = std::move(read);
        return 0;
      });
}
