#include "platform/file_bytes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace lexdrill::platform {
namespace {

class FileBytesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/lexdrill-file-bytes-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
  }
  void TearDown() override {
    for (const std::string& path : made_)
      std::remove(path.c_str());
    rmdir(directory_.c_str());
  }
  std::string Made(const std::string& name) {
    made_.push_back(directory_ + "/" + name);
    return made_.back();
  }
  std::string directory_;
  std::vector<std::string> made_;
};

std::string_view Bytes(const FileBytes& file) {
  return {file.bytes.get(), file.size};
}

TEST_F(FileBytesTest, ARegularFileIsReadWhole) {
  const std::string path = Made("list.tsv");
  std::ofstream(path, std::ios::binary) << "uno\tone\n" << std::string(100000, 'x');
  const FileBytes file = ReadRegularFile(path.c_str());
  EXPECT_EQ(file.error, 0);
  EXPECT_EQ(Bytes(file), "uno\tone\n" + std::string(100000, 'x'));

  const std::string empty = Made("empty.tsv");
  std::ofstream(empty, std::ios::binary).flush();
  const FileBytes none = ReadRegularFile(empty.c_str());
  EXPECT_EQ(none.error, 0);
  EXPECT_EQ(none.size, 0u);
}

// A file longer than its size said when it was looked at (as one that grows while it is read):
// read to its end all the same.
TEST_F(FileBytesTest, AFileLongerThanItsSizeIsReadToItsEnd) {
  const FileBytes file = ReadRegularFile("/proc/self/status");
  EXPECT_EQ(file.error, 0);
  EXPECT_NE(Bytes(file).find("Name:"), std::string_view::npos);
}

TEST_F(FileBytesTest, WhatIsNoRegularFile) {
  const std::string fifo = Made("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path;
    int error;
  } cases[] = {
      {directory_ + "/missing.tsv", ENOENT},
      {directory_, EISDIR},
      {"/dev/null", kNotRegularFile},
      // Not waited on for a writer.
      {fifo, kNotRegularFile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const FileBytes file = ReadRegularFile(c.path.c_str());
    EXPECT_EQ(file.error, c.error);
    EXPECT_EQ(file.size, 0u);
    EXPECT_EQ(file.bytes, nullptr);
  }
}

}  // namespace
}  // namespace lexdrill::platform
