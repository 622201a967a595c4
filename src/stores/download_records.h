// Download-task and downloaded-file records of the download centre, stored in
// dev.db. Value types with chaining setters; lists hold them by value.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The setters return this base type, so in a chain on a derived record the derived setters must
// come first: SetVmsID(...).SetID(...) compiles, the reverse does not. The fields are public and
// the setters check nothing.
class IPCDownloadTaskInfo {
 public:
  IPCDownloadTaskInfo() = default;
  // Declaring the copies and the destructor suppresses the implicit moves, so moving such a record
  // copies its strings.
  IPCDownloadTaskInfo(const IPCDownloadTaskInfo&) = default;
  IPCDownloadTaskInfo& operator=(const IPCDownloadTaskInfo&) = default;
  // Lets a derived record be deleted through a base pointer.
  virtual ~IPCDownloadTaskInfo() = default;

  IPCDownloadTaskInfo& SetID(int32_t v) {
    ID = v;
    return *this;
  }
  // Text setters take their argument by value and move it in, so a temporary costs no extra copy.
  IPCDownloadTaskInfo& SetAccount(std::string v) {
    Account = std::move(v);
    return *this;
  }
  IPCDownloadTaskInfo& SetFileName(std::string v) {
    FileName = std::move(v);
    return *this;
  }
  IPCDownloadTaskInfo& SetSize(float v) {
    Size = v;
    return *this;
  }
  IPCDownloadTaskInfo& SetFilePath(std::string v) {
    FilePath = std::move(v);
    return *this;
  }
  IPCDownloadTaskInfo& SetFileType(int32_t v) {
    FileType = v;
    return *this;
  }

  int32_t ID = 0;
  std::string Account;
  std::string FileName;
  // A float holds whole numbers exactly only up to 16777216; larger sizes may be rounded.
  float Size = 0;
  std::string FilePath;
  int32_t FileType = 0;
};

class IPCEvidenceDownloadTaskInfo : public IPCDownloadTaskInfo {
 public:
  IPCEvidenceDownloadTaskInfo& SetVmsID(std::string v) {
    VmsID = std::move(v);
    return *this;
  }
  IPCEvidenceDownloadTaskInfo& SetFileKey(std::string v) {
    FileKey = std::move(v);
    return *this;
  }
  IPCEvidenceDownloadTaskInfo& SetEvidenceID(int64_t v) {
    EvidenceID = v;
    return *this;
  }
  IPCEvidenceDownloadTaskInfo& SetDownloadFileName(std::string v) {
    DownloadFileName = std::move(v);
    return *this;
  }

  std::string VmsID;
  std::string FileKey;
  int64_t EvidenceID = 0;
  // Separate from the inherited FileName; setting one leaves the other alone.
  std::string DownloadFileName;
};

class IPCVideoDownloadTaskInfo : public IPCDownloadTaskInfo {
 public:
  IPCVideoDownloadTaskInfo& SetStartTime(int64_t v) {
    StartTime = v;
    return *this;
  }
  IPCVideoDownloadTaskInfo& SetEndTime(int64_t v) {
    EndTime = v;
    return *this;
  }
  IPCVideoDownloadTaskInfo& SetFileID(std::string v) {
    FileID = std::move(v);
    return *this;
  }
  IPCVideoDownloadTaskInfo& SetDeviceID(int64_t v) {
    DeviceID = v;
    return *this;
  }
  IPCVideoDownloadTaskInfo& SetChannel(int32_t v) {
    Channel = v;
    return *this;
  }
  IPCVideoDownloadTaskInfo& SetEventType(std::string v) {
    EventType = std::move(v);
    return *this;
  }
  IPCVideoDownloadTaskInfo& SetFormat(int32_t v) {
    Format = v;
    return *this;
  }
  IPCVideoDownloadTaskInfo& SetSpeedPriority(int32_t v) {
    SpeedPriority = v;
    return *this;
  }

  // No order is enforced between StartTime and EndTime.
  int64_t StartTime = 0;
  int64_t EndTime = 0;
  std::string FileID;
  int64_t DeviceID = 0;
  int32_t Channel = 0;
  std::string EventType;
  int32_t Format = 0;
  int32_t SpeedPriority = 0;
};

// Not related to the task types, and with no subclass here its setters chain in any order. It
// keeps its implicit moves, so a growing list moves the strings.
class IPCDownloadedFileInfo {
 public:
  IPCDownloadedFileInfo& SetID(int32_t v) {
    ID = v;
    return *this;
  }
  IPCDownloadedFileInfo& SetAccount(std::string v) {
    Account = std::move(v);
    return *this;
  }
  IPCDownloadedFileInfo& SetFileName(std::string v) {
    FileName = std::move(v);
    return *this;
  }
  IPCDownloadedFileInfo& SetSize(float v) {
    Size = v;
    return *this;
  }
  IPCDownloadedFileInfo& SetDownloadTime(int64_t v) {
    DownloadTime = v;
    return *this;
  }
  IPCDownloadedFileInfo& SetDownloadLocation(std::string v) {
    DownloadLocation = std::move(v);
    return *this;
  }

  int32_t ID = 0;
  std::string Account;
  std::string FileName;
  float Size = 0;
  int64_t DownloadTime = 0;
  std::string DownloadLocation;
};

// Holds base records by value: adding a video or evidence task copies the base part and drops
// fields such as FileID or VmsID. Use a list of the derived type or of pointers where those
// matter.
typedef std::vector<IPCDownloadTaskInfo> IPCDownloadTaskList;
typedef std::vector<IPCDownloadedFileInfo> IPCDownloadedFileList;
