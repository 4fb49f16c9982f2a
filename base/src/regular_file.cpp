/*
 * Opens and reads regular files only, the reads within a byte bound, and words their outcomes for
 * messages. Both the stream and the read by path get their descriptor from base_regular_file_open;
 * the read then passes it to base_regular_file_read_fd. Only a read that returns BASE_FILE_READ_OK
 * hands out a buffer, which the caller owns and gives back through base_file_bytes_free.
 */
#include "base/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kReadBlock = 65536;

// The error is set after the free, which resets the whole struct.
base_file_read_result unreadable(base_file_bytes* bytes, int error) {
  base_file_bytes_free(bytes);
  bytes->error = error;
  return BASE_FILE_READ_UNREADABLE;
}

}  // namespace

extern "C" {

int base_regular_file_open(const char* path) {
  if (!path) {
    errno = EINVAL;
    return -1;
  }
  // Without O_NONBLOCK, opening a FIFO that has no writer would wait here, before fstat could
  // refuse it.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    // close may overwrite errno, so the reason is held across it.
    const int reason = errno;
    close(fd);
    errno = reason;
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    close(fd);
    return BASE_NOT_REGULAR_FILE;
  }
  // Non-blocking mode served the open alone; callers get a descriptor with that flag cleared.
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int reason = errno;
    close(fd);
    errno = reason;
    return -1;
  }
  return fd;
}

FILE* base_regular_file_fopen(const char* path, const char* mode) {
  const int fd = base_regular_file_open(path);
  if (fd < 0) return nullptr;
  FILE* stream = fdopen(fd, mode);
  if (!stream) close(fd);
  return stream;
}

base_file_read_result base_regular_file_read(const char* path, size_t max_bytes, base_file_bytes* bytes) {
  *bytes = base_file_bytes{};
  const int fd = base_regular_file_open(path);
  // Tested before the general failure, because errno does not explain this result.
  if (fd == BASE_NOT_REGULAR_FILE) return BASE_FILE_READ_NOT_REGULAR;
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return BASE_FILE_READ_ABSENT;
    bytes->error = errno;
    return BASE_FILE_READ_UNREADABLE;
  }
  const base_file_read_result result = base_regular_file_read_fd(fd, max_bytes, bytes);
  close(fd);
  return result;
}

// Reads from the descriptor's current position and leaves it open on every path; closing is the
// caller's part.
base_file_read_result base_regular_file_read_fd(int fd, size_t max_bytes, base_file_bytes* bytes) {
  *bytes = base_file_bytes{};
  struct stat info {};
  if (fstat(fd, &info) != 0) return unreadable(bytes, errno);
  if (!S_ISREG(info.st_mode)) return BASE_FILE_READ_NOT_REGULAR;
  if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > max_bytes)
    return BASE_FILE_READ_TOO_LARGE;
  // Room for what the file holds now, one block more to see it grew, and the
  // terminating 0; never more than the bound allows.
  size_t capacity = static_cast<size_t>(info.st_size) + 2;
  char* data = static_cast<char*>(std::malloc(capacity));
  if (!data) return BASE_FILE_READ_NO_MEMORY;
  size_t size = 0;
  for (;;) {
    // With 100 bytes in the file, capacity is 102 and a read may take 101. If 100 arrive, the next
    // read returns 0 and ends the loop; a 101st byte fills the buffer and leads here, to grow it
    // or, with a bound of 100, to stop as too large.
    if (size + 1 == capacity) {
      // Up to one byte past the bound: a file that grew meanwhile is too large too.
      if (size > max_bytes) break;
      const size_t wanted = capacity + kReadBlock;
      // One byte past the bound, plus the terminating 0.
      const size_t most = max_bytes + 2;
      // A failed realloc leaves the old block allocated, so data must still point to it for the
      // free.
      char* grown = static_cast<char*>(std::realloc(data, wanted < most ? wanted : most));
      if (!grown) {
        std::free(data);
        return BASE_FILE_READ_NO_MEMORY;
      }
      data = grown;
      capacity = wanted < most ? wanted : most;
    }
    // The count is at least 1, since a full buffer has just grown or ended the loop; a 0 from read
    // therefore means the end of the file.
    const ssize_t got = ::read(fd, data + size, capacity - 1 - size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int reason = errno;
      std::free(data);
      return unreadable(bytes, reason);
    }
    if (got == 0) break;
    size += static_cast<size_t>(got);
  }
  if (size > max_bytes) {
    std::free(data);
    return BASE_FILE_READ_TOO_LARGE;
  }
  // The 0 is not counted in size.
  data[size] = '\0';
  bytes->data = data;
  bytes->size = size;
  return BASE_FILE_READ_OK;
}

// The reset makes a second call on the same struct harmless, as it then frees null.
void base_file_bytes_free(base_file_bytes* bytes) {
  if (!bytes) return;
  std::free(bytes->data);
  *bytes = base_file_bytes{};
}

// A larger unit is used only when it divides evenly: 2048 gives "2 KB", 1536 stays "1536 bytes",
// and 0 gives "0 bytes".
void base_byte_count_text(size_t bytes, char* text, size_t size) {
  if (!text || size == 0) return;
  constexpr size_t kKb = 1024, kMb = 1024 * 1024;
  if (bytes != 0 && bytes % kMb == 0)
    std::snprintf(text, size, "%zu MB", bytes / kMb);
  else if (bytes != 0 && bytes % kKb == 0)
    std::snprintf(text, size, "%zu KB", bytes / kKb);
  else
    std::snprintf(text, size, "%zu bytes", bytes);
}

// error matters only for an unreadable file, and max_bytes only for one too large.
void base_file_refusal_text(base_file_read_result result, int error, size_t max_bytes, char* text,
                            size_t size) {
  if (!text || size == 0) return;
  char bound[32];
  switch (result) {
    case BASE_FILE_READ_OK:
      text[0] = '\0';
      return;
    case BASE_FILE_READ_ABSENT:
      std::snprintf(text, size, "is not there");
      return;
    case BASE_FILE_READ_UNREADABLE:
      std::snprintf(text, size, "could not be read (%s)", std::strerror(error));
      return;
    case BASE_FILE_READ_NOT_REGULAR:
      std::snprintf(text, size, "is not a regular file");
      return;
    case BASE_FILE_READ_TOO_LARGE:
      base_byte_count_text(max_bytes, bound, sizeof bound);
      std::snprintf(text, size, "is too large (over %s)", bound);
      return;
    case BASE_FILE_READ_NO_MEMORY:
      std::snprintf(text, size, "could not be read: not enough memory");
      return;
  }
  text[0] = '\0';
}

}  // extern "C"
