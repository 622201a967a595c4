// IpcRequest: one device request as a request method of HVWCOMMHLIPC builds it.
// It takes a new comm id, stores each value through the engine's schema-checked
// setters and writes the request template from the same calls, so the template
// names exactly the keys that were stored (and what the method names without a
// value). The first refused value is kept: later calls do nothing and Send
// returns that code without sending anything. A per-channel section is named
// "chn<N>_<section>" where the module has that copy (the dispatcher expands
// templates by the same rule). One object per call, on the caller's thread.
//
//   IpcRequest r(this, "image", target);
//   r.Open("switch").IntIfGiven("flip_type", flip).IntIfGiven("rotate_type", rotate).Close();
//   return r.Send(kIpcKindSet, kIpcTimeoutMs, queue);
//
// Forms: Section("hd_info") names a whole section (gets); Open/Close list keys;
// values outside Open/Close are top-level keys of the current module; Module()
// starts the part of a further module; Instances() ends a part with row numbers
// (deletes); Action()/NullAction() write the two action forms.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "devicemodel/hvwcommhlipc.h"

struct msgq;

class IpcRequest {
 public:
  // A request for module (the first module of the template) to target.
  IpcRequest(HVWCOMMHLIPC* ipc, const char* module, const IpcRequestTarget& target);
  IpcRequest(const IpcRequest&) = delete;
  IpcRequest& operator=(const IpcRequest&) = delete;

  int32_t comm_id() const { return comm_id_; }
  // 0, or the first refusal (a setter's negative code, -1 for a misuse).
  int result() const { return result_; }
  const std::string& tmpl() const { return tmpl_; }
  // The name a section of the current module takes for the target's channel;
  // "" for a per-channel section the module lacks for that channel (naming it
  // in the request refuses the request: nothing is sent).
  std::string ChannelSection(const char* section) const;

  // The sections named from now on hold the target channel's own data: on a
  // camera channel 2 and up they must exist as that channel's copy, even in a
  // module that keeps no per-channel copies (else the request is refused).
  // Without it, a section the module keeps without copies goes by its name.
  IpcRequest& PerChannel();
  // From now on a value the engine refuses is logged and left out of the
  // request (not named) instead of refusing the whole request.
  IpcRequest& SkipRefused();

  // ---- names without values ----
  IpcRequest& Section(const char* section);  // the whole section (its channel name)
  IpcRequest& Key(const char* key);          // a key, top-level or of the open section
  IpcRequest& Open(const char* section);     // "<channel name> ( "
  // Like Open, but the template names the section alone: the engine then sends
  // every key stored under it. The engine keeps at most 32 listed keys per
  // module, so sets of many sections name them this way.
  IpcRequest& OpenWhole(const char* section);
  IpcRequest& Close();  // ")"
  // "<section> : <row> <row> ..."; nothing may follow in this module's part.
  IpcRequest& Instances(const char* section, const int32_t* rows, int32_t count);
  IpcRequest& Module(const char* module);  // "[<module> ": what follows belongs to it

  // ---- values, stored under the open section (top-level when none) and named ----
  IpcRequest& Int(const char* key, int32_t value);
  IpcRequest& IntIfGiven(const char* key, int32_t value);  // negative: not given
  IpcRequest& Long(const char* key, int64_t value);
  IpcRequest& Text(const char* key, const char* value);         // null: refused
  IpcRequest& TextIfGiven(const char* key, const char* value);  // null: not given
  IpcRequest& Float(const char* key, double value);             // -65535.0: not given
  // Row `index` of a table section, or element `index` of a list key; the key is
  // named once however many indexes are stored.
  IpcRequest& IntAt(const char* key, int32_t index, int32_t value);
  IpcRequest& TextAt(const char* key, int32_t index, const char* value);
  IpcRequest& LongAt(const char* key, int32_t index, int64_t value);

  // ---- actions ----
  // On channel 2 and above of a camera, when the module has a section of the
  // action's name with a "channel" key: that section with the channel; else the
  // top-level action key holding "null".
  IpcRequest& Action(const char* action);
  // "null ( <action> )" with the action key holding "null".
  IpcRequest& NullAction(const char* action);

  // Hands the request to the dispatcher: the comm id to read the reply with, or
  // the first refusal (nothing is sent then) or the dispatcher's -1.
  int Send(int32_t kind, int32_t timeout_ms, msgq* queue, const IpcSendOptions& options = IpcSendOptions());

 private:
  enum ValueKind { kInt, kLong, kText };
  IpcRequest& OpenSection(const char* section, bool whole);
  std::string ChannelSectionOrRefuse(const char* section);
  IpcRequest& Store(const char* key, int32_t index, ValueKind kind, int64_t number, const char* text);
  void Name(const std::string& word);
  bool Failed() const { return result_ != 0; }
  void Refuse(int code);

  HVWCOMMHLIPC* ipc_;
  IpcRequestTarget target_;
  std::string first_module_;
  std::string module_;              // the module values go to now
  std::string section_;             // the open section ("" when none)
  std::vector<std::string> named_;  // keys named in the open section or at top level
  bool whole_ = false;              // the open section is named alone (OpenWhole)
  bool per_channel_ = false;        // PerChannel() was called
  bool skip_refused_ = false;       // SkipRefused() was called
  std::string tmpl_;
  int32_t comm_id_;
  int result_ = 0;
};

// A get of whole sections of one module (each by its name for the target's
// channel): the comm id, or the dispatcher's -1.
int IpcGetSections(HVWCOMMHLIPC* ipc, const char* module, std::initializer_list<const char*> sections,
                   int32_t timeout_ms, msgq* queue, const IpcRequestTarget& target,
                   const IpcSendOptions& options = IpcSendOptions());
