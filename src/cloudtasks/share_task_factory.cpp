/*
 * Turns a task order into the task object of its kind, picking from the order only the fields that
 * kind uses. The vectors are moved into the task while the texts and the record stay in the order,
 * so an order can build its task only once. The result is handed back unposted, and null covers
 * bad arguments, a kind not built here, a missing record and failed allocation alike.
 */
#include "cloudtasks/share_task_factory.h"

#include <new>
#include <utility>

#include "cloudtasks/device_query_tasks.h"
#include "cloudtasks/internal/friend_tasks.h"
#include "cloudtasks/internal/share_bundle_tasks.h"
#include "cloudtasks/internal/share_change_tasks.h"
#include "cloudtasks/internal/share_list_tasks.h"

IPCThreadTask* MakeShareTask(CloudTaskHost* host, IPCShareTaskOrder* o) {
  if (host == nullptr || o == nullptr) return nullptr;
  switch (o->kind) {
    case IPCShareTaskKind::kAddDeviceShare:
      // The nothrow form makes a failed allocation of the task object return null, the same answer
      // as for an order that cannot be built.
      return new (std::nothrow) IPCAppAddDeviceShareTask(nullptr, host, std::move(o->entries));
    case IPCShareTaskKind::kModifyDeviceShare:
      return new (std::nothrow) IPCAppModifyDeviceShareTask(nullptr, host, std::move(o->entries), o->mode);
    case IPCShareTaskKind::kAddSocialShare:
      // The record member exists in every order, zeroed by default, so has_record is what tells a
      // given record from an empty one.
      return o->has_record ? new (std::nothrow) IPCAppAddSocialShareTask(nullptr, host, o->record) : nullptr;
    case IPCShareTaskKind::kModifySocialShare:
      return o->has_record ? new (std::nothrow) IPCAppModifySocialShareTask(nullptr, host, o->record) : nullptr;
    case IPCShareTaskKind::kCancelShares:
      return new (std::nothrow) IPCAppCancelShareTask(nullptr, host, std::move(o->entries), o->mode);
    case IPCShareTaskKind::kChangeIntimateShareEnableStatus:
      return new (std::nothrow) IPCAppChangeIntimateShareEnableStatusTask(
          nullptr, host, o->text.c_str(), o->channel_text, std::move(o->disable_ids), std::move(o->enable_ids));
    case IPCShareTaskKind::kGetIntimateShareInfo:
      return new (std::nothrow) IPCAppGetIntimateShareInfoTask(nullptr, host, o->text.c_str());
    case IPCShareTaskKind::kDeviceShareKnock:
      // The three values are passed by position, so whoever fills the order must keep the sequence
      // the constructor expects.
      return new (std::nothrow) IPCAPPDEVICESHAREKNOCKTASK(nullptr, host, o->device, std::move(o->knocks), o->values[0],
                                                           o->values[1], o->values[2]);
    case IPCShareTaskKind::kGetIntimateShareListAsOwner:
      // Here mode is the by-sharer flag: non-zero makes text a sharer name, zero makes it a device
      // id text used together with channel_text.
      return new (std::nothrow) IPCAppGetIntimateShareListAsOwnerTask(nullptr, host, o->mode, o->text, o->channel_text);
    case IPCShareTaskKind::kGetShareListAsOwner:
      return new (std::nothrow) IPCAppGetShareListAsOwnerTask(nullptr, host);
    case IPCShareTaskKind::kGetShareListAsSharer:
      // Here the same mode word is the follow-up flag: 0 ends the task once the received list is
      // stored and applied, any other value adds the step that refreshes the shared devices and
      // their permissions.
      return new (std::nothrow) IPCAppGetShareListAsSharerTask(nullptr, host, o->mode);
    case IPCShareTaskKind::kDeleteFriendAndShareInfos:
      return new (std::nothrow) IPCAppDeleteFriendAndShareInfosTask(nullptr, host, o->text);
    case IPCShareTaskKind::kGetShareListAndFriendList:
      return new (std::nothrow) IPCAppGetShareListAndFriendListTask(nullptr, host);
    case IPCShareTaskKind::kAddFriend:
      return new (std::nothrow) IPCAppAddFriendTask(nullptr, host, o->text, o->alias);
    case IPCShareTaskKind::kDeleteFriend:
      return new (std::nothrow) IPCAppDeleteFriendTask(nullptr, host, o->text);
    case IPCShareTaskKind::kModifyAlias:
      return new (std::nothrow) IPCAppModifyAliasTask(nullptr, host, o->text, o->alias);
    case IPCShareTaskKind::kGetFriendList:
      return new (std::nothrow) IPCAppGetFriendListTask(nullptr, host);
    case IPCShareTaskKind::kSyncFriendList:
      return new (std::nothrow) IPCAppSyncFriendListTask(nullptr, host);
    default:
      // Not built here: the service information of every device.
      return nullptr;
  }
}
