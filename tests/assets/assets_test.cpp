#include "assets/assets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "editor/level_file.h"
#include "editor/track_check.h"
#include "rules/checkpoints.h"

namespace qv::assets {
namespace {

using rules::kCheckpointAreas;

const Track& track() {
  static const Track t = rallyTrack();
  return t;
}
const Image& sheet() {
  static const Image s = gameSheet();
  return s;
}

// Breadth-first search over the cells in columns x0..x1 and rows y0..y1 that
// are not walls; the cells reached from `from`.
std::set<std::pair<int, int>> reachable(const Track& t, int fromX, int fromY, int x0 = 6,
                                        int x1 = 59, int y0 = 4, int y1 = 60) {
  std::set<std::pair<int, int>> seen{{fromX, fromY}};
  std::deque<std::pair<int, int>> queue{{fromX, fromY}};
  while (!queue.empty()) {
    auto [x, y] = queue.front();
    queue.pop_front();
    const int step[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (auto& s : step) {
      const int nx = x + s[0], ny = y + s[1];
      if (nx < x0 || nx > x1 || ny < y0 || ny > y1 || isWallKind(t.kind[nx][ny])) continue;
      if (seen.insert({nx, ny}).second) queue.push_back({nx, ny});
    }
  }
  return seen;
}

// Every shipped track, with the fords its road must cross.
struct Expect {
  const char* file;
  int fords;
};
constexpr Expect kExpected[] = {
    {"rally.lvl", 1}, {"circuit.lvl", 0}, {"forest.lvl", 0}, {"river.lvl", 2}, {"desert.lvl", 0}};

class ShippedTrackTest : public ::testing::TestWithParam<std::size_t> {
 protected:
  const ShippedTrack& shipped() const { return shippedTracks()[GetParam()]; }
  const Track& t() const { return shipped().track; }
  Waypoint start() const {
    return {t().startColumn + rules::kCarCellOffsetX, t().startRow + rules::kCarCellOffsetY};
  }
};

TEST(AssetsTrack, TheShippedTracksAreTheFiveExpected) {
  ASSERT_EQ(shippedTracks().size(), std::size(kExpected));
  for (std::size_t i = 0; i < std::size(kExpected); ++i)
    EXPECT_EQ(shippedTracks()[i].file, kExpected[i].file);
  EXPECT_EQ(shippedTracks().front().track.kind, track().kind);
}

TEST_P(ShippedTrackTest, StartsOnTheRoadJustPastTheLapLineFacingTheFirstCheckpoint) {
  const Waypoint s = start();
  EXPECT_TRUE(isRoadKind(t().kind[s.x][s.y])) << "start cell kind " << int(t().kind[s.x][s.y]);
  EXPECT_EQ(t().startHeading, 64);  // right, along row 7 toward (50, 7)
  EXPECT_EQ(s.y, kCheckpointAreas[0].row);
  EXPECT_LT(s.x, kCheckpointAreas[0].column);
  // The lap line (the chequered kind 29) lies in the sixth area only, and the
  // road passes it in the last few cells before the start.
  int lineCells = 0;
  for (int y = 1; y <= 64; ++y)
    for (int x = 1; x <= 64; ++x)
      if (t().kind[x][y] == 29) {
        ++lineCells;
        EXPECT_TRUE(kCheckpointAreas[5].contains(x, y)) << "lap line at " << x << "," << y;
      }
  EXPECT_GT(lineCells, 0);
  const auto& w = shipped().waypoints;
  bool passed = false;
  for (std::size_t i = w.size() - 3; i < w.size(); ++i)
    passed = passed || t().kind[w[i].x][w[i].y] == 29;
  EXPECT_TRUE(passed) << "the lap line is not just behind the start";
}

TEST_P(ShippedTrackTest, EveryCheckpointIsReachableInTurn) {
  // From the start to the first area, then from each area to the next, and back to the first.
  std::pair<int, int> from{start().x, start().y};
  for (int i = 0; i <= 6; ++i) {
    const rules::CheckpointArea& a = kCheckpointAreas[i % 6];
    const auto seen = reachable(t(), from.first, from.second);
    bool found = false;
    for (int dy = -1; dy <= 1 && !found; ++dy)
      for (int dx = -1; dx <= 1 && !found; ++dx)
        if (seen.count({a.column + dx, a.row + dy})) {
          found = true;
          from = {a.column + dx, a.row + dy};
        }
    ASSERT_TRUE(found) << "checkpoint " << (i % 6) + 1 << " not reachable";
  }
}

TEST_P(ShippedTrackTest, TheTrackCheckFindsALapNoLongerThanTheRoad) {
  const editor::TrackCheck check =
      editor::checkTrack(t().kind, {t().startColumn, t().startRow, t().startHeading});
  EXPECT_FALSE(check.startOnWall);
  EXPECT_EQ(check.unreachable, 0);
  EXPECT_GT(check.lapCells, 0);
  EXPECT_LE(check.lapCells, static_cast<int>(shipped().waypoints.size()));
}

TEST_P(ShippedTrackTest, IsClosedByWallsBeforeTheMapsEdge) {
  // Over the whole map: nothing the car reaches from the start lies outside
  // the cells the view lets it stand on, so it meets a wall first.
  for (const auto& [x, y] : reachable(t(), start().x, start().y, 1, 64, 1, 64))
    ASSERT_TRUE(x >= 6 && x <= 59 && y >= 4 && y <= 60) << x << "," << y << " is open";
}

TEST_P(ShippedTrackTest, UsesKindsAndRotationsInTheirRanges) {
  std::set<int> kinds;
  for (int y = 1; y <= 64; ++y)
    for (int x = 1; x <= 64; ++x) {
      const int k = t().kind[x][y], r = t().rotation[x][y];
      ASSERT_GE(k, 1);
      ASSERT_LE(k, 30);
      ASSERT_GE(r, 1);
      ASSERT_LE(r, 4);
      kinds.insert(k);
    }
  // The first track shows every kind there is.
  if (GetParam() == 0) {
    for (int k = 1; k <= 30; ++k) EXPECT_TRUE(kinds.count(k)) << "kind " << k << " unused";
  }
}

TEST_P(ShippedTrackTest, WaypointsFormAClosedRoadLoopThroughTheCheckpointsInOrderAndTheFords) {
  const auto& w = shipped().waypoints;
  ASSERT_GT(w.size(), 50u);
  EXPECT_EQ(w.front().x, start().x);
  EXPECT_EQ(w.front().y, start().y);
  int next = 0, fords = 0;
  for (std::size_t i = 0; i < w.size(); ++i) {
    const Waypoint a = w[i], b = w[(i + 1) % w.size()];
    EXPECT_LE(std::max(std::abs(a.x - b.x), std::abs(a.y - b.y)), 1) << "gap after " << i;
    EXPECT_FALSE(a.x == b.x && a.y == b.y) << "repeat at " << i;
    EXPECT_TRUE(isRoadKind(t().kind[a.x][a.y])) << a.x << "," << a.y;
    if (next < 6 && kCheckpointAreas[next].contains(a.x, a.y)) ++next;
    // A ford begins where the road runs from dry ground into the wash.
    fords += t().kind[b.x][b.y] == 4 && t().kind[a.x][a.y] != 4;
  }
  EXPECT_EQ(next, 6);
  EXPECT_EQ(fords, kExpected[GetParam()].fords);
}

TEST_P(ShippedTrackTest, WaypointsHaveNoWallInTheCellsBesideThem) {
  // The road is three cells across: the cells either side of the centre line
  // are never walls (the centre line itself is road, checked above).
  for (const Waypoint& p : shipped().waypoints)
    for (int d = -1; d <= 1; ++d) {
      EXPECT_FALSE(isWallKind(t().kind[p.x + d][p.y])) << p.x + d << "," << p.y;
      EXPECT_FALSE(isWallKind(t().kind[p.x][p.y + d])) << p.x << "," << p.y + d;
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, ShippedTrackTest,
                         ::testing::Range<std::size_t>(0, std::size(kExpected)),
                         [](const ::testing::TestParamInfo<std::size_t>& param) {
                           const std::string name = kExpected[param.param].file;
                           return name.substr(0, name.find('.'));
                         });

// The sheet's ramps: gravel 32..47 and grass 16..31.
bool gravelColour(std::uint8_t c) {
  return c >= 32 && c <= 47;
}

TEST(AssetsTiles, RoadPiecesJoinTheirNeighboursAlongEveryEdge) {
  // The gravel road pieces and the farm tracks, whose dirt is drawn from the same ramp.
  const std::set<int> roadSet{7, 8, 9, 10, 13, 14, 15, 16, 20, 21, 22, 26};
  int pairs = 0;
  for (int y = 1; y <= 63; ++y)
    for (int x = 1; x <= 63; ++x) {
      const int k = track().kind[x][y];
      if (!roadSet.count(k)) continue;
      const auto a = turnedTile(sheet(), k, track().rotation[x][y]);
      for (int dir = 0; dir < 2; ++dir) {
        const int nx = x + (dir == 0), ny = y + (dir == 1);
        const int nk = track().kind[nx][ny];
        if (!roadSet.count(nk)) continue;
        const auto b = turnedTile(sheet(), nk, track().rotation[nx][ny]);
        int mismatches = 0;
        for (int i = 0; i < 32; ++i) {
          const std::uint8_t ea = dir == 0 ? a[i * 32 + 31] : a[31 * 32 + i];
          const std::uint8_t eb = dir == 0 ? b[i * 32] : b[i];
          mismatches += gravelColour(ea) != gravelColour(eb);
        }
        ++pairs;
        EXPECT_LE(mismatches, 4) << "cells " << x << "," << y << " and " << nx << "," << ny;
      }
    }
  EXPECT_GT(pairs, 100);
}

TEST(AssetsSheet, TilesAreDrawnWithoutTheSeeThroughColour) {
  for (int k = 1; k <= 30; ++k) {
    const auto t = turnedTile(sheet(), k, 1);
    EXPECT_EQ(std::count(t.begin(), t.end(), kTransparent), 0) << "kind " << k;
  }
}

// Non-transparent pixels of the block, each 4-connected group counted.
int carPieces(const Image& s, Point o, int* pixels) {
  bool seen[22][22] = {};
  int pieces = 0;
  *pixels = 0;
  for (int y = 0; y < 22; ++y)
    for (int x = 0; x < 22; ++x) {
      if (seen[y][x] || s.at(o.x + x, o.y + y) == kTransparent) continue;
      ++pieces;
      std::deque<std::pair<int, int>> q{{x, y}};
      seen[y][x] = true;
      while (!q.empty()) {
        auto [cx, cy] = q.front();
        q.pop_front();
        ++*pixels;
        const int step[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (auto& st : step) {
          const int nx = cx + st[0], ny = cy + st[1];
          if (nx < 0 || ny < 0 || nx > 21 || ny > 21 || seen[ny][nx]) continue;
          if (s.at(o.x + nx, o.y + ny) == kTransparent) continue;
          seen[ny][nx] = true;
          q.push_back({nx, ny});
        }
      }
    }
  return pieces;
}

TEST(AssetsSheet, EachCarBlockHoldsOneWholeCarWithClearMargins) {
  for (int s = 1; s <= 5; ++s)
    for (int f = 1; f <= 4; ++f) {
      const Point o = carFrameOrigin(s, f);
      for (int i = 0; i < 22; ++i) {
        EXPECT_EQ(sheet().at(o.x + i, o.y), kTransparent) << s << "/" << f;
        EXPECT_EQ(sheet().at(o.x + i, o.y + 21), kTransparent) << s << "/" << f;
        EXPECT_EQ(sheet().at(o.x, o.y + i), kTransparent) << s << "/" << f;
        EXPECT_EQ(sheet().at(o.x + 21, o.y + i), kTransparent) << s << "/" << f;
      }
      int pixels = 0;
      EXPECT_EQ(carPieces(sheet(), o, &pixels), 1) << s << "/" << f;
      EXPECT_GT(pixels, 150) << s << "/" << f;
      EXPECT_NE(sheet().at(o.x + 11, o.y + 11), kTransparent);  // the turning point is on the car
    }
}

TEST(AssetsSheet, CarGetsMuddierStageByStageAndFramesDiffer) {
  auto mud = [&](int s) {
    const Point o = carFrameOrigin(s, 1);
    int n = 0;
    for (int y = 0; y < 22; ++y)
      for (int x = 0; x < 22; ++x)
        n += sheet().at(o.x + x, o.y + y) >= 48 && sheet().at(o.x + x, o.y + y) < 56;
    return n;
  };
  EXPECT_EQ(mud(1), 0);
  for (int s = 2; s <= 5; ++s) EXPECT_GT(mud(s), mud(s - 1)) << "stage " << s;
  // The four animation frames of a stage are four different pictures.
  for (int s = 1; s <= 5; ++s)
    for (int f = 1; f <= 4; ++f)
      for (int g = f + 1; g <= 4; ++g) {
        int diff = 0;
        const Point a = carFrameOrigin(s, f), b = carFrameOrigin(s, g);
        for (int y = 0; y < 22; ++y)
          for (int x = 0; x < 22; ++x)
            diff += sheet().at(a.x + x, a.y + y) != sheet().at(b.x + x, b.y + y);
        EXPECT_GT(diff, 3) << "stage " << s << ", frames " << f << " and " << g;
      }
}

int luminance(std::uint8_t c) {
  const auto& p = gamePalette();
  return 30 * p[c * 3] + 59 * p[c * 3 + 1] + 11 * p[c * 3 + 2];
}

TEST(AssetsDashboard, ShowsTheTrackAtItsCornersAndNeedlesStandOut) {
  const Image& s = sheet();
  auto panel = [&](int x, int y) { return s.at(kDashboardOrigin.x + x, kDashboardOrigin.y + y); };
  EXPECT_EQ(panel(77, 49), kTransparent);
  EXPECT_EQ(panel(0, 0), kTransparent);
  EXPECT_NE(panel(40, 10), kTransparent);
  // The damage slot is dark and solid; the needle colour is far brighter than
  // the dial faces and the slot it is drawn over.
  for (int y = 37; y <= 48; ++y)
    for (int x = 2; x <= 32; ++x) {
      ASSERT_NE(panel(x, y), kTransparent);
      EXPECT_GT(luminance(kNeedle), luminance(panel(x, y)) + 1500) << x << "," << y;
    }
  EXPECT_GT(luminance(kNeedle), luminance(panel(53 - 8, 24)) + 1500);
  EXPECT_GT(luminance(kNeedle), luminance(panel(27, 17 + 8)) + 1500);
  EXPECT_LT(luminance(kNeedleShadow), 500);
  // The HUD text is brighter than every colour of the grass and road it is
  // mostly printed over, and than the painted lines on average.
  for (int k : {1, 2, 7, 8, 15}) {
    const auto t = turnedTile(s, k, 1);
    for (std::uint8_t c : t) ASSERT_GT(luminance(kHudText), luminance(c) + 800) << "kind " << k;
  }
  for (int k : {29, 30}) {
    const auto t = turnedTile(s, k, 1);
    long sum = 0;
    for (std::uint8_t c : t) sum += luminance(c);
    EXPECT_GT(luminance(kHudText), sum / 1024 + 1500) << "kind " << k;
  }
  const auto& p = gamePalette();
  EXPECT_EQ(p[0] + p[1] + p[2], 0);  // see-through colour is black
}

TEST(AssetsTitleScreen, LeavesDarkBandsWhereTheGamePrints) {
  const Image t = titleScreen();
  const int areas[2][4] = {{100, 140, 235, 147}, {175, 191, 222, 198}};
  for (auto& a : areas)
    for (int y = a[1] - 1; y <= a[3] + 1; ++y)
      for (int x = a[0] - 1; x <= a[2] + 1; ++x)
        ASSERT_LT(luminance(t.at(x, y)) * 4, luminance(kTitleText)) << x << "," << y;
}

// The average of a turned tile's pixels over output pixel (px, py) of 5 x 5,
// each source pixel weighted by the part of it the output pixel covers.
double averageOf(const std::array<std::uint8_t, 1024>& tile, int px, int py, int ch) {
  const double scale = 32.0 / 5.0;
  double sum = 0, weight = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const double wx =
          std::max(0.0, std::min(x + 1.0, (px + 1) * scale) - std::max(double(x), px * scale));
      const double wy =
          std::max(0.0, std::min(y + 1.0, (py + 1) * scale) - std::max(double(y), py * scale));
      const int c = gamePalette()[tile[y * 32 + x] * 3 + ch];
      sum += wx * wy * c * 255.0 / 63.0;
      weight += wx * wy;
    }
  return sum / weight;
}

TEST(AssetsSelectSheet, TilesAreAreaAveragesOfTheTurnedPictures) {
  const auto rgb = selectSheetRgb(sheet(), gamePalette());
  ASSERT_EQ(rgb.size(), 30u * 100u * 3u);
  // A tile with a clear orientation per rotation: the road edge, the start line, the ford.
  const int kinds[4] = {8, 29, 9, 4};
  for (int r = 1; r <= 4; ++r) {
    const int k = kinds[r - 1];
    const auto tile = turnedTile(sheet(), k, r);
    for (int py = 0; py < 5; ++py)
      for (int px = 0; px < 5; ++px)
        for (int ch = 0; ch < 3; ++ch) {
          const int sx = 5 * ((k - 1) % 6) + px, sy = 25 * (r - 1) + 5 * ((k - 1) / 6) + py;
          EXPECT_NEAR(rgb[(sy * 30 + sx) * 3 + ch], averageOf(tile, px, py, ch), 1.5)
              << "kind " << k << " rotation " << r << " at " << px << "," << py;
        }
  }
  // Turning is clockwise: the edge piece has its road below at 0 degrees, on
  // the left at 90, above at 180 and on the right at 270.
  const Image& s = sheet();
  const auto up = turnedTile(s, 8, 1), right = turnedTile(s, 8, 2);
  EXPECT_TRUE(gravelColour(up[28 * 32 + 16]) && !gravelColour(up[3 * 32 + 16]));
  EXPECT_TRUE(gravelColour(right[16 * 32 + 3]) && !gravelColour(right[16 * 32 + 28]));
}

std::vector<std::uint8_t> slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}
std::uint16_t u16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

class AssetFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("qv_assets_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    ASSERT_EQ(writeAll(dir_), "");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(AssetFiles, PicturesAre8BitBmpsWithThePalette) {
  for (const char* name : {"legal.dat", "title.dat", "qvrl2002.dat"}) {
    const auto b = slurp(dir_ / "dat" / name);
    ASSERT_EQ(b.size(), 54u + 1024u + 320u * 200u) << name;
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(u32(b, 10), 54u + 1024u);
    EXPECT_EQ(u32(b, 18), 320u);
    EXPECT_EQ(u32(b, 22), 200u);
    EXPECT_EQ(u16(b, 28), 8);
    EXPECT_EQ(u32(b, 30), 0u);
    for (int i = 0; i < 256; ++i)
      for (int ch = 0; ch < 3; ++ch)
        ASSERT_EQ(b[54 + i * 4 + 2 - ch] / 4, gamePalette()[i * 3 + ch]) << name << " " << i;
  }
  // The sheet's rows are stored bottom-up: the dashboard's first row is the file's last.
  const auto b = slurp(dir_ / "dat" / "qvrl2002.dat");
  for (int x = 0; x < 320; ++x) ASSERT_EQ(b[1078 + 199 * 320 + x], sheet().at(x, 0));
}

TEST_F(AssetFiles, LevelFileHoldsTheTrackIn8195Numbers) {
  const auto b = slurp(dir_ / "dat" / "level1.lvl");
  std::istringstream in(std::string(b.begin(), b.end()));
  int n = 0;
  for (long v; in >> v;) ++n;
  EXPECT_EQ(n, 8195);
  editor::LevelData data;
  ASSERT_EQ(editor::readLevelFile(dir_ / "dat" / "level1.lvl", data), "");
  EXPECT_EQ(data.kind, track().kind);
  EXPECT_EQ(data.rotation, track().rotation);
  EXPECT_EQ(data.start[0], track().startColumn);
  EXPECT_EQ(data.start[1], track().startRow);
  EXPECT_EQ(data.start[2], track().startHeading);
  // Every shipped track in dat/tracks/, the first the same file as level1.lvl.
  for (const ShippedTrack& t : shippedTracks()) {
    const auto path = dir_ / "dat" / "tracks" / t.file;
    ASSERT_EQ(editor::readLevelFile(path, data), "") << t.file;
    EXPECT_EQ(data.kind, t.track.kind) << t.file;
    EXPECT_EQ(data.rotation, t.track.rotation) << t.file;
    EXPECT_EQ(data.start, (std::array<std::int32_t, 3>{t.track.startColumn, t.track.startRow,
                                                       t.track.startHeading}))
        << t.file;
  }
  EXPECT_EQ(slurp(dir_ / "dat" / "tracks" / "rally.lvl"), b);
}

TEST(AssetsMapPicture, EachCellIsItsTileFromTheSelectSheet) {
  const auto rgb = selectSheetRgb(sheet(), gamePalette());
  const auto map = mapPictureRgb(track(), rgb);
  ASSERT_EQ(map.size(), 320u * 320u * 3u);
  // Two cells: the lap line and a corner cell, pixel by pixel.
  for (const auto& [x, y] : {std::pair{7, 8}, std::pair{64, 64}}) {
    const int k = track().kind[x][y], r = track().rotation[x][y];
    for (int py = 0; py < 5; ++py)
      for (int px = 0; px < 5; ++px)
        for (int ch = 0; ch < 3; ++ch) {
          const int sx = 5 * ((k - 1) % 6) + px, sy = 25 * (r - 1) + 5 * ((k - 1) / 6) + py;
          ASSERT_EQ(map[(((y - 1) * 5 + py) * 320 + (x - 1) * 5 + px) * 3 + ch],
                    rgb[(sy * 30 + sx) * 3 + ch])
              << x << "," << y;
        }
  }
}

TEST_F(AssetFiles, SelectSheetIs24BitAndEveryRunWritesTheSameBytes) {
  const auto b = slurp(dir_ / "select.bmp");
  ASSERT_EQ(b.size(), 54u + 92u * 100u);  // 30 pixels of 3 bytes padded to 92
  EXPECT_EQ(u32(b, 18), 30u);
  EXPECT_EQ(u32(b, 22), 100u);
  EXPECT_EQ(u16(b, 28), 24);
  const auto rgb = selectSheetRgb(sheet(), gamePalette());
  // Top-left pixel of the sheet sits in the last stored row, as B, G, R.
  EXPECT_EQ(b[54 + 99 * 92 + 0], rgb[2]);
  EXPECT_EQ(b[54 + 99 * 92 + 2], rgb[0]);
  const auto again = dir_.string() + "_again";
  ASSERT_EQ(writeAll(again), "");
  std::vector<std::filesystem::path> files{"dat/legal.dat", "dat/title.dat", "dat/qvrl2002.dat",
                                           "dat/level1.lvl", "select.bmp"};
  for (const ShippedTrack& t : shippedTracks()) files.push_back("dat/tracks/" + t.file);
  for (const auto& f : files)
    EXPECT_EQ(slurp(dir_ / f), slurp(std::filesystem::path(again) / f)) << f;
  std::filesystem::remove_all(again);
}

}  // namespace
}  // namespace qv::assets
