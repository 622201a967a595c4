// Value tags of a request engine: comm, group and key names resolved against
// the engine's schema. Pure functions of the schema (which is read-only once
// loaded), so any thread may call them.
#pragma once
#include <cstdint>

#include "comm/comm_config.h"
#include "comm/internal/comm_value_store.h"

// Fills tag for key (a subkey of group when group is not null) of comm with the
// element index and second index; 0, or -1 with a log line naming the parts
// when a name is unknown. owner names the engine in that line.
int comm_make_tag(const CommConfig* schema, const void* owner, CommValueTag* tag, int32_t index, int32_t second,
                  const char* key, const char* group, const char* comm);
// The schema entry a tag names, or null.
const CommEntry* comm_entry_of_tag(const CommConfig* schema, const CommValueTag& tag);
