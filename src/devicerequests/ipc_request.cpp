/*
 * Builds a request in two places at once: values go into the engine under one comm id, and their
 * keys go into the template text that Send hands over with that id. A key is named only after its
 * value was accepted, so the two stay in step. Section names are resolved for the target's channel
 * first, and the resolved name serves both the template and the stored values. The open section,
 * its list of named keys and the module are shared state that steers every later call, so a
 * section must be closed before another section, a further module or Send.
 */
#include "devicerequests/internal/ipc_request.h"

#include <algorithm>
#include <cstring>

#include "util/hvwlog.h"

namespace {
constexpr int kLogModule = HVLOG_MODULE_ENGINE;
// Compared with ==, which works because this value has an exact double form.
constexpr double kUnsetFloat = -65535.0;
}  // namespace

// module_ is copied from first_module_, which relies on first_module_ being declared earlier in
// the class. A null module becomes "", because a std::string must not be built from null.
IpcRequest::IpcRequest(HVWCOMMHLIPC* ipc, const char* module, const IpcRequestTarget& target)
    : ipc_(ipc),
      target_(target),
      first_module_(module != nullptr ? module : ""),
      module_(first_module_),
      comm_id_(HVWCOMMUNICATION::NewCommID()) {
  // Store and Float use ipc_ without testing it again; they rely on this refusal to stop them.
  if (ipc_ == nullptr || ipc_->GetComm() == nullptr || first_module_.empty()) Refuse(-1);
}

void IpcRequest::Refuse(int code) {
  // Only the first code is kept, so a later -1 cannot hide the engine code that caused the
  // trouble.
  if (result_ == 0) result_ = code;
}

// Returns the resolved name without changing the request; "" is the failure answer, which
// ChannelSectionOrRefuse turns into a refusal.
std::string IpcRequest::ChannelSection(const char* section) const {
  if (section == nullptr) return std::string();
  char name[COMM_NAME_LEN * 2];
  if (ipc_ == nullptr ||
      ipc_->ChannelSectionOf(name, sizeof name, module_.c_str(), section, target_.channel, target_.device_type) != 0)
    return std::string();
  if (per_channel_) {
    // The section is the channel's own even where the module keeps no copies:
    // the plain name would address channel 1.
    char own[COMM_NAME_LEN * 2];
    if (HVWCOMMHLIPC::ChannelSectionName(own, sizeof own, section, target_.channel, target_.device_type) != 0)
      return std::string();
    // ChannelSectionOf may have fallen back to the plain name. On channel 3, "common" in a module
    // without copies gives name "common" but own "chn3_common", so the result is "".
    if (strcmp(own, name) != 0) {
      hvwlog_print(kLogModule, HVLOG_ERROR, "IpcRequest:: [%s] has no section [%s]\n", module_.c_str(), own);
      return std::string();
    }
  }
  return name;
}

IpcRequest& IpcRequest::SkipRefused() {
  skip_refused_ = true;
  return *this;
}

IpcRequest& IpcRequest::PerChannel() {
  per_channel_ = true;
  return *this;
}

std::string IpcRequest::ChannelSectionOrRefuse(const char* section) {
  std::string name = ChannelSection(section);
  if (name.empty()) Refuse(-1);
  return name;
}

void IpcRequest::Name(const std::string& word) {
  // Storing rows 0, 1 and 2 of one key calls this three times, yet the template must list the key
  // once.
  if (std::find(named_.begin(), named_.end(), word) != named_.end()) return;
  named_.push_back(word);
  if (whole_) return;  // the section's name alone sends it
  tmpl_ += word;
  tmpl_ += " ";
}

// ---- names without values ----

IpcRequest& IpcRequest::Section(const char* section) {
  if (Failed()) return *this;
  if (section == nullptr || !section_.empty()) {
    Refuse(-1);
    return *this;
  }
  const std::string name = ChannelSectionOrRefuse(section);
  // section_ stays empty here, so a section named whole needs no Close.
  if (!Failed()) tmpl_ += name + " ";
  return *this;
}

