#include "devicetasks/gallery_peek_host.h"

#include "util/hvwlog.h"

GalleryPeekHost* GalleryPeeksOf(TaskHost* host) {
  auto* peeks = dynamic_cast<GalleryPeekHost*>(host);
  if (peeks == nullptr) {
    // A host without the gallery peeks cannot read the reply: the task fails
    // rather than report a list nobody read.
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppHandler:: the task's host offers no gallery peeks\n");
  }
  return peeks;
}
