// File handles (buffered stream or low-level descriptor), directory creation,
// base names, file information and HvFileDeleteUtil, which empties a folder tree.
// Every call is thread-safe on distinct handles; a file_handle belongs to one
// caller, and one from file_open_new is freed with file_close_free.
#pragma once
#include <cstdint>
#include <cstdio>

struct file_handle {
  int32_t buffered;  // non-zero: stream is used; zero: fd is used
  FILE* stream;
  int fd;
};

struct file_info {
  int32_t flags;   // 16 for a directory, 0 otherwise
  char name[260];  // base name of the path
  int64_t size;
  int64_t created;  // seconds since 1970
};

enum { kFileInfoDirectory = 16 };

// Creates every missing directory along path ('/' or '\\' separated, at most
// 255 characters). 0, or -1 when a creation fails or a non-directory is in the way;
// a folder another process makes at the same time counts as made.
int mkdir_p(const char* path);
// Copies the text after the last separator ('/' or '\\') into out (at least 260
// bytes). -1 for a null argument or a path without a separator.
int path_base_name(const char* path, char* out);
// 0, or -1 when the path cannot be examined (symbolic links are followed).
int file_stat_info(file_info* info, const char* path);
// Stores the size of an open file in info->size; 0 or -1.
int file_handle_size(file_info* info, file_handle* handle);

// mode is exactly "r" or "w". Buffered "w" truncates; descriptor "w" creates
// without truncating. 0, or -1.
int file_open(const char* path, const char* mode, int buffered, file_handle* handle);
// A zeroed heap handle, opened; null on failure.
file_handle* file_open_new(const char* path, const char* mode, int buffered);
// Bytes read, -2 at the end of the file, -1 on an error.
int file_read(void* buf, int len, file_handle* handle);
// len when everything was written; otherwise the descriptor's result or 0.
int file_write(const void* data, int len, file_handle* handle);
// origin 0 start, 1 current, 2 end: the new position, or -1.
int64_t file_seek(int64_t offset, int origin, file_handle* handle);
// 0, or -1 when closing fails.
int file_close(file_handle* handle);
// Closes and frees a handle from file_open_new; a null handle gives 0.
int file_close_free(file_handle* handle);

class HvFileDeleteUtil {
 public:
  // Removes every file and folder below dir; dir itself stays. Symbolic links
  // are removed as links and never followed. 0, or -1 for an empty path.
  static int DeleteAll(const char* dir);
};
