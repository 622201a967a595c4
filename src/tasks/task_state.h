// The one way a stepped task changes the state of its state machine. Each
// machine names its states in an enum of int32_t and, beside the enum, gives
// StateName(<enum>) the name of each; ChangeState writes the new state into
// the machine's field and, when it differs from the old one, logs both by name
// and number at detail level. Runs on the thread that steps the task; the
// field belongs to the caller.
#pragma once
#include <cstdint>

#include "util/hvwlog.h"

// Whose state changes, as the log line names it: "<machine>:: <what> <id> state ...",
// in the log module of the caller's library.
struct StateOwner {
  int module;
  const char* machine;
  const char* what;
  int64_t id;
};

// name_of(int32_t) gives the name of a state of the field (for machines whose
// names depend on more than the number).
template <class State, class NameOf>
void ChangeState(int32_t* field, State next, NameOf name_of, const StateOwner& owner) {
  const int32_t old = *field;
  const int32_t now = static_cast<int32_t>(next);
  if (old == now) return;
  *field = now;
  hvwlog_print(owner.module, HVLOG_DETAIL, "%s:: %s %lld state %s (%d) -> %s (%d)\n", owner.machine, owner.what,
               static_cast<long long>(owner.id), name_of(old), static_cast<int>(old), name_of(now),
               static_cast<int>(now));
}

// The names are the machine's StateName(State).
template <class State>
void ChangeState(int32_t* field, State next, const StateOwner& owner) {
  ChangeState(
      field, next, [](int32_t state) { return StateName(static_cast<State>(state)); }, owner);
}
