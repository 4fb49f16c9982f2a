#include "base/safe_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Removes a temporary file after a failure, with errno still telling why
// the failure happened.
void unlinkKeepingReason(const char* path) {
  const int reason = errno;
  unlink(path);
  errno = reason;
}

}  // namespace

extern "C" {

int base_safe_file_open(base_safe_file* file, const char* target) {
  if (!file) return -1;
  file->fp = nullptr;
  file->temp[0] = file->target[0] = '\0';
  if (!target || !*target) {
    errno = EINVAL;
    return -1;
  }
  const std::string temp = std::string(target) + ".XXXXXX";
  if (std::strlen(target) + 1 > sizeof file->target || temp.size() + 1 > sizeof file->temp) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(file->target, target, std::strlen(target) + 1);
  std::memcpy(file->temp, temp.c_str(), temp.size() + 1);

  const int fd = mkstemp(file->temp);
  if (fd < 0) {
    file->temp[0] = '\0';
    return -1;
  }
  // Keep the mode of the file we replace; a new file gets the usual 0666 & ~umask.
  struct stat old;
  mode_t mode;
  if (stat(target, &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  fchmod(fd, mode);
  file->fp = fdopen(fd, "w");
  if (!file->fp) {
    close(fd);
    unlinkKeepingReason(file->temp);
    file->temp[0] = '\0';
    return -1;
  }
  return 0;
}

int base_safe_file_commit(base_safe_file* file) {
  if (!file || !file->fp) return -1;
  bool ok = std::fflush(file->fp) == 0 && !std::ferror(file->fp);
  ok = fsync(fileno(file->fp)) == 0 && ok;
  ok = std::fclose(file->fp) == 0 && ok;
  file->fp = nullptr;
  ok = ok && std::rename(file->temp, file->target) == 0;
  if (!ok) unlinkKeepingReason(file->temp);
  file->temp[0] = '\0';
  return ok ? 0 : -1;
}

void base_safe_file_abort(base_safe_file* file) {
  if (!file) return;
  if (file->fp) std::fclose(file->fp);
  file->fp = nullptr;
  if (file->temp[0]) unlink(file->temp);
  file->temp[0] = '\0';
}

}  // extern "C"
