#include "testsupport/file_modes.h"

#include <linux/capability.h>
#include <linux/securebits.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport {

namespace {

// The calling thread's capabilities (the two 32-bit words of version 3).
bool capabilities(__user_cap_data_struct (&data)[2]) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return syscall(SYS_capget, &header, data) == 0;
}

bool setCapabilities(__user_cap_data_struct (&data)[2]) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return syscall(SYS_capset, &header, data) == 0;
}

// What lets root read, write and search whatever the permissions say.
constexpr unsigned kOverPermissions = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

}  // namespace

HeldToFileModes::HeldToFileModes() {
  root_ = geteuid() == 0;
  if (!root_) {
    held_ = true;
    return;
  }
  __user_cap_data_struct data[2];
  const int bits = prctl(PR_GET_SECUREBITS);
  if (!capabilities(data) || bits < 0) return;
  securebits_ = static_cast<unsigned long>(bits);
  effective_[0] = data[0].effective;
  effective_[1] = data[1].effective;
  // Programs started from here gain no capabilities as root does at exec.
  if (prctl(PR_SET_SECUREBITS, securebits_ | SECBIT_NOROOT) != 0) return;
  data[0].effective &= ~kOverPermissions;
  held_ = setCapabilities(data);
}

HeldToFileModes::~HeldToFileModes() {
  if (!root_) return;
  __user_cap_data_struct data[2];
  if (capabilities(data)) {
    data[0].effective = effective_[0];
    data[1].effective = effective_[1];
    setCapabilities(data);
  }
  prctl(PR_SET_SECUREBITS, securebits_);
}

}  // namespace testsupport
