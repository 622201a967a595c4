// The VMS site and region stores the context keeps: IPCProjectListContext (top
// sites, the children of one site, the site forest with its cameras and
// recorders, the site-and-camera tree) and IPCRegionListContext (top regions of
// a project, the children of one region). The VMS tasks write them on the task
// executor thread; callers copy them out on theirs. Each store has one lock
// that guards all of its lists; no other lock is taken while it is held.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "util/hv_array_list.h"
#include "util/sem.h"

enum {
  kVmsStoreTextLen = 128,
  kVmsRegionTextLen = 400,
};

// A camera under a site-forest node.
struct HvWVMSForestIpc_s {
  int64_t id = 0;
  int64_t parentId = 0;  // the reply's "pid"
  int32_t channel = 0;
  char name[kVmsStoreTextLen] = "";
  int32_t status = 0;
};

// A recorder of the site forest.
struct HvWVMSForestNvr_s {
  int64_t id = 0;
  char name[kVmsStoreTextLen] = "";
};

// A site; valid is 1 for a record a task wrote.
struct IPCAppProject_s {
  int64_t id = 0;
  int64_t parentId = 0;  // 0 for a top site
  int32_t level = 0;
  int32_t hasChildren = 0;
  int32_t hasDevices = 0;
  char name[kVmsStoreTextLen] = "";
  char role[kVmsStoreTextLen] = "";
  char timeZone[kVmsStoreTextLen] = "";
  int32_t deviceNum = 0;
  int32_t valid = 0;
};

typedef std::map<int64_t, std::vector<HvWVMSForestIpc_s>> VmsForestCameraMap;

// The owning list of sites; the camera map and the recorders are used by the
// two forest lists only.
class IPCPROJECTLIST : public HvArrayList<IPCAppProject_s> {
 public:
  ~IPCPROJECTLIST() override = default;
  // The first record with the id and its index (index may be null); null when none.
  IPCAppProject_s* FindById(int64_t id, int32_t* index) const;

  VmsForestCameraMap cameras;
  std::vector<HvWVMSForestNvr_s> recorders;
};

class IPCProjectListContext {
 public:
  IPCProjectListContext();
  ~IPCProjectListContext();
  IPCProjectListContext(const IPCProjectListContext&) = delete;
  IPCProjectListContext& operator=(const IPCProjectListContext&) = delete;

  void Lock() { sem_wait(&lock_); }
  void Unlock() { sem_release(&lock_); }

  // The lists themselves: only while the lock is held.
  IPCPROJECTLIST* GetRootProjects() { return &roots_; }
  IPCPROJECTLIST* GetChildrenProjects() { return &children_; }
  IPCPROJECTLIST* GetProjectForest() { return &forest_; }
  IPCPROJECTLIST* GetSiteForest() { return &site_forest_; }

  // Delete every record of the list (and the forests' camera map and recorders);
  // lock 0: the caller holds the lock.
  void ClearRootProjects(int lock);
  void ClearChildrenProjects(int lock);
  void ClearProjectForest(int lock);
  void ClearSiteForest(int lock);

  // Append a copy of every valid record to target (not emptied first); the
  // target's count afterwards. The forest copies also give the target the
  // camera map (and, for the project forest, the recorders) unless the target
  // is the store's own list. Null target: 0.
  int32_t CopyRootProjects(IPCPROJECTLIST* target);
  int32_t CopyChildrenProjects(IPCPROJECTLIST* target);
  int32_t CopyProjectForest(IPCPROJECTLIST* target);
  int32_t CopySiteForest(IPCPROJECTLIST* target);

 private:
  int32_t CopyValid(const IPCPROJECTLIST& from, IPCPROJECTLIST* target);

  HVSEM lock_ = nullptr;
  IPCPROJECTLIST roots_;        // lock_
  IPCPROJECTLIST children_;     // lock_
  IPCPROJECTLIST forest_;       // lock_
  IPCPROJECTLIST site_forest_;  // lock_
};

// A region; the leading text is never filled by the cloud replies.
struct IPCAppRegion_s {
  char text[kVmsRegionTextLen] = "";
  int32_t hasChildren = 0;
  int32_t levelOrder = 0;
  int32_t parentId = 0;
  int32_t projectId = 0;
  int32_t regionId = 0;
  int32_t regionLevel = 0;
  char regionName[kVmsStoreTextLen] = "";
  int32_t valid = 0;
};

class IPCREGIONLIST : public HvArrayList<IPCAppRegion_s> {
 public:
  ~IPCREGIONLIST() override = default;
  IPCAppRegion_s* FindById(int32_t regionId, int32_t* index) const;
};

class IPCRegionListContext {
 public:
  IPCRegionListContext();
  ~IPCRegionListContext();
  IPCRegionListContext(const IPCRegionListContext&) = delete;
  IPCRegionListContext& operator=(const IPCRegionListContext&) = delete;

  void Lock() { sem_wait(&lock_); }
  void Unlock() { sem_release(&lock_); }
  IPCREGIONLIST* GetRootRegions() { return &roots_; }
  IPCREGIONLIST* GetChildrenRegions() { return &children_; }

  // A reply's regions into the list (the caller holds the lock): every record
  // becomes invalid, then each region updates the record of its id that was
  // there before the reply, or is appended; both end valid.
  static void Merge(IPCREGIONLIST* list, const IPCAppRegion_s* regions, int32_t count);

  int32_t CopyRootRegions(IPCREGIONLIST* target);
  int32_t CopyChildrenRegions(IPCREGIONLIST* target);
  void Clear();

 private:
  int32_t CopyValid(const IPCREGIONLIST& from, IPCREGIONLIST* target);

  HVSEM lock_ = nullptr;
  IPCREGIONLIST roots_;     // lock_
  IPCREGIONLIST children_;  // lock_
};
