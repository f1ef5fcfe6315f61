// Runs a piece of work in a child process with a time limit: a call that
// blocks or spins for ever is killed instead of hanging the tests, and
// whatever the work changes in the process (a user id, the save's system
// calls) ends with the child.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

namespace qv::editor::testing {

struct ChildResult {
  bool inTime = false;  // the child ended by itself before the limit
  int status = -1;      // its exit status: 0 once it handed the text back
  std::string text;     // what the work returned
};

// Forks, runs `work` in the child and hands its text back through a pipe.
inline ChildResult runInChild(const std::function<std::string()>& work,
                              std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  ChildResult result;
  int channel[2];
  if (::pipe(channel) != 0) return result;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(channel[0]);
    ::close(channel[1]);
    return result;
  }
  if (child == 0) {
    ::close(channel[0]);
    const std::string text = work();
    const ssize_t put = ::write(channel[1], text.data(), text.size());
    ::_exit(put == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  ::close(channel[1]);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool ended = false;
  while (!ended) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd wait{channel[0], POLLIN, 0};
    if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t got = ::read(channel[0], buffer, sizeof buffer);
    if (got <= 0) {
      ended = true;
    } else {
      result.text.append(buffer, static_cast<std::size_t>(got));
    }
  }
  ::close(channel[0]);
  if (!ended) ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  result.inTime = ended;
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

}  // namespace qv::editor::testing
