// CSClientAA: orders, invoices, invoice titles and delivery addresses. Every
// operation takes the store lock, so a reader on another thread never sees a
// list mid-change; product types unknown to the ranges are asked before the
// lock is taken. Lock: the store lock, then the product-name lock.
#include "cloudtasks/csclientaa.h"

#include <cstring>
#include <vector>

#include "util/bounded_copy.h"

namespace {

// A null order_id matches nothing, so lookups given null end as not found and UpdateOrderState
// passes over null entries. Only order_id is tested; the stored order must be non-null.
bool SameOrder(const HvWCloudServiceOrderInfo_s* o, const char* order_id) {
  return order_id != nullptr && std::strcmp(o->orderId, order_id) == 0;
}

// Neither the pointer nor its length is checked here: items must hold count entries, which callers
// ensure by refusing null first. A count below 1 adds nothing and gives 0.
template <typename T>
int AppendAll(HvArrayList<T>* list, const T* items, int32_t count) {
  int r = 0;
  for (int32_t i = 0; i < count; ++i) r = list->addCopy(items[i]);
  return r;
}

// Empties out, makes room for the count and appends copies; the count.
template <typename T>
int CopyInto(HvArrayList<T>* out, const HvArrayList<T>& from) {
  // out must not be the stored list itself, because emptying it first would also empty the source.
  out->deleteAllItems();
  if (from.count() > 0) out->ensureCapacity(from.count());
  for (int32_t i = 0; i < from.count(); ++i) out->addCopy(*from.get(i));
  return from.count();
}

// Copies the payment fields alone, so the stored order keeps its state, items and position in the
// list.
void ApplyPaymentTo(HvWCloudServiceOrderInfo_s* to, const HvWCloudServiceOrderInfo_s& from) {
  to->payment = from.payment;
  to->payType = from.payType;
}

}  // namespace

// ---------------------------------------------------------------- delivery addresses

int CSClientAA::SetDeliveries(const HvWCloudServiceDelivery_s* deliveries, int32_t count, int32_t mode) {
  // Mode 0 merges by id, while other modes replace the whole list. The lock comes before the
  // argument checks because even a null reply can change the list.
  SemGuard guard(&lock_);
  if (deliveries == nullptr) {
    // A reply without entries empties the stored addresses.
    if (mode == 1) deliveries_.deleteAllItems();
    return -1;
  }
  // A non-null array with no entries leaves the stored addresses as they are in every mode; of the
  // failing inputs, only null with mode 1 empties them.
  if (count < 1) return -1;
  if (mode != 0) {
    deliveries_.deleteAllItems();
    AppendAll(&deliveries_, deliveries, count);
    return 0;
  }
  // Merge by id: with 3 and 5 stored, incoming 5 and 9 overwrite 5 in place and append 9, giving
  // 3, 5, 9. The count is read again for each record, so an id repeated in the input overwrites
  // its own earlier copy instead of being stored twice.
  for (int32_t k = 0; k < count; ++k) {
    bool merged = false;
    for (int32_t i = 0; i < deliveries_.count() && !merged; ++i) {
      if (deliveries_.get(i)->id == deliveries[k].id) {
        *deliveries_.get(i) = deliveries[k];
        merged = true;
      }
    }
    if (!merged) deliveries_.addCopy(deliveries[k]);
  }
  return 0;
}

// Removes the first entry with the id and stops, as the indexes behind it have shifted. An unknown
// id is no error: the result is 0 either way.
int CSClientAA::DeleteDelivery(int32_t id) {
  SemGuard guard(&lock_);
  for (int32_t i = 0; i < deliveries_.count(); ++i) {
    if (deliveries_.get(i)->id == id) {
      deliveries_.removeAt(i);
      break;
    }
  }
  return 0;
}

// Hands out a copy made under the lock, so the caller can use it after later changes to the list.
// On -1, out is untouched.
int CSClientAA::FindDelivery(int32_t id, HvWCloudServiceDelivery_s* out) {
  if (out == nullptr) return -1;
  SemGuard guard(&lock_);
  for (int32_t i = 0; i < deliveries_.count(); ++i) {
    if (deliveries_.get(i)->id == id) {
      *out = *deliveries_.get(i);
      return 0;
    }
  }
  return -1;
}

