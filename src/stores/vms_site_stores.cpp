/*
 * Keeps site and region records in lists guarded by one mutex per store, and hands callers copies
 * instead of pointers into those lists. The copy methods take the lock themselves and go through
 * CopyValid, which passes over records whose valid is not 1. Merge takes no lock and the project
 * clears take it only on request, so a writer can hold it once around several changes. A region
 * that a reply leaves out stays in its list with valid 0 and just drops out of later copies.
 */
#include "stores/vms_site_stores.h"

#include <cstring>

#include "stores/internal/stores_log.h"

namespace {

// The list's records with a lock already held; lock 1 takes it around.
template <class Store, class Fn>
void Locked(Store* store, int lock, Fn fn) {
  if (lock) store->Lock();
  // With lock 0 nothing is released afterwards either, so the caller's own hold lasts beyond this
  // call.
  fn();
  if (lock) store->Unlock();
}

void ClearList(IPCPROJECTLIST* list) {
  list->deleteAllItems();
  // The forest copies hand over the whole map and recorder list, so entries left here would reach
  // callers alongside an emptied site list.
  list->cameras.clear();
  list->recorders.clear();
}

}  // namespace

IPCAppProject_s* IPCPROJECTLIST::FindById(int64_t id, int32_t* index) const {
  for (int32_t i = 0; i < count(); ++i) {
    IPCAppProject_s* p = get(i);
    if (p != nullptr && p->id == id) {
      // Written only on a match; after a miss the caller's index keeps its old value. The pointer
      // returned is the list's own record, so it is usable only as long as that record stays
      // listed.
      if (index != nullptr) *index = i;
      return p;
    }
  }
  return nullptr;
}

IPCProjectListContext::IPCProjectListContext() {
  hvwlog_print(kStoresLogModule, HVLOG_INFO, "IPCAppContext:: ******** SetupProjectListContext ********\n");
  sem_create_mutex(&lock_);
}

IPCProjectListContext::~IPCProjectListContext() {
  hvwlog_print(kStoresLogModule, HVLOG_INFO, "IPCAppContext:: ######## CleanupProjectListContext ########\n");
  sem_close(&lock_);
}

void IPCProjectListContext::ClearRootProjects(int lock) {
  Locked(this, lock, [&] { ClearList(&roots_); });
}
void IPCProjectListContext::ClearChildrenProjects(int lock) {
  Locked(this, lock, [&] { ClearList(&children_); });
}
void IPCProjectListContext::ClearProjectForest(int lock) {
  Locked(this, lock, [&] { ClearList(&forest_); });
}
void IPCProjectListContext::ClearSiteForest(int lock) {
  Locked(this, lock, [&] { ClearList(&site_forest_); });
}

int32_t IPCProjectListContext::CopyValid(const IPCPROJECTLIST& from, IPCPROJECTLIST* target) {
  // The count before the copy: the target may be the list itself.
  const int32_t n = from.count();
  // If target is the list itself and holds 3 valid records, this adds 3 and ends at 6; testing
  // from.count() on each turn would chase its own additions.
  for (int32_t i = 0; i < n; ++i) {
    const IPCAppProject_s* p = from.get(i);
    if (p == nullptr || p->valid != 1) continue;
    if (target->addCopy(*p) != 0) {
      stores_log_error("IPCProjectListContext:: no memory for a site copy\n");
      break;
    }
  }
  // This is the target's total, not the number copied: 2 records already there plus 3 valid ones
  // give 5. After a memory failure the copies made so far stay in the target.
  return target->count();
}

int32_t IPCProjectListContext::CopyRootProjects(IPCPROJECTLIST* target) {
  if (target == nullptr) return 0;
  SemGuard guard(&lock_);
  return CopyValid(roots_, target);
}

int32_t IPCProjectListContext::CopyChildrenProjects(IPCPROJECTLIST* target) {
  if (target == nullptr) return 0;
  SemGuard guard(&lock_);
  return CopyValid(children_, target);
}

int32_t IPCProjectListContext::CopyProjectForest(IPCPROJECTLIST* target) {
  if (target == nullptr) return 0;
  SemGuard guard(&lock_);
  const int32_t n = CopyValid(forest_, target);
  if (target != &forest_) {
    // Sites are appended, but these two assignments replace what the target held. The whole map is
    // taken, including cameras under sites that CopyValid skipped.
    target->cameras = forest_.cameras;
    target->recorders = forest_.recorders;
  }
  return n;
}

