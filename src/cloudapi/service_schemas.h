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
// Re-read a loaded schema's messages from the block of a language (0 to 22) on a
// language switch: German and Traditional Chinese have tables of their own, every
// other language reads the English one. 0, or -1 (the messages in use kept).
int ReloadDeviceManageMessages(CommConfig* schema, int language);
int ReloadFindPasswordMessages(CommConfig* schema, int language);

}  // namespace cloudapi
