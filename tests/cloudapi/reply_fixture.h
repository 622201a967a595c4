// Reader tests: a reply text fed through an engine's reply capture into its
// value store, as if it had arrived for a request of the comm, so a reader can
// take it by the comm id. No network.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "cloudapi/hvwcommhlcloud.h"
#include "cloudapi_fixture.h"
#include "comm/hv_json.h"
#include "comm/hvwcommunication.h"
#include "comm/internal/comm_method.h"

namespace cloudtest {

// The comm id the reply's values are stored under, or -1 when the capture
// refused the reply (not JSON, or past the value limit).
inline int32_t FeedReply(HVWCOMMUNICATION* engine, const char* comm, const std::string& reply) {
  CommMethod* m = comm_method_new();
  int32_t id = -1;
  if (m != nullptr && engine->ParseMethod(m, "", comm) == 0) {
    m->commId = HVWCOMMUNICATION::NewCommID();
    if (engine->ParseResponse(reply.c_str(), m) == 0) id = m->commId;
  }
  comm_method_delete(m);
  return id;
}

// A cloud envelope whose "result" holds the given members.
inline std::string Result(const std::string& members) { return R"({"errorCode":0,"result":{)" + members + "}}"; }

// A JSON text as the value of a JSON string member (the schema keeps many VMS
// results as plain text holding JSON).
inline std::string Quoted(const std::string& json) {
  cJSON* s = cJSON_CreateString(json.c_str());
  const std::string out = hv_json_print(s);
  cJSON_Delete(s);
  return out;
}

// A caller's list of reader records, freed with the test.
template <class T>
struct List {
  HvArrayList<T> items;
  List() { items.init(2); }
  ~List() { items.free(1); }
  HvArrayList<T>* operator&() { return &items; }
  T* operator[](int i) const { return items.get(i); }
  int size() const { return items.count(); }
};

// A text of n characters.
inline std::string LongText(size_t n, char c = 'x') { return std::string(n, c); }

// n JSON texts made by one(i), comma separated.
inline std::string JoinEntries(int n, const std::function<std::string(int)>& one) {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i > 0 ? "," : "") + one(i);
  return out;
}

// A cloud request object on the cloud account schema (it never connects) and
// replies fed to it.
class ReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { cloud_ = std::make_unique<HVWCOMMHLCLOUD>(&Schema(), "unused", "127.0.0.1", 443); }
  int32_t Feed(const char* comm, const std::string& reply) {
    const int32_t id = FeedReply(cloud_->GetComm(), comm, reply);
    EXPECT_GT(id, 0) << comm << ": " << reply.substr(0, 200);
    return id;
  }
  static std::string Entries(int n, const std::function<std::string(int)>& one) { return JoinEntries(n, one); }
  std::unique_ptr<HVWCOMMHLCLOUD> cloud_;
};

// Reader tests of a request class other than the cloud's: its replies carry
// their code under errorKey, their values inside "result".
template <class Api>
class ServiceReaderTest : public ::testing::Test {
 protected:
  void Make(std::unique_ptr<Api> api, const char* errorKey) {
    api_ = std::move(api);
    errorKey_ = errorKey;
  }
  int32_t Feed(const char* comm, const std::string& result) {
    const int32_t id = FeedReply(api_->GetComm(), comm, "{\"" + errorKey_ + R"(":0,"result":{)" + result + "}}");
    EXPECT_GT(id, 0) << comm;
    return id;
  }
  static std::string Entries(int n, const std::function<std::string(int)>& one) { return JoinEntries(n, one); }
  std::unique_ptr<Api> api_;
  std::string errorKey_;
};

}  // namespace cloudtest
