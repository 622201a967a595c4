// The packet-capture driver: its file copied into the system's driver folder
// and its kernel service recorded in our service list (a JSON file of services
// under the setup state folder; nothing is loaded into the kernel).
// Thread-safe through the list's file lock.
#pragma once
#include <QJsonObject>
#include <QString>

namespace setup {

struct OsVersionInfo;

// The service list file and one service's record (empty when missing).
QString ServiceListFile();
QJsonObject ReadServiceRecord(const QString& name);

// Creates the "NPF" service (kernel driver, automatic start, normal error
// control, "system32/drivers/npf.sys") or brings an existing one to that
// configuration, then starts it. True when it runs afterwards.
bool InstallNpfService();
// Copies npf.sys of the payload's driver variant into "<system>/drivers" and
// sets up the service. Always true: a driver problem leaves the installation
// without packet capture.
bool InstallCaptureDriver(const OsVersionInfo& os);

}  // namespace setup
