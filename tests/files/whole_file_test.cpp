#include "files/whole_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qv::files {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class WholeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/qv_files_XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override {
    writeCalls() = {&::write, &::fsync, &::rename, &::link};
    fs::remove_all(dir_);
  }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir_;
};

// A file system without hard links, as the browser's.
int noLink(const char*, const char*) {
  errno = EMLINK;
  return -1;
}

// Each placing with and without a file under the name: a replace always
// puts the new bytes there, the keeping placings leave a file that is there
// alone and say so, also where link() says EMLINK; no temporary file is left
// either way.
TEST_F(WholeFileTest, EachPlacingReplacesOrKeepsWhatIsThere) {
  struct Case {
    Placing placing;
    bool there;
    int error;
    const char* after;
    bool withoutLinks = false;
  };
  const Case cases[] = {
      {Placing::Replace, false, 0, "new"},
      {Placing::Replace, true, 0, "new"},
      {Placing::Keep, false, 0, "new"},
      {Placing::Keep, true, EEXIST, "old"},
      {Placing::KeepWithoutLink, false, 0, "new"},
      {Placing::KeepWithoutLink, true, EEXIST, "old"},
      {Placing::Keep, false, 0, "new", true},
      {Placing::Keep, true, EEXIST, "old", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.placing)) + (c.there ? " there" : " new") +
                 (c.withoutLinks ? " without links" : ""));
    const fs::path target = dir_ / "file.txt";
    fs::remove(target);
    if (c.there) std::ofstream(target) << "old";
    WholeFile how;
    how.placing = c.placing;
    writeCalls().link = c.withoutLinks ? &noLink : &::link;
    const WriteFault fault = writeWholeFile(target, "new", how);
    EXPECT_EQ(fault.error, c.error);
    EXPECT_FALSE(fault.creating);
    EXPECT_EQ(slurp(target), c.after);
    EXPECT_EQ(entries(), std::vector<std::string>{"file.txt"});
  }
}

TEST_F(WholeFileTest, TheNewFileHasTheAskedPermissionsAndAMissingFolderIsTheCreatingStep) {
  WholeFile how;
  how.mode = 0640;
  how.exactMode = true;
  ASSERT_FALSE(writeWholeFile(dir_ / "a", "x", how));
  struct stat file;
  ASSERT_EQ(::stat((dir_ / "a").c_str(), &file), 0);
  EXPECT_EQ(file.st_mode & 07777, 0640u);

  const WriteFault fault = writeWholeFile(dir_ / "missing" / "a", "x", how);
  EXPECT_EQ(fault.error, ENOENT);
  EXPECT_TRUE(fault.creating);
}

// A write that takes nothing passes when a later try takes the bytes; only
// one that keeps taking nothing is "no room left", after a bounded number of
// tries.
namespace empty {
int left = 0;  // writes still to take nothing; -1: every one
int calls = 0;
ssize_t write(int fd, const void* bytes, std::size_t count) {
  ++calls;
  if (left != 0) {
    if (left > 0) --left;
    return 0;
  }
  return ::write(fd, bytes, count < 3 ? count : 3);  // short writes as well
}
}  // namespace empty

TEST_F(WholeFileTest, AWriteThatTakesNothingIsTriedAgainABoundedNumberOfTimes) {
  struct Case {
    int empties;
    int error;
  };
  const Case cases[] = {
      {1, 0}, {kEmptyWriteRetries, 0}, {kEmptyWriteRetries + 1, ENOSPC}, {-1, ENOSPC}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.empties);
    fs::remove(dir_ / "f");
    empty::left = c.empties;
    empty::calls = 0;
    writeCalls().write = &empty::write;
    const WriteFault fault = writeWholeFile(dir_ / "f", "0123456789", WholeFile{});
    writeCalls().write = &::write;
    EXPECT_EQ(fault.error, c.error);
    if (c.error == 0) {
      EXPECT_EQ(slurp(dir_ / "f"), "0123456789");
    } else {
      EXPECT_EQ(empty::calls, kEmptyWriteRetries + 1);
      EXPECT_TRUE(entries().empty());
    }
  }
}

TEST_F(WholeFileTest, OnlyStaleTemporariesWithTheTagGo) {
  // A child that has ended: its process id is free.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  const std::string gone = std::to_string(child), running = std::to_string(::getpid());
  for (const std::string& name :
       {".a.lvl.tag-" + gone + "-1.tmp", ".a.lvl.tag-" + running + "-1.tmp",
        ".a.lvl.other-" + gone + "-1.tmp"}) {
    std::ofstream(dir_ / name) << "x";
  }
  removeStaleTemporaries(dir_, ".tag-");
  EXPECT_EQ(entries(), (std::vector<std::string>{".a.lvl.other-" + gone + "-1.tmp",
                                                 ".a.lvl.tag-" + running + "-1.tmp"}));
}

}  // namespace
}  // namespace qv::files
