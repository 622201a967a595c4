// LeakSanitizer's built-in suppressions for a program that runs a
// QApplication on Qt 5's offscreen or xcb platform, whose plugin keeps its
// screen objects past exit, for fontconfig, which keeps its cache, and for
// libdbus, whose lookup of a tray host on an X display keeps a buffer.
// Include in exactly one file of an executable.
#pragma once

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libqoffscreen.so\n"
         "leak:libqxcb.so\n"
         "leak:libfontconfig.so\n"
         "leak:libdbus-1.so\n"
         "leak:libQt5XcbQpa.so\n"
         "leak:QPlatformScreen::QPlatformScreen\n"
         "leak:QScreen::QScreen\n"
         "leak:QWindowSystemInterface::handleScreenAdded\n"
         "leak:QtSharedPointer::ExternalRefCountData::getAndRef\n"
         "leak:QObject::QObject\n";
}
