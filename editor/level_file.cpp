#include "editor/level_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace qv::editor {

namespace {

constexpr std::size_t kMaxTokenLength = 32;
constexpr char kEndOfData = 26;  // Ctrl-Z
constexpr const char* kInvalidNumericInput = "Invalid numeric input";
constexpr std::array<const char*, 3> kStartDefaults = {"5", "5", "0"};

// A start text the game and the editor can read back: an optional '-' and
// at least one decimal digit, nothing else.
bool isDecimalInteger(const std::string& text) {
  std::size_t i = (!text.empty() && text[0] == '-') ? 1 : 0;
  if (i == text.size()) return false;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Converts one token to a signed 32-bit integer: an optional '+' or '-', then
// decimal digits, or hexadecimal digits after "$" or "0x"/"0X". The sign may
// stand before the hex prefix ("-$1E" is -30). A decimal value must fit 32
// bits as a signed number; hexadecimal digits are a 32-bit pattern read as its
// two's-complement value ("$FFFFFFFF" is -1), negated after a '-'.
bool convertToken(std::string_view token, std::int32_t& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
    negative = token[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < token.size() && token[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < token.size() && token[i] == '0' &&
             (token[i + 1] == 'x' || token[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i == token.size()) return false;
  const std::uint64_t limit =
      base == 16 ? 0xFFFFFFFFULL : (negative ? 2147483648ULL : 2147483647ULL);
  std::uint64_t magnitude = 0;
  for (; i < token.size(); ++i) {
    const int digit = base == 16 ? hexDigit(token[i])
                                 : (token[i] >= '0' && token[i] <= '9' ? token[i] - '0' : -1);
    if (digit < 0) return false;
    magnitude = magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    if (magnitude > limit) return false;
  }
  // Unsigned arithmetic wraps: the pattern's value, negated modulo 2^32.
  const auto pattern = static_cast<std::uint32_t>(magnitude);
  value = static_cast<std::int32_t>(negative ? 0U - pattern : pattern);
  return true;
}

// Characters of a whole text held in memory.
class TextSource {
 public:
  explicit TextSource(std::string_view text) : text_(text) {}
  // Next character, or -1 at the end. Never fails.
  int next(std::string& /*error*/) {
    return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_++]) : -1;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

std::string ioErrorMessage(int error);

// Characters of an open file, read in blocks, so that nothing after the last
// value needed is ever read. A file that grows past kMaxLevelBytes while it
// is read is refused like one that was too large from the start.
class FileSource {
 public:
  explicit FileSource(int fd) : fd_(fd) {}
  int next(std::string& error) {
    if (pos_ == size_) {
      ssize_t got;
      do {
        got = ::read(fd_, buffer_, sizeof buffer_);
      } while (got < 0 && errno == EINTR);
      if (got < 0) {
        error = ioErrorMessage(errno);
        return -1;
      }
      if (got == 0) return -1;
      size_ = static_cast<std::size_t>(got);
      pos_ = 0;
      total_ += size_;
      if (total_ > kMaxLevelBytes) {
        error = kInvalidNumericInput;
        return -1;
      }
    }
    return static_cast<unsigned char>(buffer_[pos_++]);
  }

 private:
  int fd_;
  char buffer_[65536];
  std::size_t pos_ = 0;
  std::size_t size_ = 0;
  std::size_t total_ = 0;
};

// Splits the characters into tokens: codes 0..32 separate, the end or a
// Ctrl-Z ends the data, a token is at most 32 characters long.
template <typename Source>
class Tokens {
 public:
  explicit Tokens(Source& source) : source_(source) {}

  // Reads the next value into `value`: 0 once the data has ended. Returns ""
  // or the failure's message.
  std::string nextValue(std::int32_t& value) {
    value = 0;
    if (ended_) return "";
    std::string error;
    char token[kMaxTokenLength];
    std::size_t length = 0;
    int c = pending_;
    pending_ = -2;
    if (c == -2) c = source_.next(error);
    while (c >= 0 && c <= 32 && c != kEndOfData) c = source_.next(error);
    while (c > 32) {
      if (length == kMaxTokenLength) {
        pending_ = c;  // the rest of a long run is the next token
        break;
      }
      token[length++] = static_cast<char>(c);
      c = source_.next(error);
    }
    if (!error.empty()) return error;
    if (c < 0 || c == kEndOfData) ended_ = true;
    if (length == 0) return "";
    if (!convertToken(std::string_view(token, length), value)) {
      value = 0;
      return kInvalidNumericInput;
    }
    return "";
  }

 private:
  Source& source_;
  int pending_ = -2;  // -2: no character held back
  bool ended_ = false;
};

template <typename Source>
std::string parseFrom(Source& source, LevelData& out) {
  Tokens<Source> tokens(source);
  std::int32_t value = 0;
  for (int y = 1; y <= kMapCells; ++y) {
    for (int x = 1; x <= kMapCells; ++x) {
      if (std::string error = tokens.nextValue(value); !error.empty()) return error;
      out.kind[x][y] = static_cast<std::uint8_t>(value & 0xFF);
    }
  }
  for (int y = 1; y <= kMapCells; ++y) {
    for (int x = 1; x <= kMapCells; ++x) {
      if (std::string error = tokens.nextValue(value); !error.empty()) return error;
      // value / 64 + 1 in floating point, truncated toward zero, low 8 bits.
      const long double number = static_cast<long double>(value) / 64.0L + 1.0L;
      const auto whole = static_cast<std::int64_t>(std::trunc(number));
      out.rotation[x][y] = static_cast<std::uint8_t>(whole & 0xFF);
    }
  }
  for (std::int32_t& start : out.start) {
    if (std::string error = tokens.nextValue(start); !error.empty()) return error;
  }
  return "";
}

std::string ioErrorMessage(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return "File not found";
    case ENAMETOOLONG:
    case EINVAL:
    case ELOOP:
      return "Invalid filename";
    case EMFILE:
    case ENFILE:
      return "Too many open files";
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:  // a folder stands where the file should be
    case ETXTBSY:
      return "File access denied";
    case ENOSPC:
    case EDQUOT:
      return "Disk full";
    default: {
      char text[32];
      std::snprintf(text, sizeof text, "I/O error %d", error);
      return text;
    }
  }
}

SaveCalls systemCalls() {
  return {&::write, &::fsync, &::rename};
}

// Writes all of `bytes`, continuing after partial writes. A write that takes
// nothing (and reports no error) can only mean no room is left: waiting for
// it to change would never end.
bool writeAll(int fd, std::string_view bytes, int& error) {
  while (!bytes.empty()) {
    const ssize_t put = saveCalls().write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    if (put == 0) {
      error = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

// A save's temporary file: "." + the target's name (cut to 200 characters, so
// the whole name stays within the limit) + ".trackedit-<pid>-<n>.tmp".
constexpr std::string_view kTemporaryTag = ".trackedit-";
constexpr std::string_view kTemporaryEnd = ".tmp";

std::string temporaryName(const std::string& target, long pid, unsigned n) {
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, "%ld-%u", pid, n);
  // Appended piece by piece: GCC 12's release build warns (-Wrestrict) about a
  // chain of '+' on a temporary string, wrongly.
  std::string name(1, '.');
  name.append(target, 0, 200);
  name.append(kTemporaryTag);
  name.append(suffix);
  name.append(kTemporaryEnd);
  return name;
}

// The process id in a name of ours, or 0 when the name is not one.
long temporaryOwner(std::string_view name) {
  if (name.size() < 2 || name[0] != '.' || !name.ends_with(kTemporaryEnd)) return 0;
  name.remove_suffix(kTemporaryEnd.size());
  const std::size_t tag = name.rfind(kTemporaryTag);
  if (tag == std::string_view::npos || tag < 2) return 0;
  std::string_view rest = name.substr(tag + kTemporaryTag.size());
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

// Follows `path` through symbolic links to the name a save writes: the last
// link's target, which need not exist yet. Returns 0, or ELOOP when the links
// go round in a circle or too deep, or the error reading a link.
int followLinks(std::filesystem::path path, std::filesystem::path& target) {
  constexpr int kMaxLinks = 40;  // as deep as the system itself follows
  for (int hop = 0; hop <= kMaxLinks; ++hop) {
    struct stat entry;
    if (::lstat(path.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode)) {
      // Not a link (or nothing at all): this is the name to write.
      target = path;
      return 0;
    }
    char text[4096];
    const ssize_t length = ::readlink(path.c_str(), text, sizeof text);
    if (length < 0) return errno;
    if (static_cast<std::size_t>(length) == sizeof text) return ENAMETOOLONG;
    const std::filesystem::path next(std::string(text, static_cast<std::size_t>(length)));
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return ELOOP;
}

}  // namespace

SaveCalls& saveCalls() {
  static SaveCalls calls = systemCalls();
  return calls;
}

void applyStartFieldRule(StartFields& fields) {
  // Beyond the length limit, a text that is empty or not a decimal integer is
  // replaced as well: the reader of the editor and of the game would fail on
  // it, so writing it would produce a level nobody can open.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].size() > 3 || !isDecimalInteger(fields[i])) fields[i] = kStartDefaults[i];
  }
}

namespace {

// The two layers: every value followed by one blank.
std::string formatLayers(const MapLayer& kind, const MapLayer& rotation) {
  std::string text;
  text.reserve(2 * kMapCells * kMapCells * 4 + 16);
  char number[16];
  for (int y = 1; y <= kMapCells; ++y) {
    for (int x = 1; x <= kMapCells; ++x) {
      const int n = std::snprintf(number, sizeof number, "%d ", int{kind[x][y]});
      text.append(number, static_cast<std::size_t>(n));
    }
  }
  for (int y = 1; y <= kMapCells; ++y) {
    for (int x = 1; x <= kMapCells; ++x) {
      const int code = (int{rotation[x][y]} - 1) * 64;
      const int n = std::snprintf(number, sizeof number, "%d ", code);
      text.append(number, static_cast<std::size_t>(n));
    }
  }
  return text;
}

// The three start texts joined by single blanks, nothing after the last.
std::string joinStartFields(const StartFields& fields) {
  std::string text = fields[0];
  for (std::size_t i = 1; i < fields.size(); ++i) {
    text += ' ';
    text += fields[i];
  }
  return text;
}

}  // namespace

std::string formatLevel(const MapLayer& kind, const MapLayer& rotation, const StartFields& fields) {
  return formatLayers(kind, rotation) + joinStartFields(fields);
}

void removeStaleTemporaries(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::directory_iterator entries(folder.empty() ? "." : folder, error);
  if (error) return;
  const uid_t me = ::geteuid();
  for (const std::filesystem::directory_entry& entry : entries) {
    const long pid = temporaryOwner(entry.path().filename().native());
    if (pid <= 0) continue;
    // A process that still runs (ours or anyone's) may be in the middle of
    // its save; only a process that is gone left the file for good.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    struct stat file;
    if (::lstat(entry.path().c_str(), &file) != 0 || !S_ISREG(file.st_mode) || file.st_uid != me) {
      continue;
    }
    ::unlink(entry.path().c_str());
  }
}

std::string writeLevelFile(const std::filesystem::path& path, const MapLayer& kind,
                           const MapLayer& rotation, StartFields& fields) {
  if (path.empty() || !path.has_filename()) return "Invalid filename";

  // The level is written to a temporary file beside the target and renamed
  // over it only once complete and on disk, so a failed save never destroys
  // the level it would have replaced. A name that is a symbolic link is
  // saved through to the file it finally points at, and the links stay.
  std::filesystem::path target;
  if (const int error = followLinks(path, target); error != 0) return ioErrorMessage(error);
  const std::filesystem::path folder = target.parent_path();
  bool replacing = false;
  struct stat existing;
  if (::stat(target.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) return ioErrorMessage(EISDIR);
    // The rename would replace anything that stands under the name: a file
    // the user may not write (a read-only level) is refused as writing it in
    // place would be, and so is whatever is not a plain file (a device, a
    // pipe), which a level must never take the place of.
    if (!S_ISREG(existing.st_mode)) return ioErrorMessage(EACCES);
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return ioErrorMessage(errno);
    replacing = true;
  }
  removeStaleTemporaries(folder);
  std::filesystem::path temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temporary = folder / temporaryName(target.filename().string(), static_cast<long>(::getpid()),
                                       temporaryCounter.fetch_add(1));
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || attempt >= 100)) return ioErrorMessage(errno);
  }
  int error = 0;
  bool ok = writeAll(fd, formatLayers(kind, rotation), error);
  // The start-field rule belongs to writing the texts, after the layers.
  if (ok) {
    applyStartFieldRule(fields);
    ok = writeAll(fd, joinStartFields(fields), error);
  }
  // A replaced level keeps its permissions; a new one gets the usual ones.
  if (ok && replacing) (void)::fchmod(fd, existing.st_mode & 07777);
  if (ok && saveCalls().fsync(fd) != 0) {
    error = errno;
    ok = false;
  }
  if (::close(fd) != 0 && ok) {
    error = errno;
    ok = false;
  }
  if (ok && saveCalls().rename(temporary.c_str(), target.c_str()) != 0) {
    error = errno;
    ok = false;
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    return ioErrorMessage(error);
  }
  // Make the rename itself durable; a folder that cannot be synced does not
  // undo a save that is already complete.
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return "";
}

std::string parseLevel(std::string_view text, LevelData& out) {
  // Read into a scratch copy: a failing value leaves `out` as it was.
  LevelData scratch = out;
  TextSource source(text);
  std::string error = parseFrom(source, scratch);
  if (error.empty()) out = scratch;
  return error;
}

int openPlainFile(const std::filesystem::path& path, int& error) {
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

std::string readLevelFile(const std::filesystem::path& path, LevelData& out) {
  if (path.empty()) return "Invalid filename";
  int openError = 0;
  const int fd = openPlainFile(path, openError);
  if (fd < 0) return ioErrorMessage(openError);
  struct stat file;
  if (::fstat(fd, &file) != 0 || static_cast<std::uint64_t>(file.st_size) > kMaxLevelBytes) {
    ::close(fd);
    return kInvalidNumericInput;
  }
  LevelData scratch = out;
  auto source = std::make_unique<FileSource>(fd);
  std::string error = parseFrom(*source, scratch);
  ::close(fd);
  if (error.empty()) out = scratch;
  return error;
}

}  // namespace qv::editor
