// The editor's level reader on a large file: 100 MB of blanks, then a level.
// The reader takes characters in blocks and never reads past the level, so
// the time grows with what stands before the level only.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "editor/level_file.h"

namespace {

void BM_EditorReadsALevelAfter100MBOfBlanks(benchmark::State& state) {
  char name[] = "/tmp/qv_bench_level_XXXXXX";
  const int fd = ::mkstemp(name);
  if (fd < 0) {
    state.SkipWithError("no temporary file");
    return;
  }
  ::close(fd);
  {
    std::ofstream out(name, std::ios::binary);
    const std::string block(std::size_t{1} << 20, ' ');
    for (int i = 0; i < 100; ++i) out << block;
    qv::editor::MapLayer layer{};
    for (auto& column : layer) column.fill(1);
    out << qv::editor::formatLevel(layer, layer, {"5", "5", "0"});
  }
  for (auto _ : state) {
    qv::editor::LevelData data;
    const std::string error = qv::editor::readLevelFile(name, data);
    if (!error.empty()) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(data.kind[64][64]);
  }
  std::filesystem::remove(name);
}
BENCHMARK(BM_EditorReadsALevelAfter100MBOfBlanks)->Unit(benchmark::kMillisecond);

}  // namespace