int32_t IPCProjectListContext::CopySiteForest(IPCPROJECTLIST* target) {
  if (target == nullptr) return 0;
  SemGuard guard(&lock_);
  const int32_t n = CopyValid(site_forest_, target);
  // The target's recorders are left as they were.
  if (target != &site_forest_) target->cameras = site_forest_.cameras;
  return n;
}

IPCAppRegion_s* IPCREGIONLIST::FindById(int32_t regionId, int32_t* index) const {
  for (int32_t i = 0; i < count(); ++i) {
    IPCAppRegion_s* r = get(i);
    if (r != nullptr && r->regionId == regionId) {
      if (index != nullptr) *index = i;
      return r;
    }
  }
  return nullptr;
}

IPCRegionListContext::IPCRegionListContext() {
  hvwlog_print(kStoresLogModule, HVLOG_INFO, "IPCAppContext:: ******** SetupRegionListContext ********\n");
  sem_create_mutex(&lock_);
}

IPCRegionListContext::~IPCRegionListContext() {
  hvwlog_print(kStoresLogModule, HVLOG_INFO, "IPCAppContext:: ######## CleanupRegionListContext ########\n");
  sem_close(&lock_);
}

// With ids 5 and 7 listed and a reply of 7 and 9, record 5 ends with valid 0, record 7 is updated
// in place and 9 is appended.
void IPCRegionListContext::Merge(IPCREGIONLIST* list, const IPCAppRegion_s* regions, int32_t count) {
  if (list == nullptr) return;
  const int32_t before = list->count();
  for (int32_t i = 0; i < before; ++i) {
    if (list->get(i) != nullptr) list->get(i)->valid = 0;
  }
  for (int32_t k = 0; k < count; ++k) {
    const IPCAppRegion_s& region = regions[k];
    IPCAppRegion_s* target = nullptr;
    // Only the records from before this reply are matched: a reply that names
    // a region twice keeps both entries, as the cloud sent them.
    for (int32_t i = 0; i < before && target == nullptr; ++i) {
      IPCAppRegion_s* r = list->get(i);
      if (r != nullptr && r->regionId == region.regionId) target = r;
    }
    if (target == nullptr) {
      if (list->addCopy(region) != 0) {
        stores_log_error("IPCRegionListContext:: no memory for region %d\n", region.regionId);
        // Regions of the reply not reached yet are not merged, and their old records stay at valid
        // 0, so copies show only the part done so far.
        return;
      }
      target = list->last();
    } else {
      // The leading text is kept as it was; the reply never carries it.
      target->hasChildren = region.hasChildren;
      target->levelOrder = region.levelOrder;
      target->parentId = region.parentId;
      target->projectId = region.projectId;
      target->regionLevel = region.regionLevel;
      // Both arrays have the same fixed size, so the terminator comes along with the name. The
      // regionId needs no copy, since the match was made on it.
      std::memcpy(target->regionName, region.regionName, sizeof target->regionName);
    }
    // Needed for appended records too: addCopy starts from the incoming record, whose own valid
    // may be 0.
    target->valid = 1;
  }
}

int32_t IPCRegionListContext::CopyValid(const IPCREGIONLIST& from, IPCREGIONLIST* target) {
  const int32_t n = from.count();
  for (int32_t i = 0; i < n; ++i) {
    const IPCAppRegion_s* r = from.get(i);
    if (r == nullptr || r->valid != 1) continue;
    if (target->addCopy(*r) != 0) {
      stores_log_error("IPCRegionListContext:: no memory for a region copy\n");
      break;
    }
  }
  return target->count();
}

int32_t IPCRegionListContext::CopyRootRegions(IPCREGIONLIST* target) {
  if (target == nullptr) return 0;
  SemGuard guard(&lock_);
  return CopyValid(roots_, target);
}

int32_t IPCRegionListContext::CopyChildrenRegions(IPCREGIONLIST* target) {
  if (target == nullptr) return 0;
  SemGuard guard(&lock_);
  return CopyValid(children_, target);
}

// Takes the lock itself and has no variant for a caller that already holds it. Both lists are
// emptied under one hold, so no copy can run between the two.
void IPCRegionListContext::Clear() {
  SemGuard guard(&lock_);
  roots_.deleteAllItems();
  children_.deleteAllItems();
}
