// Lock order: device list, then preview [0] or [1], then groups.
#include "devicemodel/internal/preview_list.h"

#include <new>
#include <vector>

#include "devicemodel/device_groups.h"
#include "devicemodel/device_list_context.h"

// Maintains two flat lists of previewable device channels and answers position and neighbour
// queries on them. List 0 follows the stored group order and list 1 the local devices in copy
// order. Each refresh empties and refills its list under that list's semaphore, and readers copy
// values out before releasing it. Entries hold ids and a type rather than device pointers, with
// channel -1 for a device previewed as a whole.
int preview_list_append(IPCPreviewList* list, int64_t device_id, int32_t channel_id, int32_t device_type) {
  if (list == nullptr) return -1;
  IPCDeviceForPreview entry = {device_id, channel_id, device_type};
  return list->addCopy(entry);
}

// Takes no lock itself: the caller must hold the device-list, preview and group locks, as
// RefreshPreviewList does.
void IPCDeviceListContext::BuildPreviewList(IPCPreviewList* list) {
  if (list == nullptr) return;
  IPCGroupTreeNode* root = IPCGroupTreeNode::CreateRoot();
  if (root == nullptr) return;
  LoadGroupTree(root, 0, 0);  // top-level groups in stored order, each expanded
  for (int32_t g = 0; g < root->GetChildCount(); ++g) {
    const IPCGroupTreeNode* group = root->GetChild(g);
    if (!group->IsGroup()) continue;
    for (int32_t i = 0; i < group->GetChildCount(); ++i) {
      const IPCGroupTreeNode* leaf = group->GetChild(i);
      if (!leaf->IsDevice()) continue;
      IPCDevice* d = FindDeviceByKey(nullptr, 0, 0, leaf->GetDeviceEntry()->DeviceID);
      if (d == nullptr || !d->IsInList(0)) continue;
      int32_t channel = -1;
      if (d->GetType() == DEVICE_TYPE_RECORDER || d->IsMultiChannel()) {
        channel = leaf->GetDeviceEntry()->ChannelID;
        IPCChannel* c = d->GetChannelList()->FindById(channel);
        // A leaf whose channel is gone or disabled gives no entry, although it stays in the group
        // tree.
        if (c == nullptr || !c->IsEnabled()) continue;
      }
      preview_list_append(list, d->GetDeviceId(), channel, d->GetType());
    }
  }
  delete root;
}

void IPCDeviceListContext::RefreshPreviewList() {
  Lock();
  sem_wait(&preview_locks_[0]);
  LockGroups();
  previews_[0].deleteAllItems();
  BuildPreviewList(&previews_[0]);
  UnlockGroups();
  sem_release(&preview_locks_[0]);
  Unlock();
}

// Reads the listed records themselves, in CopyDevices order, under the
// device-list lock: a deep copy of every local device (each a large record)
// only to read ids and channel flags cost more than the whole list.
void IPCDeviceListContext::RefreshLocalPreviewList() {
  std::vector<IPCDevice*> local;
  Lock();
  // The collected pointers are good only while the device-list lock is held, so it is released
  // last.
  SelectInCopyOrder(1, 1, &local);
  sem_wait(&preview_locks_[1]);
  previews_[1].deleteAllItems();
  for (IPCDevice* d : local) {
    if (d->GetType() == DEVICE_TYPE_CAMERA && !d->IsMultiChannel()) {
      preview_list_append(&previews_[1], d->GetDeviceId(), -1, d->GetType());
      continue;
    }
    IPCChannelList* channels = d->GetChannelList();
    // A recorder with channels 1 to 4 and channel 3 disabled gives three entries; with no channel
    // enabled it gives none.
    for (int32_t c = 0; c < channels->count(); ++c) {
      IPCChannel* ch = channels->get(c);
      if (ch != nullptr && ch->IsEnabled()) {
        preview_list_append(&previews_[1], d->GetDeviceId(), ch->GetChannelId(), d->GetType());
      }
    }
  }
  sem_release(&preview_locks_[1]);
  Unlock();
}

IPCDeviceForPreview* IPCDeviceListContext::GetFirstPreview(int32_t flag, IPCDeviceForPreview* out) {
  if (out == nullptr) return nullptr;
  const int i = flag == 0 ? 0 : 1;
  // Copied under the preview lock: a refresh rebuilds the list and frees its entries.
  sem_wait(&preview_locks_[i]);
  const IPCDeviceForPreview* first = previews_[i].get(0);
  if (first != nullptr) *out = *first;
  sem_release(&preview_locks_[i]);
  // When the list is empty, out is left unwritten and null is returned.
  return first != nullptr ? out : nullptr;
}

int32_t IPCDeviceListContext::FindPreviewIndex(const IPCDeviceKey& key, int32_t channel) {
  if (key.list_kind < 0 || key.list_kind > 1) return 0;
  const int k = key.list_kind;
  sem_wait(&preview_locks_[k]);
  // A miss returns the count, one past the last index: in a list of five, hits are 0 to 4 and a
  // miss is 5.
  int32_t found = previews_[k].count();
  for (int32_t i = 0; i < previews_[k].count(); ++i) {
    const IPCDeviceForPreview* e = previews_[k].get(i);
    if (e->device_id == key.device_id && e->channel_id == channel) {
      found = i;
      break;
    }
  }
  sem_release(&preview_locks_[k]);
  return found;
}

void IPCDeviceListContext::FindPreviewNeighbour(const IPCDeviceKey& key, int32_t channel, int forward, int64_t* out_id,
                                                int32_t* out_channel) {
  if (key.list_kind < 0 || key.list_kind > 1) return;
  const int k = key.list_kind;
  int64_t id = -1;
  int32_t ch = -1;
  sem_wait(&preview_locks_[k]);
  for (int32_t i = 0; i < previews_[k].count(); ++i) {
    const IPCDeviceForPreview* e = previews_[k].get(i);
    if (e->device_id != key.device_id || e->channel_id != channel) continue;
    // There is no wrap-around. With entries (10, -1), (20, 1), (20, 2), going forward from (20, 1)
    // gives (20, 2) and back gives (10, -1), while forward from (20, 2) leaves both results at -1.
    // Test the id for a miss, since channel -1 is also valid.
    const IPCDeviceForPreview* n = previews_[k].get(forward ? i + 1 : i - 1);
    if (n != nullptr) {
      id = n->device_id;
      ch = n->channel_id;
    }
    break;
  }
  sem_release(&preview_locks_[k]);
  if (out_id != nullptr) *out_id = id;
  if (out_channel != nullptr) *out_channel = ch;
}

int32_t IPCDeviceListContext::GetPreviewCount(int32_t kind) {
  // Kind 2 has no list here and counts as a single entry, so no semaphore is taken.
  if (kind == 2) return 1;
  if (kind < 0 || kind > 1) return 0;
  sem_wait(&preview_locks_[kind]);
  const int32_t n = previews_[kind].count();
  sem_release(&preview_locks_[kind]);
  return n;
}

void IPCDeviceListContext::ClearCloudPreview() {
  sem_wait(&preview_locks_[0]);
  previews_[0].deleteAllItems();
  sem_release(&preview_locks_[0]);
}
