/*
 * Maps each task kind to the name of its task class as a string literal, which stays valid for the
 * whole run and must not be freed.
 */
#include "cloudtasks/share_task_order.h"

const char* share_task_class(IPCShareTaskKind kind) {
  // There is no default case, so a compiler that checks enum switches can point out a newly added
  // kind that has no name yet.
  switch (kind) {
    case IPCShareTaskKind::kDeleteFriendAndShareInfos:
      return "IPCAppDeleteFriendAndShareInfosTask";
    // This kind has a name although MakeShareTask returns null for it, so a name does not prove
    // that a task can be built.
    case IPCShareTaskKind::kGetServiceInfoForAllDevices:
      return "IPCAppGetServiceInfoForAllDeviceTask";
    case IPCShareTaskKind::kAddDeviceShare:
      return "IPCAppAddDeviceShareTask";
    case IPCShareTaskKind::kAddSocialShare:
      return "IPCAppAddSocialShareTask";
    case IPCShareTaskKind::kModifyDeviceShare:
      return "IPCAppModifyDeviceShareTask";
    case IPCShareTaskKind::kModifySocialShare:
      return "IPCAppModifySocialShareTask";
    case IPCShareTaskKind::kCancelShares:
      return "IPCAppCancelShareTask";
    case IPCShareTaskKind::kChangeIntimateShareEnableStatus:
      return "IPCAppChangeIntimateShareEnableStatusTask";
    case IPCShareTaskKind::kGetIntimateShareInfo:
      return "IPCAppGetIntimateShareInfoTask";
    case IPCShareTaskKind::kGetIntimateShareListAsOwner:
      return "IPCAppGetIntimateShareListAsOwnerTask";
    case IPCShareTaskKind::kGetShareListAsOwner:
      return "IPCAppGetShareListAsOwnerTask";
    case IPCShareTaskKind::kGetShareListAsSharer:
      return "IPCAppGetShareListAsSharerTask";
    case IPCShareTaskKind::kDeviceShareKnock:
      return "IPCAPPDEVICESHAREKNOCKTASK";
    case IPCShareTaskKind::kGetShareListAndFriendList:
      return "IPCAppGetShareListAndFriendListTask";
    case IPCShareTaskKind::kAddFriend:
      return "IPCAppAddFriendTask";
    case IPCShareTaskKind::kDeleteFriend:
      return "IPCAppDeleteFriendTask";
    case IPCShareTaskKind::kModifyAlias:
      return "IPCAppModifyAliasTask";
    case IPCShareTaskKind::kGetFriendList:
      return "IPCAppGetFriendListTask";
    case IPCShareTaskKind::kSyncFriendList:
      return "IPCAppSyncFriendListTask";
  }
  // Reached only by a value outside the enumerators, such as a cast integer; callers get an empty
  // text and never null.
  return "";
}
