/*
 * Turns the arguments and environment into a BackendOptions, and makes and checks the status
 * token. A refused argument does not stop the parse: it sets error, a later refusal overwrites an
 * earlier one, and the caller has to look at error before using the rest. The token file is read
 * after the loop because --dir may move the directory it lies in.
 */
#include "backend/backend_options.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStringList>

#include "util/secret_compare.h"

namespace {

bool ParsePort(const QString& text, int* out) {
  bool ok = false;
  int v = text.toInt(&ok, 10);
  // toInt clears ok for text that is no number or overflows an int. A refusal leaves out
  // untouched, so the option keeps its default.
  if (!ok || v < 0 || v > 65535) return false;
  *out = v;
  return true;
}

constexpr int kLongestDeadlineMs = 600000;

bool ParseDeadline(const QString& text, int* out) {
  bool ok = false;
  int v = text.toInt(&ok, 10);
  if (!ok || v < 1 || v > kLongestDeadlineMs) return false;
  *out = v;
  return true;
}

}  // namespace

BackendOptions ParseBackendOptions(const QStringList& args, const QString& default_dir) {
  BackendOptions o;
  o.dir = default_dir;
  QString control = qEnvironmentVariable("HV_BACKEND_CONTROL_PORT");
  for (int i = 1; i < args.size(); ++i) {
    const QString& a = args[i];
    // A value option at the very end has nothing to take and falls to the last branch: a lone
    // "--port" gives "unknown argument --port".
    const bool has_value = i + 1 < args.size();
    if (a == "--dir" && has_value) {
      o.dir = args[++i];
    } else if (a == "--port" && has_value) {
      if (!ParsePort(args[++i], &o.port)) o.error = "bad --port";
    } else if (a == "--init") {
      o.init_only = true;
    } else if (a == "--head-deadline-ms" && has_value) {
      if (!ParseDeadline(args[++i], &o.head_deadline_ms)) o.error = "bad --head-deadline-ms";
    } else if (a == "--connect-deadline-ms" && has_value) {
      if (!ParseDeadline(args[++i], &o.connect_deadline_ms)) o.error = "bad --connect-deadline-ms";
    } else if (a == "--control-port" && has_value) {
      control = args[++i];
    } else {
      o.error = "unknown argument " + a;
    }
  }
  // Parsed only now, so an argument has already replaced the environment's value and a bad value
  // it replaced does no harm.
  if (!control.isEmpty() && !ParsePort(control, &o.control_port)) o.error = "bad control port";

  o.token = qEnvironmentVariable("HV_STATUS_TOKEN");
  if (o.token.isEmpty()) {
    QFile f(o.dir + "/status.token");
    if (f.open(QIODevice::ReadOnly)) o.token = QString::fromUtf8(f.readLine(256)).trimmed();
  }
  return o;
}

bool IsStatusToken(const QByteArray& shown, const QString& token) {
  const QByteArray held = token.toUtf8();
  return secret_equal(shown.constData(), static_cast<size_t>(shown.size()), held.constData(),
                      static_cast<size_t>(held.size()));
}

QString MakeStatusTokenFile(const QString& dir) {
  quint32 words[4];
  QRandomGenerator::system()->fillRange(words);
  QString token;
  // Each word is padded to 8 hex digits (0x1f gives 0000001f), so the token is always 32
  // characters long.
  for (quint32 w : words) token += QString("%1").arg(w, 8, 16, QChar('0'));
  QSaveFile f(dir + "/status.token");
  // The permissions are narrowed before the token is written. QSaveFile replaces the real file
  // only at commit, so an early return leaves an existing one as it was.
  if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
    return QString();
  }
  f.write(token.toUtf8() + "\n");
  return f.commit() ? token : QString();
}
