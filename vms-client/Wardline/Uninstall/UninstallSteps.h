// The uninstaller's own steps: the two-stage start (a private copy in the
// temporary folder does the work, so the installation folder can go), the
// version classification, ending the main program, the recordings named by
// the recording index, and the user's data folder. Each runs on one thread at
// a time (the UI thread or the worker).
#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace setup {

extern const char kUninstallCopyName[];  // "Halvern_Omnel_KEEPWARD_Uninstall"

// The classification of the probed system; false for a kind or architecture
// outside the table (code unchanged).
bool ClassifyWindowsVersion(int32_t* windows_code);
// The running program's folder, ending with "/".
QString GetModuleFolder();
// Copies the program into a fresh private folder of the temporary folder;
// the copy's path, or empty on failure.
QString CopySelfToTemp(const QString& self_exe);
// Removes the copy stage one made and its folder, once the copy has done its
// work; anything else (another name, another folder) is left alone. true when
// both went.
bool RemoveTempCopy(const QString& exe);
// Stage 1: copy, give up the instance lock, start the copy with the quoted
// program folder (no trailing separator) as its one argument. launch defaults
// to a detached start.
using Launcher = std::function<bool(const QString& program, const QStringList& args)>;
bool RunStageOne(const QString& self_exe, const Launcher& launch);
bool OpenHidden(const QString& program, const QStringList& args);
// Runs program with its arguments (a list, never one command text), without a
// window, and waits until it has ended; true when it could be started.
bool RunHiddenAndWait(const QString& program, const QStringList& args);

// Ends the main program and its tree: the system folder's taskkill.exe is run
// (/F /IM <MainExeName> /T) whether or not it is there, then the main program
// and its browser shell are ended directly, only when their executables lie in
// InstallDir.
void KillProgramTree();
// Deletes the recording files the index names (only inside the data folder)
// and the index itself.
void RemoveRecordings();
void RemoveUserDataFolder();
// The main program's data folder and its recording index.
QString UserDataFolder();
QString RecordingIndexPath();

}  // namespace setup