// An empty store counts as success here: out is emptied and the result is 0. CopyLatestInvoices
// and CopyInvoiceTitles instead return -1 and leave out alone.
int CSClientAA::CopyDeliveries(HvArrayList<HvWCloudServiceDelivery_s>* out) {
  if (out == nullptr) return -1;
  SemGuard guard(&lock_);
  CopyInto(out, deliveries_);
  return 0;
}

// ---------------------------------------------------------------- invoices

int CSClientAA::SetInvoices(const HvWCloudServiceInvoice_s* invoices, int32_t count, int clear) {
  // Checked before clear is looked at, so an empty reply keeps the stored invoices even when clear
  // is set.
  if (invoices == nullptr || count < 1) return -1;
  SemGuard guard(&lock_);
  if (clear) invoices_.deleteAllItems();
  // Invoices are appended without comparing order ids. If two carry the same orderId,
  // CopyInvoicesOfOrders finds the earlier one.
  AppendAll(&invoices_, invoices, count);
  return 0;
}

// Fills a list separate from invoices_, under the same rules. CopyLatestInvoices reads this one;
// GetLastInvoice and CopyInvoicesOfOrders do not.
int CSClientAA::SetLatestInvoices(const HvWCloudServiceInvoice_s* invoices, int32_t count, int clear) {
  if (invoices == nullptr || count < 1) return -1;
  SemGuard guard(&lock_);
  if (clear) latest_invoices_.deleteAllItems();
  AppendAll(&latest_invoices_, invoices, count);
  return 0;
}

// Only ever appends, with no clear flag and no check for duplicates. A caller that reloads the
// titles has to call ClearInvoiceTitles first, or the old ones stay in front of the new.
int CSClientAA::AddInvoiceTitles(const HvWCloudServiceInvoice_s* titles, int32_t count) {
  if (titles == nullptr || count < 1) return -1;
  SemGuard guard(&lock_);
  AppendAll(&invoice_titles_, titles, count);
  return 0;
}

void CSClientAA::ClearInvoiceTitles() {
  SemGuard guard(&lock_);
  invoice_titles_.deleteAllItems();
}

// The result follows the order of order_ids, not of the store: asking for B, A yields B's invoice,
// then A's. At most one invoice is copied per id, and null or unknown ids are skipped, so the
// returned number can be below count or even 0. Whatever out held before is dropped.
int CSClientAA::CopyInvoicesOfOrders(const char* const* order_ids, int32_t count,
                                     HvArrayList<HvWCloudServiceInvoice_s>* out) {
  if (order_ids == nullptr || out == nullptr || count < 1) return -1;
  SemGuard guard(&lock_);
  out->deleteAllItems();
  out->ensureCapacity(count);
  int copied = 0;
  for (int32_t k = 0; k < count; ++k) {
    if (order_ids[k] == nullptr) continue;
    for (int32_t i = 0; i < invoices_.count(); ++i) {
      if (std::strcmp(invoices_.get(i)->orderId, order_ids[k]) == 0) {
        if (out->addCopy(*invoices_.get(i)) == 0) ++copied;
        break;
      }
    }
  }
  return copied;
}

// Last means last in list order, which is the most recently appended invoice; no date is compared.
int CSClientAA::GetLastInvoice(HvWCloudServiceInvoice_s* out) {
  if (out == nullptr) return -1;
  SemGuard guard(&lock_);
  if (invoices_.count() == 0) return -1;
  *out = *invoices_.last();
  return 0;
}

// On success this returns the number of invoices, at least 1, rather than 0.
int CSClientAA::CopyLatestInvoices(HvArrayList<HvWCloudServiceInvoice_s>* out) {
  if (out == nullptr) return -1;
  SemGuard guard(&lock_);
  if (latest_invoices_.count() == 0) return -1;
  return CopyInto(out, latest_invoices_);
}

