/*
 * Wraps file access behind one handle that holds either a buffered stream or a descriptor, and
 * adds path and folder helpers. file_open fixes the kind in the buffered field, and the read,
 * write, seek, size and close calls branch on it, so it must not change while the handle is open.
 * file_open_new and file_close_free put heap allocation around the same open and close. Folder
 * creation and file information work on paths alone, as does the tree removal, which reports its
 * failures to the log.
 */
#include "util/file_util.h"

#include <cstdlib>
#include <cstring>

#include "platform/fd.h"
#include "platform/fs.h"
#include "platform/result.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"

namespace {

constexpr size_t kMkdirMaxPath = 255;

bool is_separator(char c) { return c == '/' || c == '\\'; }

// One prefix of mkdir_p: 0 when it is (now) a directory, -1 otherwise.
int ensure_directory(const char* prefix) {
  if (prefix[0] == '\0') return 0;
  plat::FileStatus st;
  // An existing directory counts as made, so mkdir_p can walk over the parts of the path that are
  // already there.
  if (plat::fs_stat(prefix, &st) == HV_PLAT_OK) return st.is_dir ? 0 : -1;
  if (plat::fs_mkdir(prefix) == HV_PLAT_OK) return 0;
  // Another process (a second start) may have made it since the look above.
  return plat::fs_stat(prefix, &st) == HV_PLAT_OK && st.is_dir ? 0 : -1;
}

}  // namespace

int mkdir_p(const char* path) {
  if (path == nullptr) return -1;
  const size_t len = std::strlen(path);
  if (len == 0) return 0;
  // At 255 characters the last terminator lands in work[255], the final byte of the buffer.
  if (len > kMkdirMaxPath) return -1;
  char work[kMkdirMaxPath + 1];
  for (size_t i = 0; i < len; ++i) {
    work[i] = path[i];
    work[i + 1] = '\0';
    const char next = path[i + 1];
    // Looking one character ahead ends a prefix just before a separator or at the end of the text:
    // "a/b/c" is tried as "a", "a/b", "a/b/c". Parents therefore exist before their children.
    if (next == '\0' || is_separator(next)) {
      if (ensure_directory(work) != 0) return -1;
    }
  }
  return 0;
}

int path_base_name(const char* path, char* out) {
  if (path == nullptr || out == nullptr) return -1;
  const char* last = nullptr;
  for (const char* p = path; *p != '\0'; ++p) {
    if (is_separator(*p)) last = p;
  }
  // A path that ends in a separator still succeeds, with an empty name: "logs/" gives "".
  if (last == nullptr) return -1;
  str_copy_bounded(out, 260, last + 1);
  return 0;
}

int file_stat_info(file_info* info, const char* path) {
  if (info == nullptr || path == nullptr) return -1;
  plat::FileStatus st;
  if (plat::fs_stat(path, &st) != HV_PLAT_OK) return -1;
  info->flags = st.is_dir ? kFileInfoDirectory : 0;
  // Without a separator the whole path is already the base name.
  if (path_base_name(path, info->name) != 0) str_copy_field(info->name, path);
  info->size = st.size;
  info->created = st.created_s;
  return 0;
}

int file_handle_size(file_info* info, file_handle* handle) {
  if (info == nullptr || handle == nullptr) return -1;
  int fd = handle->buffered ? (handle->stream ? fileno(handle->stream) : -1) : handle->fd;
  if (fd < 0) return -1;
  // Bytes still in the stream's buffer are not yet in the descriptor's size, so they are flushed
  // first.
  if (handle->buffered && std::fflush(handle->stream) != 0) return -1;
  int64_t size = 0;
  if (plat::fs_fd_size(fd, &size) != HV_PLAT_OK) return -1;
  info->size = size;
  return 0;
}

int file_open(const char* path, const char* mode, int buffered, file_handle* handle) {
  if (path == nullptr || mode == nullptr || handle == nullptr) return -1;
  const bool read = std::strcmp(mode, "r") == 0;
  const bool write = std::strcmp(mode, "w") == 0;
  // The fields are set before the mode is checked, so even a refused mode leaves a handle that
  // file_close can take; it finds nothing open and returns -1.
  handle->buffered = buffered;
  handle->stream = nullptr;
  handle->fd = -1;
  if (!read && !write) return -1;
  if (buffered) {
    handle->stream = std::fopen(path, read ? "rb" : "wb");
    if (handle->stream == nullptr) plat::record_errno();
    return handle->stream != nullptr ? 0 : -1;
  }
  handle->fd = plat::fs_fd_open(path, write ? 1 : 0);
  return handle->fd >= 0 ? 0 : -1;
}

