// What the context and its tasks ask of neighbouring services that live in
// other folders: usage statistics and the registration of pinned TLS roots.
// The context holds non-owned pointers; a null statistics service records
// nothing. Implementations are called from whichever thread deletes a task.
#pragma once
#include <cstdint>
#include <map>
#include <string>

typedef std::map<std::string, std::string> IPCStatisticsParams;

class IPCStatisticsService {
 public:
  virtual ~IPCStatisticsService() = default;
  // The new event id (0 when none was opened).
  virtual int32_t BeginEvent(const char* name, const char* user_name) = 0;
  virtual void AddPhase(int32_t event_id, int32_t replace, const char* phase_name, int64_t duration_ms,
                        int32_t error, const char* clip_text, const IPCStatisticsParams* params) = 0;
  virtual void EndEvent(int32_t event_id, int32_t error, const IPCStatisticsParams* params,
                        int64_t duration_ms) = 0;
};

// Where the context registers its pinned host patterns (the process-wide TLS
// context manager in the program; a recorder in tests).
class IPCRootRegistry {
 public:
  virtual ~IPCRootRegistry() = default;
  // Up to three PEM texts (null when absent); an empty first one means the
  // pattern has no pinned roots. 0, or -1 when refused.
  virtual int AddDomain(const char* pattern, const char* root1, const char* root2, const char* root3) = 0;
};
