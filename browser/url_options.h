// The browser page's options, from its address's query ("?level=forest&ghost"):
// what the game's command line offers, in the page's terms.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace qv::web {

struct UrlOptions {
  // The level file to race on; empty: dat\level1.lvl.
  std::filesystem::path level;
  // A replay to play instead of a race; empty: a race.
  std::filesystem::path play;
  bool skipIntro = false;
  bool ghost = false;
  bool sound = true;
  int volume = 100;
  bool testClock = false;
};

// The shipped tracks' names, as ?level= takes them.
inline constexpr std::string_view kTrackNames[] = {"rally", "circuit", "forest", "river", "desert"};

// Reads the query (with or without its "?"): level=NAME picks a shipped track
// from `tracks` (NAME.lvl); level-file=NAME a file the page kept in the
// store's levels/ and play=NAME one in its uploads/ (a name, never a path);
// skip-intro, ghost, no-sound, volume=0..100 and test-clock. Values are
// percent-decoded; what it does not know it leaves alone.
UrlOptions parseUrlOptions(std::string_view query, const std::filesystem::path& tracks,
                           const std::filesystem::path& store);

// The settings the page saved in the store: the options of an address, one
// line in web-settings (at most 1 KiB is read); empty when there is none.
std::string readSettings(const std::filesystem::path& store);

}  // namespace qv::web
