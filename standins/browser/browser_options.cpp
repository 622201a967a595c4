/*
 * Turns the environment and the command line into plain settings, and reads the secrets from files
 * named there. Environment values come first and arguments overwrite them, so the last of a
 * repeated option wins. A secret file that cannot be opened gives an empty secret, not an error.
 */
#include "browser/browser_options.h"

#include <QFile>
#include <QStringList>
#include <QUrlQuery>

BrowserOptions ParseBrowserOptions(const QStringList& args, const QString& app_dir) {
  BrowserOptions o;
  o.bridge_url = qEnvironmentVariable("HV_BRIDGE_URL", "ws://127.0.0.1:7568/");
  o.log_path = qEnvironmentVariable("HV_BROWSER_FRAME_LOG", app_dir + "/cefclientbasic.frames.log");
  o.trust_ca = app_dir + "/../server/ca.pem";
  o.control = qEnvironmentVariable("HV_BROWSER_CONTROL");
  for (int i = 1; i < args.size(); ++i) {
    const QString& a = args[i];
    // A value option standing last is skipped, and its default stays.
    const bool has_value = i + 1 < args.size();
    if (a == "--no-render") {
      o.render = false;
    } else if (a == "--hidden") {
      o.hidden = true;
    } else if (a == "--bridge" && has_value) {
      o.bridge_url = args[++i];
    } else if (a == "--frame-log" && has_value) {
      o.log_path = args[++i];
    } else if (a == "--trust-ca" && has_value) {
      o.trust_ca = args[++i];
    } else if (a == "--control" && has_value) {
      o.control = args[++i];
    } else if (a == "--url" && has_value) {
      o.start_url = args[++i];
    } else if (a == "--bridge-key-file" && has_value) {
      o.bridge_key_file = args[++i];
    } else if (a == "--backend-token-file" && has_value) {
      o.backend_token_file = args[++i];
    } else if (a == "--backend-port" && has_value) {
      bool ok = false;
      const int port = args[++i].toInt(&ok, 10);
      // A bad port keeps the earlier value, but its text is consumed: "--backend-port 70000"
      // leaves 8100.
      if (ok && port > 0 && port <= 65535) o.backend_port = port;
    }
  }
  return o;
}

QByteArray ReadHandedSecret(const QString& path) {
  if (path.isEmpty()) return QByteArray();
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readLine(256).trimmed() : QByteArray();
}

QUrl BridgeUrlWithKey(const QString& bridge_url, const QString& key_file) {
  QUrl url(bridge_url);
  if (key_file.isEmpty()) return url;
  const QByteArray key = ReadHandedSecret(key_file);
  // Starting from the address's own query keeps its items: a=1 with key k1 becomes a=1&key=k1. An
  // unreadable file still adds an empty key.
  QUrlQuery query(url);
  query.addQueryItem("key", QString::fromLatin1(key));
  url.setQuery(query);
  return url;
}
