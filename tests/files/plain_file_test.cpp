#include "files/plain_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

namespace qv::files {
namespace {

namespace fs = std::filesystem;

// Only a plain file opens (a link to one as well); a folder, a FIFO without a
// writer, a device, a missing name and no name at all are refused at once,
// with their reason, by the descriptor and by the stream alike.
TEST(PlainFile, OnlyPlainFilesOpenAndNothingWaits) {
  char name[] = "/tmp/qv_plain_XXXXXX";
  ASSERT_NE(::mkdtemp(name), nullptr);
  const fs::path dir = name;
  std::ofstream(dir / "plain") << "bytes";
  fs::create_symlink(dir / "plain", dir / "link");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  struct Case {
    fs::path path;
    int error;  // 0: opens
  };
  const Case cases[] = {{dir / "plain", 0},     {dir / "link", 0},     {dir, EISDIR},
                        {dir / "fifo", EACCES}, {"/dev/null", EACCES}, {dir / "none", ENOENT},
                        {fs::path(), ENOENT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    int error = 0;
    const int fd = openPlainFile(c.path, error);
    EXPECT_EQ(fd >= 0, c.error == 0);
    if (fd >= 0) ::close(fd);
    if (c.error != 0) {
      EXPECT_EQ(error, c.error);
    }

    errno = 0;
    std::FILE* stream = openPlainStream(c.path);
    EXPECT_EQ(stream != nullptr, c.error == 0);
    if (stream != nullptr) {
      char text[8] = {};
      EXPECT_EQ(std::fread(text, 1, sizeof text, stream), 5u);
      EXPECT_STREQ(text, "bytes");
      std::fclose(stream);
    } else {
      EXPECT_EQ(errno, c.error);
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace qv::files
