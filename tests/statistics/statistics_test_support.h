// Helpers of the statistics tests: records with chosen fields, the JSON text
// of a record's ep, and a module given a cache in a test folder.
#pragma once
#include <string>

#include "comm/hv_json.h"
#include "statistics/internal/hv_data_event.h"
#include "statistics/internal/hv_data_statistics_module.h"

inline HvDataEventRecord MakeRecord(const std::string& eid, uint32_t id, uint64_t ct, const char* dty = "common") {
  HvDataEventRecord record;
  record.SetEid(eid);
  record.SetId(id);
  record.SetCt(ct);
  record.SetDty(dty);
  record.SetUsi("d41d8cd98f00b204e9800998ecf8427e");
  return record;
}

inline std::string JsonText(cJSON* object) {
  std::string text = hv_json_print(object);
  cJSON_Delete(object);
  return text;
}
