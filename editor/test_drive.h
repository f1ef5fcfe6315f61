// The test drive: the game started beside the editor on a temporary copy of
// the map, one at a time. Each drive has a folder of its own,
// trackedit-<editor's process id>-XXXXXX in the temporary folder, with the
// level, the game's process id and its standard error. The game is started
// in a session of its own and outlives the editor; a folder whose editor and
// game have both ended is removed by the next editor's start.
#pragma once

#include <sys/types.h>

#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "editor/editor_core.h"

namespace qv::editor {

inline constexpr const char* kGameProgram = "qvrl2002";
// How often the window looks whether the drive's game has ended.
inline constexpr int kDriveWatchMs = 100;

// The game for a test drive: next to this program, else on PATH; "" if none.
QString findGameProgram();

class TestDrive {
 public:
  // Writes the core's level (the start fields ruled, for the drive only) and
  // starts `game` on it in the current folder, with --skip-intro and
  // --no-records. Returns the drive, or nothing with the failure's message
  // (a level file message, or "" when the game could not be started).
  static std::unique_ptr<TestDrive> start(const QString& game, const EditorCore& core,
                                          std::string& error);
  // Stops watching the game, which keeps running; its folder stays.
  ~TestDrive() = default;
  TestDrive(const TestDrive&) = delete;
  TestDrive& operator=(const TestDrive&) = delete;

  pid_t pid() const { return pid_; }
  // Looks whether the game has ended; once it has, the end of its standard
  // error goes to the editor's, the folder is removed and `failure` tells
  // what went wrong, if anything: that standard error, or the status.
  bool ended();
  const std::optional<QString>& failure() const { return failure_; }

 private:
  TestDrive(QString folder, pid_t pid) : folder_(std::move(folder)), pid_(pid) {}
  QString folder_;
  pid_t pid_;
  std::optional<QString> failure_;
};

// Removes the test drive folders whose editor and game no longer run.
void removeDeadTestDriveFolders();

// Brings the window of process `pid` forward, where the window system tells
// which window is whose (X11); elsewhere it does nothing.
void raiseWindowOf(pid_t pid);

}  // namespace qv::editor
