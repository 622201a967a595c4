// The schemas of the cloud's smaller request classes: device management (groups
// and authority data), account recovery by telephone, alarm-message binding, and
// the shop's orders. Each loads its comm lines and its English message tables
// into a fresh schema object; 0, or the loader's negative result. Read-only data.
#pragma once

class CommConfig;

namespace cloudapi {

int LoadDeviceManageSchema(CommConfig* schema);
int LoadFindPasswordSchema(CommConfig* schema);
int LoadMessageAlarmSchema(CommConfig* schema);
int LoadOrderSchema(CommConfig* schema);

}  // namespace cloudapi