IpcRequest& IpcRequest::Key(const char* key) {
  if (Failed()) return *this;
  if (key == nullptr) {
    Refuse(-1);
    return *this;
  }
  Name(key);
  return *this;
}

IpcRequest& IpcRequest::OpenSection(const char* section, bool whole) {
  if (Failed()) return *this;
  if (section == nullptr || !section_.empty()) {
    Refuse(-1);
    return *this;
  }
  const std::string name = ChannelSectionOrRefuse(section);
  if (Failed()) return *this;
  // The channel's name is kept, not the one passed in, because Store uses it as the group. On
  // channel 2, "main" can become "chn2_main", and its values are then stored there.
  section_ = name;
  named_.clear();
  whole_ = whole;
  tmpl_ += section_ + (whole ? " " : " ( ");
  return *this;
}

IpcRequest& IpcRequest::Open(const char* section) { return OpenSection(section, false); }

IpcRequest& IpcRequest::OpenWhole(const char* section) { return OpenSection(section, true); }

IpcRequest& IpcRequest::Close() {
  if (Failed()) return *this;
  if (section_.empty()) {
    Refuse(-1);
    return *this;
  }
  if (!whole_) tmpl_ += ") ";
  // Without this reset, keys named after the section would be missing from the template.
  whole_ = false;
  section_.clear();
  named_.clear();
  return *this;
}

IpcRequest& IpcRequest::Instances(const char* section, const int32_t* rows, int32_t count) {
  if (Failed()) return *this;
  if (section == nullptr || !section_.empty() || (rows == nullptr && count > 0)) {
    Refuse(-1);
    return *this;
  }
  const std::string name = ChannelSectionOrRefuse(section);
  if (Failed()) return *this;
  tmpl_ += name + " :";
  // Rows 3 and 4 of "table" give "table : 3 4 " when the name is unchanged. A count of 0 writes no
  // rows, and rows may then be null.
  for (int32_t i = 0; i < count; ++i) tmpl_ += " " + std::to_string(rows[i]);
  tmpl_ += " ";
  return *this;
}

IpcRequest& IpcRequest::Module(const char* module) {
  if (Failed()) return *this;
  if (module == nullptr || module[0] == '\0' || !section_.empty()) {
    Refuse(-1);
    return *this;
  }
  // Only module_ moves on; first_module_ stays as it was because Send passes it to the dispatcher.
  module_ = module;
  // A key already named in the previous module must be named again in this one.
  named_.clear();
  tmpl_ += "[" + module_ + " ";
  return *this;
}

// ---- values ----

IpcRequest& IpcRequest::Store(const char* key, int32_t index, ValueKind kind, int64_t number, const char* text) {
  if (Failed()) return *this;
  if (key == nullptr) {
    Refuse(-1);
    return *this;
  }
  HVWCOMMUNICATION* engine = ipc_->GetComm();
  // A null group stores the value as a top-level key of the module.
  const char* group = section_.empty() ? nullptr : section_.c_str();
  const char* module = module_.c_str();
  int rc = 0;
  switch (kind) {
    case kInt:
      rc = engine->SetValueIntInGroupByIndex(comm_id_, static_cast<int32_t>(number), index, key, group, module);
      break;
    case kLong:
      rc = engine->SetValueLongInGroupByIndex(comm_id_, number, index, key, group, module);
      break;
    case kText:
      rc = engine->SetValueCharInGroupByIndex(comm_id_, text, index, key, group, module);
      break;
  }
  if (rc < 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "IpcRequest:: [%s] [%s] [%s] refused, %d\n", module,
                 group != nullptr ? group : "", key, rc);
    // With SkipRefused() the request stays good and later calls go on. Returning before Name keeps
    // the refused key out of the template.
    if (!skip_refused_) Refuse(rc);
    return *this;
  }
  Name(key);
  return *this;
}

IpcRequest& IpcRequest::Int(const char* key, int32_t value) { return Store(key, -1, kInt, value, nullptr); }

IpcRequest& IpcRequest::IntIfGiven(const char* key, int32_t value) {
  // Zero is a given value and is stored; -1 leaves both the engine and the template untouched.
  return value < 0 ? *this : Store(key, -1, kInt, value, nullptr);
}

