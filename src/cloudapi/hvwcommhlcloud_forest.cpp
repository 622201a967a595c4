// The forest walks of the cloud request class (project and site forests).
#include "cloudapi/hvwcommhlcloud.h"

#include <new>

#include "comm/hv_json.h"
#include "util/bounded_copy.h"

namespace {

// Deep enough for any real organisation tree, shallow enough for the stack.
constexpr int kMaxForestDepth = 64;

const cJSON* Member(const cJSON* object, const char* name) {
  const cJSON* m = cJSON_IsObject(object) ? cJSON_GetObjectItemCaseSensitive(object, name) : nullptr;
  return m != nullptr && !cJSON_IsNull(m) ? m : nullptr;
}

template <size_t N>
void CopyText(char (&dst)[N], const cJSON* item) {
  str_copy_field_utf8(dst, cJSON_IsString(item) ? item->valuestring : "");
}

}  // namespace

void HVWCOMMHLCLOUD::WalkForest(HvArrayList<HvWVMSProjectForest_s>* nodes, const cJSON* array, int64_t parentId,
                                ForestDeviceMap* devices, std::vector<ForestNvrEntry_s>* nvrs, bool site,
                                int depth) {
  if (nodes == nullptr || !cJSON_IsArray(array) || depth > kMaxForestDepth) return;
  const cJSON* element = nullptr;
  cJSON_ArrayForEach(element, array) {
    auto* node = new (std::nothrow) HvWVMSProjectForest_s();
    if (node == nullptr) return;
    node->parentId = parentId > 0 ? parentId : 0;
    if (const cJSON* v = Member(element, "lvl")) node->lvl = hv_json_int32(v);
    if (site) {
      if (const cJSON* v = Member(element, "devNum")) node->devNum = hv_json_int32(v);
    }
    if (const cJSON* v = Member(element, "id")) node->id = hv_json_int64(v);
    CopyText(node->name, Member(element, "name"));
    CopyText(node->role, Member(element, "role"));
    const int64_t id = node->id;
    if (nodes->add(nodes->count(), node) < 0) {
      delete node;
      return;
    }
    ParseForestDevices(Member(element, "ipcs"), id, devices);
    if (!site) ParseForestNvrs(Member(element, "nvrs"), nvrs);
    WalkForest(nodes, Member(element, "subs"), id, devices, nvrs, site, depth + 1);
  }
}

void HVWCOMMHLCLOUD::ParseProjectForest(HvArrayList<HvWVMSProjectForest_s>* nodes, const cJSON* array,
                                        int64_t parentId, ForestDeviceMap* devices,
                                        std::vector<ForestNvrEntry_s>* nvrs) {
  WalkForest(nodes, array, parentId, devices, nvrs, false, 0);
}

void HVWCOMMHLCLOUD::ParseSiteForest(HvArrayList<HvWVMSProjectForest_s>* nodes, const cJSON* array,
                                     int64_t parentId, ForestDeviceMap* devices) {
  WalkForest(nodes, array, parentId, devices, nullptr, true, 0);
}

void HVWCOMMHLCLOUD::ParseForestDevices(const cJSON* array, int64_t nodeId, ForestDeviceMap* devices) {
  if (devices == nullptr || !cJSON_IsArray(array)) return;
  std::vector<ForestIpcEntry_s> entries;
  const cJSON* element = nullptr;
  cJSON_ArrayForEach(element, array) {
    ForestIpcEntry_s e;
    if (const cJSON* v = Member(element, "id")) e.id = hv_json_int64(v);
    CopyText(e.name, Member(element, "name"));
    if (const cJSON* v = Member(element, "pid")) e.pid = hv_json_int64(v);
    if (const cJSON* v = Member(element, "channel")) e.channel = hv_json_int32(v);
    if (const cJSON* v = Member(element, "status")) e.status = hv_json_int32(v);
    entries.push_back(e);
  }
  if (!entries.empty()) devices->emplace(nodeId, std::move(entries));  // keeps an existing key's entries
}

void HVWCOMMHLCLOUD::ParseForestNvrs(const cJSON* array, std::vector<ForestNvrEntry_s>* nvrs) {
  if (nvrs == nullptr || !cJSON_IsArray(array)) return;
  const cJSON* element = nullptr;
  cJSON_ArrayForEach(element, array) {
    ForestNvrEntry_s e;
    if (const cJSON* v = Member(element, "id")) e.id = hv_json_int64(v);
    CopyText(e.name, Member(element, "name"));
    nvrs->push_back(e);
  }
}
