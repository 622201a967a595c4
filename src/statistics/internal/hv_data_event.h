// The tracked items of usage statistics: an event record (one finished or
// one-shot event, what the cache stores and the upload sends) and a phase of an
// open event. Items are values owned by whoever holds them; open events hold
// them through shared references (hv_data_event_generator.h). Not thread-safe
// by themselves.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include <cjson/cJSON.h>

// Parameters of an event or a phase, in ascending byte order of their keys.
typedef std::map<std::string, std::string> HvDataParams;

class HvDataEvent {
 public:
  explicit HvDataEvent(std::string name) : name_(std::move(name)) {}
  virtual ~HvDataEvent() = default;
  // A new object describing the item; the caller owns it (cJSON_Delete).
  virtual cJSON* ToJson() const = 0;
  // Copies every field into other when it has this item's dynamic type.
  virtual bool CopyTo(HvDataEvent* other) const = 0;
  // The same dynamic type and the same identity fields.
  virtual bool Equals(const HvDataEvent* other) const = 0;

  const std::string& GetName() const { return name_; }

 protected:
  std::string name_;
};

// One event; its name is the eid. dty is "core", "common" or "exception".
class HvDataEventRecord : public HvDataEvent {
 public:
  // The empty record (the target of an event's end, or of a copy).
  HvDataEventRecord() : HvDataEvent("") {}
  // Takes the time and the module's current PVI; usi is the MD5 hex of user
  // (of "" for null); ep is the flat parameter object when params holds any.
  HvDataEventRecord(const char* name, const char* user, const char* type, const char* path, const HvDataParams* params,
                    uint32_t id);

  cJSON* ToJson() const override;
  bool CopyTo(HvDataEvent* other) const override;
  // Same eid, ct and id.
  bool Equals(const HvDataEvent* other) const override;

  const std::string& GetEid() const { return name_; }
  const std::string& GetUsi() const { return usi_; }
  const std::string& GetEp() const { return ep_; }
  const std::string& GetPath() const { return path_; }
  const std::string& GetPvi() const { return pvi_; }
  const std::string& GetDty() const { return dty_; }
  uint64_t GetCt() const { return ct_; }
  uint32_t GetId() const { return id_; }
  // The cache's row key: "<id>:<eid>-<ct>".
  std::string RowId() const;

  void SetEid(std::string eid) { name_ = std::move(eid); }
  void SetUsi(std::string usi) { usi_ = std::move(usi); }
  void SetEp(std::string ep) { ep_ = std::move(ep); }
  void SetPath(std::string path) { path_ = std::move(path); }
  void SetPvi(std::string pvi) { pvi_ = std::move(pvi); }
  void SetDty(std::string dty) { dty_ = std::move(dty); }
  void SetCt(uint64_t ct) { ct_ = ct; }
  void SetId(uint32_t id) { id_ = id; }

 private:
  std::string usi_;
  std::string ep_;  // unformatted JSON text, empty when there is none
  std::string path_;
  std::string pvi_;
  std::string dty_;
  uint64_t ct_ = 0;  // milliseconds since 1970, local wall clock
  uint32_t id_ = 0;  // 0 for one-shot records
};

// One phase of an open event; its name is sn. Extra parameters sit flat beside
// the fixed members (a key equal to one of them gives a second member).
class HvDataEventPhase : public HvDataEvent {
 public:
  HvDataEventPhase() : HvDataEvent("") {}
  HvDataEventPhase(const char* name, uint64_t duration_ms, int32_t ec, const char* clip, const HvDataParams* params);

  cJSON* ToJson() const override;
  bool CopyTo(HvDataEvent* other) const override;
  // Same sn.
  bool Equals(const HvDataEvent* other) const override;

 private:
  uint64_t dt_ = 0;
  int32_t ec_ = 0;
  std::string clip_;
  HvDataParams params_;
};

// The parameters as one object of string members, in key order.
cJSON* HvDataParamsToJson(const HvDataParams& params);
