// HvWDeviceBasicInfo_s: a device's basic information block, filled from the
// device's "basic_info" and "info" replies and from the "device_info" member of
// a cloud device row. Its byte layout is fixed (3,248 bytes; the fields fall on
// their natural alignment with no hidden padding, explicit room at the end) so
// every route gives the same bytes. Plain data.
#pragma once
#include <cstddef>
#include <cstdint>

enum {
  kBasicInfoTextLen = 256,
  kBasicInfoNameLen = 321,
  kBasicInfoHwIdLen = 263,
  kBasicInfoAliasChars = 64,  // the longest alias kept
  kBasicInfoBarcodeLen = 260,
  kBasicInfoManufacturerLen = 515,
};

struct HvWDeviceBasicInfo_s {
  char device_model[kBasicInfoTextLen];
  char device_type[kBasicInfoTextLen];
  char device_name[kBasicInfoNameLen];
  char fw_cur_id[kBasicInfoTextLen];
  char device_info[kBasicInfoTextLen];
  char hw_id[kBasicInfoHwIdLen];
  int64_t mac;  // the 48-bit MAC value, first octet most significant
  char device_alias[kBasicInfoAliasChars + 1];
  char sw_version[kBasicInfoTextLen];
  char dev_id[kBasicInfoTextLen];
  char barcode[kBasicInfoBarcodeLen];
  char hw_version[kBasicInfoTextLen];
  char manufacturer_name[kBasicInfoManufacturerLen];
  int32_t features;
  int32_t md_reg_num;
  int32_t roi_reg_num;
  uint8_t reserved[12];
};

static_assert(sizeof(HvWDeviceBasicInfo_s) == 3248, "HvWDeviceBasicInfo_s size");
static_assert(offsetof(HvWDeviceBasicInfo_s, mac) == 1608, "HvWDeviceBasicInfo_s.mac");
static_assert(offsetof(HvWDeviceBasicInfo_s, device_alias) == 1616, "HvWDeviceBasicInfo_s.device_alias");
static_assert(offsetof(HvWDeviceBasicInfo_s, features) == 3224, "HvWDeviceBasicInfo_s.features");
static_assert(offsetof(HvWDeviceBasicInfo_s, reserved) == 3236, "HvWDeviceBasicInfo_s.reserved");
