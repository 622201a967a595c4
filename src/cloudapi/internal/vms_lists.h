// Records the VMS readers allocate and hand to the caller's HvArrayList (the list
// owns a record once it is added; one that cannot be added is freed here), and the
// arrays of parsed replies they walk.
#pragma once
#include <new>

#include "cloudapi/reply_reader.h"
#include "comm/hv_json.h"
#include "util/hv_array_list.h"

namespace cloudapi {

// A zero-filled record with its defaults, or null when memory is short.
template <class T>
T* NewRecord() {
  return new (std::nothrow) T();
}

// 0 appended (the list owns it now), -1 for a null record or a list that cannot grow.
template <class T>
int Append(HvArrayList<T>* list, T* record) {
  if (record == nullptr) return -1;
  if (list->add(list->count(), record) < 0) {
    delete record;
    return -1;
  }
  return 0;
}

// An organisation name for a log line (null logs as empty).
inline const char* Shown(const char* text) { return text != nullptr ? text : ""; }

// The array member `name` of a parsed object, or null when it is missing or not
// an array (cJSON_ArrayForEach walks nothing then).
inline const cJSON* ArrayMember(const cJSON* object, const char* name) {
  const cJSON* a = JsonMember(object, name);
  return cJSON_IsArray(a) ? a : nullptr;
}

}  // namespace cloudapi
