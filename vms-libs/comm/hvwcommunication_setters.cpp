// Typed setters of the request engine and its faces of the value checks
// (comm_value_check). A rejected value is never written to the log: only entry
// names and codes are.
#include "comm/hvwcommunication.h"

#include "comm/internal/comm_engine_parts.h"
#include "comm/internal/comm_method.h"
#include "comm/internal/comm_value_check.h"

#include <cstring>

#include "util/bounded_copy.h"
#include "util/hvwlog.h"

// ---- checks ----

int HVWCOMMUNICATION::CheckValueInt(int32_t v, const CommEntry* e) { return comm_check_int(v, e); }
// The check's code comes back unchanged. The setters treat only a negative code as a refusal,
// while PropertyText asks for a message on any code other than 0.
int HVWCOMMUNICATION::CheckValueLong(int64_t v, const CommEntry* e) { return comm_check_long(v, e); }
// A null value is passed on as it is: neither this face nor SetValueCharImpl tests for null first,
// so comm_check_char is the first to meet it.
int HVWCOMMUNICATION::CheckValueChar(const char* value, const CommEntry* e) { return comm_check_char(value, e); }

// ---- setters ----

int HVWCOMMUNICATION::SetValueIntImpl(int32_t commId, int32_t value, int32_t index, int32_t second, const char* key,
                                      const char* group, const char* comm) {
  // The steps run in a fixed order: build the tag, find its entry, match the type, check the
  // value, store it. Nothing reaches requestStore_ until the first four have passed, so a lookup
  // or type failure leaves the values set earlier for commId as they were.
  void* self = static_cast<void*>(this);
  CommValueTag tag;
  // A tag that cannot be built gives the same code as an unknown entry, but without a log line, so
  // callers cannot tell the two apart by the code.
  if (MakeTag(&tag, index, second, key, group, comm) != 0) return COMM_PROP_NOT_FOUND;
  // The entry is found through the tag, not through the names again. The same tag later keys the
  // stored value, so the entry checked and the place written always belong together.
  const CommEntry* e = EntryOfTag(tag);
  if (e == nullptr) {
    if (logLevel_ > 1)
      hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): Set value int entry not found, [%s][%s][%s] %d\n", self,
                   comm ? comm : "", group ? group : "", key ? key : "", index);
    return COMM_PROP_NOT_FOUND;
  }
  // Only C and M entries are turned away here. The number 5 for an L entry goes on and is widened
  // below; the same 5 for an M entry has to come through SetValueLongImpl.
  if (e->type == HVWCOMM_ENTRY_TYPE_C || e->type == HVWCOMM_ENTRY_TYPE_M) {
    if (logLevel_ > 1)
      hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): Set value int wrong type, [%s][%d] %d\n", self, e->name,
                   value, e->type);
    return COMM_PROP_WRONG_TYPE;
  }
  int code = CheckValueInt(value, e);
  if (code < 0) {
    // One refused value costs the request everything set so far: if three values were stored under
    // commId and the fourth is out of range, the store is told to delete them all. A caller must
    // set every value again, not just the bad one.
    requestStore_.DeleteCommValues(commId);
    if (logLevel_ > 1)
      hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): Set value int fail, [%s][%s] %d\n", self,
                   group ? group : "", e->name, value);
    return code;
  }
  // A long entry reads 64 bits when the request is written: keep the number whole.
  if (e->type == HVWCOMM_ENTRY_TYPE_L)
    requestStore_.SetLong(commId, value, tag);
  else
    requestStore_.SetInt(commId, value, tag);
  // Reached only with a code of 0 or above, so callers should test for a negative result rather
  // than for nonzero.
  return code;
}

// Follows the same steps as SetValueIntImpl, with a stricter type rule: text is accepted by C
// entries alone and is never converted to a number for the other types.
int HVWCOMMUNICATION::SetValueCharImpl(int32_t commId, const char* value, int32_t index, int32_t second,
                                       const char* key, const char* group, const char* comm) {
  void* self = static_cast<void*>(this);
  CommValueTag tag;
  if (MakeTag(&tag, index, second, key, group, comm) != 0) return COMM_PROP_NOT_FOUND;
  const CommEntry* e = EntryOfTag(tag);
  if (e == nullptr) {
    if (logLevel_ > 1)
      hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): Set value char entry not found, [%s][%s][%s] %d\n", self,
                   comm ? comm : "", group ? group : "", key ? key : "", index);
    return COMM_PROP_NOT_FOUND;
  }
  if (e->type != HVWCOMM_ENTRY_TYPE_C) {
    // The value is not logged: it may be a secret.
    if (logLevel_ > 1)
      hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): Set value char wrong type, [%s][%s] %d\n", self, e->name,
                   "***", e->type);
    // A type mismatch returns before the value check and so does not clear the request; the caller
    // may go on with the right setter under the same commId.
    return COMM_PROP_WRONG_TYPE;
  }
  int code = CheckValueChar(value, e);
  if (code < 0) {
    // As with numbers, refused text drops all values of commId, so a request is not sent with one
    // of its fields silently left out.
    requestStore_.DeleteCommValues(commId);
    if (logLevel_ > 1)
      hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): Set value string fail, [%s][%s] %s\n", self,
                   group ? group : "", e->name, "***");
    return code;
  }
  requestStore_.SetString(commId, value, tag);
  return code;
}

