#pragma once
// A test of what an ordinary user meets when a file's permissions refuse
// it (a preferences file of mode 000, a folder of mode 0500). Root passes
// over permissions; within the scope of a HeldToFileModes, the calling
// thread and every program it starts are held to them as an ordinary user
// is. Under root it drops the capabilities that pass over them from the
// thread's effective set (they come back at the scope's end) and keeps the
// programs the thread starts from gaining any (SECBIT_NOROOT); for an
// ordinary user it does nothing.

namespace testsupport {

class HeldToFileModes {
 public:
  HeldToFileModes();
  ~HeldToFileModes();
  HeldToFileModes(const HeldToFileModes&) = delete;
  HeldToFileModes& operator=(const HeldToFileModes&) = delete;

  // False when a root process could not give up its capabilities (one that
  // lacks CAP_SETPCAP, say): the test cannot show what it is to show.
  bool held() const { return held_; }

 private:
  bool held_ = false;
  bool root_ = false;
  unsigned long securebits_ = 0;
  unsigned effective_[2] = {};
};

}  // namespace testsupport
