/*
 * Turns command, group and key names into the indexes of a value tag, and a tag back into its
 * schema entry. The subkey index links the two: -1 says that the key index means a plain key,
 * otherwise it means a group.
 */
#include "comm/internal/comm_tag.h"

#include "util/hvwlog.h"

// With a group, key names a subkey inside it.
int comm_make_tag(const CommConfig* schema, const void* owner, CommValueTag* tag, int32_t index, int32_t second,
                  const char* key, const char* group, const char* comm) {
  *tag = CommValueTag{};
  int ci = (schema != nullptr && comm != nullptr) ? schema->GetCommIndex(comm) : -1;
  int ki = -1, si = -1;
  if (ci >= 0) {
    if (group != nullptr) {
      ki = schema->GetGroupIndex(group, ci);
      if (ki >= 0) si = schema->GetSubkeyIndex(key, ki, ci);
    } else {
      ki = schema->GetKeyIndex(key, ci);
    }
  }
  // This one test also covers a null schema or command. The tag is filled after it, so a failed
  // lookup leaves the defaults.
  if (ci < 0 || ki < 0 || (group != nullptr && si < 0)) {
    if (group != nullptr)
      hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): Gen tag failed, [%s][%s][%s]\n", owner, comm ? comm : "",
                   group, key ? key : "");
    else
      hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): Gen tag failed, [%s][%s]\n", owner, comm ? comm : "",
                   key ? key : "");
    return -1;
  }
  tag->iCommIdx = ci;
  tag->iKeyIdx = ki;
  tag->iSubkeyIdx = group != nullptr ? si : -1;
  tag->iInstanceIdx = index;
  tag->iSecondInstanceIdx = second;
  return 0;
}

const CommEntry* comm_entry_of_tag(const CommConfig* schema, const CommValueTag& tag) {
  if (schema == nullptr) return nullptr;
  if (tag.iSubkeyIdx < 0) return schema->GetEntry(tag.iCommIdx, tag.iKeyIdx);
  return schema->GetGroupEntry(tag.iCommIdx, tag.iKeyIdx, tag.iSubkeyIdx);
}
