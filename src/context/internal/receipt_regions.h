// The region table a delivery address's region is chosen from: provinces, their
// cities and the cities' counties, read from a local JSON file by
// IPCAppContext::LoadReceiptRegions. Each list owns its elements; the caller
// owns the province list and uses it on one thread while it is filled.
#pragma once
#include "util/hv_array_list.h"

enum { kReceiptRegionNameLen = 64 };  // a name of at most 63 characters

struct IPCAppCloudServiceReceiptProvince {
  struct IPCAppCloudServiceReceiptCity {
    struct IPCAppCloudServiceReceiptCounty {
      char name[kReceiptRegionNameLen] = "";
    };
    char name[kReceiptRegionNameLen] = "";
    HvArrayList<IPCAppCloudServiceReceiptCounty> counties;
  };
  char name[kReceiptRegionNameLen] = "";
  HvArrayList<IPCAppCloudServiceReceiptCity> cities;
};

using IPCAppCloudServiceReceiptCity = IPCAppCloudServiceReceiptProvince::IPCAppCloudServiceReceiptCity;
using IPCAppCloudServiceReceiptCounty = IPCAppCloudServiceReceiptCity::IPCAppCloudServiceReceiptCounty;

// Reads the region file at path into provinces (emptied first once the file is
// an array). 0; -1 for a missing argument, an unreadable file, a document that
// is not an array (the list left as it was), or a malformed element (the
// provinces before it stay, the one being read is dropped). A name longer than
// 63 characters is malformed.
int LoadReceiptRegionFile(const char* path, HvArrayList<IPCAppCloudServiceReceiptProvince>* provinces);
