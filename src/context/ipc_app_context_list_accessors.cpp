// The context's list-wide forwards to the device-list context (group trees,
// discovered devices, group and site lists): they leave the locking to the
// device-list context, or take the lock that guards the list they copy.
// Lock order: the device-list lock, then the group lock.
#include <cstring>

#include "context/ipc_app_context.h"
#include "devicemodel/group_tree.h"

// ---------------------------------------------------------------- group trees

int IPCAppContext::LoadGroupTree(IPCGroupTreeNode* node, int32_t flag) {
  return device_list_ != nullptr ? device_list_->LoadGroupTree(node, flag, 1) : HV_RESULT_FAILED;
}

IPCGroupTreeNode* IPCAppContext::GetGroupTree(int32_t flag) {
  return device_list_ != nullptr ? device_list_->GetGroupTree(flag) : nullptr;
}

int IPCAppContext::RenameGroup(const char* group_id, const char* name, int32_t flag) {
  if (group_id == nullptr || name == nullptr || device_list_ == nullptr) return HV_RESULT_FAILED;
  return device_list_->RenameGroup(group_id, name, flag);
}

int IPCAppContext::MoveGroupNode(IPCGroupTreeNode* node, const char* from_group, const char* to_group, int32_t index,
                                 int32_t flag) {
  if (node == nullptr || device_list_ == nullptr) return HV_RESULT_FAILED;
  return device_list_->MoveGroupNode(node, from_group, to_group, index, flag);
}

int IPCAppContext::HasGroupNode(int32_t flag, const char* group_id) {
  if (group_id == nullptr || device_list_ == nullptr) return 0;
  device_list_->LockGroups();
  const IPCGroupTreeNode* root = device_list_->GetGroupTree(flag);
  const int found = root != nullptr && root->FindGroup(group_id, 0) != nullptr ? 1 : 0;
  device_list_->UnlockGroups();
  return found;
}

int IPCAppContext::SaveGroupTree(IPCGroupTreeNode* node, int32_t flag) {
  if (node == nullptr || device_db_ == nullptr || device_list_ == nullptr) return HV_RESULT_FAILED;
  const int result = device_db_->WriteGroupTree(node, flag, 0);
  if (flag != 0) {
    device_list_->RefreshLocalPreviewList();
  } else {
    device_list_->RefreshPreviewList();
  }
  return result;
}

int IPCAppContext::BroadcastIfGroupTreeEmpty(int32_t flag) {
  if (device_list_ == nullptr) return 0;
  device_list_->LockGroups();
  const IPCGroupTreeNode* root = device_list_->GetGroupTree(flag);
  const bool empty = root != nullptr && root->GetChildCount() == 0;
  device_list_->UnlockGroups();
  // Broadcast with the lock released: the listeners may read the tree.
  if (empty) BroadcastMessage(9, 0, 1, 0);
  return 0;
}

// ---------------------------------------------------------------- other device-list forwards

int32_t* IPCAppContext::GetVmsDeviceTotal() {
  return device_list_ != nullptr ? device_list_->GetVmsDeviceTotal() : nullptr;
}

int IPCAppContext::FindDiscoveredById(IPCDeviceBaseInfo* out, int64_t id) {
  return device_list_ != nullptr ? device_list_->FindDiscoveredById(out, id) : 0;
}

int IPCAppContext::FindDiscoveredByMac(IPCDeviceBaseInfo* out, const char* mac) {
  return device_list_ != nullptr ? device_list_->FindDiscoveredByMac(out, mac) : 0;
}

int32_t IPCAppContext::CopyDiscoveredSorted(IPCDeviceBaseInfo* out, int32_t capacity, int32_t list_kind) {
  return device_list_ != nullptr ? device_list_->CopyDiscoveredSorted(out, capacity, list_kind) : 0;
}

int IPCAppContext::CopyGroupDevices(IPCDEVICELIST* out, const char* group_id, int merge) {
  if (out == nullptr || group_id == nullptr || device_list_ == nullptr) return HV_RESULT_FAILED;
  return device_list_->CopyGroupDevices(out, group_id, merge);
}

int32_t IPCAppContext::CopySiteDevices(IPCSITEDEVICELIST* out) {
  if (out == nullptr || device_list_ == nullptr) return 0;
  // The site task replaces the list under the device-list lock.
  device_list_->Lock();
  const int32_t count = device_list_->CopySiteDevices(out);
  device_list_->Unlock();
  return count;
}
