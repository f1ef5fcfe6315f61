// The whole-file write: a temporary file of our own name, the content, its
// sync, then the rename or link that gives it the target's name.
#include "files/whole_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace qv::files {

namespace {

constexpr std::string_view kTemporaryEnd = ".tmp";

std::string temporaryName(const std::string& target, std::string_view tag, long pid, unsigned n) {
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, "%ld-%u", pid, n);
  // Appended piece by piece: GCC 12's release build warns (-Wrestrict) about a
  // chain of '+' on a temporary string, wrongly.
  std::string name(1, '.');
  name.append(target, 0, 200);
  name.append(tag);
  name.append(suffix);
  name.append(kTemporaryEnd);
  return name;
}

// The process id in a temporary name with `tag`, or 0 when the name is not one.
long temporaryOwner(std::string_view name, std::string_view tag) {
  if (name.size() < 2 || name[0] != '.' || !name.ends_with(kTemporaryEnd)) return 0;
  name.remove_suffix(kTemporaryEnd.size());
  const std::size_t at = name.rfind(tag);
  if (at == std::string_view::npos || at < 2) return 0;
  std::string_view rest = name.substr(at + tag.size());
  const std::size_t dash = rest.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash > 9 || dash + 1 == rest.size()) return 0;
  long pid = 0;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (i == dash) continue;
    if (rest[i] < '0' || rest[i] > '9') return 0;
    if (i < dash) pid = pid * 10 + (rest[i] - '0');
  }
  return pid;
}

std::atomic<unsigned> temporaryCounter{0};

// Gives the complete temporary file the target's name; 0 or the errno value.
int place(const std::filesystem::path& temporary, const std::filesystem::path& target,
          Placing placing) {
  switch (placing) {
    case Placing::Replace:
      return writeCalls().rename(temporary.c_str(), target.c_str()) == 0 ? 0 : errno;
    case Placing::Keep:
      // A link keeps a file of that name that is already there.
      if (writeCalls().link(temporary.c_str(), target.c_str()) == 0) return 0;
      if (errno != EMLINK) return errno;
      [[fallthrough]];
    case Placing::KeepWithoutLink: {
      struct stat existing;
      if (::lstat(target.c_str(), &existing) == 0) return EEXIST;
      return writeCalls().rename(temporary.c_str(), target.c_str()) == 0 ? 0 : errno;
    }
  }
  return EINVAL;
}

}  // namespace

WriteCalls& writeCalls() {
  static WriteCalls calls = {&::write, &::fsync, &::rename, &::link};
  return calls;
}

bool Sink::put(std::string_view bytes) {
  int empty = 0;
  while (error_ == 0 && !bytes.empty()) {
    const ssize_t n = writeCalls().write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno != EINTR) error_ = errno;
      continue;
    }
    if (n == 0) {
      // A write that takes nothing and says nothing: taken again a few times,
      // since it can pass; one that keeps taking nothing means no room is
      // left, and waiting for that to change would never end.
      if (++empty > kEmptyWriteRetries) error_ = ENOSPC;
      continue;
    }
    empty = 0;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return error_ == 0;
}

WriteFault writeWholeFile(const std::filesystem::path& target,
                          const std::function<bool(Sink&)>& content, const WholeFile& how) {
  const std::filesystem::path folder = target.parent_path();
  std::filesystem::path temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temporary =
        folder / temporaryName(target.filename().string(), how.tag, static_cast<long>(::getpid()),
                               temporaryCounter.fetch_add(1));
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, how.mode);
    if (fd < 0 && (errno != EEXIST || attempt >= 100)) return {errno, true};
  }
  Sink sink(fd);
  bool ok = content(sink) && sink.error() == 0;
  int error = sink.error();
  if (ok && how.exactMode) (void)::fchmod(fd, how.mode);
  if (ok && writeCalls().fsync(fd) != 0) {
    error = errno;
    ok = false;
  }
  if (::close(fd) != 0 && ok) {
    error = errno;
    ok = false;
  }
  if (ok) {
    error = place(temporary, target, how.placing);
    ok = error == 0;
  }
  // After a link both names stand for the file, the temporary one goes; after
  // a rename it is gone already.
  if (!ok || how.placing == Placing::Keep) ::unlink(temporary.c_str());
  if (!ok) return {error != 0 ? error : EIO, false};
  if (how.syncFolder) {
    // Makes the new name itself durable; a folder that cannot be synced does
    // not undo a write that is already complete.
    const int dir =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
  }
  return {};
}

WriteFault writeWholeFile(const std::filesystem::path& target, std::string_view bytes,
                          const WholeFile& how) {
  return writeWholeFile(
      target, [bytes](Sink& sink) { return sink.put(bytes); }, how);
}

void removeStaleTemporaries(const std::filesystem::path& folder, std::string_view tag) {
  std::error_code error;
  std::filesystem::directory_iterator entries(folder.empty() ? "." : folder, error);
  if (error) return;
  const uid_t me = ::geteuid();
  for (const std::filesystem::directory_entry& entry : entries) {
    const long pid = temporaryOwner(entry.path().filename().native(), tag);
    if (pid <= 0) continue;
    // A process that still runs (ours or anyone's) may be in the middle of
    // its write; only a process that is gone left the file for good.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    struct stat file;
    if (::lstat(entry.path().c_str(), &file) != 0 || !S_ISREG(file.st_mode) || file.st_uid != me) {
      continue;
    }
    ::unlink(entry.path().c_str());
  }
}

}  // namespace qv::files
