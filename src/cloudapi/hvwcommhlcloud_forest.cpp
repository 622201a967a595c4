// The forest walks of the cloud request class (project and site forests). Ids,
// levels and counts are JSON numbers; a member of another type counts as missing.
#include "cloudapi/hvwcommhlcloud.h"

#include <new>

#include "cloudapi/reply_reader.h"
#include "comm/hv_json.h"

namespace {

using cloudapi::JsonMember;
using cloudapi::JsonNumber;
using cloudapi::JsonNumber64;
using cloudapi::JsonText;

// Deep enough for any real organisation tree, shallow enough for the stack.
constexpr int kMaxForestDepth = 64;

}  // namespace

// Walks depth first and appends each node before its children, so a parent precedes its
// descendants in the list. A project 5 with a sub 7 gives 5 and then 7, the latter with parentId
// 5.
void HVWCOMMHLCLOUD::WalkForest(HvArrayList<HvWVMSProjectForest_s>* nodes, const cJSON* array, int64_t parentId,
                                ForestDeviceMap* devices, std::vector<ForestNvrEntry_s>* nvrs, bool site, int depth) {
  // The top level is depth 0, so depths 0 to 64 are read and anything deeper is dropped without an
  // error. Without a node list nothing is collected, devices and recorders included.
  if (nodes == nullptr || !cJSON_IsArray(array) || depth > kMaxForestDepth) return;
  const cJSON* element = nullptr;
  cJSON_ArrayForEach(element, array) {
    auto* node = new (std::nothrow) HvWVMSProjectForest_s();
    if (node == nullptr) return;
    node->parentId = parentId > 0 ? parentId : 0;
    // The default passed in is the field's own initial value, so a missing member leaves the node
    // as constructed.
    node->lvl = JsonNumber(element, "lvl", node->lvl);
    if (site) node->devNum = JsonNumber(element, "devNum", node->devNum);
    node->id = JsonNumber64(element, "id", node->id);
    JsonText(element, "name", node->name);
    JsonText(element, "role", node->role);
    const int64_t id = node->id;
    // On success the list holds the node; on failure it is still ours and must be deleted. The
    // return ends this level only, and the levels above go on with their next element.
    if (nodes->add(nodes->count(), node) < 0) {
      delete node;
      return;
    }
    ParseForestDevices(JsonMember(element, "ipcs"), id, devices);
    if (!site) ParseForestNvrs(JsonMember(element, "nvrs"), nvrs);
    // A child is linked by its parent's id. If that id is 0 or negative, the child gets parentId 0
    // and looks like a top node.
    WalkForest(nodes, JsonMember(element, "subs"), id, devices, nvrs, site, depth + 1);
  }
}

void HVWCOMMHLCLOUD::ParseProjectForest(HvArrayList<HvWVMSProjectForest_s>* nodes, const cJSON* array, int64_t parentId,
                                        ForestDeviceMap* devices, std::vector<ForestNvrEntry_s>* nvrs) {
  WalkForest(nodes, array, parentId, devices, nvrs, false, 0);
}

void HVWCOMMHLCLOUD::ParseSiteForest(HvArrayList<HvWVMSProjectForest_s>* nodes, const cJSON* array, int64_t parentId,
                                     ForestDeviceMap* devices) {
  // Sites pass no recorder list, and the site flag makes the walk read devNum and skip "nvrs".
  WalkForest(nodes, array, parentId, devices, nullptr, true, 0);
}

void HVWCOMMHLCLOUD::ParseForestDevices(const cJSON* array, int64_t nodeId, ForestDeviceMap* devices) {
  if (devices == nullptr || !cJSON_IsArray(array)) return;
  std::vector<ForestIpcEntry_s> entries;
  const cJSON* element = nullptr;
  cJSON_ArrayForEach(element, array) {
    ForestIpcEntry_s e;
    e.id = JsonNumber64(element, "id", e.id);
    JsonText(element, "name", e.name);
    e.pid = JsonNumber64(element, "pid", e.pid);
    e.channel = JsonNumber(element, "channel", e.channel);
    e.status = JsonNumber(element, "status", e.status);
    entries.push_back(e);
  }
  // A node without cameras gets no key, so a lookup has to cope with a missing id.
  if (!entries.empty()) devices->emplace(nodeId, std::move(entries));  // keeps an existing key's entries
}

void HVWCOMMHLCLOUD::ParseForestNvrs(const cJSON* array, std::vector<ForestNvrEntry_s>* nvrs) {
  if (nvrs == nullptr || !cJSON_IsArray(array)) return;
  const cJSON* element = nullptr;
  cJSON_ArrayForEach(element, array) {
    ForestNvrEntry_s e;
    e.id = JsonNumber64(element, "id", e.id);
    JsonText(element, "name", e.name);
    // Recorders from all nodes of the walk end up in this one flat list, without the id of the
    // node they came from.
    nvrs->push_back(e);
  }
}
