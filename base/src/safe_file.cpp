#include "base/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::atomic<base_safe_file_fault> installedFault{nullptr};

// Removes a temporary file after a failure, with errno still telling why
// the failure happened.
void unlinkKeepingReason(const char* path) {
  const int reason = errno;
  unlink(path);
  errno = reason;
}

// False, with errno set, when the test seam fails this step.
bool seamPasses(const char* step, const char* target) {
  const base_safe_file_fault fault = installedFault.load();
  const int reason = fault ? fault(step, target) : 0;
  if (reason != 0) errno = reason;
  return reason == 0;
}

// Flushes, syncs and closes the temporary file, which stays for the rename.
bool closeTemporary(base_safe_file* file) {
  const bool written = seamPasses("close", file->target) && std::fflush(file->fp) == 0 &&
                       !std::ferror(file->fp) && fsync(fileno(file->fp)) == 0;
  const int reason = errno;
  const bool closed = std::fclose(file->fp) == 0;
  file->fp = nullptr;
  if (!written) errno = reason;
  return written && closed;
}

bool fileThere(const char* path) {
  struct stat info {};
  return lstat(path, &info) == 0 && !S_ISDIR(info.st_mode);
}

// ==== Second names of old files ====

// What link() answers on a file system that keeps no second name of a file,
// or no more of them.
bool linksRefused(int error) {
  return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK;
}

// Another program may take a fresh name between the check and the link:
// then the next one.
constexpr int kNameAttempts = 16;

