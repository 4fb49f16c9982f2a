#include "ui/instance_lock.h"

#include <fcntl.h>
#include <juce_events/juce_events.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "base/locations.h"
#include "start_lines.h"
#include "ui/text.h"

namespace ui {

namespace {

bool isFifo(int fd) {
  struct stat info;
  return fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode);
}

// The FIFO in which the later start of this process number waits for the
// answer.
std::string answerName(const juce::String& programName, pid_t start) {
  return programName.toStdString() + ".answer-" + std::to_string(start);
}

// Waits until the descriptor has something to read, at most waitMs.
bool readableWithin(int fd, int waitMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    pollfd wait{fd, POLLIN, 0};
    const int ready = poll(&wait, 1, static_cast<int>(left > 0 ? left : 0));
    if (ready > 0) return (wait.revents & POLLIN) != 0;
    if (ready == 0 || errno != EINTR) return false;
  }
}

}  // namespace

// Reads the FIFO on the message thread. The event loop may still hold its
// callback for a moment after the lock is gone, so it reaches this only
// while it lives.
class InstanceLock::Listener {
 public:
  Listener(int fd, juce::String programName, AnotherStart anotherStarted)
      : fd_(fd), programName_(std::move(programName)), anotherStarted_(std::move(anotherStarted)) {}
  ~Listener() { close(fd_); }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  int fd() const { return fd_; }

  // Each line is a start's. The lines are taken first: a start's handling
  // may run a modal loop, which reads again.
  void read() {
    std::vector<std::string> lines;
    char buffer[1024];
    ssize_t count;
    while ((count = ::read(fd_, buffer, sizeof buffer)) > 0)
      lines_.take(std::string_view(buffer, static_cast<size_t>(count)), lines);
    for (const std::string& line : lines) started(line);
  }

 private:
  // A line without a process number before its command line (a start of an
  // older version) gets no answer.
  void started(const std::string& line) {
    const StartRequest request = startRequestOf(line);
    if (anotherStarted_(textFromBytes(request.commandLine)) && request.start != 0) answer(request.start);
  }

  // Into the start's FIFO, which is gone once it stopped waiting.
  void answer(pid_t start) const {
    const int fd = base_temp_open(answerName(programName_, start).c_str(), O_WRONLY | O_NONBLOCK, 0);
    if (fd < 0) return;
    if (isFifo(fd)) {
      // Unheard, the start says so.
      [[maybe_unused]] const ssize_t written = ::write(fd, "\n", 1);
    }
    close(fd);
  }

  int fd_;
  juce::String programName_;
  AnotherStart anotherStarted_;
  StartLines lines_;
};

InstanceLock::InstanceLock(const juce::String& programName, AnotherStart anotherStarted)
    : programName_(programName), fifoName_(programName + ".fifo") {
  char folder[4096];
  if (base_temp_dir(folder, sizeof folder) != 0) {
    failure_ = std::strerror(errno);
    return;
  }
  const std::string lockName = (programName + ".lock").toStdString();
  lockFd_ = base_temp_open(lockName.c_str(), O_RDWR | O_CREAT, 0600);
  if (lockFd_ >= 0 && flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    heldElsewhere_ = errno == EWOULDBLOCK;
    const int reason = errno;
    close(lockFd_);
    lockFd_ = -1;
    errno = reason;
  }
  if (lockFd_ < 0) {
    if (!heldElsewhere_)
      failure_ =
          textFromBytes(std::string(folder) + "/" + lockName) + ": " + juce::String(std::strerror(errno));
    return;
  }
  // A later start names this process when it gets no answer (and none
  // when this fails).
  const std::string number = std::to_string(getpid()) + "\n";
  if (ftruncate(lockFd_, 0) == 0) {
    [[maybe_unused]] const ssize_t written = pwrite(lockFd_, number.data(), number.size(), 0);
  }
  // Whatever an instance before left there goes: only the lock's holder
  // makes the FIFO.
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
  listener_ = std::make_shared<Listener>(fd, programName, std::move(anotherStarted));
  juce::LinuxEventLoop::registerFdCallback(fd, [listener = std::weak_ptr<Listener>(listener_)](int) {
    if (const auto alive = listener.lock()) alive->read();
  });
}

InstanceLock::~InstanceLock() {
  if (listener_) juce::LinuxEventLoop::unregisterFdCallback(listener_->fd());
  listener_.reset();
  if (lockFd_ >= 0) close(lockFd_);
}

bool InstanceLock::handOver(const juce::String& commandLine, int waitMs) const {
  char folder[4096];
  if (base_temp_dir(folder, sizeof folder) != 0) return false;
  const std::string answers = answerName(programName_, getpid());
  const std::string answersPath = std::string(folder) + "/" + answers;
  unlink(answersPath.c_str());
  if (mkfifo(answersPath.c_str(), 0600) != 0) return false;
  // Open for writing too, so that a writer that leaves never ends the wait.
  const int answerFd = base_temp_open(answers.c_str(), O_RDWR | O_NONBLOCK, 0);
  bool answered = false;
  if (answerFd >= 0 && isFifo(answerFd)) {
    std::string line = std::to_string(getpid()) + " ";
    line += commandLine.toStdString().substr(0, kStartLineLimit - line.size());
    for (char& c : line)
      if (c == '\n') c = ' ';
    line += '\n';
    const int fd = base_temp_open(fifoName_.toRawUTF8(), O_WRONLY | O_NONBLOCK, 0);
    if (fd >= 0) {
      const bool sent =
          isFifo(fd) && write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
      close(fd);
      answered = sent && readableWithin(answerFd, waitMs);
    }
  }
  if (answerFd >= 0) close(answerFd);
  unlink(answersPath.c_str());
  return answered;
}

pid_t InstanceLock::holder() const {
  const int fd = base_temp_open((programName_ + ".lock").toRawUTF8(), O_RDONLY, 0);
  if (fd < 0) return 0;
  char text[16];
  const ssize_t count = ::read(fd, text, sizeof text);
  close(fd);
  return count > 0 ? processNumber(std::string_view(text, static_cast<size_t>(count))) : 0;
}

}  // namespace ui
