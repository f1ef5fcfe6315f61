// Writing a file whole: the content goes into a temporary file beside the
// target, which takes the target's name only once it is complete and on
// disk, so a failed write never leaves half a file under the name nor
// destroys the file it would have replaced. The editor's levels and the
// game's settings, replays and records are all written this way.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace qv::files {

// The system calls of a write's steps. Tests replace them to make a step
// fail, write less than asked or nothing, or end the process there as a kill
// would.
struct WriteCalls {
  ssize_t (*write)(int fd, const void* bytes, std::size_t count);
  int (*fsync)(int fd);
  int (*rename)(const char* from, const char* to);
  int (*link)(const char* from, const char* to);  // only a Keep placing links
};
// The calls in use; the system's own unless a test changed them.
WriteCalls& writeCalls();

// How many times in a row a write that takes nothing (and reports no error)
// is tried again before the write counts as "no room left" (ENOSPC).
inline constexpr int kEmptyWriteRetries = 8;

// How the finished file takes its name.
enum class Placing {
  Replace,  // renamed over whatever file has the name
  // Linked to the name: a file already there stays (EEXIST). On a file system
  // without hard links (the browser's, in memory, says EMLINK) it is placed
  // as KeepWithoutLink.
  Keep,
  // The same without link(): renamed only when nothing has the name yet,
  // tested just before; sound where only this program writes the folder.
  KeepWithoutLink,
};

// Where the content is written to: put() writes all of its bytes, going on
// after partial writes, and returns false from the first failure on.
class Sink {
 public:
  explicit Sink(int fd) : fd_(fd) {}
  bool put(std::string_view bytes);
  int error() const { return error_; }

 private:
  int fd_;
  int error_ = 0;
};

struct WholeFile {
  Placing placing = Placing::Replace;
  // The temporary file: "." + the target's name (cut to 200 characters, so
  // the whole name stays within the limit) + tag + "<pid>-<n>.tmp".
  std::string_view tag = ".new-";
  // The new file's permissions, less the umask; with exactMode exactly these
  // (a replaced file keeping its own).
  mode_t mode = 0600;
  bool exactMode = false;
  // The folder is synced after the rename, so that the new name is on disk.
  bool syncFolder = false;
};

struct WriteFault {
  int error = 0;          // an errno value; 0: the file stands complete under its name
  bool creating = false;  // the temporary file could not be made (the folder's fault)
  explicit operator bool() const { return error != 0; }
};

// Writes the file at `target` whole: `content` writes into the sink and
// returns false to stop (a failure of put()). On failure nothing is left
// behind and the error says why.
WriteFault writeWholeFile(const std::filesystem::path& target,
                          const std::function<bool(Sink&)>& content, const WholeFile& how);
WriteFault writeWholeFile(const std::filesystem::path& target, std::string_view bytes,
                          const WholeFile& how);

// Removes the temporary files with `tag` in their names that writes into
// `folder` left behind when their process ended before the rename (killed,
// crashed): by name and owner, of a process that no longer runs.
void removeStaleTemporaries(const std::filesystem::path& folder, std::string_view tag);

}  // namespace qv::files