int CSClientAA::CopyInvoiceTitles(HvArrayList<HvWCloudServiceInvoice_s>* out) {
  if (out == nullptr) return -1;
  SemGuard guard(&lock_);
  if (invoice_titles_.count() == 0) return -1;
  return CopyInto(out, invoice_titles_);
}

// ---------------------------------------------------------------- orders

void CSClientAA::FillProductTypes(HvWCloudServiceOrderInfo_s* order) {
  if (order == nullptr) return;
  // Clamps the reported number to the array size, so an oversized itemCount cannot run past items;
  // a negative one skips the loop.
  const int32_t n = order->itemCount < ORDER_ITEMS_MAX ? order->itemCount : ORDER_ITEMS_MAX;
  for (int32_t i = 0; i < n; ++i) {
    HvWCloudServiceOrderItem_s& item = order->items[i];
    const int32_t id = item.productId;
    // Both ends of each range belong to it: 62 is storage, 63 and 68 are sharing, 69 is storage
    // again. Ids outside 57 to 74, such as 75, are looked up with QueryProduct.
    if ((id >= 57 && id <= 62) || (id >= 69 && id <= 74)) {
      item.productType = CS_SERVICE_KIND_STORAGE;
    } else if (id >= 63 && id <= 68) {
      item.productType = CS_SERVICE_KIND_SHARING;
    } else {
      IPCCloudProduct_s product;
      // If the lookup fails, product is not read and the item keeps the type it came with.
      if (QueryProduct(id, &product) == 0) item.productType = product.type;
    }
  }
}

int CSClientAA::SetOrders(const HvWCloudServiceOrderInfo_s* orders, int32_t count) {
  if (orders == nullptr || count < 1) return -1;
  // A working copy takes the product types, because the caller's array is const and the lookups
  // must be over before the store lock is taken.
  std::vector<HvWCloudServiceOrderInfo_s> typed(orders, orders + count);
  for (HvWCloudServiceOrderInfo_s& o : typed) FillProductTypes(&o);
  SemGuard guard(&lock_);
  int r = -1;
  // A known order is removed and appended again, so it moves to the end: A, B, C with incoming B
  // becomes A, C, B. GetFirstOrder and GetLastOrderIdOfState depend on this order.
  for (const HvWCloudServiceOrderInfo_s& o : typed) {
    for (int32_t i = 0; i < orders_.count(); ++i) {
      if (SameOrder(orders_.get(i), o.orderId)) {
        orders_.removeAt(i);
        break;
      }
    }
    r = orders_.addCopy(o);
  }
  return r;
}

// Puts the order at the front, where GetFirstOrder finds it, without looking for an equal id. The
// list owns the copy once add returns 0; until then it must be deleted here.
int CSClientAA::AddOrder(const HvWCloudServiceOrderInfo_s* order) {
  if (order == nullptr) return -1;
  auto* copy = new (std::nothrow) HvWCloudServiceOrderInfo_s(*order);
  if (copy == nullptr) return -1;
  FillProductTypes(copy);
  SemGuard guard(&lock_);
  if (orders_.add(0, copy) != 0) {
    delete copy;
    return -1;
  }
  return 0;
}

// Unlike SetOrders, this overwrites a known order in place, so its position stays the same, and
// stores the product types as given.
int CSClientAA::UpsertOrder(const HvWCloudServiceOrderInfo_s* order) {
  if (order == nullptr) return -1;
  SemGuard guard(&lock_);
  for (int32_t i = 0; i < orders_.count(); ++i) {
    if (SameOrder(orders_.get(i), order->orderId)) {
      *orders_.get(i) = *order;
      return 0;
    }
  }
  return orders_.addCopy(*order);
}

// An unknown order id changes nothing and still returns 0.
int CSClientAA::ApplyPayment(const HvWCloudServiceOrderInfo_s* order) {
  if (order == nullptr) return -1;
  SemGuard guard(&lock_);
  for (int32_t i = 0; i < orders_.count(); ++i) {
    if (SameOrder(orders_.get(i), order->orderId)) {
      ApplyPaymentTo(orders_.get(i), *order);
      break;
    }
  }
  return 0;
}

