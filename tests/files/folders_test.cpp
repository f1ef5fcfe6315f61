/*
 * Runs one table of environment values through both forms of xdgFolder, with the home folder
 * passed in and with it read from HOME, and expects the same answer. The environment is shared by
 * the whole process, so each row sets or unsets its variable before the calls and clears it
 * afterwards.
 */
#include "files/folders.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <string>

namespace qv::files {
namespace {

// Each kind's variable wins when it is an absolute path; otherwise the kind's
// folder under the home folder; nothing when neither is absolute.
TEST(Folders, TheVariableWhenAbsoluteElseUnderHome) {
  struct Case {
    Xdg kind;
    const char* variable;
    const char* value;  // nullptr: unset
    const char* home;
    // Empty when no folder is expected, as for the unset variable with the relative home "home".
    const char* folder;
  };
  const Case cases[] = {
      {Xdg::Config, "XDG_CONFIG_HOME", "/cfg", "/home/p", "/cfg/quarvel2002"},
      {Xdg::Config, "XDG_CONFIG_HOME", nullptr, "/home/p", "/home/p/.config/quarvel2002"},
      {Xdg::Data, "XDG_DATA_HOME", "/d", "/home/p", "/d/quarvel2002"},
      {Xdg::Data, "XDG_DATA_HOME", "rel", "/home/p", "/home/p/.local/share/quarvel2002"},
      {Xdg::State, "XDG_STATE_HOME", "/s", "", "/s/quarvel2002"},
      {Xdg::State, "XDG_STATE_HOME", "", "/home/p", "/home/p/.local/state/quarvel2002"},
      {Xdg::State, "XDG_STATE_HOME", nullptr, "home", ""},
  };
  const char* home = std::getenv("HOME");
  // Copied before the loop because setenv may invalidate getenv's pointer; an unset HOME becomes
  // "", since a std::string can't be built from null.
  const std::string savedHome = home != nullptr ? home : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + "=" + (c.value ? c.value : "(unset)") +
                 " HOME=" + c.home);
    if (c.value != nullptr) {
      ::setenv(c.variable, c.value, 1);
    } else {
      ::unsetenv(c.variable);
    }
    EXPECT_EQ(xdgFolder(c.kind, c.home), std::filesystem::path(c.folder));
    ::setenv("HOME", c.home, 1);
    EXPECT_EQ(xdgFolder(c.kind), std::filesystem::path(c.folder));
    ::unsetenv(c.variable);
  }
  ::setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
}  // namespace qv::files
