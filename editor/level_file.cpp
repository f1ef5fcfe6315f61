// The level file: the writer (the layers, then the start fields under the
// start-field rule, written whole through files/), the reader's token rules
// (blanks and control codes separate, Ctrl-Z or the end ends the data,
// decimal or $/0x hexadecimal 32-bit values) over a text or a file read as far
// as the level goes, and the messages of the file errors.
#include "editor/level_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "files/plain_file.h"
#include "files/whole_file.h"

namespace qv::editor {

namespace {

constexpr std::size_t kMaxTokenLength = 32;
// A save's temporary file: "." + the level's name + ".trackedit-<pid>-<n>.tmp".
constexpr std::string_view kTemporaryTag = ".trackedit-";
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
// value needed is ever read: what follows a level, however large, is never
// touched, as the game's reader never touches it.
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
    }
    return static_cast<unsigned char>(buffer_[pos_++]);
  }

 private:
  int fd_;
  char buffer_[65536];
  std::size_t pos_ = 0;
  std::size_t size_ = 0;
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
  files::removeStaleTemporaries(folder, kTemporaryTag);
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
  files::WholeFile how;
  how.tag = kTemporaryTag;
  how.syncFolder = true;
  // A replaced level keeps its permissions; a new one gets the usual ones.
  how.mode = replacing ? existing.st_mode & 07777 : 0666;
  how.exactMode = replacing;
  const files::WriteFault fault = files::writeWholeFile(
      target,
      [&](files::Sink& out) {
        if (!out.put(formatLayers(kind, rotation))) return false;
        // The start-field rule belongs to writing the texts, after the layers.
        applyStartFieldRule(fields);
        return out.put(joinStartFields(fields));
      },
      how);
  return fault ? ioErrorMessage(fault.error) : "";
}

std::string parseLevel(std::string_view text, LevelData& out) {
  // Read into a scratch copy: a failing value leaves `out` as it was.
  LevelData scratch = out;
  TextSource source(text);
  std::string error = parseFrom(source, scratch);
  if (error.empty()) out = scratch;
  return error;
}

std::string readLevelFile(const std::filesystem::path& path, LevelData& out) {
  if (path.empty()) return "Invalid filename";
  int openError = 0;
  const int fd = files::openPlainFile(path, openError);
  if (fd < 0) return ioErrorMessage(openError);
  LevelData scratch = out;
  auto source = std::make_unique<FileSource>(fd);
  std::string error = parseFrom(*source, scratch);
  ::close(fd);
  if (error.empty()) out = scratch;
  return error;
}

}  // namespace qv::editor