// Links the file to a fresh name beside it, which goes into aside.
bool linkAside(const std::string& target, std::string& aside) {
  if (!seamPasses("set aside", target.c_str())) return false;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = target + ".XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0) return false;
    close(fd);
    unlink(name.c_str());
    if (link(target.c_str(), name.c_str()) == 0) {
      aside = name;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// Copies the rest of what from holds to to.
bool copyBytes(int from, int to) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(from, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return got == 0;
    if (!writeAll(to, buffer, static_cast<size_t>(got))) return false;
  }
}

// Copies the regular file open as from, with its mode, into a new synced
// file beside target, whose name goes into aside.
bool copyAside(int from, const std::string& target, std::string& aside) {
  struct stat info {};
  if (fstat(from, &info) != 0) return false;
  if (!S_ISREG(info.st_mode)) {
    errno = EPERM;  // the refusal of the hard link stands
    return false;
  }
  std::string name = target + ".XXXXXX";
  const int to = mkstemp(name.data());
  if (to < 0) return false;
  const bool written = copyBytes(from, to) && fchmod(to, info.st_mode & 07777) == 0 && fsync(to) == 0;
  const int reason = errno;
  const bool closed = close(to) == 0;
  if (!written || !closed) {
    if (!written) errno = reason;
    unlinkKeepingReason(name.c_str());
    return false;
  }
  aside = name;
  return true;
}

// Gives the old file at target a second name beside it: a hard link, or a
// copy where the file system refuses hard links.
bool keepAside(const std::string& target, std::string& aside) {
  if (linkAside(target, aside)) return true;
  if (!linksRefused(errno)) return false;
  const int from = open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (from < 0) return false;
  const bool copied = copyAside(from, target, aside);
  const int reason = errno;
  close(from);
  errno = reason;
  return copied;
}

// ==== The steps of a group commit ====

// A temporary file renamed over its target, or a removal, and what puts
// it back.
struct Change {
  std::string target;
  base_safe_file* file = nullptr;  // null for a removal
  bool hadFile = false;
  std::string aside{};  // the old file's second name, empty when it has none
  bool done = false;
};

bool makeChange(Change& change) {
  const char* target = change.target.c_str();
  if (change.file) {
    if (!seamPasses("replace", target) || std::rename(change.file->temp, target) != 0) return false;
    change.file->temp[0] = '\0';
  } else if (!seamPasses("remove", target) || unlink(target) != 0) {
    return false;
  }
  change.done = true;
  return true;
}

// Every step in its order; false at the first that fails.
bool makeChanges(std::vector<Change>& changes) {
  for (size_t i = 0; i < changes.size(); ++i) {
    Change& change = changes[i];
    change.hadFile = fileThere(change.target.c_str());
    // Nothing can fail after the last step: its old file needs no second name.
    const bool last = i + 1 == changes.size();
    if (change.hadFile && !last && !keepAside(change.target, change.aside)) return false;
    if (!makeChange(change)) return false;
  }
  return true;
}

bool putBack(const Change& change) {
  if (!seamPasses("put back", change.target.c_str())) return false;
  if (!change.hadFile) return unlink(change.target.c_str()) == 0;
  return std::rename(change.aside.c_str(), change.target.c_str()) == 0;
}

void copyPath(char (&to)[PATH_MAX], const std::string& from) {
  const size_t length = std::min(from.size(), sizeof to - 1);
  std::memcpy(to, from.data(), length);
  to[length] = '\0';
}

// Puts back the steps done, newest first, and removes the second names no
// longer needed; returns how many targets could not be put back, listed in
// unrestored when it is not null.
size_t undo(const std::vector<Change>& changes, base_safe_file_unrestored* unrestored) {
  size_t failed = 0;
  for (auto change = changes.rbegin(); change != changes.rend(); ++change) {
    if (!change->done) {
      if (!change->aside.empty()) unlink(change->aside.c_str());
    } else if (!putBack(*change)) {
      if (unrestored) {
        copyPath(unrestored[failed].target, change->target);
        copyPath(unrestored[failed].old_content, change->aside);
      }
      ++failed;
    }
  }
  return failed;
}

// The files in their order, then the removals that are there.
std::vector<Change> changesOf(base_safe_file* const* files, size_t count, const char* const* removals,
                              size_t removal_count) {
  std::vector<Change> changes;
  for (size_t i = 0; i < count; ++i) changes.push_back({files[i]->target, files[i]});
  for (size_t i = 0; i < removal_count; ++i)
    if (fileThere(removals[i])) changes.push_back({removals[i]});
  return changes;
}

// ==== The file a save replaces ====

// For a symbolic link, or a chain of them, the file it names: renamed over,
// the link would become a file of its own, and the file it names would never
// change again. A link's relative name counts from the link's folder, as the
// system reads it. False with errno when the chain does not end.
bool fileReplacedBySaveTo(const char* target, std::string& replaced) {
  constexpr int kMostLinks = 40;  // as the system follows them
  replaced = target;
  char named[PATH_MAX];
  for (int links = 0;; ++links) {
    const ssize_t length = readlink(replaced.c_str(), named, sizeof named);
    if (length < 0) return true;  // no link: the file itself, or nothing yet
    if (links == kMostLinks || length == 0 || static_cast<size_t>(length) == sizeof named) {
      errno = links == kMostLinks ? ELOOP : ENAMETOOLONG;
      return false;
    }
    const std::string name(named, static_cast<size_t>(length));
    const size_t slash = replaced.rfind('/');
    replaced = name[0] == '/' || slash == std::string::npos ? name : replaced.substr(0, slash + 1) + name;
  }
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
  std::string replaced;
  if (!fileReplacedBySaveTo(target, replaced)) return -1;
  const std::string temp = replaced + ".XXXXXX";
  if (replaced.size() + 1 > sizeof file->target || temp.size() + 1 > sizeof file->temp) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(file->target, replaced.c_str(), replaced.size() + 1);
  std::memcpy(file->temp, temp.c_str(), temp.size() + 1);

  const int fd = mkstemp(file->temp);
  if (fd < 0) {
    file->temp[0] = '\0';
    return -1;
  }
  // Keep the mode of the file we replace; a new file gets the usual 0666 & ~umask.
  struct stat old;
  mode_t mode;
  if (stat(file->target, &old) == 0) {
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
  return base_safe_file_commit_group(&file, 1, nullptr, 0, nullptr, nullptr);
}

int base_safe_file_commit_group(base_safe_file* const* files, size_t count, const char* const* removals,
                                size_t removal_count, base_safe_file_unrestored* unrestored,
                                size_t* unrestored_count) {
  if (unrestored_count) *unrestored_count = 0;
  if ((count > 0 && !files) || (removal_count > 0 && !removals)) {
    errno = EINVAL;
    return -1;
  }
  // Every file is closed before any target changes: a full disk shows here.
  bool ok = true;
  for (size_t i = 0; i < count && ok; ++i) {
    if (!files[i] || !files[i]->fp) errno = EINVAL;
    ok = files[i] && files[i]->fp && closeTemporary(files[i]);
  }
  std::vector<Change> changes;
  if (ok) {
    changes = changesOf(files, count, removals, removal_count);
    ok = makeChanges(changes);
  }
  const int reason = errno;
  size_t failed = 0;
  if (ok) {
    for (const Change& change : changes)
      if (!change.aside.empty()) unlink(change.aside.c_str());
  } else {
    failed = undo(changes, unrestored);
    if (unrestored_count) *unrestored_count = failed;
  }
  for (size_t i = 0; i < count; ++i)
    if (files[i]) base_safe_file_abort(files[i]);
  errno = reason;
  return ok ? 0 : failed > 0 ? -2 : -1;
}

void base_safe_file_abort(base_safe_file* file) {
  if (!file) return;
  if (file->fp) std::fclose(file->fp);
  file->fp = nullptr;
  if (file->temp[0]) unlink(file->temp);
  file->temp[0] = '\0';
}

void base_safe_file_set_fault(base_safe_file_fault fault) { installedFault.store(fault); }

}  // extern "C"
