// Command line of the browser stand-in. The program starts it with no arguments;
// tests add the options below. Plain data after parsing.
#pragma once
#include <QString>

struct BrowserOptions {
  bool render = true;      // --no-render: no web view (tests that need no page)
  QString bridge_url;      // --bridge URL (HV_BRIDGE_URL), default ws://127.0.0.1:7568/
  QString log_path;        // --frame-log PATH (HV_BROWSER_FRAME_LOG), default beside the program
  QString trust_ca;        // --trust-ca PATH, default <program>/../server/ca.pem
  QString control;         // --control NAME (HV_BROWSER_CONTROL): local socket for test commands
  QString start_url;       // --url URL: load at start, before any bridge frame
};

// Unknown arguments are left alone: Qt and WebEngine take their own (--disable-gpu).
BrowserOptions ParseBrowserOptions(const QStringList& args, const QString& app_dir);
