// The VMS site and region members: top sites, the children of one site, the
// site forest with its cameras and recorders, the site-and-camera tree, and the
// top or child regions of a project. Each writes its list in one hold of the
// store's lock.
#include "cloudapi/hvwcommhlcloud.h"
#include "cloudtasks/vms_stores.h"
#include "cloudtasks/vms_tasks.h"
#include "stores/vms_store_guard.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

constexpr int kLogModule = HVLOG_MODULE_CONTEXT;

// Converts the reader's camera records into the stored type, under the same keys. Indexing the new
// map creates the entry even when a node has no cameras, so such a node is present with an empty
// list.
VmsForestCameraMap CopyCameras(const ForestDeviceMap& from) {
  VmsForestCameraMap to;
  for (const auto& node : from) {
    std::vector<HvWVMSForestIpc_s>& cameras = to[node.first];
    for (const ForestIpcEntry_s& e : node.second) {
      HvWVMSForestIpc_s c;
      c.id = e.id;
      c.parentId = e.pid;
      c.channel = e.channel;
      str_copy_field(c.name, e.name);
      c.status = e.status;
      cameras.push_back(c);
    }
  }
  return to;
}

// The sites read into list (emptied first); parent_id for every record.
void StoreSites(IPCPROJECTLIST* list, const HvArrayList<HvWVMSProject_s>& read, int64_t parent_id) {
  for (int32_t i = 0; i < read.count(); ++i) {
    const HvWVMSProject_s& s = *read.get(i);
    IPCAppProject_s p;
    p.id = s.siteId;
    // The parent comes from the caller and not from the record: 0 for the top sites, the requested
    // site for its children.
    p.parentId = parent_id;
    p.level = s.siteLevel;
    p.hasChildren = s.hasChildren;
    p.hasDevices = s.hasDevices;
    p.deviceNum = s.siteDeviceNum;
    str_copy_field(p.name, s.siteName);
    str_copy_field(p.role, s.roleType);
    str_copy_field(p.timeZone, s.timeZone);
    p.valid = 1;
    // Running out of memory ends the copying with a log line; the sites added so far remain in the
    // list.
    if (list->addCopy(p) != 0) {
      hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorVMS:: no memory for the site list\n");
      return;
    }
  }
}

// The forest nodes in walk order; site 1 takes the nodes' device numbers.
void StoreForest(IPCPROJECTLIST* list, const HvArrayList<HvWVMSProjectForest_s>& nodes, int site) {
  // The tree is stored as a flat list. Each record's parentId and level carry the structure, so
  // the order of the nodes is kept as it was read.
  for (int32_t i = 0; i < nodes.count(); ++i) {
    const HvWVMSProjectForest_s& n = *nodes.get(i);
    IPCAppProject_s p;
    p.id = n.id;
    p.parentId = n.parentId;
    p.level = n.lvl;
    str_copy_field(p.name, n.name);
    str_copy_field(p.role, n.role);
    // The project forest passes 0 here, which leaves deviceNum at the value a new record starts
    // with.
    if (site) p.deviceNum = n.devNum;
    p.valid = 1;
    if (list->addCopy(p) != 0) {
      hvwlog_print(kLogModule, HVLOG_ERROR, "IPCAppExecutorVMS:: no memory for the site forest\n");
      return;
    }
  }
}

}  // namespace

IPCAppVMSRootProjectsTask::IPCAppVMSRootProjectsTask(int32_t* id_out, CloudTaskHost* host)
    : IPCAppVmsTask(id_out, host) {}

int32_t IPCAppVMSRootProjectsTask::SendRequest(int32_t) {
  HVWCOMMHLCLOUD* cloud = SendingCloud();
  if (cloud == nullptr) return kCommIdNotSent;
  return Sent(cloud->GetRootSites(vms_id_, host_->ReplyQueue()));
}

