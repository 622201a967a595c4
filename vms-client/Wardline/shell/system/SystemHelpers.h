// The desktop side's system helpers: folders, OS and program version texts,
// processor, memory and disk facts, the single-instance lock, start at log-in,
// keeping the display awake and the console. All of them reach the system
// through the platform layer. Texts are UTF-8 in caller buffers; the version and
// name texts take 64 bytes. Called on the GUI thread; getCpuUsagePercent keeps
// the previous CPU times and assumes one caller at a time.
#pragma once
#include <cstddef>
#include <cstdint>

enum HvSpecialFolder {
  kHvFolderAppData = 0,    // the per-user data folder (XDG data home)
  kHvFolderDocuments = 1,  // the user's documents folder
};

constexpr size_t kHvTextSize = 64;

struct HardwareInfo {
  char processor[kHvTextSize];
  char model[kHvTextSize];
  char adapters[8][kHvTextSize];
  int32_t adapter_count;
};

enum { kHwProcessor = 1, kHwComputerSystem = 2, kHwDisplayAdapters = 4 };

// Folder + suffix into buf (cap bytes), created when missing. 0, or -1 for a
// null buffer, an unknown folder, a result that does not fit or a failed creation.
int getSpecialFolderPath(char* buf, size_t cap, const char* suffix, int folder);
int getOsName(char* buf);          // "Debian GNU/Linux 12 x64"; unchanged when unknown
int getOsVersionText(char* buf);   // os-release VERSION_ID, or "Unknow Version"
int getOsBuildText(char* buf);     // kernel release, or "Unknow Build"
int getAppVersionText(char* buf);  // "%d.%d.%d" of the program's version
int getPlatformText(char* buf);    // "x64"
int getCpuBrand(char* buf);        // 48 bytes; "Unknown" when the system does not say
int getCpuUsagePercent();          // since the previous call; 0 when unreadable
int getMemoryLoadPercent();
int64_t getTotalPhysicalMemoryMb();
uint64_t getProcessPagefileUsage();
uint64_t getDiskFreeBytes(const char* dir);
int getGpuNames(char (*names)[kHvTextSize], int count);
int queryWmiHardware(HardwareInfo* info, int flags);
bool isInternetConnected();
// 0 the first time for a name in this session of the system (the lock is taken
// and held until the process ends), 1 while another holder (or an earlier call
// of this process) has it, -1 when the lock cannot be opened (no private runtime
// folder, a link at the lock's path): the caller must not take that as "first".
int isProcessMutexHeld(const char* name);
// The runtime folder private to this user (locks, the local socket, per-start
// secrets) into buf: 0, or -1 when there is none that no one else can reach.
int getPrivateRuntimeFolder(char* buf, size_t cap);
bool readAutoStart(const char* name);
int setAutoStart(const char* name, const char* program_path, bool enable);
// Asks the desktop not to blank the screen or suspend while the program runs;
// the request ends at restoreScreenSaver or when the process dies.
void keepSystemAwake();
void restoreScreenSaver();
void beginTimerPeriod(int period_ms);
void endTimerPeriod(int period_ms);
int attachStdoutToConsole();

// Same computations over given system files, for the readers' tests.
int cpuUsagePercentFrom(const char* stat_path);
int memoryLoadPercentFrom(const char* meminfo_path);
