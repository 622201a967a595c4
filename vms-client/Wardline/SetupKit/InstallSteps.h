// The steps that change the system during an installation and the steps that
// take them back: the private unpack folder and the release of the embedded
// resources, payload extraction through our extraction library, product
// registration with the URL scheme, shortcuts, folder-tree deletion, the start
// of the installed program and the system probe. All work on InstallContext;
// each is called from one thread at a time (the UI thread or the worker).
#pragma once
#include <QString>

#include <cstdint>

#include "SetupKit/SetupSnapshot.h"

namespace setup {

struct OsVersionInfo {
  int32_t architecture;  // 0 installer, 2 uninstaller: the x86 payload is always chosen
  int32_t os_kind;       // 11 for the installer, 9 for the uninstaller (see ProbeOsVersion)
  int32_t build;         // the kernel's major * 100 + minor
};

// File names in TempDir.
extern const char kPayloadArchive[];  // "SetupFiles.7z"
extern const char kFontsArchive[];    // "Fonts.7z"
extern const char kExtractLibrary[];  // "lib7zdec.so"
extern const char kLicenseFile[];     // "softwareLicense.htm"
// Resource ids of the release list.
enum ResourceId : int {
  kResPrivacy = 135,
  kResLicense = 175,
  kResPayload = 136,
  kResFonts = 102,
  kResExtractLib = 134,
  kResPayloadManifest = 137,
};

// The privacy statement's file name for a language id.
QString PrivacyFileName(uint16_t langid);

// Makes a fresh private TempDir ("<tmp>/Halvern_Omnel_Config_Tool.XXXXXX", mode 0700).
bool CreateTempFolder();
bool ReleaseSetupResources();
// Runs the extraction library from TempDir on an archive in TempDir into
// TempDir. Shows "Load library error,Setup is not complete!" or
// "GetProcAddress error!" and returns false when the library cannot be used.
bool ExtractArchive(const QString& archive_name, void (*callback)(const char* name));
// Extracts SetupFiles.7z and checks every file against the digest list the
// program carries (when it carries one). False on a library error or a mismatch.
bool ExtractPayload();
void ExtractProgressCallback(const char* name);
bool LoadProductNames();
bool RegisterProduct();
bool CreateShortcuts(const OsVersionInfo& os);
bool RemoveTempFolder();
// Has the installed back end make its CA and certificate (server/ca.pem), and
// the cloud stand-in beside it its CA (server/cloud-ca.pem), which the program
// pins at start. False when one did not end well or made no CA.
bool MakeBackendIdentity();
// The back end's identity first, then the program from the installed folder.
void StartInstalledProgram();
bool ProbeOsVersion(OsVersionInfo* out, bool uninstaller);
void UnregisterProduct();
void UnregisterOldProduct();
// What RegisterProduct, UnregisterProduct, UnregisterOldProduct, CreateShortcuts
// and RemoveShortcuts may change, as it stands now (for an installation's undo).
SetupSnapshot SaveRegistration();
// The start-at-log-in entry of a Run value name, in the config home under the root.
QString AutostartEntryPath(const QString& run_value);
bool RemoveShortcuts();
// Deletes an installation folder's tree, files first, not entering dot-folders,
// then the folder itself. Refuses (and changes nothing) unless
// IsRemovableInstallFolder holds.
void DeleteFolderTree(const QString& folder);
// A folder that is not "/", a home or system folder, and holds both the main
// program and the uninstaller.
bool IsRemovableInstallFolder(const QString& folder);

// The main program's path in InstallDir, and the URL-scheme handler entry.
QString MainProgramPath();
QString SchemeHandlerEntryPath();

}  // namespace setup
