// The plain-file open: open without blocking, then ask the descriptor what
// it is.
#include "files/plain_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qv::files {

int openPlainFile(const std::filesystem::path& path, int& error) {
  if (path.empty()) {
    error = ENOENT;
    return -1;
  }
  int fd;
  do {
    // Non-blocking, so that opening a pipe with no writer returns at once;
    // no controlling terminal from opening a terminal device.
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // A socket, or a device without a driver, cannot be opened at all.
    error = errno == ENXIO ? EACCES : errno;
    return -1;
  }
  struct stat file;
  if (::fstat(fd, &file) != 0) {
    error = errno;
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(file.st_mode)) {
    error = S_ISDIR(file.st_mode) ? EISDIR : EACCES;
    ::close(fd);
    return -1;
  }
  // Reads of a plain file never wait anyway; clear the flag all the same.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

std::FILE* openPlainStream(const std::filesystem::path& path) {
  int error = 0;
  const int fd = openPlainFile(path, error);
  if (fd < 0) {
    errno = error;
    return nullptr;
  }
  std::FILE* stream = ::fdopen(fd, "rb");
  if (stream == nullptr) {
    error = errno;
    ::close(fd);
    errno = error;
  }
  return stream;
}

}  // namespace qv::files
