// LeakSanitizer's built-in suppressions for a program that runs a
// QApplication on Qt 5's offscreen or xcb platform, whose plugin keeps its
// screen objects past exit, and for fontconfig, which keeps its cache.
// Include in exactly one file of an executable.
#pragma once

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libqoffscreen.so\n"
         "leak:libqxcb.so\n"
         "leak:libfontconfig.so\n"
         "leak:libQt5XcbQpa.so\n"
         "leak:QPlatformScreen::QPlatformScreen\n"
         "leak:QScreen::QScreen\n"
         "leak:QWindowSystemInterface::handleScreenAdded\n"
         "leak:QtSharedPointer::ExternalRefCountData::getAndRef\n"
         "leak:QObject::QObject\n";
}
