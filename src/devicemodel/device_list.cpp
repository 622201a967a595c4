#include "devicemodel/device_list.h"

#include <new>
#include <vector>

IPCDevice* IPCDEVICELIST::take(int32_t index) {
  IPCDevice* item = get(index);
  if (item == nullptr) return nullptr;
  // The generic list deletes what it removes; release the storage without
  // deleting and put the other records back in order.
  std::vector<IPCDevice*> rest;
  rest.reserve(static_cast<size_t>(count()));
  for (int32_t i = 0; i < count(); ++i) {
    if (i != index) rest.push_back(get(i));
  }
  const int32_t cap = capacity();
  free(0);
  if (cap > 0) ensureCapacity(cap);
  for (IPCDevice* d : rest) add(d);
  return item;
}
