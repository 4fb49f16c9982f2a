#include "ui/instance_lock.h"

#include <fcntl.h>
#include <juce_events/juce_events.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/locations.h"
#include "ui/text.h"

namespace ui {

namespace {

// One command line per write, so that writes of two starts never mix.
constexpr size_t kLineLimit = 512;

bool isFifo(int fd) {
  struct stat info;
  return fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode);
}

}  // namespace

// Reads the FIFO on the message thread. The event loop may still hold its
// callback for a moment after the lock is gone, so it reaches this only
// while it lives.
class InstanceLock::Listener {
 public:
  Listener(int fd, AnotherStart anotherStarted) : fd_(fd), anotherStarted_(std::move(anotherStarted)) {}
  ~Listener() { close(fd_); }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  int fd() const { return fd_; }

  // Each line is a start's command line; a longer line than a start
  // writes is dropped.
  void read() {
    char buffer[1024];
    ssize_t count;
    while ((count = ::read(fd_, buffer, sizeof buffer)) > 0) {
      pending_.append(buffer, static_cast<size_t>(count));
      for (size_t end; (end = pending_.find('\n')) != std::string::npos;) {
        if (!dropping_) anotherStarted_(textFromBytes(std::string_view(pending_.data(), end)));
        dropping_ = false;
        pending_.erase(0, end + 1);
      }
      if (pending_.size() > kLineLimit) {
        pending_.clear();
        dropping_ = true;
      }
    }
  }

 private:
  int fd_;
  AnotherStart anotherStarted_;
  std::string pending_;
  bool dropping_ = false;
};

InstanceLock::InstanceLock(const juce::String& programName, AnotherStart anotherStarted)
    : fifoName_(programName + ".fifo") {
  lockFd_ = base_temp_open((programName + ".lock").toRawUTF8(), O_RDWR | O_CREAT, 0600);
  if (lockFd_ < 0) return;
  if (flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    heldElsewhere_ = errno == EWOULDBLOCK;
    close(lockFd_);
    lockFd_ = -1;
    return;
  }
  // Whatever an instance before left there goes: only the lock's holder
  // makes the FIFO.
  char folder[4096];
  if (base_temp_dir(folder, sizeof folder) != 0) return;
  const std::string fifoPath = std::string(folder) + "/" + fifoName_.toStdString();
  unlink(fifoPath.c_str());
  if (mkfifo(fifoPath.c_str(), 0600) != 0) return;
  // Open for writing too, so the FIFO never reports its end when a writer
  // leaves.
  const int fd = base_temp_open(fifoName_.toRawUTF8(), O_RDWR | O_NONBLOCK, 0);
  if (fd < 0) return;
  if (!isFifo(fd)) {
    close(fd);
    return;
  }
  listener_ = std::make_shared<Listener>(fd, std::move(anotherStarted));
  juce::LinuxEventLoop::registerFdCallback(fd, [listener = std::weak_ptr<Listener>(listener_)](int) {
    if (const auto alive = listener.lock()) alive->read();
  });
}

InstanceLock::~InstanceLock() {
  if (listener_) juce::LinuxEventLoop::unregisterFdCallback(listener_->fd());
  listener_.reset();
  if (lockFd_ >= 0) close(lockFd_);
}

bool InstanceLock::handOver(const juce::String& commandLine) const {
  const int fd = base_temp_open(fifoName_.toRawUTF8(), O_WRONLY | O_NONBLOCK, 0);
  if (fd < 0) return false;
  std::string line = commandLine.toStdString().substr(0, kLineLimit);
  for (char& c : line)
    if (c == '\n') c = ' ';
  line += '\n';
  const bool written = isFifo(fd) && write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  close(fd);
  return written;
}

}  // namespace ui