// State 0 stands for every order. Matching indexes are collected first and removed together, since
// removing during the scan would shift the entries still to be visited.
int CSClientAA::DeleteOrdersOfState(int32_t state) {
  SemGuard guard(&lock_);
  std::vector<int32_t> doomed;
  for (int32_t i = 0; i < orders_.count(); ++i) {
    if (state == 0 || orders_.get(i)->orderState == state) doomed.push_back(i);
  }
  orders_.removeAll(doomed.data(), static_cast<int32_t>(doomed.size()));
  return 0;
}

// Sets the state of the listed orders, or removes them when the state is CS_ORDER_STATE_DELETED.
// Each stored order with a matching id is affected, as the scan does not stop at the first.
// Removal waits until both loops are done, so the collected indexes stay valid. A null id array
// changes nothing.
int CSClientAA::UpdateOrderState(int32_t state, const char* const* order_ids, int32_t count) {
  SemGuard guard(&lock_);
  std::vector<int32_t> doomed;
  for (int32_t k = 0; order_ids != nullptr && k < count; ++k) {
    for (int32_t i = 0; i < orders_.count(); ++i) {
      if (!SameOrder(orders_.get(i), order_ids[k])) continue;
      if (state == CS_ORDER_STATE_DELETED) {
        doomed.push_back(i);  // removeAll takes each index once
      } else {
        orders_.get(i)->orderState = state;
      }
    }
  }
  orders_.removeAll(doomed.data(), static_cast<int32_t>(doomed.size()));
  return 0;
}

// out needs room for a whole orderId field, whose size is the copy limit. The search runs from the
// end of the list. The result is 0 even without a match, so callers must test for an empty string.
int CSClientAA::GetLastOrderIdOfState(char* out, int32_t state) {
  if (out == nullptr) return -1;
  out[0] = '\0';
  SemGuard guard(&lock_);
  for (int32_t i = orders_.count() - 1; i >= 0; --i) {
    if (orders_.get(i)->orderState == state) {
      str_copy_bounded(out, sizeof orders_.get(i)->orderId, orders_.get(i)->orderId);
      break;
    }
  }
  return 0;
}

// Appends to out without emptying it, so results of several calls can be gathered. State 0 copies
// every order; -1 is also the answer when no order matched.
int CSClientAA::CopyOrders(HvArrayList<HvWCloudServiceOrderInfo_s>* out, int32_t state) {
  if (out == nullptr) return -1;
  SemGuard guard(&lock_);
  int r = -1;
  for (int32_t i = 0; i < orders_.count(); ++i) {
    if (state == 0 || orders_.get(i)->orderState == state) r = out->addCopy(*orders_.get(i));
  }
  return r;
}

int CSClientAA::GetFirstOrder(HvWCloudServiceOrderInfo_s* out) {
  if (out == nullptr) return -1;
  SemGuard guard(&lock_);
  if (orders_.count() == 0) return -1;
  *out = *orders_.first();
  return 0;
}

// A null order_id is accepted and simply not found.
int CSClientAA::FindOrder(const char* order_id, HvWCloudServiceOrderInfo_s* out) {
  if (out == nullptr) return -1;
  SemGuard guard(&lock_);
  for (int32_t i = 0; i < orders_.count(); ++i) {
    if (SameOrder(orders_.get(i), order_id)) {
      *out = *orders_.get(i);
      return 0;
    }
  }
  return -1;
}

int CSClientAA::GetOrderPayment(const char* order_id, IPCOrderPayment_s* out) {
  if (out == nullptr) return -1;
  SemGuard guard(&lock_);
  for (int32_t i = 0; i < orders_.count(); ++i) {
    if (SameOrder(orders_.get(i), order_id)) {
      *out = orders_.get(i)->payment;
      return 0;
    }
  }
  return -1;
}
