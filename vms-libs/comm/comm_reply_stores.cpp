/*
 * Keeps one process-wide list of value stores so that a single call can drop a comm id's values
 * from each listed store. The list holds plain pointers, so a store has to be removed before it is
 * destroyed.
 */
#include "comm/internal/comm_reply_stores.h"

#include <vector>

#include "comm/internal/comm_value_store.h"
#include "platform/mutex.h"
#include "util/sem.h"

namespace {

struct ReplyStores {
  plat::Mutex lock;
  std::vector<CommValuePage*> stores;  // guarded by lock
};

// Never destroyed: engines may outlive static destruction at process exit.
ReplyStores& Stores() {
  static ReplyStores* all = new ReplyStores;
  return *all;
}

}  // namespace

void comm_reply_stores_add(CommValuePage* store) {
  ReplyStores& all = Stores();
  SemGuard g(&all.lock);
  all.stores.push_back(store);
}

void comm_reply_stores_remove(CommValuePage* store) {
  ReplyStores& all = Stores();
  SemGuard g(&all.lock);
  for (size_t i = 0; i < all.stores.size(); ++i) {
    if (all.stores[i] != store) continue;
    // Order carries no meaning here, so the last pointer fills the gap.
    all.stores[i] = all.stores.back();
    all.stores.pop_back();
    return;
  }
}

int comm_reply_stores_release(int32_t comm_id) {
  // Ids of zero or below count as nothing to release.
  if (comm_id <= 0) return 0;
  ReplyStores& all = Stores();
  SemGuard g(&all.lock);
  for (CommValuePage* store : all.stores) store->DeleteCommValues(comm_id);
  return 0;
}
