#include "editor/level_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <random>
#include <sstream>

#include "tests/child_process.h"

namespace qv::editor {
namespace {

namespace fs = std::filesystem;

MapLayer filled(std::uint8_t value) {
  MapLayer layer{};
  for (int x = 1; x <= 64; ++x) {
    for (int y = 1; y <= 64; ++y) layer[x][y] = value;
  }
  return layer;
}

std::string repeat(std::string_view piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void spit(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A fresh folder for each test, removed afterwards.
class LevelFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/qv_level_XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override { fs::remove_all(dir_); }
  // The names in the test's folder, or in `folder`, sorted.
  std::vector<std::string> entries(const fs::path& folder = {}) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder.empty() ? dir_ : folder)) {
      names.push_back(e.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir_;
};

TEST(FormatLevel, FreshMapIsOneLineWithoutTrailingBlank) {
  const std::string text = formatLevel(filled(1), filled(1), {"1", "1", "0"});
  EXPECT_EQ(text.size(), 16389u);
  EXPECT_EQ(text, repeat("1 ", 4096) + repeat("0 ", 4096) + "1 1 0");
}

TEST(FormatLevel, CellsRowByRowWithXFastestAndSignedRotationCodes) {
  MapLayer kind = filled(1), rotation = filled(1);
  kind[2][1] = 7;   // second value
  kind[1][2] = 30;  // value 65
  rotation[64][64] = 4;
  rotation[3][1] = 0;  // only a read file brings it
  const std::string text = formatLevel(kind, rotation, {"12", "-3", "200"});
  std::istringstream in(text);
  std::vector<std::string> tokens;
  for (std::string t; in >> t;) tokens.push_back(t);
  ASSERT_EQ(tokens.size(), 8195u);
  EXPECT_EQ(tokens[1], "7");
  EXPECT_EQ(tokens[64], "30");
  EXPECT_EQ(tokens[4096 + 2], "-64");
  EXPECT_EQ(tokens[8191], "192");
  EXPECT_EQ(tokens[8192], "12");
  EXPECT_EQ(tokens[8193], "-3");
  EXPECT_EQ(tokens[8194], "200");
}

TEST(StartFieldRule, ReplacesUnreadableTextsByTheFieldDefault) {
  struct Case {
    std::string text;
    bool kept;
  };
  const Case cases[] = {{"1234", false}, {"", false},  {"abc", false}, {"-", false}, {"+5", false},
                        {"1 2", false},  {"-5", true}, {"007", true},  {"0", true},  {"-99", true}};
  const std::array<std::string, 3> defaults = {"5", "5", "0"};
  for (const Case& c : cases) {
    for (int field = 0; field < 3; ++field) {
      StartFields fields = {"1", "2", "3"};
      fields[field] = c.text;
      applyStartFieldRule(fields);
      EXPECT_EQ(fields[field], c.kept ? c.text : defaults[field]) << '"' << c.text << '"';
      for (int other = 0; other < 3; ++other) {
        if (other != field) {
          EXPECT_EQ(fields[other], std::to_string(other + 1));
        }
      }
    }
  }
}

TEST(ParseLevel, ReadsItsOwnOutputWithAnySeparators) {
  MapLayer kind = filled(3), rotation = filled(2);
  kind[5][9] = 17;
  rotation[9][5] = 4;
  const std::string single = formatLevel(kind, rotation, {"7", "-8", "64"});
  for (std::string_view separator : {"\r\n", "\n", "\t", "   ", " \x01\x1f "}) {
    std::string text;
    for (char c : single) {
      if (c == ' ') {
        text += separator;
      } else {
        text += c;
      }
    }
    LevelData data;
    ASSERT_EQ(parseLevel("\n\t " + text + "\r\n", data), "");
    EXPECT_EQ(data.kind, kind);
    EXPECT_EQ(data.rotation, rotation);
    EXPECT_EQ(data.start, (std::array<std::int32_t, 3>{7, -8, 64}));
  }
}

TEST(ParseLevel, EndOfFileOrCtrlZEndsTheDataAndMissingValuesReadAsZero) {
  for (std::string_view text : {"5 6", "5 6\x1a 7 8 9", "5\t6\x1a"}) {
    LevelData data;
    data.kind = filled(9);
    data.start = {4, 4, 4};
    ASSERT_EQ(parseLevel(text, data), "");
    EXPECT_EQ(data.kind[1][1], 5);
    EXPECT_EQ(data.kind[2][1], 6);
    EXPECT_EQ(data.kind[3][1], 0);
    EXPECT_EQ(data.kind[64][64], 0);
    EXPECT_EQ(data.rotation, filled(1));
    EXPECT_EQ(data.start, (std::array<std::int32_t, 3>{0, 0, 0}));
  }
}

TEST(ParseLevel, KindIsTheLowEightBits) {
  LevelData data;
  ASSERT_EQ(parseLevel("300 256 -1 30", data), "");
  EXPECT_EQ(data.kind[1][1], 44);
  EXPECT_EQ(data.kind[2][1], 0);
  EXPECT_EQ(data.kind[3][1], 255);
  EXPECT_EQ(data.kind[4][1], 30);
}

TEST(ParseLevel, RotationCodeToRotationNumber) {
  const std::pair<std::int32_t, int> cases[] = {
      {0, 1},      {63, 1},    {64, 2},         {100, 2},        {127, 2}, {128, 3},
      {192, 4},    {255, 4},   {256, 5},        {-1, 0},         {-64, 0}, {-127, 0},
      {-128, 255}, {16383, 0}, {2147483647, 0}, {-2147483648, 1}};
  for (const auto& [code, number] : cases) {
    LevelData data;
    const std::string text = repeat("1 ", 4096) + std::to_string(code);
    ASSERT_EQ(parseLevel(text, data), "") << code;
    EXPECT_EQ(data.rotation[1][1], number) << code;
    EXPECT_EQ(data.rotation[2][1], 1) << code;
  }
}

// The start values come back as the integers read, so a single token in the
// start column's place shows the conversion exactly.
TEST(ParseLevel, TokenConversion) {
  const std::pair<std::string_view, std::int32_t> good[] = {{"$1E", 30},
                                                            {"$1e", 30},
                                                            {"0x1e", 30},
                                                            {"0X1E", 30},
                                                            {"+7", 7},
                                                            {"-7", -7},
                                                            {"-$1E", -30},
                                                            {"+0x10", 16},
                                                            {"007", 7},
                                                            {"2147483647", 2147483647},
                                                            {"-2147483648", -2147483647 - 1},
                                                            {"$7FFFFFFF", 2147483647},
                                                            {"-$80000000", -2147483647 - 1},
                                                            {"$80000000", -2147483647 - 1},
                                                            {"$FFFFFFFF", -1},
                                                            {"0xfffffffe", -2},
                                                            {"-$FFFFFFFF", 1},
                                                            {"$000000001", 1},
                                                            {"0", 0}};
  for (const auto& [token, value] : good) {
    LevelData data;
    ASSERT_EQ(parseLevel(repeat("0 ", 8192) + std::string(token), data), "") << token;
    EXPECT_EQ(data.start[0], value) << token;
  }
  for (std::string_view token :
       {"abc", "12a", "1.5", "$", "0x", "+", "-", "$G", "--1", "+-1", "2147483648", "-2147483649",
        "$100000000", "-0x1FFFFFFFF", "$1_0", "99999999999"}) {
    LevelData data;
    data.start = {1, 2, 3};
    EXPECT_EQ(parseLevel(repeat("0 ", 8192) + std::string(token), data), "Invalid numeric input")
        << token;
    EXPECT_EQ(data.start, (std::array<std::int32_t, 3>{1, 2, 3})) << token;
  }
}

TEST(ParseLevel, LongRunIsCutAfterThirtyTwoCharacters) {
  const std::string run = std::string(31, '0') + "5" + "00000012";  // 40 characters
  LevelData data;
  ASSERT_EQ(parseLevel(run + " 9", data), "");
  EXPECT_EQ(data.kind[1][1], 5);
  EXPECT_EQ(data.kind[2][1], 12);
  EXPECT_EQ(data.kind[3][1], 9);
}

TEST(ParseLevel, FailureLeavesTheOutputUntouched) {
  LevelData data;
  data.kind = filled(9);
  data.rotation = filled(3);
  data.start = {1, 2, 3};
  const LevelData before = data;
  EXPECT_EQ(parseLevel("1 2 abc 4", data), "Invalid numeric input");
  EXPECT_EQ(data.kind, before.kind);
  EXPECT_EQ(data.rotation, before.rotation);
  EXPECT_EQ(data.start, before.start);
  // What follows the 8195th value is never looked at.
  EXPECT_EQ(parseLevel(repeat("1 ", 8195) + "abc", data), "");
}

TEST_F(LevelFileTest, SaveAppliesTheRuleVisiblyAndRoundTrips) {
  std::mt19937 random(7);
  MapLayer kind{}, rotation{};
  for (int x = 1; x <= 64; ++x) {
    for (int y = 1; y <= 64; ++y) {
      kind[x][y] = static_cast<std::uint8_t>(random() % 30 + 1);
      rotation[x][y] = static_cast<std::uint8_t>(random() % 4 + 1);
    }
  }
  const fs::path path = dir_ / "track.lvl";
  spit(path, "old contents");
  StartFields fields = {"12", "", "1234"};
  ASSERT_EQ(writeLevelFile(path, kind, rotation, fields), "");
  EXPECT_EQ(fields, (StartFields{"12", "5", "0"}));
  EXPECT_EQ(slurp(path), formatLevel(kind, rotation, fields));
  EXPECT_EQ(entries(), std::vector<std::string>{"track.lvl"});

  LevelData data;
  ASSERT_EQ(readLevelFile(path, data), "");
  EXPECT_EQ(data.kind, kind);
  EXPECT_EQ(data.rotation, rotation);
  EXPECT_EQ(data.start, (std::array<std::int32_t, 3>{12, 5, 0}));
}

TEST_F(LevelFileTest, ReplacedLevelKeepsItsPermissions) {
  const fs::path path = dir_ / "track.lvl";
  spit(path, "old");
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  StartFields fields = {"1", "1", "0"};
  ASSERT_EQ(writeLevelFile(path, filled(1), filled(1), fields), "");
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(LevelFileTest, SaveThroughALinkOrUnderALongNameKeepsTheNames) {
  fs::create_directory(dir_ / "real");
  spit(dir_ / "real" / "track.lvl", "old");
  fs::create_symlink(dir_ / "real" / "track.lvl", dir_ / "link.lvl");
  const std::string longName = std::string(250, 'n') + ".lvl";
  for (const fs::path& path : {dir_ / "link.lvl", dir_ / longName}) {
    StartFields fields = {"1", "1", "0"};
    ASSERT_EQ(writeLevelFile(path, filled(1), filled(1), fields), "") << path;
  }
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.lvl"));
  EXPECT_EQ(slurp(dir_ / "real" / "track.lvl").size(), 16389u);
  EXPECT_EQ(slurp(dir_ / longName).size(), 16389u);
  EXPECT_EQ(entries(), (std::vector<std::string>{"link.lvl", longName, "real"}));
}

TEST_F(LevelFileTest, FailedSaveReportsAndLeavesNothingBehind) {
  fs::create_directory(dir_ / "folder");
  spit(dir_ / "plain", "x");
  const std::pair<fs::path, std::string_view> cases[] = {
      {dir_ / "missing" / "a.lvl", "File not found"},
      {dir_ / "plain" / "a.lvl", "File not found"},
      {dir_ / "folder", "File access denied"},
      {dir_ / std::string(300, 'n'), "Invalid filename"},
      {"", "Invalid filename"}};
  for (const auto& [path, message] : cases) {
    StartFields fields = {"1", "1", "0"};
    EXPECT_EQ(writeLevelFile(path, filled(1), filled(1), fields), message) << path;
  }
  EXPECT_EQ(entries(), (std::vector<std::string>{"folder", "plain"}));
  EXPECT_TRUE(fs::is_empty(dir_ / "folder"));
}

// A write that fails halfway (here: the file size limit) must keep the old
// level byte for byte and remove the unfinished temporary file.
TEST_F(LevelFileTest, SaveFailingMidwayKeepsTheOldFile) {
  const fs::path path = dir_ / "track.lvl";
  const std::string old = formatLevel(filled(2), filled(3), {"4", "5", "6"});
  spit(path, old);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  StartFields fields = {"1", "1", "0"};
  const std::string message = writeLevelFile(path, filled(1), filled(1), fields);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_EQ(message, "I/O error " + std::to_string(EFBIG));
  EXPECT_EQ(slurp(path), old);
  EXPECT_EQ(entries(), std::vector<std::string>{"track.lvl"});
}

// Saves as a user who may not write a read-only file: this user, or, for the
// superuser who may write anything, a child process running as "nobody".
std::string saveAsOrdinaryUser(const fs::path& path) {
  StartFields fields = {"1", "1", "0"};
  MapLayer layer{};
  if (::geteuid() != 0) return writeLevelFile(path, layer, layer, fields);
  return qv::testing::runInChild([&]() -> std::string {
           if (::setgid(65534) != 0 || ::setuid(65534) != 0) return "could not become nobody";
           return writeLevelFile(path, layer, layer, fields);
         })
      .text;
}

// The finished level is renamed into place, which must not replace what
// writing the file in place could not: a read-only level, or something that
// is no plain file at all.
TEST_F(LevelFileTest, SaveRefusesToReplaceAReadOnlyLevelOrANonFile) {
  const fs::path readOnly = dir_ / "kept.lvl";
  spit(readOnly, "old level");
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dir_, fs::perms::all);  // the folder itself is open to everyone
  EXPECT_EQ(saveAsOrdinaryUser(readOnly), "File access denied");
  EXPECT_EQ(slurp(readOnly), "old level");

  const fs::path pipe = dir_ / "pipe.lvl";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
  StartFields fields = {"1", "1", "0"};
  EXPECT_EQ(writeLevelFile(pipe, filled(1), filled(1), fields), "File access denied");
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_EQ(entries(), (std::vector<std::string>{"kept.lvl", "pipe.lvl"}));
}

TEST_F(LevelFileTest, FailedReadReportsAndChangesNothing) {
  fs::create_directory(dir_ / "folder");
  spit(dir_ / "plain", "x");
  spit(dir_ / "bad.lvl", "1 2 abc");
  const std::pair<fs::path, std::string_view> cases[] = {
      {dir_ / "none.lvl", "File not found"},
      {dir_ / "plain" / "a.lvl", "File not found"},
      {dir_ / "folder", "File access denied"},
      {dir_ / std::string(300, 'n'), "Invalid filename"},
      {dir_ / "bad.lvl", "Invalid numeric input"}};
  for (const auto& [path, message] : cases) {
    LevelData data;
    data.kind = filled(9);
    data.start = {1, 2, 3};
    EXPECT_EQ(readLevelFile(path, data), message) << path;
    EXPECT_EQ(data.kind, filled(9));
    EXPECT_EQ(data.rotation, MapLayer{});
    EXPECT_EQ(data.start, (std::array<std::int32_t, 3>{1, 2, 3}));
  }
}

TEST_F(LevelFileTest, ReadsAShortFileWithLineBreaks) {
  spit(dir_ / "short.lvl", "30\r\n29\n\t28");
  LevelData data;
  data.start = {1, 2, 3};
  ASSERT_EQ(readLevelFile(dir_ / "short.lvl", data), "");
  EXPECT_EQ(data.kind[1][1], 30);
  EXPECT_EQ(data.kind[2][1], 29);
  EXPECT_EQ(data.kind[3][1], 28);
  EXPECT_EQ(data.kind[4][1], 0);
  EXPECT_EQ(data.rotation, filled(1));
  EXPECT_EQ(data.start, (std::array<std::int32_t, 3>{0, 0, 0}));
}

// Special files of every kind, each also behind a link named like a level.
// Returns the names made in `dir`.
std::vector<fs::path> makeSpecialFiles(const fs::path& dir) {
  std::vector<fs::path> made;
  const fs::path fifo = dir / "fifo.lvl";
  if (::mkfifo(fifo.c_str(), 0666) == 0) made.push_back(fifo);
  const fs::path folder = dir / "folder.lvl";
  fs::create_directory(folder);
  made.push_back(folder);
  const fs::path socket = dir / "socket.lvl";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    made.push_back(socket);
  }
  if (fd >= 0) ::close(fd);
  const std::vector<fs::path> targets = {fifo, folder, socket, "/dev/zero"};
  for (const fs::path& target : targets) {
    const fs::path link = dir / ("link-" + target.filename().string() + ".lvl");
    fs::create_symlink(target, link);
    made.push_back(link);
  }
  made.emplace_back("/dev/zero");
  return made;
}

// Opening a level that is no plain file is refused at once: a pipe without a
// writer does not block the open, /dev/zero is not read for ever.
TEST_F(LevelFileTest, OnlyPlainFilesAreOpenedAndNothingBlocks) {
  const std::vector<fs::path> special = makeSpecialFiles(dir_);
  ASSERT_EQ(special.size(), 8u);
  for (const fs::path& path : special) {
    const qv::testing::ChildResult result = qv::testing::runInChild([&] {
      LevelData data;
      data.kind = filled(9);
      const std::string message = readLevelFile(path, data);
      return data.kind == filled(9) ? message : "changed: " + message;
    });
    EXPECT_TRUE(result.inTime) << path << " held up the open";
    EXPECT_EQ(result.text, "File access denied") << path;
  }
}

// A plain file larger than any level is refused without reading it; one of
// exactly the limit is read.
// The reader takes what the level needs, as the game's does: what follows
// the level is never read (text that is no number included), and a file of
// any size opens, blanks before the level too.
TEST_F(LevelFileTest, ALevelOpensWhateverFollowsItAndHoweverLargeTheFile) {
  const std::string level = formatLevel(filled(2), filled(3), {"4", "5", "6"});
  const std::string megabyte(std::size_t{1} << 20, ' ');
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"a level, then text that is no number", level + " junk" + megabyte + "junk"},
      {"three megabytes of blanks, then a level", megabyte + megabyte + megabyte + level},
      {"a level, then a megabyte of blanks and more values", level + megabyte + " 7 8 9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    spit(dir_ / "big.lvl", c.text);
    LevelData data;
    ASSERT_EQ(readLevelFile(dir_ / "big.lvl", data), "");
    EXPECT_EQ(data.kind, filled(2));
    EXPECT_EQ(data.rotation, filled(3));
    EXPECT_EQ(data.start, (std::array<std::int32_t, 3>{4, 5, 6}));
  }
  // A level, then a sparse gigabyte: read as far as the level goes, at once.
  spit(dir_ / "big.lvl", level);
  fs::resize_file(dir_ / "big.lvl", std::uintmax_t{1} << 30);
  const qv::testing::ChildResult huge = qv::testing::runInChild([&] {
    LevelData data;
    const std::string error = readLevelFile(dir_ / "big.lvl", data);
    return error.empty() && data.kind == filled(2) ? std::string("opened") : error;
  });
  EXPECT_TRUE(huge.inTime);
  EXPECT_EQ(huge.text, "opened");
}

// A process id that is no longer in use: a child that has ended.
pid_t endedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

// The save's steps made to fail in their own ways, or to end the process
// there as a kill would.
namespace fault {
enum class Step { Write, Fsync, Rename };
enum class Act {
  Fail,         // sets the error and fails
  Nothing,      // a write that takes no byte
  NothingOnce,  // the first write takes no byte, the next ones go through
  Short,        // a write that takes at most 1000 bytes
  Kill,         // the process ends before the call
  KillAfter,    // the process ends after the call
};
constexpr int kKilled = 9;  // the exit status of a process ended at a step
Step step = Step::Write;
Act act = Act::Fail;
int passes = 0;  // calls of the step that go through before the fault
int error = 0;
int calls = 0;

bool strikes(Step s) {
  return s == step && calls++ >= passes;
}
void killHere() {
  if (act == Act::Kill) ::_exit(kKilled);
}
void killAfter() {
  if (act == Act::KillAfter) ::_exit(kKilled);
}
ssize_t write(int fd, const void* bytes, std::size_t count) {
  if (!strikes(Step::Write)) return ::write(fd, bytes, count);
  killHere();
  if (act == Act::Nothing) return 0;
  if (act == Act::NothingOnce) return calls == passes + 1 ? 0 : ::write(fd, bytes, count);
  if (act == Act::Short) return ::write(fd, bytes, std::min<std::size_t>(count, 1000));
  errno = error;
  return -1;
}
int fsync(int fd) {
  if (!strikes(Step::Fsync)) return ::fsync(fd);
  killHere();
  errno = error;
  return -1;
}
int rename(const char* from, const char* to) {
  if (!strikes(Step::Rename)) return ::rename(from, to);
  killHere();
  if (act == Act::KillAfter) {
    const int result = ::rename(from, to);
    killAfter();
    return result;
  }
  errno = error;
  return -1;
}
}  // namespace fault

// The old level survives every fault byte for byte; a failed save leaves no
// file behind, and a killed one's temporary file is removed by the next save
// into the folder. The start-field rule shows only once the layers are
// written.
TEST_F(LevelFileTest, SaveFaultsKeepTheOldLevelAndLeaveNoLitter) {
  using fault::Act;
  using fault::Step;
  const fs::path path = dir_ / "track.lvl";
  const std::string old = formatLevel(filled(2), filled(3), {"4", "5", "6"});
  const StartFields typed = {"12", "1234", "7"};
  const StartFields ruled = {"12", "5", "7"};
  const std::string saved = formatLevel(filled(1), filled(4), ruled);
  struct Case {
    const char* what;
    Step step;
    Act act;
    int passes;
    int error;
    std::string_view message;  // for a save that returns
    const StartFields* fields;
    bool replaced;  // the new level stands under the name afterwards
  };
  const Case cases[] = {
      {"write fails", Step::Write, Act::Fail, 0, EIO, "I/O error 5", &typed, false},
      {"texts' write fails", Step::Write, Act::Fail, 1, ENOSPC, "Disk full", &ruled, false},
      {"write takes nothing", Step::Write, Act::Nothing, 0, 0, "Disk full", &typed, false},
      {"write takes nothing once", Step::Write, Act::NothingOnce, 0, 0, "", &ruled, true},
      {"short writes", Step::Write, Act::Short, 0, 0, "", &ruled, true},
      {"fsync fails", Step::Fsync, Act::Fail, 0, EIO, "I/O error 5", &ruled, false},
      {"rename fails", Step::Rename, Act::Fail, 0, EACCES, "File access denied", &ruled, false},
      {"killed at the first write", Step::Write, Act::Kill, 0, 0, "", nullptr, false},
      {"killed at the texts' write", Step::Write, Act::Kill, 1, 0, "", nullptr, false},
      {"killed at fsync", Step::Fsync, Act::Kill, 0, 0, "", nullptr, false},
      {"killed at the rename", Step::Rename, Act::Kill, 0, 0, "", nullptr, false},
      {"killed after the rename", Step::Rename, Act::KillAfter, 0, 0, "", nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    spit(path, old);
    const qv::testing::ChildResult result = qv::testing::runInChild([&] {
      fault::step = c.step;
      fault::act = c.act;
      fault::passes = c.passes;
      fault::error = c.error;
      saveCalls() = {&fault::write, &fault::fsync, &fault::rename, &::link};
      StartFields fields = typed;
      const std::string message = writeLevelFile(path, filled(1), filled(4), fields);
      return message + "|" + fields[0] + " " + fields[1] + " " + fields[2];
    });
    ASSERT_TRUE(result.inTime) << "the save did not end";
    EXPECT_EQ(slurp(path), c.replaced ? saved : old);
    if (c.fields != nullptr) {
      EXPECT_EQ(result.status, 0);
      const StartFields& f = *c.fields;
      EXPECT_EQ(result.text, std::string(c.message) + "|" + f[0] + " " + f[1] + " " + f[2]);
      EXPECT_EQ(entries(), std::vector<std::string>{"track.lvl"});
      continue;
    }
    EXPECT_EQ(result.status, fault::kKilled);
    std::vector<std::string> names = entries();
    if (!c.replaced) {
      // The killed save's file, recognisable by its name.
      ASSERT_EQ(names.size(), 2u);
      EXPECT_TRUE(names[0].starts_with(".track.lvl.trackedit-")) << names[0];
      EXPECT_TRUE(names[0].ends_with(".tmp")) << names[0];
    }
    StartFields fields = typed;
    ASSERT_EQ(writeLevelFile(path, filled(1), filled(4), fields), "");
    EXPECT_EQ(entries(), std::vector<std::string>{"track.lvl"});
  }
}

// Only our own leftovers of ended processes go: a save in progress (a
// running process's file), another program's file of a similar name and a
// file that is not ours by its owner stay.
TEST_F(LevelFileTest, OnlyStaleTemporariesOfOursAreRemoved) {
  const std::string gone = std::to_string(endedProcess());
  const std::string running = std::to_string(::getpid());
  const std::vector<std::string> kept = {
      ".track.lvl.trackedit-" + running + "-0.tmp", ".track.lvl." + gone + ".0.tmp",
      "track.lvl.trackedit-" + gone + "-0.tmp",     ".track.lvl.trackedit-" + gone + "-x.tmp",
      ".track.lvl.trackedit-" + gone + "-0.tmpx",   "..trackedit-" + gone + "-0.tmp"};
  for (const std::string& name : kept) spit(dir_ / name, "keep");
  spit(dir_ / (".track.lvl.trackedit-" + gone + "-3.tmp"), "stale");
  spit(dir_ / (".other.txt.trackedit-" + gone + "-12.tmp"), "stale");
  fs::create_directory(dir_ / (".dir.lvl.trackedit-" + gone + "-0.tmp"));
  std::vector<std::string> want = kept;
  want.push_back(".dir.lvl.trackedit-" + gone + "-0.tmp");  // no plain file: not ours
  if (::geteuid() == 0) {
    const std::string theirs = ".own.lvl.trackedit-" + gone + "-1.tmp";
    spit(dir_ / theirs, "another user's");
    ASSERT_EQ(::chown((dir_ / theirs).c_str(), 65534, 65534), 0);
    want.push_back(theirs);
  }
  removeStaleTemporaries(dir_);
  std::sort(want.begin(), want.end());
  EXPECT_EQ(entries(), want);
}

// A link is saved through to its final target, and every link stays; a
// dangling one creates its target; a loop fails and changes nothing.
TEST_F(LevelFileTest, SaveThroughLinks) {
  fs::create_directory(dir_ / "real");
  spit(dir_ / "real" / "track.lvl", "old");
  fs::create_symlink("real/track.lvl", dir_ / "first.lvl");
  fs::create_symlink(dir_ / "first.lvl", dir_ / "chain.lvl");
  fs::create_symlink("new.lvl", dir_ / "dangling.lvl");
  fs::create_symlink(dir_ / "nofolder" / "x.lvl", dir_ / "nowhere.lvl");
  fs::create_symlink("loop-b.lvl", dir_ / "loop-a.lvl");
  fs::create_symlink("loop-a.lvl", dir_ / "loop-b.lvl");
  fs::create_symlink("self.lvl", dir_ / "self.lvl");
  const std::vector<std::string> names = {"chain.lvl",  "dangling.lvl", "first.lvl", "loop-a.lvl",
                                          "loop-b.lvl", "nowhere.lvl",  "real",      "self.lvl"};
  ASSERT_EQ(entries(), names);
  const std::string saved = formatLevel(filled(1), filled(1), {"1", "5", "0"});
  const std::pair<const char*, std::string_view> cases[] = {{"chain.lvl", ""},
                                                            {"dangling.lvl", ""},
                                                            {"nowhere.lvl", "File not found"},
                                                            {"loop-a.lvl", "Invalid filename"},
                                                            {"self.lvl", "Invalid filename"}};
  for (const auto& [name, message] : cases) {
    StartFields fields = {"1", "1234", "0"};
    EXPECT_EQ(writeLevelFile(dir_ / name, filled(1), filled(1), fields), message) << name;
    EXPECT_EQ(fields[1], message.empty() ? "5" : "1234") << name;
  }
  EXPECT_EQ(slurp(dir_ / "real" / "track.lvl"), saved);
  EXPECT_EQ(slurp(dir_ / "new.lvl"), saved);
  std::vector<std::string> after = names;
  after.push_back("new.lvl");
  std::sort(after.begin(), after.end());
  EXPECT_EQ(entries(), after);
  for (const std::string& name : names) {
    EXPECT_EQ(fs::is_symlink(dir_ / name), name != "real") << name;
  }
  EXPECT_EQ(fs::read_symlink(dir_ / "loop-a.lvl"), "loop-b.lvl");
  EXPECT_EQ(entries(dir_ / "real"), std::vector<std::string>{"track.lvl"});
}

}  // namespace
}  // namespace qv::editor
