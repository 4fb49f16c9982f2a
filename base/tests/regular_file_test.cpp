/*
 * Checks opening and reading of files that must be regular ones: what may be opened, which result
 * each refusal gives, and how the refusal is put in words. The paths are made in a
 * ScratchEnvironment. Where a FIFO or device could make a call wait for ever, a HangGuard is set
 * up just before it. The whole-read tests pass a zeroed base_file_bytes in and look at its fields
 * after the call, so a refusal must leave data null.
 */
#include "base/regular_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "testsupport/file_modes.h"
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
    // Masking both flags at once checks two things: the descriptor is read-only, and O_NONBLOCK is
    // off, so later reads block as usual whatever was used for the opening.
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
  // dup gives the lowest free number. If probe is 3 and one open in the loop left its descriptor
  // behind, 3 would be taken and the later dup would give 4.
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

// The whole read of a regular file: its bytes once, up to the bound.
struct WholeReadCase {
  const char* label;
  size_t fileBytes;
  size_t maxBytes;
  base_file_read_result expected;
};

class WholeRead : public ::testing::TestWithParam<WholeReadCase> {};

TEST_P(WholeRead, TakesTheBytesUpToTheBound) {
  const WholeReadCase& row = GetParam();
  ScratchEnvironment env;
  const std::string path = env.path("file");
  std::string content(row.fileBytes, '\0');
  // The letters repeat every 26 bytes, so a block read twice or left out shows as a break in the
  // pattern: 4096 bytes are 157 * 26 + 14, a shift of 14 letters.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('a' + i % 26);
  ASSERT_TRUE(testsupport::writeFile(path, content));
  base_file_bytes bytes{};
  EXPECT_EQ(base_regular_file_read(path.c_str(), row.maxBytes, &bytes), row.expected);
  if (row.expected == BASE_FILE_READ_OK) {
    ASSERT_NE(bytes.data, nullptr);
    EXPECT_EQ(std::string(bytes.data, bytes.size), content);
    // The buffer holds one zero byte beyond size, which is why data is not null even for an empty
    // file with a bound of 0.
    EXPECT_EQ(bytes.data[bytes.size], '\0');
  } else {
    EXPECT_EQ(bytes.data, nullptr);
  }
  base_file_bytes_free(&bytes);
}

// The bound is inclusive: 200000 bytes fit a bound of 200000 and 200001 do not.
INSTANTIATE_TEST_SUITE_P(Sizes, WholeRead,
                         ::testing::Values(WholeReadCase{"Empty", 0, 100, BASE_FILE_READ_OK},
                                           WholeReadCase{"Small", 10, 100, BASE_FILE_READ_OK},
                                           WholeReadCase{"AtTheBound", 200000, 200000, BASE_FILE_READ_OK},
                                           WholeReadCase{"OneOver", 200001, 200000, BASE_FILE_READ_TOO_LARGE},
                                           WholeReadCase{"FarOver", 300000, 1000, BASE_FILE_READ_TOO_LARGE},
                                           WholeReadCase{"EmptyWithNoRoom", 0, 0, BASE_FILE_READ_OK},
                                           WholeReadCase{"OneWithNoRoom", 1, 0, BASE_FILE_READ_TOO_LARGE}),
                         [](const auto& info) { return std::string(info.param.label); });

// A file of sparse gigabytes is refused by its size, without a byte read.
TEST(WholeRead, AHugeSparseFileIsRefusedAtOnce) {
  ScratchEnvironment env;
  const std::string path = env.path("huge");
  ASSERT_TRUE(testsupport::writeFile(path, "[version]\n"));
  // Growing the file with truncate leaves a hole that takes no disk space. The LL is needed, as 2
  // << 30 doesn't fit a 32-bit int.
  ASSERT_EQ(truncate(path.c_str(), 2LL << 30), 0);
  const HangGuard guard("reading a sparse file of 2 GB", 10);
  base_file_bytes bytes{};
  EXPECT_EQ(base_regular_file_read(path.c_str(), 1 << 20, &bytes), BASE_FILE_READ_TOO_LARGE);
  EXPECT_EQ(bytes.data, nullptr);
}

TEST(WholeRead, WhatIsNoRegularFileIsRefusedAndSaysWhy) {
  ScratchEnvironment env;
  for (const auto& special : testsupport::specialFiles()) {
    SCOPED_TRACE(special.label);
    const std::string path = env.path(std::string("special ") + special.label);
    ASSERT_TRUE(testsupport::makeSpecialFile(path, special.kind));
    const HangGuard guard(std::string("reading ") + special.label);
    base_file_bytes bytes{};
    EXPECT_EQ(base_regular_file_read(path.c_str(), 100, &bytes), BASE_FILE_READ_NOT_REGULAR);
    EXPECT_EQ(bytes.data, nullptr);
  }
  base_file_bytes bytes{};
  EXPECT_EQ(base_regular_file_read(env.path("absent").c_str(), 100, &bytes), BASE_FILE_READ_ABSENT);

  const std::string locked = env.path("locked");
  ASSERT_TRUE(testsupport::writeFile(locked, "x"));
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  // Root may read a file whatever its mode, so the refusal can be seen only while the mode bits
  // bind the process; the assertion stops the test where that can't be had.
  const testsupport::HeldToFileModes asAUser;
  ASSERT_TRUE(asAUser.held());
  EXPECT_EQ(base_regular_file_read(locked.c_str(), 100, &bytes), BASE_FILE_READ_UNREADABLE);
  EXPECT_EQ(bytes.error, EACCES);
}

TEST(WholeRead, RefusalsAreSaidInWords) {
  // A bound that is no whole number of MB is expected in a smaller unit instead of being rounded:
  // 1536u << 10 is 1.5 MB and reads as 1536 KB, and 300 stays in bytes.
  const struct {
    base_file_read_result result;
    int error;
    size_t maxBytes;
    const char* text;
  } rows[] = {
      {BASE_FILE_READ_OK, 0, 0, ""},
      {BASE_FILE_READ_ABSENT, 0, 0, "is not there"},
      {BASE_FILE_READ_UNREADABLE, EACCES, 0, "could not be read (Permission denied)"},
      {BASE_FILE_READ_NOT_REGULAR, 0, 0, "is not a regular file"},
      {BASE_FILE_READ_TOO_LARGE, 0, 4u << 20, "is too large (over 4 MB)"},
      {BASE_FILE_READ_TOO_LARGE, 0, 1536u << 10, "is too large (over 1536 KB)"},
      {BASE_FILE_READ_TOO_LARGE, 0, 300, "is too large (over 300 bytes)"},
      {BASE_FILE_READ_NO_MEMORY, 0, 0, "could not be read: not enough memory"},
  };
  for (const auto& row : rows) {
    char text[96];
    base_file_refusal_text(row.result, row.error, row.maxBytes, text, sizeof text);
    EXPECT_STREQ(text, row.text);
  }
  char small[8];
  // Eight bytes hold seven characters and the terminator, so the text is cut after the blank that
  // follows "not" and still ends in a zero.
  base_file_refusal_text(BASE_FILE_READ_NOT_REGULAR, 0, 0, small, sizeof small);
  EXPECT_STREQ(small, "is not ");
}

}  // namespace