// The 64-bit counterpart of SetValueIntImpl, and the only setter that M entries accept. L entries
// can be filled from here or from the int setter.
int HVWCOMMUNICATION::SetValueLongImpl(int32_t commId, int64_t value, int32_t index, int32_t second, const char* key,
                                       const char* group, const char* comm) {
  void* self = static_cast<void*>(this);
  CommValueTag tag;
  if (MakeTag(&tag, index, second, key, group, comm) != 0) return COMM_PROP_NOT_FOUND;
  const CommEntry* e = EntryOfTag(tag);
  if (e == nullptr) {
    if (logLevel_ > 1)
      hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): Set value long entry not found, [%s][%s][%s] %d\n", self,
                   comm ? comm : "", group ? group : "", key ? key : "", index);
    return COMM_PROP_NOT_FOUND;
  }
  // The entry's type decides, not the size of the number: 5 would fit an int entry, yet it is
  // refused here because that entry is neither M nor L.
  if (e->type != HVWCOMM_ENTRY_TYPE_M && e->type != HVWCOMM_ENTRY_TYPE_L) {
    if (logLevel_ > 1)
      hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): Set value int wrong type, [%s][%lld] %d\n", self, e->name,
                   static_cast<long long>(value), e->type);
    return COMM_PROP_WRONG_TYPE;
  }
  int code = CheckValueLong(value, e);
  if (code < 0) {
    requestStore_.DeleteCommValues(commId);
    if (logLevel_ > 1)
      hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): Set value long fail, [%s][%s] %lld\n", self,
                   group ? group : "", e->name, static_cast<long long>(value));
    return code;
  }
  // An L entry ends in SetLong from both numeric setters, so whoever reads it back finds the same
  // 64-bit form whichever one the caller used.
  requestStore_.SetLong(commId, value, tag);
  return code;
}

// The public setters differ only in which parts of the tag they leave out: -1 stands for no index
// or no second index, and a null group for an entry outside any group. Index 0 is therefore a real
// index. Keep the two -1 arguments in this order, as index comes before second.
int HVWCOMMUNICATION::SetValueInt(int32_t id, int32_t v, const char* key, const char* comm) {
  return SetValueIntImpl(id, v, -1, -1, key, nullptr, comm);
}
int HVWCOMMUNICATION::SetValueIntByIndex(int32_t id, int32_t v, int32_t index, const char* key, const char* comm) {
  return SetValueIntImpl(id, v, index, -1, key, nullptr, comm);
}
int HVWCOMMUNICATION::SetValueIntInGroup(int32_t id, int32_t v, const char* key, const char* group, const char* comm) {
  return SetValueIntImpl(id, v, -1, -1, key, group, comm);
}
int HVWCOMMUNICATION::SetValueIntInGroupByIndex(int32_t id, int32_t v, int32_t index, const char* key,
                                                const char* group, const char* comm) {
  return SetValueIntImpl(id, v, index, -1, key, group, comm);
}
// The only int form that passes a second index; the other four fix it at -1.
int HVWCOMMUNICATION::SetValueIntInGroupBySubkey(int32_t id, int32_t v, int32_t index, int32_t second, const char* key,
                                                 const char* group, const char* comm) {
  return SetValueIntImpl(id, v, index, second, key, group, comm);
}
// The text setters mirror the int family argument for argument, so a change to the -1 and null
// conventions has to be made in all three families.
int HVWCOMMUNICATION::SetValueChar(int32_t id, const char* v, const char* key, const char* comm) {
  return SetValueCharImpl(id, v, -1, -1, key, nullptr, comm);
}
int HVWCOMMUNICATION::SetValueCharByIndex(int32_t id, const char* v, int32_t index, const char* key, const char* comm) {
  return SetValueCharImpl(id, v, index, -1, key, nullptr, comm);
}
int HVWCOMMUNICATION::SetValueCharInGroup(int32_t id, const char* v, const char* key, const char* group,
                                          const char* comm) {
  return SetValueCharImpl(id, v, -1, -1, key, group, comm);
}
int HVWCOMMUNICATION::SetValueCharInGroupByIndex(int32_t id, const char* v, int32_t index, const char* key,
                                                 const char* group, const char* comm) {
  return SetValueCharImpl(id, v, index, -1, key, group, comm);
}
int HVWCOMMUNICATION::SetValueCharInGroupBySubkey(int32_t id, const char* v, int32_t index, int32_t second,
                                                  const char* key, const char* group, const char* comm) {
  return SetValueCharImpl(id, v, index, second, key, group, comm);
}
// Takes the full 64-bit value through unshortened; calling SetValueInt with such a number would
// narrow it before any range check could see it.
int HVWCOMMUNICATION::SetValueLong(int32_t id, int64_t v, const char* key, const char* comm) {
  return SetValueLongImpl(id, v, -1, -1, key, nullptr, comm);
}
int HVWCOMMUNICATION::SetValueLongByIndex(int32_t id, int64_t v, int32_t index, const char* key, const char* comm) {
  return SetValueLongImpl(id, v, index, -1, key, nullptr, comm);
}
int HVWCOMMUNICATION::SetValueLongInGroup(int32_t id, int64_t v, const char* key, const char* group, const char* comm) {
  return SetValueLongImpl(id, v, -1, -1, key, group, comm);
}
int HVWCOMMUNICATION::SetValueLongInGroupByIndex(int32_t id, int64_t v, int32_t index, const char* key,
                                                 const char* group, const char* comm) {
  return SetValueLongImpl(id, v, index, -1, key, group, comm);
}
int HVWCOMMUNICATION::SetValueLongInGroupBySubkey(int32_t id, int64_t v, int32_t index, int32_t second, const char* key,
                                                  const char* group, const char* comm) {
  return SetValueLongImpl(id, v, index, second, key, group, comm);
}

