// The system's source for the judging of a data folder's path: the account
// database through NSS, the name service switch's configuration, the services
// of systemd's user database and the ACLs of folders.
#include "platform/dir_safety.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/internal/name_switch.h"
#include "platform/mutex.h"
#include "platform/result.h"

namespace plat {

namespace {

// Enumerations of accounts and of groups each keep one position per process.
Mutex& enumeration_lock() {
  static Mutex* lock = new Mutex;
  return *lock;
}

class EnumerationHeld {
 public:
  EnumerationHeld() { enumeration_lock().Lock(); }
  ~EnumerationHeld() { enumeration_lock().Unlock(); }
  EnumerationHeld(const EnumerationHeld&) = delete;
  EnumerationHeld& operator=(const EnumerationHeld&) = delete;
};

// A row that does not fit the size the system suggests (a group with many
// members) is read again into a larger buffer, up to this.
constexpr size_t kRowBufMax = size_t{1} << 22;
// The most the kernel keeps in one extended attribute's value.
constexpr size_t kXattrValueMax = 65536;

std::vector<char> row_buf(int size_name) {
  const long size = sysconf(size_name);
  return std::vector<char>(size > 0 ? static_cast<size_t>(size) : 16384);
}

// Reads one of the account database's lists (accounts or group lines) whole,
// each row handed to take: a row too large for the buffer is read again into a
// larger one, not skipped. ENOENT is the list's end; anything else cut it short.
template <typename Row, typename Take>
int read_whole_list(int size_name, void (*open_list)(), int (*next)(Row*, char*, size_t, Row**), void (*close_list)(),
                    Take take) {
  std::vector<char> buf = row_buf(size_name);
  EnumerationHeld held;
  open_list();
  int err;
  for (;;) {
    Row row;
    Row* found = nullptr;
    err = next(&row, buf.data(), buf.size(), &found);
    if (err == ERANGE && buf.size() < kRowBufMax) {
      buf.resize(buf.size() * 2);
      continue;
    }
    if (err != 0 || found == nullptr) break;
    take(row);
  }
  close_list();
  return err == ENOENT ? HV_PLAT_OK : result_from_errno(err != 0 ? err : EIO);
}

}  // namespace

int SystemDirSafetySource::Account(uint32_t uid, DirAccount* out) {
  std::vector<char> buf = row_buf(_SC_GETPW_R_SIZE_MAX);
  struct passwd pw;
  struct passwd* row = nullptr;
  int err;
  while ((err = getpwuid_r(uid, &pw, buf.data(), buf.size(), &row)) == ERANGE && buf.size() < kRowBufMax) {
    buf.resize(buf.size() * 2);
  }
  if (err != 0) return result_from_errno(err);
  if (row == nullptr) return result_from_errno(ENOENT);
  *out = DirAccount{pw.pw_name != nullptr ? pw.pw_name : "", pw.pw_uid, pw.pw_gid};
  return HV_PLAT_OK;
}

int SystemDirSafetySource::Accounts(std::vector<DirAccount>* out) {
  out->clear();
  return read_whole_list<struct passwd>(
      _SC_GETPW_R_SIZE_MAX, &setpwent, &getpwent_r, &endpwent, [out](const struct passwd& pw) {
        out->push_back(DirAccount{pw.pw_name != nullptr ? pw.pw_name : "", pw.pw_uid, pw.pw_gid});
      });
}

int SystemDirSafetySource::GroupLines(std::vector<DirGroupLine>* out) {
  out->clear();
  return read_whole_list<struct group>(_SC_GETGR_R_SIZE_MAX, &setgrent, &getgrent_r, &endgrent,
                                       [out](const struct group& gr) {
                                         DirGroupLine line;
                                         line.gid = gr.gr_gid;
                                         for (char** m = gr.gr_mem; m != nullptr && *m != nullptr; ++m) {
                                           line.members.emplace_back(*m);
                                         }
                                         out->push_back(std::move(line));
                                       });
}

int SystemDirSafetySource::NameSwitchConfig(std::string* text) {
  text->clear();
  const int fd = open(kNameSwitchPath, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return record_errno();
  // One byte past the most: a longer text is not read whole.
  std::vector<char> buf(kDirNameSwitchMax + 1);
  size_t got = 0;
  int err = 0;
  while (got < buf.size()) {
    const ssize_t n = read(fd, buf.data() + got, buf.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  if (err != 0) return result_from_errno(err);
  if (got > kDirNameSwitchMax) return result_from_errno(EFBIG);
  text->assign(buf.data(), got);
  return HV_PLAT_OK;
}

int SystemDirSafetySource::UserDbServices(std::vector<std::string>* names) {
  names->clear();
  DIR* dir = opendir(user_db_folder_.c_str());
  if (dir == nullptr) return errno == ENOENT ? HV_PLAT_OK : record_errno();
  int err = 0;
  for (;;) {
    errno = 0;
    const struct dirent* entry = readdir(dir);
    if (entry == nullptr) {
      err = errno;
      break;
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    if (names->size() == kDirUserDbServicesMax) {
      err = E2BIG;
      break;
    }
    names->emplace_back(entry->d_name);
  }
  closedir(dir);
  if (err == 0) return HV_PLAT_OK;
  names->clear();
  return result_from_errno(err);
}

int SystemDirSafetySource::AccessAcl(int fd, const char* folder, std::vector<unsigned char>* value) {
  value->clear();
  // A handle that only names the folder reads no attribute: the folder itself
  // ("." of it, never its path again) is opened for reading.
  const int readable = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (readable < 0) return record_errno();
  value->resize(kXattrValueMax);
  const ssize_t n = fgetxattr(readable, "system.posix_acl_access", value->data(), value->size());
  const int err = n < 0 ? errno : 0;
  close(readable);
  if (n < 0) {
    value->clear();
    return result_from_errno(err);
  }
  value->resize(static_cast<size_t>(n));
  return HV_PLAT_OK;
}

void SystemDirSafetySource::Walking(int step, const char* folder) {}

}  // namespace plat