file_handle* file_open_new(const char* path, const char* mode, int buffered) {
  file_handle* h = static_cast<file_handle*>(std::calloc(1, sizeof(file_handle)));
  if (h == nullptr) return nullptr;
  if (file_open(path, mode, buffered, h) != 0) {
    std::free(h);
    return nullptr;
  }
  return h;
}

int file_read(void* buf, int len, file_handle* handle) {
  if (buf == nullptr || handle == nullptr || len < 0) return -1;
  if (!handle->buffered) {
    const int64_t n = plat::fs_fd_read(handle->fd, buf, static_cast<size_t>(len));
    if (n < 0) return -1;
    // Zero bytes mean the end only if some were asked for; a request of length 0 returns 0.
    return (n == 0 && len != 0) ? -2 : static_cast<int>(n);
  }
  FILE* f = handle->stream;
  if (f == nullptr) return -1;
  const off_t pos = ftello(f);
  // Reading one item of len bytes succeeds only for a full block. With 100 bytes left and len 256
  // it returns 0, the position goes back, and the loop below collects the 100.
  if (len > 0 && std::fread(buf, static_cast<size_t>(len), 1, f) == 1) return len;
  // The whole block was not there: go back and take what there is byte-wise.
  if (pos >= 0) fseeko(f, pos, SEEK_SET);
  // Clears the end mark the block read may have set, so the tests after the loop reflect the
  // byte-wise reads.
  std::clearerr(f);
  unsigned char* out = static_cast<unsigned char*>(buf);
  int got = 0;
  while (got < len) {
    const int c = std::fgetc(f);
    if (c == EOF) break;
    out[got++] = static_cast<unsigned char>(c);
  }
  // A short tail is returned first as its count; -2 comes from the next call, which gets nothing.
  if (got == 0 && std::feof(f)) return -2;
  if (got == 0 && std::ferror(f)) return -1;
  return got;
}

int file_write(const void* data, int len, file_handle* handle) {
  if (data == nullptr || handle == nullptr || len < 0) return 0;
  if (handle->buffered) {
    if (handle->stream == nullptr) return 0;
    if (len == 0) return 0;
    // The block is written as a single item, so a partial write counts as a failure and returns 0,
    // not the bytes that got out.
    if (std::fwrite(data, static_cast<size_t>(len), 1, handle->stream) == 1) return len;
    plat::record_errno();
    return 0;
  }
  const int64_t n = plat::fs_fd_write(handle->fd, data, static_cast<size_t>(len));
  return static_cast<int>(n);
}

int64_t file_seek(int64_t offset, int origin, file_handle* handle) {
  if (handle == nullptr) return -1;
  if (!handle->buffered) return plat::fs_fd_seek(handle->fd, offset, origin);
  if (handle->stream == nullptr) return -1;
  // For a stream, an origin other than 1 or 2 means the start.
  const int whence = origin == 1 ? SEEK_CUR : (origin == 2 ? SEEK_END : SEEK_SET);
  if (fseeko(handle->stream, static_cast<off_t>(offset), whence) != 0) return -1;
  return static_cast<int64_t>(ftello(handle->stream));
}

int file_close(file_handle* handle) {
  if (handle == nullptr) return -1;
  int rc = -1;
  if (handle->buffered) {
    if (handle->stream != nullptr) rc = std::fclose(handle->stream) == 0 ? 0 : -1;
    // Cleared even when fclose fails, because the stream may not be used after that call; a second
    // close then returns -1.
    handle->stream = nullptr;
  } else {
    if (handle->fd >= 0) rc = plat::fd_close(handle->fd) == HV_PLAT_OK ? 0 : -1;
    handle->fd = -1;
  }
  return rc;
}

int file_close_free(file_handle* handle) {
  if (handle == nullptr) return 0;
  const int rc = file_close(handle);
  // The handle is freed even when closing failed, so the caller must not use it again whatever the
  // result.
  std::free(handle);
  return rc;
}

namespace {

void log_remove_failure(const char* path, int is_dir, void*) {
  if (is_dir) {
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "******** delete empty directory %s error********\n", path);
  } else {
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_ERROR, "******** delete file %s error ********\n", path);
  }
}

}  // namespace

int HvFileDeleteUtil::DeleteAll(const char* dir) {
  if (dir == nullptr || dir[0] == '\0') return -1;
  if (!plat::fs_exists(dir)) {
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_INFO, "******** no file found when try to delete file from %s ********\n",
                 dir);
    return 0;
  }
  // A failed removal does not change the result: the caller still gets 0, and the details are in
  // the log.
  if (plat::fs_remove_tree_below(dir, log_remove_failure, nullptr) != HV_PLAT_OK) {
    hvwlog_print(HVLOG_MODULE_CONTEXT, HVLOG_INFO, "******** no file found when try to delete file from %s ********\n",
                 dir);
  }
  return 0;
}