// ---- checks without storing ----

int HVWCOMMUNICATION::PropertyText(int code, const char* key, const char* group, const char* comm, char* text,
                                   size_t cap) {
  // Lets a check be wrapped in a return statement: the code passes through untouched and the
  // message is only a side effect. With code 0, a null or zero-sized buffer, or no schema, text is
  // not written at all, so callers should read it only after a nonzero code.
  if (code != 0 && text != nullptr && cap > 0 && schema_ != nullptr) {
    // The group decides which lookup finds the message, and must match the lookup that found the
    // entry; the callers below pass null exactly when they used GetEntryByName.
    if (group != nullptr)
      schema_->GetPropertyErrorMessageInGroup(code, key, group, comm, text, cap);
    else
      schema_->GetPropertyErrorMessage(code, key, comm, text, cap);
  }
  return code;
}

// Checks a value by name without a commId, so unlike the setters a refusal here deletes nothing. A
// missing schema counts as an unknown entry.
int HVWCOMMUNICATION::CheckInt(int32_t v, const char* key, const char* comm, char* text, size_t cap) {
  const CommEntry* e = schema_ != nullptr ? schema_->GetEntryByName(key, comm) : nullptr;
  if (e == nullptr) return COMM_PROP_NOT_FOUND;
  return PropertyText(CheckValueInt(v, e), key, nullptr, comm, text, cap);
}
int HVWCOMMUNICATION::CheckIntInGroup(int32_t v, const char* key, const char* group, const char* comm, char* text,
                                      size_t cap) {
  const CommEntry* e = schema_ != nullptr ? schema_->GetGroupEntryByName(key, group, comm) : nullptr;
  // An unknown entry returns before PropertyText, so text keeps whatever the caller had in it.
  if (e == nullptr) return COMM_PROP_NOT_FOUND;
  return PropertyText(CheckValueInt(v, e), key, group, comm, text, cap);
}
int HVWCOMMUNICATION::CheckChar(const char* v, const char* key, const char* comm, char* text, size_t cap) {
  const CommEntry* e = schema_ != nullptr ? schema_->GetEntryByName(key, comm) : nullptr;
  if (e == nullptr) return COMM_PROP_NOT_FOUND;
  return PropertyText(CheckValueChar(v, e), key, nullptr, comm, text, cap);
}
// The entry comes from the group lookup, and the same group goes to PropertyText so that the
// message is sought where the entry was found.
int HVWCOMMUNICATION::CheckCharInGroup(const char* v, const char* key, const char* group, const char* comm, char* text,
                                       size_t cap) {
  const CommEntry* e = schema_ != nullptr ? schema_->GetGroupEntryByName(key, group, comm) : nullptr;
  if (e == nullptr) return COMM_PROP_NOT_FOUND;
  return PropertyText(CheckValueChar(v, e), key, group, comm, text, cap);
}
int HVWCOMMUNICATION::CheckLong(int64_t v, const char* key, const char* comm, char* text, size_t cap) {
  const CommEntry* e = schema_ != nullptr ? schema_->GetEntryByName(key, comm) : nullptr;
  if (e == nullptr) return COMM_PROP_NOT_FOUND;
  return PropertyText(CheckValueLong(v, e), key, nullptr, comm, text, cap);
}
// No index is taken by these checks: they test a value against the entry itself, whichever
// position it would later be stored at.
int HVWCOMMUNICATION::CheckLongInGroup(int64_t v, const char* key, const char* group, const char* comm, char* text,
                                       size_t cap) {
  const CommEntry* e = schema_ != nullptr ? schema_->GetGroupEntryByName(key, group, comm) : nullptr;
  if (e == nullptr) return COMM_PROP_NOT_FOUND;
  return PropertyText(CheckValueLong(v, e), key, group, comm, text, cap);
}
