// What the value-added service builders share: the service paths and how a
// call chooses among them, the argument checks, the 64-bit times that go out
// as decimal text, and the submit of a POST with its optional share id.
// Stateless; used on the builder's thread.
#pragma once
#include <cstdint>
#include <string>

#include "cloudapi/internal/request_values.h"
#include "util/hvwlog.h"

struct msgq;

namespace cloudservice {

// The log module of the cloud request classes.
constexpr int kLogModule = HVLOG_MODULE_CONTEXT;

// Service paths (the first part of "/<path>/<comm>?...").
constexpr char kIndexPath[] = "hcss/index/v1";
constexpr char kStorageServicePath[] = "hcss/service/v1";
constexpr char kStorageServiceInfoPath[] = "hcss/service/v2";
constexpr char kShareServicePath[] = "hvss/service/v1";
constexpr char kAccountServicePath[] = "hvws/service/v1";
constexpr char kFriendPath[] = "hvss/friend/v1";
constexpr char kSharePath[] = "hvss/share/v1";
constexpr char kVisitorPath[] = "hcss/visitor/v1";
constexpr char kFacePath[] = "hcss/face/v1";
constexpr char kVisitHistoryPath[] = "hcss/visitHistory/v1";
constexpr char kFaceHistoryPath[] = "hcss/faceHistory/v1";
constexpr char kRingPath[] = "biz/ring/v1";
constexpr char kVoicePath[] = "biz/customVoice/v1";
constexpr char kAppConfigPath[] = "biz/appConfig/v1";
constexpr char kBasicServicePath[] = "biz/basicService/v1";
constexpr char kKeyPath[] = "hcss/skm/v1";

inline const char* AlbumPath(int32_t visitor) { return visitor != 0 ? kVisitorPath : kFacePath; }
inline const char* HistoryPath(int32_t visitor) { return visitor != 0 ? kVisitHistoryPath : kFaceHistoryPath; }
inline const char* RingOr(int32_t ring, const char* other) { return ring != 0 ? kRingPath : other; }

// Every text argument is given.
template <class... Texts>
bool Given(const Texts*... texts) {
  return ((texts != nullptr) && ...);
}
// A list argument: count 0 or more, and an array when count is above 0.
template <class T>
bool ListGiven(const T* items, int32_t count) {
  return count >= 0 && (count == 0 || items != nullptr);
}

// A refused value of the builders' own: longer than the schema allows.
constexpr int kTooLong = -4;

// A share id a queued request keeps whole: none, or at most kShareIdMax
// characters (a longer one is refused, never cut).
bool ShareIdFits(const char* shareId);

// A 64-bit time that goes out as decimal text.
std::string TimeText(int64_t ms);

// Submits the POST with its template (5000 ms). A non-empty share id selects
// the share form of the URL.
int Post(cloudapi::RequestValues& v, const char* path, const char* tmpl, msgq* queue, const char* shareId = nullptr);

}  // namespace cloudservice
