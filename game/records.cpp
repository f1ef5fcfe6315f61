// The records table: reading, writing and ranking the best laps of each track.
#include "game/records.h"

#include <xxhash.h>

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace qv::game {
namespace {

// The tab-separated fields of a line.
std::vector<std::string_view> fields(std::string_view line) {
  // The views point into `line`, so they last only as long as its text. Empty fields count:
  // "a\t\tb" gives three fields, and an empty line gives one empty field.
  std::vector<std::string_view> out;
  for (;;) {
    const std::size_t tab = line.find('\t');
    out.push_back(line.substr(0, tab));
    // The return must come before the step past the tab: npos + 1 wraps to 0, so the line would
    // never get shorter and the loop would not end.
    if (tab == std::string_view::npos) return out;
    line.remove_prefix(tab + 1);
  }
}

// The whole text must be a number that fits T: from_chars takes no leading space or plus sign, and
// "70000" fails for a 16-bit value. With "12x" the result is false although 12 has already been
// stored, so use `value` only after true.
template <typename T>
bool number(std::string_view text, T& value, int base = 10) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return ec == std::errc() && end == text.data() + text.size();
}

// A date as the records write it: "YYYY-MM-DD HH:MM:SS".
bool isDate(std::string_view d) {
  // Only the shape is checked, not the calendar: a month of 99 passes.
  static constexpr std::string_view kShape = "0000-00-00 00:00:00";
  if (d.size() != kShape.size()) return false;
  for (std::size_t i = 0; i < d.size(); ++i) {
    const bool digit = d[i] >= '0' && d[i] <= '9';
    if (kShape[i] == '0' ? !digit : d[i] != kShape[i]) return false;
  }
  return true;
}

// A name without tabs, line ends or other control characters.
bool isName(std::string_view s) {
  // The cast matters where char is signed: the bytes of a UTF-8 letter would be negative there and
  // count as control characters.
  return std::none_of(s.begin(), s.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 32; });
}

// A replay's file name in the replays folder: a name of its own, no path that
// leads out of the folder.
bool isReplayName(std::string_view s) {
  return isName(s) && !s.empty() && s != "." && s != ".." && s.find('/') == std::string_view::npos;
}

// Each control character becomes one space, so a tab or line end inside a name can't split a row
// into more fields or lines when parseRecords reads it back.
std::string cleanName(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  }
  return out;
}

}  // namespace

// The hash is stored in records.tsv, so another function or a seed here would cut the rows already
// written off from their tracks.
std::uint64_t trackHash(std::span<const std::uint8_t> level) {
  return XXH3_64bits(level.data(), level.size());
}

std::string trackKey(std::uint64_t track) {
  // 16 digits and the closing zero. The padding with zeros is needed, as parseRecords refuses a
  // key of any other length.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(track));
  return text;
}

std::uint32_t framesOfSeconds(std::uint16_t seconds) {
  const std::uint64_t ticks = std::uint64_t{seconds} * kRaceFrameTickHz;
  return static_cast<std::uint32_t>((ticks + kRaceFrameTicks - 1) / kRaceFrameTicks);
}

// Everything is cut from one count of hundredths: 9521 frames are 6536 of them, so 1 minute, 65 %
// 60 = 5 seconds and 36 hundredths, "01:05.36". The product needs 64 bits.
std::string lapTimeText(std::uint32_t frames) {
  const std::uint64_t hundredths = std::uint64_t{frames} * kRaceFrameTicks * 100 / kRaceFrameTickHz;
  char text[32];
  std::snprintf(text, sizeof text, "%02llu:%02llu.%02llu",
                static_cast<unsigned long long>(hundredths / 6000),
                static_cast<unsigned long long>(hundredths / 100 % 60),
                static_cast<unsigned long long>(hundredths % 100));
  return text;
}

std::vector<LapRecord> parseRecords(std::string_view text) {
  std::vector<LapRecord> out;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The line is taken off before it is checked, so a refused line can't stall the loop. A last
    // line without a line end is read too.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::vector<std::string_view> f = fields(line);
    LapRecord r;
    // The field count is tested first because the tests after it index f. The length test on f[0]
    // is needed as well, since number alone would take a shorter key.
    if ((f.size() != 6 && f.size() != 7) || f[0].size() != 16 || !number(f[0], r.track, 16) ||
        !number(f[1], r.seconds) || !isDate(f[2]) || !number(f[3], r.lap) || !isReplayName(f[4]) ||
        !isName(f[5]) || (f.size() == 7 && !number(f[6], r.frames))) {
      continue;  // the heading, or a line that does not read
    }
    if (f.size() == 6) r.frames = framesOfSeconds(r.seconds);
    r.date = f[2];
    r.replay = f[4];
    r.level = f[5];
    out.push_back(std::move(r));
  }
  return out;
}

