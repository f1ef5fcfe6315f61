// The page's options from its address.
#include "browser/url_options.h"

#include <charconv>
#include <cstdio>
#include <string>

namespace qv::web {

namespace {

// Gives -1 for anything but a hex digit, which decode tests before it combines two digits.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A '%' without two hex digits after it stays as it stands: "50%" comes out as "50%", while "%41"
// becomes "A".
std::string decode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && hexDigit(s[i + 1]) >= 0 &&
               hexDigit(s[i + 2]) >= 0) {
      out += static_cast<char>(hexDigit(s[i + 1]) * 16 + hexDigit(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// A plain file name: no folder, not "." or "..".
bool plainName(const std::string& name) {
  // Callers pass the decoded value, so "a%2Fb" arrives here as "a/b" and is refused.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

UrlOptions parseUrlOptions(std::string_view query, const std::filesystem::path& tracks,
                           const std::filesystem::path& store) {
  UrlOptions o;
  if (!query.empty() && query.front() == '?') query.remove_prefix(1);
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view item = query.substr(0, amp);
    // The last item has no '&'; npos + 1 would wrap to 0 and hand back the same query for ever, so
    // it is emptied instead.
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    const std::size_t eq = item.find('=');
    // Splitting comes before decoding, so "%26" and "%3D" stay part of a value. Without '=' the
    // whole item is the key; the switches ignore their value, so "ghost=0" also turns the ghost
    // on.
    const std::string key = decode(item.substr(0, eq));
    const std::string value = eq == std::string_view::npos ? "" : decode(item.substr(eq + 1));
    if (key == "level") {
      for (const std::string_view name : kTrackNames) {
        if (value == name) o.level = tracks / (value + ".lvl");
      }
    } else if (key == "level-file" && plainName(value)) {
      // Shares its field with "level", so the later of the two in the query wins.
      o.level = store / "levels" / value;
    } else if (key == "play" && plainName(value)) {
      o.play = store / "uploads" / value;
    } else if (key == "skip-intro") {
      o.skipIntro = true;
    } else if (key == "ghost") {
      o.ghost = true;
    } else if (key == "no-sound") {
      o.sound = false;
    } else if (key == "test-clock") {
      o.testClock = true;
    } else if (key == "volume") {
      int v = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), v);
      // The whole value must be a number: "50x", an empty value, 101 or an overflow keeps the
      // volume set so far.
      if (error == std::errc() && end == value.data() + value.size() && v >= 0 && v <= 100) {
        o.volume = v;
      }
    }
  }
  return o;
}

std::string readSettings(const std::filesystem::path& store) {
  std::string line;
  std::FILE* f = std::fopen((store / "web-settings").c_str(), "rb");
  if (f == nullptr) return line;
  char buffer[1024];
  const std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
  std::fclose(f);
  line.assign(buffer, n);
  // Without a newline, find gives npos and everything read is returned.
  return line.substr(0, line.find('\n'));
}

}  // namespace qv::web