void IPCAppVMSRootProjectsTask::OnResponse(int32_t) {
  const StepEnd end(this);
  HVWCOMMHLCLOUD* cloud = Cloud();
  VmsStores* stores = StoresFor(cloud);
  if (stores == nullptr) return;
  HvArrayList<HvWVMSProject_s> read;
  // When the task already has an error the reader is skipped and rc stays 0, so the earlier error
  // is the one that counts.
  const int rc = result_ == 0 ? cloud->OnGetRootProjects(comm_id_, &read, vms_id_) : 0;
  VmsStoreGuard<IPCProjectListContext> guard(stores->projects);
  // Cleared whether or not the request worked, so a failed refresh leaves an empty list and not
  // the sites of an earlier one.
  stores->projects.ClearRootProjects(0);
  KeepReaderCode(rc);
  // Both tests are needed: rc covers a reply that could not be read, result_ an error that was
  // there before the reading.
  if (rc == 0 && result_ == 0) StoreSites(stores->projects.GetRootProjects(), read, 0);
}

IPCAppVMSChildrenProjectsTask::IPCAppVMSChildrenProjectsTask(int32_t* id_out, CloudTaskHost* host)
    : IPCAppVmsTask(id_out, host) {}

int32_t IPCAppVMSChildrenProjectsTask::SendRequest(int32_t) {
  HVWCOMMHLCLOUD* cloud = SendingCloud();
  if (cloud == nullptr) return kCommIdNotSent;
  return Sent(cloud->GetChildrenSites(vms_id_, parent_id_, host_->ReplyQueue()));
}

void IPCAppVMSChildrenProjectsTask::OnResponse(int32_t) {
  const StepEnd end(this);
  HVWCOMMHLCLOUD* cloud = Cloud();
  VmsStores* stores = StoresFor(cloud);
  if (stores == nullptr) return;
  HvArrayList<HvWVMSProject_s> read;
  // The same parent_id_ goes into the request, the reader and each stored record, so it must not
  // change while a request is under way.
  const int rc = result_ == 0 ? cloud->OnGetChildrenProjects(comm_id_, &read, vms_id_, parent_id_) : 0;
  VmsStoreGuard<IPCProjectListContext> guard(stores->projects);
  stores->projects.ClearChildrenProjects(0);
  KeepReaderCode(rc);
  if (rc == 0 && result_ == 0) StoreSites(stores->projects.GetChildrenProjects(), read, parent_id_);
}

IPCAppVMSProjectForestTask::IPCAppVMSProjectForestTask(int32_t* id_out, CloudTaskHost* host)
    : IPCAppVmsTask(id_out, host) {}

// A null role is stored as an empty string, so the request is always built from valid text.
void IPCAppVMSProjectForestTask::SetRole(const char* role) { str_copy_field(role_, role != nullptr ? role : ""); }

int32_t IPCAppVMSProjectForestTask::SendRequest(int32_t) {
  HVWCOMMHLCLOUD* cloud = SendingCloud();
  if (cloud == nullptr) return kCommIdNotSent;
  return Sent(cloud->GetSiteForest(vms_id_, role_, host_->ReplyQueue()));
}

void IPCAppVMSProjectForestTask::OnResponse(int32_t) {
  const StepEnd end(this);
  HVWCOMMHLCLOUD* cloud = Cloud();
  VmsStores* stores = StoresFor(cloud);
  if (stores == nullptr) return;
  HvArrayList<HvWVMSProjectForest_s> nodes;
  ForestDeviceMap cameras;
  std::vector<ForestNvrEntry_s> nvrs;
  // The reader's return code is not used here: whatever nodes, cameras and recorders it delivered
  // are stored. After an earlier error the three containers stay empty.
  if (result_ == 0) cloud->OnGetProjectForest(comm_id_, &nodes, &cameras, &nvrs);
  VmsStoreGuard<IPCProjectListContext> guard(stores->projects);
  // The pointer is taken before the clear and used after it, so ClearProjectForest has to empty
  // the list in place and not replace it.
  IPCPROJECTLIST* list = stores->projects.GetProjectForest();
  stores->projects.ClearProjectForest(0);
  StoreForest(list, nodes, 0);
  // The camera map is replaced as a whole, while the recorders below are appended one by one.
  list->cameras = CopyCameras(cameras);
  for (const ForestNvrEntry_s& n : nvrs) {
    HvWVMSForestNvr_s r;
    r.id = n.id;
    str_copy_field(r.name, n.name);
    list->recorders.push_back(r);
  }
}

