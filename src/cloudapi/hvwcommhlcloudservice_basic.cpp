// The business token and the app configuration: their requests and readers.
#include "cloudapi/hvwcommhlcloudservice.h"

#include "cloudapi/internal/cloud_service_request.h"
#include "cloudapi/reply_reader.h"

using cloudapi::ReplyReader;
using cloudapi::RequestValues;
using namespace cloudservice;

// Turns a call for the business token or the app configuration into a posted request, and later
// copies the fields of the reply for a commId into the caller's variables. Each reader opens its
// reply under the same comm name as its request, so the two strings must change together.
int HvWCommHLCloudService::GetBizToken(const char* bizServiceId, msgq* queue) {
  if (!Given(bizServiceId)) return -1;
  RequestValues v(engine_, "getBizToken");
  v.Text("bizServiceId", bizServiceId);
  return Post(v, kBasicServicePath, "bizServiceId", queue);
}

int HvWCommHLCloudService::GetConfig(const char* ospf, int32_t versionCode, const char* const* configNames,
                                     int32_t count, msgq* queue) {
  if (!Given(ospf) || !ListGiven(configNames, count)) return -1;
  RequestValues v(engine_, "getConfig");
  v.Text("ospf", ospf).Int("versionCode", versionCode).TextList("configNames", configNames, count);
  return Post(v, kAppConfigPath, "ospf versionCode configNames", queue);
}

int HvWCommHLCloudService::OnGetBizToken(char* bizToken, size_t tokenCap, int32_t* expireIn, char* url, size_t urlCap,
                                         int32_t commId) {
  if (bizToken == nullptr || expireIn == nullptr || url == nullptr) return -1;
  const ReplyReader r(engine_, commId, "getBizToken");
  // Every field is read even after one has failed, and OR keeps a failure: 0 | -1 | 0 gives -1.
  // Both texts are plain pointers, so their capacities have to be passed along.
  int rc = r.Text("bizToken", bizToken, tokenCap);
  rc |= r.Int("expireIn", expireIn);
  rc |= r.Text("url", url, urlCap);
  return rc;
}

int HvWCommHLCloudService::OnGetConfig(int32_t* showMallConfig, int32_t commId) {
  if (showMallConfig == nullptr) return -1;
  // showMallConfig is looked up inside configValues, not at the top level of the reply.
  return ReplyReader(engine_, commId, "getConfig").In("configValues").Int("showMallConfig", showMallConfig);
}