// Writes the heading even when there are no records, and keeps the rows in the order given;
// ranking is left to addLaps.
std::string formatRecords(std::span<const LapRecord> records) {
  std::string out(kRecordsHeading);
  out += '\n';
  for (const LapRecord& r : records) {
    out += trackKey(r.track) + '\t' + std::to_string(r.seconds) + '\t' + r.date + '\t' +
           std::to_string(r.lap) + '\t' + cleanName(r.replay) + '\t' + cleanName(r.level) + '\t' +
           std::to_string(r.frames) + '\n';
  }
  return out;
}

void addLaps(std::vector<LapRecord>& records, std::span<const LapRecord> laps) {
  records.insert(records.end(), laps.begin(), laps.end());
  // By track in the order the tracks first appear, then by time; equal times
  // keep their order, so the lap set first stays ahead.
  std::vector<std::uint64_t> order;
  for (const LapRecord& r : records) {
    if (std::find(order.begin(), order.end(), r.track) == order.end()) order.push_back(r.track);
  }
  // A track's place in order of appearance. Sorting by it first puts the rows of one track side by
  // side, which the count further down depends on.
  const auto rank = [&order](std::uint64_t track) {
    return std::find(order.begin(), order.end(), track) - order.begin();
  };
  std::stable_sort(records.begin(), records.end(), [&](const LapRecord& a, const LapRecord& b) {
    const auto ra = rank(a.track), rb = rank(b.track);
    return ra != rb ? ra < rb : a.frames < b.frames;
  });
  std::vector<LapRecord> kept;
  std::size_t run = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    // Counts the rows of the same track before this one, so of 12 rows the last two, with run 10
    // and 11, are dropped. Reading the row before is fine although it may have been moved from: a
    // move leaves its integer track unchanged.
    run = (i > 0 && records[i].track == records[i - 1].track) ? run + 1 : 0;
    if (run < kRecordsPerTrack) kept.push_back(std::move(records[i]));
  }
  records = std::move(kept);
}

// Sorts its own copy, so `records` may be in any order and stays as it is.
std::vector<LapRecord> trackRecords(std::span<const LapRecord> records, std::uint64_t track) {
  std::vector<LapRecord> out;
  for (const LapRecord& r : records) {
    if (r.track == track) out.push_back(r);
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const LapRecord& a, const LapRecord& b) { return a.frames < b.frames; });
  if (out.size() > kRecordsPerTrack) out.resize(kRecordsPerTrack);
  return out;
}

std::size_t placeAmong(std::span<const LapRecord> records, const LapRecord& lap) {
  // A lap as fast as one there goes behind it.
  const std::vector<LapRecord> rows = trackRecords(records, lap.track);
  // Counts from 1 past each row that is at least as fast: among 9000, 9100 and 9200 frames a lap
  // of 9100 takes place 3. Ten such rows give 11, which becomes 0. Ask before the lap is added, or
  // it counts itself.
  std::size_t place = 1;
  for (const LapRecord& r : rows) {
    if (r.frames <= lap.frames) ++place;
  }
  return place <= kRecordsPerTrack ? place : 0;
}

std::string recordsTable(std::span<const LapRecord> records, const std::uint64_t* track) {
  std::vector<std::uint64_t> tracks;
  // A track asked for is listed even without laps and gets its own line saying so; the general
  // line below is for an empty table of all tracks.
  if (track != nullptr) tracks.push_back(*track);
  for (const LapRecord& r : records) {
    if (track == nullptr && std::find(tracks.begin(), tracks.end(), r.track) == tracks.end()) {
      tracks.push_back(r.track);
    }
  }
  if (tracks.empty()) return "No laps recorded yet.\n";
  std::string out;
  for (const std::uint64_t t : tracks) {
    const std::vector<LapRecord> rows = trackRecords(records, t);
    if (!out.empty()) out += '\n';
    // The level's file name, from the first lap that knows one.
    std::string name;
    for (const LapRecord& r : rows) {
      name = std::filesystem::path(r.level).filename().string();
      if (!name.empty()) break;
    }
    out +=
        name.empty() ? "Track " + trackKey(t) + '\n' : "Track " + name + " (" + trackKey(t) + ")\n";
    if (rows.empty()) {
      out += "  no laps recorded yet\n";
      continue;
    }
    int place = 0;
    for (const LapRecord& r : rows) {
      char line[96];
      std::snprintf(line, sizeof line, "%3d.  %s  %s  lap %u  ", ++place,
                    lapTimeText(r.frames).c_str(), r.date.c_str(), static_cast<unsigned>(r.lap));
      // The replay's name is added outside the fixed buffer, because its length has no limit here
      // and snprintf would cut it.
      out += line + r.replay + '\n';
    }
  }
  return out;
}

}  // namespace qv::game