IpcRequest& IpcRequest::Long(const char* key, int64_t value) { return Store(key, -1, kLong, value, nullptr); }

IpcRequest& IpcRequest::Text(const char* key, const char* value) {
  if (value == nullptr) {
    // SkipRefused() does not cover this: a null text still refuses the whole request.
    Refuse(-1);
    return *this;
  }
  return Store(key, -1, kText, 0, value);
}

IpcRequest& IpcRequest::TextIfGiven(const char* key, const char* value) {
  return value == nullptr ? *this : Store(key, -1, kText, 0, value);
}

IpcRequest& IpcRequest::Float(const char* key, double value) {
  if (Failed() || value == kUnsetFloat) return *this;
  const char* group = section_.empty() ? nullptr : section_.c_str();
  // Floats bypass Store, so the rule for refused values and the naming of the key are repeated
  // here.
  int rc = ipc_->SetFloatValue(nullptr, comm_id_, value, key, group, module_.c_str());
  if (rc < 0) {
    if (!skip_refused_) Refuse(rc);
    return *this;
  }
  Name(key);
  return *this;
}

IpcRequest& IpcRequest::IntAt(const char* key, int32_t index, int32_t value) {
  // Store would take -1 as a plain value without an index, so negative indexes are stopped before
  // it.
  if (index < 0) {
    Refuse(-1);
    return *this;
  }
  return Store(key, index, kInt, value, nullptr);
}

IpcRequest& IpcRequest::TextAt(const char* key, int32_t index, const char* value) {
  if (index < 0 || value == nullptr) {
    Refuse(-1);
    return *this;
  }
  return Store(key, index, kText, 0, value);
}

IpcRequest& IpcRequest::LongAt(const char* key, int32_t index, int64_t value) {
  if (index < 0) {
    Refuse(-1);
    return *this;
  }
  return Store(key, index, kLong, value, nullptr);
}

// ---- actions ----

IpcRequest& IpcRequest::Action(const char* action) {
  if (Failed()) return *this;
  if (action == nullptr || !section_.empty()) {
    Refuse(-1);
    return *this;
  }
  if (target_.device_type == 0 && target_.channel >= 2 &&
      ipc_->SchemaHasSectionKey(module_.c_str(), action, "channel")) {
    // The section keeps its plain name: the channel travels as its value.
    section_ = action;
    // This branch bypasses OpenSection, so it must clear the key list itself; otherwise an earlier
    // top-level "channel" would keep the key from being named here. On channel 2, an action
    // "reset" gives "reset ( channel ) " with the value 2.
    named_.clear();
    tmpl_ += section_ + " ( ";
    Int("channel", target_.channel);
    return Close();
  }
  return Text(action, "null");
}

IpcRequest& IpcRequest::NullAction(const char* action) {
  if (Failed()) return *this;
  // No result is checked between the steps, since after a refusal the following calls do nothing.
  Open("null");
  Text(action, "null");
  return Close();
}

int IpcRequest::Send(int32_t kind, int32_t timeout_ms, msgq* queue, const IpcSendOptions& options) {
  // An earlier refusal also leaves its section open, as Close then does nothing; testing result_
  // first keeps that code.
  if (result_ == 0 && !section_.empty()) Refuse(-1);  // a section left open
  if (result_ != 0) return result_;
  return ipc_->SendRequest(kind, tmpl_.c_str(), timeout_ms, first_module_.c_str(), queue, comm_id_, target_, options);
}

int IpcGetSections(HVWCOMMHLIPC* ipc, const char* module, std::initializer_list<const char*> sections,
                   int32_t timeout_ms, msgq* queue, const IpcRequestTarget& target, const IpcSendOptions& options) {
  IpcRequest r(ipc, module, target);
  // The loop needs no early exit: after a refused section the others are ignored and Send returns
  // the code.
  for (const char* section : sections) r.Section(section);
  return r.Send(kIpcKindGet, timeout_ms, queue, options);
}
