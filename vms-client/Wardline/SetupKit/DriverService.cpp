/*
 * Puts the capture driver's file in place and keeps its service entry in a JSON list.
 * InstallCaptureDriver picks the file by architecture, copies it from the unpacked payload in
 * TempDir and then calls InstallNpfService, so the payload must be unpacked first. The service is
 * only a record here: its running state is a value written to the list.
 */
#include "SetupKit/DriverService.h"

#include <QDir>
#include <QFile>

#include "SetupKit/InstallContext.h"
#include "SetupKit/InstallSteps.h"
#include "SetupKit/LockedJsonFile.h"
#include "SetupKit/SetupPaths.h"

namespace setup {

namespace {
const char kServiceName[] = "NPF";
}

QString ServiceListFile() { return JoinPath(SetupStateDir(), QStringLiteral("services.json")); }

QJsonObject ReadServiceRecord(const QString& name) { return ReadJsonFile(ServiceListFile()).value(name).toObject(); }

bool InstallNpfService() {
  const QString name = QString::fromUtf8(kServiceName);
  return ModifyJsonFile(ServiceListFile(), [&](QJsonObject* doc) {
    // A missing entry reads as an empty object, so creating and updating share this path. Keys not
    // set below keep their old values.
    QJsonObject s = doc->value(name).toObject();
    // Created or reconfigured alike; a running service stays running.
    s.insert(QStringLiteral("name"), name);
    s.insert(QStringLiteral("display_name"), QStringLiteral("Netgroup Packet Filter Driver"));
    s.insert(QStringLiteral("type"), QStringLiteral("kernel_driver"));
    s.insert(QStringLiteral("start_type"), QStringLiteral("auto"));
    s.insert(QStringLiteral("error_control"), QStringLiteral("normal"));
    s.insert(QStringLiteral("binary_path"), QStringLiteral("system32/drivers/npf.sys"));
    s.insert(QStringLiteral("running"), true);
    // toObject gave a copy, so the changes reach the document only through this insert.
    doc->insert(name, s);
    return true;
  });
}

bool InstallCaptureDriver(const OsVersionInfo& os) {
  const InstallContext& c = GetInstallContext();
  // Architecture 9 selects x64 and every other value x86.
  const QString variant = os.architecture == 9 ? QStringLiteral("x64") : QStringLiteral("x86");
  const QString source =
      JoinPath(c.TempDir, QStringLiteral("SetupFiles/drivers/") + variant + QStringLiteral("/npf.sys"));
  const QString drivers = JoinPath(FolderPath(Folder::Windows), QStringLiteral("drivers"));
  const QString target = JoinPath(drivers, QStringLiteral("npf.sys"));
  QDir().mkpath(drivers);
  // QFile::copy refuses to overwrite, so an older driver file has to be removed first.
  QFile::remove(target);
  QFile::copy(source, target);
  InstallNpfService();
  return true;
}

}  // namespace setup
