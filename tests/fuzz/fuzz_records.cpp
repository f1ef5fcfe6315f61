// Feeds arbitrary text to the records reader. The rows it reads, written out
// and read again, must be the same rows.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "game/records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qv::game;
  const std::vector<LapRecord> rows =
      parseRecords(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::vector<LapRecord> again = parseRecords(formatRecords(rows));
  if (again.size() != rows.size()) std::abort();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const LapRecord &a = rows[i], &b = again[i];
    if (a.track != b.track || a.seconds != b.seconds || a.date != b.date || a.lap != b.lap ||
        a.replay != b.replay || a.level != b.level || a.frames != b.frames) {
      std::abort();
    }
  }
  std::vector<LapRecord> ranked = rows;
  addLaps(ranked, {});
  for (const LapRecord& r : ranked) {
    if (trackRecords(ranked, r.track).size() > kRecordsPerTrack) std::abort();
  }
  // The table reads every row, whatever their names and times.
  if (recordsTable(ranked, nullptr).empty()) std::abort();
  return 0;
}