IPCAppVMSSiteForestTask::IPCAppVMSSiteForestTask(int32_t* id_out, CloudTaskHost* host) : IPCAppVmsTask(id_out, host) {}

// A null search text becomes an empty string.
void IPCAppVMSSiteForestTask::SetSearchText(const char* text) { str_copy_field(search_, text != nullptr ? text : ""); }

int32_t IPCAppVMSSiteForestTask::SendRequest(int32_t) {
  HVWCOMMHLCLOUD* cloud = SendingCloud();
  if (cloud == nullptr) return kCommIdNotSent;
  return Sent(cloud->GetSiteDeviceTree(vms_id_, search_, host_->ReplyQueue()));
}

void IPCAppVMSSiteForestTask::OnResponse(int32_t) {
  const StepEnd end(this);
  HVWCOMMHLCLOUD* cloud = Cloud();
  VmsStores* stores = StoresFor(cloud);
  if (stores == nullptr) return;
  HvArrayList<HvWVMSProjectForest_s> nodes;
  ForestDeviceMap cameras;
  if (result_ == 0) cloud->OnGetSiteDeviceTree(comm_id_, &nodes, &cameras);
  VmsStoreGuard<IPCProjectListContext> guard(stores->projects);
  // A list of its own, so the site tree and the project forest do not overwrite each other. No
  // recorders are read for this one, and the nodes' device numbers are kept.
  IPCPROJECTLIST* list = stores->projects.GetSiteForest();
  stores->projects.ClearSiteForest(0);
  StoreForest(list, nodes, 1);
  list->cameras = CopyCameras(cameras);
}

// One class reads both the top regions and the children of a region. The children flag selects the
// request, the reader and the target list, and region_id_ matters only for children.
IPCAppVMSRegionsTask::IPCAppVMSRegionsTask(int32_t* id_out, CloudTaskHost* host, int children)
    : IPCAppVmsTask(id_out, host), children_(children) {}

int32_t IPCAppVMSRegionsTask::SendRequest(int32_t) {
  HVWCOMMHLCLOUD* cloud = SendingCloud();
  if (cloud == nullptr) return kCommIdNotSent;
  msgq* queue = host_->ReplyQueue();
  return Sent(children_ ? cloud->GetChildrenRegions(vms_id_, project_id_, region_id_, queue)
                        : cloud->GetRootRegions(vms_id_, project_id_, queue));
}

void IPCAppVMSRegionsTask::OnResponse(int32_t) {
  const StepEnd end(this);
  HVWCOMMHLCLOUD* cloud = Cloud();
  VmsStores* stores = StoresFor(cloud);
  if (stores == nullptr) return;
  HvArrayList<HvWVMSRegion_s> read;
  if (result_ == 0) {
    if (children_) {
      cloud->OnGetChildrenRegions(comm_id_, &read);
    } else {
      cloud->OnGetRootRegions(comm_id_, &read);
    }
  }
  // The records are converted before the lock is taken, so the store is held only for the merge.
  std::vector<IPCAppRegion_s> regions;
  for (int32_t i = 0; i < read.count(); ++i) {
    const HvWVMSRegion_s& r = *read.get(i);
    IPCAppRegion_s region;
    region.hasChildren = r.hasChildren;
    region.levelOrder = r.levelOrder;
    // Top regions are stored under parent 0, whatever the record says; children keep the parent
    // that was read.
    region.parentId = children_ ? r.parentId : 0;
    region.projectId = r.projectId;
    region.regionId = r.regionId;
    region.regionLevel = r.regionLevel;
    str_copy_field(region.regionName, r.regionName);
    regions.push_back(region);
  }
  VmsStoreGuard<IPCRegionListContext> guard(stores->regions);
  IPCREGIONLIST* list = children_ ? stores->regions.GetChildrenRegions() : stores->regions.GetRootRegions();
  // Nothing is cleared in this member, unlike the site lists above: the new regions are merged
  // into what is there. After an error the call still happens, with a count of 0 and a data
  // pointer that may be null.
  IPCRegionListContext::Merge(list, regions.data(), static_cast<int32_t>(regions.size()));
}
