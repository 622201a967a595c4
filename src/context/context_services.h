// What the context asks of a neighbouring service that lives elsewhere: the
// registration of pinned TLS roots (the usage-statistics service the tasks
// report to is in tasks/task_statistics.h). The context holds a non-owned pointer.
#pragma once

// Where the context registers its pinned host patterns (the process-wide TLS
// context manager in the program; a recorder in tests).
class IPCRootRegistry {
 public:
  virtual ~IPCRootRegistry() = default;
  // Up to three PEM texts (null when absent); an empty first one means the
  // pattern has no pinned roots. 0, or -1 when refused.
  virtual int AddDomain(const char* pattern, const char* root1, const char* root2, const char* root3) = 0;
};
