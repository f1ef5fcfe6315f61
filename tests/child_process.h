// Runs a piece of work in a child process with a time limit: a call that
// blocks or spins for ever is killed instead of hanging the tests, and
// whatever the work changes in the process (a user id, the save's system
// calls) ends with the child.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

namespace qv::testing {

struct ChildResult {
  bool inTime = false;  // the child ended by itself before the limit
  int status = -1;      // its exit status (-1 when a signal ended it)
  std::string text;     // what the work returned
};

// Waits for `child` until `limit` has passed, then kills it.
inline ChildResult awaitChild(pid_t child, std::chrono::milliseconds limit) {
  ChildResult result;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  pid_t ended = 0;
  while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (ended == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return result;
  }
  result.inTime = ended == child;
  if (result.inTime && WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

// Runs `work` in a forked child and hands its text (short: it must fit the
// pipe) back. The child ends at once after the work, without exit handlers.
inline ChildResult runInChild(const std::function<std::string()>& work,
                              std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  int channel[2];
  if (::pipe(channel) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    const std::string text = work();
    const ssize_t put = ::write(channel[1], text.data(), text.size());
    ::_exit(put == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  ::close(channel[1]);
  ChildResult result;
  if (child > 0) result = awaitChild(child, limit);
  char buffer[4096];
  for (ssize_t got; result.inTime && (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
    result.text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(channel[0]);
  return result;
}

// Runs `program` in a forked child that ends as a program does, with
// std::exit and its returned status: exit handlers run, among them the leak
// check of a sanitizer build, which changes the status when it finds a leak.
inline ChildResult runProgramInChild(const std::function<int()>& program,
                                     std::chrono::milliseconds limit) {
  const pid_t child = ::fork();
  if (child == 0) std::exit(program());
  if (child < 0) return {};
  return awaitChild(child, limit);
}

}  // namespace qv::testing
