#include "devicetasks/gallery_task_host.h"

#include "util/hvwlog.h"

GalleryTaskHost* GalleryHostOf(TaskHost* host) {
  auto* peeks = dynamic_cast<GalleryTaskHost*>(host);
  if (peeks == nullptr) {
    // A host without the gallery members cannot read the reply: the task
    // fails rather than report a list nobody read.
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "IPCAppHandler:: the task's host is no gallery task host\n");
  }
  return peeks;
}
