// Command line of the browser stand-in. The program starts it with the bridge
// key file and the back-end token file; tests add the options below. Plain data
// after parsing.
#pragma once
#include <QByteArray>
#include <QString>
#include <QUrl>

struct BrowserOptions {
  bool render = true;       // --no-render: no web view (tests that need no page)
  bool hidden = false;      // --hidden: unmapped until a program takes the window in (as the program starts it)
  QString bridge_url;       // --bridge URL (HV_BRIDGE_URL), default ws://127.0.0.1:7568/
  QString log_path;         // --frame-log PATH (HV_BROWSER_FRAME_LOG), default beside the program
  QString trust_ca;         // --trust-ca PATH, default <program>/../server/ca.pem
  QString control;          // --control NAME (HV_BROWSER_CONTROL): local socket for test commands
  QString start_url;        // --url URL: load at start, before any bridge frame
  QString bridge_key_file;  // --bridge-key-file PATH: this start's bridge key (0600 file)
  // --backend-token-file PATH: the status token the page's requests to the back end carry (0600 file)
  QString backend_token_file;
  int backend_port = 8100;  // --backend-port N: the port of the back end's origin
};

// A secret the program hands over in an owner-only file (the bridge key, the
// back end's status token): the file's first line (at most 256 bytes), trimmed;
// empty without one.
QByteArray ReadHandedSecret(const QString& path);

// The bridge address with this start's key (ReadHandedSecret of the key file) as
// the query "key"; the address unchanged without a file.
QUrl BridgeUrlWithKey(const QString& bridge_url, const QString& key_file);

// Unknown arguments are left alone: Qt and WebEngine take their own (--disable-gpu).
BrowserOptions ParseBrowserOptions(const QStringList& args, const QString& app_dir);
