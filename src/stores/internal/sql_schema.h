// The creation statements of dev.db's tables as a file of the first schema
// version has them (later columns come from the migration steps), and the
// marker texts of the group rows. Internal to the stores folder.
#pragma once

// Run at every open, in this order; the first four form one group.
extern const char* const kDevDbMessageTables[4];
extern const char* const kDevDbTables[14];
extern const char kCreatePresetOrder[];
extern const char kCreateDeviceGroupWithUser[];

constexpr char kGroupRowDeviceId[] = "Default_Device_ID_For_Group";
constexpr char kDeviceRowGroupId[] = "Default_Group_ID_For_Device";
constexpr char kDeviceRowGroupName[] = "Default_Group_Name_For_Device";
constexpr char kOrderRowGroupMarker[] = "Default_ID_For_Group_Order";
