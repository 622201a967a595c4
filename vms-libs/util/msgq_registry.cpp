// The registry of 64 queue slots: small numbers that address queues.
#include "util/msgq.h"

namespace {

// Bounds check shared by the lookup and the forwarding calls. A null registry, an index outside
// the table and an empty slot all give null, so those callers cannot tell them apart.
msgq* registry_slot(int index, msgq_registry* registry) {
  if (!registry || index < 0 || index >= MSGQ_REGISTRY_SLOTS) return nullptr;
  return registry->queues[index];
}

}  // namespace

// The lowest free slot wins. Duplicates are not looked for: a queue added twice takes two slots.
// Search and store are separate steps without a lock, so threads sharing a registry must serialise
// their adds.
int msgq_registry_add(msgq* queue, msgq_registry* registry) {
  if (!queue || !registry) return MSGQ_ERR_ARGS;
  for (int i = 0; i < MSGQ_REGISTRY_SLOTS; ++i) {
    if (!registry->queues[i]) {
      registry->queues[i] = queue;
      return i;
    }
  }
  return MSGQ_ERR_ARGS;
}

// An occupied slot is refused even when it already holds this same queue. Success returns the
// index, so 0 is a valid result.
int msgq_registry_put(msgq* queue, int index, msgq_registry* registry) {
  if (!queue || !registry || index < 0 || index >= MSGQ_REGISTRY_SLOTS) return MSGQ_ERR_ARGS;
  if (registry->queues[index]) return MSGQ_ERR_ARGS;
  registry->queues[index] = queue;
  return index;
}

msgq* msgq_registry_get(int index, msgq_registry* registry) { return registry_slot(index, registry); }

int msgq_registry_post(const HVMESSAGE* msg, int index, msgq_registry* registry) {
  msgq* q = registry_slot(index, registry);
  return q ? msgq_post(msg, q) : MSGQ_ERR_NO_QUEUE;
}

int msgq_registry_take(HVMESSAGE* dst, int index, msgq_registry* registry) {
  msgq* q = registry_slot(index, registry);
  return q ? msgq_take(dst, q) : MSGQ_ERR_NO_QUEUE;
}

int msgq_registry_fetch(HVMESSAGE* dst, int take, int index, msgq_registry* registry) {
  msgq* q = registry_slot(index, registry);
  return q ? msgq_fetch(dst, take, q) : MSGQ_ERR_NO_QUEUE;
}
