/*
 * Builds per-user folder paths from the environment, creates the folders when absent, and opens
 * files by bare name in the temporary one. base_temp_fopen turns its mode into open flags and
 * calls base_temp_open, which calls base_temp_dir, so the folder is made and checked anew at each
 * open. No path is cached between calls.
 */
#include "base/locations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A variable that is set but empty counts as unset.
std::string envOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return (value && *value) ? std::string(value) : fallback;
}

// The size must cover the terminating 0: a path of 10 bytes needs 11. When it does not fit, buf
// stays untouched.
int copyOut(const std::string& path, char* buf, size_t size) {
  if (!buf || path.size() + 1 > size) return -1;
  std::memcpy(buf, path.c_str(), path.size() + 1);
  return 0;
}

/* mkdir -p with the given mode for the folders it creates. */
bool makeFolders(const std::string& path, mode_t mode) {
  // The search starts at 1 to pass over a leading slash: "/a/b" makes "/a", then "/a/b".
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

}  // namespace

extern "C" {

int base_config_dir(char* buf, size_t size) {
  const std::string home = envOr("HOME", "/");
  const std::string folder = envOr("XDG_CONFIG_HOME", home + "/.config") + "/Kestrova";
  if (!makeFolders(folder, 0700)) {
    fprintf(stderr, "Error: cannot create the preferences folder %s: %s\n", folder.c_str(), strerror(errno));
    return -1;
  }
  return copyOut(folder, buf, size);
}

int base_temp_dir(char* buf, size_t size) {
  const std::string folder = envOr("TMPDIR", "/tmp") + "/kestrova-" + std::to_string(getuid());
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    fprintf(stderr, "Error: cannot create the temporary folder %s: %s\n", folder.c_str(), strerror(errno));
    return -1;
  }
  // EEXIST does not tell what stands there or whose it is. lstat does not follow a symbolic link,
  // so a link is refused as no folder; mode 0750 is refused for its group bits.
  struct stat info;
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
      (info.st_mode & 077) != 0) {
    fprintf(stderr, "Error: the temporary folder %s is not a private folder of this user.\n", folder.c_str());
    errno = EACCES;
    return -1;
  }
  return copyOut(folder, buf, size);
}

int base_temp_open(const char* name, int flags, mode_t mode) {
  if (!name || !*name || std::strchr(name, '/') || !std::strcmp(name, ".") || !std::strcmp(name, "..")) {
    errno = EINVAL;
    return -1;
  }
  char folder[4096];
  if (base_temp_dir(folder, sizeof folder) != 0) return -1;
  const std::string path = std::string(folder) + "/" + name;
  return open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
}

FILE* base_temp_fopen(const char* name, const char* mode) {
  if (!mode) return nullptr;
  int flags;
  switch (mode[0]) {
    case 'r':
      flags = O_RDONLY;
      break;
    case 'w':
      flags = O_WRONLY | O_CREAT | O_TRUNC;
      break;
    case 'a':
      flags = O_WRONLY | O_CREAT | O_APPEND;
      break;
    default:
      return nullptr;
  }
  // Only the access mode changes: "w+" still creates and truncates.
  if (std::strchr(mode, '+')) flags = (flags & ~O_ACCMODE) | O_RDWR;
  // Opened without blocking, so that a FIFO in the file's place neither
  // waits for a reader nor takes what is written; only a regular file is
  // kept.
  const int fd = base_temp_open(name, flags | O_NONBLOCK, 0600);
  if (fd < 0) return nullptr;
  struct stat info;
  // Clears O_NONBLOCK again and keeps O_APPEND, which F_SETFL would otherwise drop.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || fcntl(fd, F_SETFL, flags & O_APPEND) != 0) {
    close(fd);
    errno = EINVAL;
    return nullptr;
  }
  FILE* stream = fdopen(fd, mode);
  if (!stream) close(fd);
  return stream;
}

}  // extern "C"
