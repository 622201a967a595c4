// What the cloud reply-reader targets share. Each target keeps a table per
// request class with one row per reader: the reader's name as the class
// declares it, the comm of the request whose reply it reads, and the call into
// outputs of small capacity. The input's first byte picks the class (in a
// target of several), the next the row, the next is the row's parameter (an
// entry index, a service kind, a product type), the rest is the reply text
// (hostile JSON: deep nesting, huge arrays, wrong types, overlong texts,
// negative counts, duplicate keys). The
// reply is captured into the class's engine as a finished request's reply
// would be, the row's reader runs over it, and what it left is released as
// after a task. tests/fuzz_replay/reader_tables_test.py checks that the tables
// name every reader the classes declare.
//
// Outputs live on the heap at their exact size, so a reader that writes past
// the capacity it was given is caught; counts are checked against it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "comm/comm_config.h"
#include "comm/hvwcommunication.h"
#include "comm/internal/comm_method.h"
#include "fuzz_input.h"
#include "util/hv_array_list.h"

namespace fuzz {

// The capacity every array output gets.
constexpr int32_t kRows = 3;
constexpr char kOrg[] = "org";

// A schema loaded once per process by its loader.
template <int (*Load)(CommConfig*)>
const CommConfig& LoadedSchema() {
  static CommConfig* schema = [] {
    auto* s = new CommConfig();
    if (s->Init() != 0 || Load(s) != 0) __builtin_trap();
    return s;
  }();
  return *schema;
}

// A text output of exactly n bytes that the reader must leave terminated.
class TextOut {
 public:
  explicit TextOut(size_t n = 64) : bytes_(n, '\0') {}
  ~TextOut() {
    if (!bytes_.empty() && std::memchr(bytes_.data(), '\0', bytes_.size()) == nullptr) __builtin_trap();
  }
  char* data() { return bytes_.data(); }
  size_t size() const { return bytes_.size(); }

 private:
  std::vector<char> bytes_;
};

// kRows text outputs of n bytes each, as the text-list readers take them.
class TextOuts {
 public:
  explicit TextOuts(size_t n = 16) {
    texts_.reserve(kRows);
    for (int32_t i = 0; i < kRows; ++i) {
      texts_.emplace_back(n);
      pointers_.push_back(texts_.back().data());
    }
  }
  char* const* data() const { return pointers_.data(); }
  size_t width() const { return texts_.front().size(); }

 private:
  std::vector<TextOut> texts_;
  std::vector<char*> pointers_;
};

// A count a list reader set for an array of the given capacity.
inline void CheckCount(int32_t count, int32_t capacity) {
  if (count < 0 || count > capacity) __builtin_trap();
}

// A list the readers append to, freed on every path.
template <class T>
struct Rows {
  Rows() { list.init(kRows); }
  ~Rows() { list.free(1); }
  HvArrayList<T> list;
};

template <class Api>
struct ReaderRow {
  const char* name;  // the reader
  const char* comm;  // the comm its reply belongs to
  void (*read)(Api* api, int32_t commId, uint8_t param);
};

// The reply captured under comm as a finished request's reply, then
// read(api, commId) over it; what the reader did not take goes with the reply,
// as it does after a task.
template <class Api, class Read>
void WithReply(Api* api, const char* comm, const std::string& reply, Read read) {
  HVWCOMMUNICATION* engine = api->GetComm();
  if (engine == nullptr) return;
  CommMethod* m = comm_method_new();
  if (m != nullptr && engine->ParseMethod(m, "", comm) == 0) {
    m->commId = HVWCOMMUNICATION::NewCommID();
    if (engine->ParseResponse(reply.c_str(), m) == 0) read(api, m->commId);
    HVWCOMMUNICATION::ReleaseReplyValues(m->commId);
  }
  comm_method_delete(m);
}

template <class Api>
void RunRow(Api* api, const ReaderRow<Api>& row, uint8_t param, const std::string& reply) {
  WithReply(api, row.comm, reply, [&](Api* a, int32_t id) { row.read(a, id, param); });
}

// Every row's comm is one the schema declares: a row whose comm is missing
// would never see its reply. Each target checks its tables at its first input,
// so the replay of any corpus finds a wrong row.
template <class Api, size_t N, class Make>
void CheckTable(const ReaderRow<Api> (&rows)[N], Make make) {
  const auto api = make();
  for (const ReaderRow<Api>& row : rows) {
    CommMethod* m = comm_method_new();
    const bool known = m != nullptr && api->GetComm() != nullptr && api->GetComm()->ParseMethod(m, "", row.comm) == 0;
    comm_method_delete(m);
    if (!known) {
      std::fprintf(stderr, "reader table: %s names comm %s, which its schema lacks\n", row.name, row.comm);
      __builtin_trap();
    }
  }
}

// One class of a target: makes its request object (make returns a
// unique_ptr) and runs the row the input picks with the input's parameter.
template <class Api, size_t N, class Make>
void RunClass(const ReaderRow<Api> (&rows)[N], Make make, Input* in) {
  const uint8_t pick = in->Byte();
  const uint8_t param = in->Byte();
  const std::string reply = in->Rest();
  const auto api = make();
  RunRow(api.get(), rows[pick % N], param, reply);
}

}  // namespace fuzz
