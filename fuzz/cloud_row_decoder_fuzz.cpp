// The capability decoders of the cloud's device rows: the input's first byte
// picks the form; the rest is either one capability document placed in every
// member of a getDeviceDetails row, or a whole getIpcPage reply. The rows are
// read with the decoders set; every block stays within its row.
#include <cstdint>
#include <string>

#include "cloudapi/cloud_account_schema.h"
#include "cloudapi/hvwcommhlcloud.h"
#include "comm/comm_config.h"
#include "comm/hv_json.h"
#include "comm/hvwcommunication.h"
#include "comm/internal/comm_method.h"
#include "devicereaders/cloud_row_decoder.h"
#include "fuzz_input.h"

namespace {

// Held by a function-local static in the entry point, so the schema is loaded on the first input
// and reused by later ones. A failed load traps at once; otherwise the run would go on against a
// schema that lacks the comms.
struct Schema {
  Schema() {
    if (cloudapi::LoadCloudAccountSchema(&config) != 0) __builtin_trap();
  }
  CommConfig config;
};

// The first form writes these keys into its row, all with the same value, so one input reaches the
// reader of each member. A capability member added to the decoder gets no input from that form
// until its key is listed here.
const char* const kMembers[] = {"device_info",
                                "image_capability",
                                "cet",
                                "smart_detection",
                                "ptz",
                                "msg_push",
                                "ai_enhance_capability",
                                "playback",
                                "audio_capability",
                                "module_spec",
                                "motor",
                                "fish_eye",
                                "nvr_scale_capability"};

// Returns the comm id under which the reply was captured, or -1 when no method could be made, the
// schema lacks the comm or the reply does not parse. The captured values are looked up by id, so
// the method object can go before the caller reads them.
int32_t Feed(HVWCOMMUNICATION* engine, const char* comm, const std::string& reply) {
  CommMethod* m = comm_method_new();
  int32_t id = -1;
  if (m != nullptr && engine->ParseMethod(m, "", comm) == 0) {
    m->commId = HVWCOMMUNICATION::NewCommID();
    if (engine->ParseResponse(reply.c_str(), m) == 0) id = m->commId;
  }
  comm_method_delete(m);
  return id;
}

}  // namespace

// Bit 0 of the first byte picks the form and the upper seven bits become parentId: 6 gives a
// getDeviceDetails row with parentId 3, 7 feeds the text as a getIpcPage reply.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Schema schema;
  static CloudRowDecoder decoder;
  fuzz::Input in(data, size);
  const uint8_t pick = in.Byte();
  const std::string text = in.Rest();
  HVWCOMMHLCLOUD cloud(&schema.config, "", "127.0.0.1", 443);
  HVWCOMMUNICATION* engine = cloud.GetComm();
  if (engine == nullptr) return 0;
  // Must come before either reader runs. The decoder is static, so it outlives each cloud object
  // that points to it.
  cloud.SetRowDecoder(&decoder);
  HvArrayList<HvWRegionDevice_s> list;
  list.init(2);
  if ((pick & 1) == 0) {
    // Quoting the text as a JSON string escapes its quotes and backslashes, so a broken document
    // stays inside its member and the row around it still parses. c_str() ends the document at its
    // first NUL.
    cJSON* quoted = cJSON_CreateString(text.c_str());
    const std::string value = hv_json_print(quoted);
    cJSON_Delete(quoted);
    std::string reply = R"({"errorCode":0,"result":{"id":1,"parentId":)" + std::to_string(pick >> 1) + "";
    for (const char* member : kMembers) reply += std::string(",\"") + member + "\":" + value;
    reply += "}}";
    const int32_t id = Feed(engine, "getDeviceDetails", reply);
    if (id > 0) cloud.OnGetDeviceDetails(id, &list);
  } else {
    const int32_t id = Feed(engine, "getIpcPage", text);
    int32_t last = 0, number = 0, count = 0;
    if (id > 0) cloud.OnGetIpcPage(id, &list, &last, &number, &count);
  }
  // Reached by both forms, also when Feed returned -1 and no reader ran.
  list.free(1);
  return 0;
}
