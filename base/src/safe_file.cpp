#include "base/safe_file.h"

#include <sys/stat.h>
#include <unistd.h>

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

// A target of a group commit, and what undoes the steps taken on it.
struct Changed {
  std::string target;
  std::string aside;  // where the old file waits, empty when there was none
  bool replaced = false;
};

// Moves the file at the target to a fresh name beside it; a target with no
// file needs nothing kept.
bool setAside(Changed& change) {
  if (!fileThere(change.target.c_str())) return true;
  if (!seamPasses("set aside", change.target.c_str())) return false;
  std::string aside = change.target + ".XXXXXX";
  const int fd = mkstemp(aside.data());
  if (fd < 0) return false;
  close(fd);
  if (std::rename(change.target.c_str(), aside.c_str()) != 0) {
    unlinkKeepingReason(aside.c_str());
    return false;
  }
  change.aside = aside;
  return true;
}

// Every step taken, newest first, undone: new files removed, old ones back.
void undo(const std::vector<Changed>& changes) {
  for (auto change = changes.rbegin(); change != changes.rend(); ++change) {
    if (change->replaced) unlink(change->target.c_str());
    if (!change->aside.empty()) std::rename(change->aside.c_str(), change->target.c_str());
  }
}

// Removes, sets aside and replaces; false at the first step that fails.
bool changeTargets(base_safe_file* const* files, size_t count, const char* const* removals,
                   size_t removal_count, std::vector<Changed>& changes) {
  for (size_t i = 0; i < removal_count; ++i) {
    changes.push_back({removals[i], {}, false});
    if (!setAside(changes.back())) return false;
  }
  for (size_t i = 0; i < count; ++i) {
    base_safe_file* file = files[i];
    changes.push_back({file->target, {}, false});
    // Nothing can fail after the last replacement: its old file need not wait.
    if (i + 1 < count && !setAside(changes.back())) return false;
    if (!seamPasses("replace", file->target) || std::rename(file->temp, file->target) != 0) return false;
    changes.back().replaced = true;
    file->temp[0] = '\0';
  }
  return true;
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

int base_safe_file_commit(base_safe_file* file) { return base_safe_file_commit_group(&file, 1, nullptr, 0); }

int base_safe_file_commit_group(base_safe_file* const* files, size_t count, const char* const* removals,
                                size_t removal_count) {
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
  std::vector<Changed> changes;
  if (ok) ok = changeTargets(files, count, removals, removal_count, changes);
  const int reason = errno;
  if (ok) {
    for (const Changed& change : changes)
      if (!change.aside.empty()) unlink(change.aside.c_str());
  } else {
    undo(changes);
  }
  for (size_t i = 0; i < count; ++i)
    if (files[i]) base_safe_file_abort(files[i]);
  errno = reason;
  return ok ? 0 : -1;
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
