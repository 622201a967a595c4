// The reply value stores of every live request engine, so the values of one
// comm id can be freed by its id alone once the task that sent it has read what
// it needs: comm ids are unique in the process, the engine that holds them is
// not known to the task. Thread-safe: one process-wide lock, taken before a
// store's own (never the other way round). The stores are owned by their engines.
#pragma once
#include <cstdint>

class CommValuePage;

void comm_reply_stores_add(CommValuePage* store);
// Returns once no release can still be inside the store.
void comm_reply_stores_remove(CommValuePage* store);
// Frees every value stored under comm_id, in whichever engine holds them. 0.
int comm_reply_stores_release(int32_t comm_id);
