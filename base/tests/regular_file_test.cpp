#include "base/regular_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "testsupport/scratch.h"
#include "testsupport/special_files.h"

namespace {

using testsupport::HangGuard;
using testsupport::ScratchEnvironment;

TEST(RegularFile, OpensARegularFileOrALinkToOneForBlockingReads) {
  ScratchEnvironment env;
  const std::string path = env.path("settings.voq");
  ASSERT_TRUE(testsupport::writeFile(path, "[version]\n"));
  const std::string link = env.path("link.voq");
  ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
  for (const std::string& opened : {path, link}) {
    SCOPED_TRACE(opened);
    const int fd = base_regular_file_open(opened.c_str());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(fcntl(fd, F_GETFL) & (O_ACCMODE | O_NONBLOCK), O_RDONLY);
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    close(fd);

    FILE* stream = base_regular_file_fopen(opened.c_str(), "r");
    ASSERT_NE(stream, nullptr);
    char line[32] = {};
    ASSERT_NE(std::fgets(line, sizeof line, stream), nullptr);
    EXPECT_STREQ(line, "[version]\n");
    std::fclose(stream);
  }
}

TEST(RegularFile, AMissingFileCannotBeOpened) {
  ScratchEnvironment env;
  errno = 0;
  EXPECT_EQ(base_regular_file_open(env.path("absent").c_str()), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(base_regular_file_fopen(env.path("absent").c_str(), "rb"), nullptr);
  EXPECT_EQ(base_regular_file_open(nullptr), -1);
}

// Refused at once, without waiting for a writer or reading a device, and
// nothing is left open.
TEST(RegularFile, AnythingElseIsRefusedWithoutWaiting) {
  ScratchEnvironment env;
  const int probe = dup(0);
  ASSERT_GE(probe, 0);
  close(probe);
  for (const auto& special : testsupport::specialFiles()) {
    SCOPED_TRACE(special.label);
    const std::string path = env.path(std::string("special ") + special.label);
    ASSERT_TRUE(testsupport::makeSpecialFile(path, special.kind));
    const HangGuard guard(std::string("opening ") + special.label);
    EXPECT_EQ(base_regular_file_open(path.c_str()), BASE_NOT_REGULAR_FILE);
    EXPECT_EQ(base_regular_file_fopen(path.c_str(), "r"), nullptr);
  }
  // The lowest free descriptor is the one before: none was leaked.
  const int after = dup(0);
  EXPECT_EQ(after, probe);
  close(after);
}

}  // namespace
