// The whole program on the virtual host, driven round a generated track
// through the six checkpoint areas: the pace the engine note sets, and no
// heap allocation at all while the race runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "game/checkpoints.h"
#include "game/flow.h"
#include "game/race.h"
#include "game/stages.h"
#include "kit/kit.h"
#include "pc/virtual_host.h"
#include "tests/game/game_fixture.h"
#include "tests/support/autopilot.h"

// Every allocation of the test program goes through these; while the flag is
// on each one is counted.
namespace {
bool countAllocations = false;
long allocations = 0;

void* allocate(std::size_t n) {
  if (countAllocations) ++allocations;
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void* allocateAligned(std::size_t n, std::align_val_t a) {
  if (countAllocations) ++allocations;
  const auto align = static_cast<std::size_t>(a);
  const std::size_t size = (std::max<std::size_t>(n, 1) + align - 1) / align * align;
  if (void* p = std::aligned_alloc(align, size)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) {
  return allocate(n);
}
void* operator new[](std::size_t n) {
  return allocate(n);
}
void* operator new(std::size_t n, std::align_val_t a) {
  return allocateAligned(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a) {
  return allocateAligned(n, a);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}

namespace qv::game {
namespace {

using pc::Key;

// Straight runs of cells from centre to centre, one cell apart, closed.
std::vector<PathCell> checkpointLoop() {
  std::vector<PathCell> path;
  const int n = kCheckpointCount;
  for (int i = 0; i < n; ++i) {
    const CheckpointArea ca = kCheckpointAreas[i], cb = kCheckpointAreas[(i + 1) % n];
    const PathCell a{ca.column, ca.row}, b{cb.column, cb.row};
    const int steps = std::max(std::abs(b.column - a.column), std::abs(b.row - a.row));
    for (int s = 0; s < steps; ++s) {
      path.push_back(
          {a.column + (b.column - a.column) * s / steps, a.row + (b.row - a.row) * s / steps});
    }
  }
  return path;
}

// An open field without walls in patches of every ground class, the car on
// the first checkpoint facing roughly toward the second.
testing::Level openField() {
  testing::Level level;
  // Mostly ground without a factor: the rough and the wet kinds slow the car
  // to a crawl.
  static constexpr int kGround[] = {2, 2, 7, 2, 1, 2, 26, 2, 2, 3, 2, 7, 2, 25, 2, 4};
  level.kind = [](int x, int y) { return kGround[(x / 4 + 3 * (y / 4)) % 16]; };
  level.rotation = [](int x, int y) { return ((x / 3 + y) % 4) * 64; };
  // Moved in, not assigned from the literals: the release build's string
  // assignment from a literal trips a false overlap warning.
  level.startX = std::string("45");
  level.startY = std::string("4");
  level.heading = std::string("118");
  return level;
}

class RaceLoopTest : public ::testing::Test {
 protected:
  RaceLoopTest() : path(checkpointLoop()), pilot(path) {
    folder.write("level1.lvl", openField().editorText());
    host.setWorkingFolder(folder.path());
    // The key typed as the legal screen's last pulse passes ends the title.
    host.script().atRetrace(kLegalPasses).tap(Key::Enter);
  }

  // Runs the program with the autopilot at the keys; Esc once `frames` race
  // frames are done. `each` runs at the end of every race frame. The exit
  // status.
  template <typename Each>
  int drive(std::int64_t frames, Each each) {
    host.setFrameHook([&](std::int64_t frame) {
      each(frame);
      maxDamage = std::max(maxDamage, race->damage);
      if (frame >= frames) {
        if (frame == frames) host.press(Key::Esc);
        return;
      }
      pilot.drive(host, *race);
    });
    const int status = runGame(kit, host, *race);
    host.setFrameHook({});
    return status;
  }

  testing::GameFolder folder;
  pc::VirtualHost host;
  kit::Kit kit;
  std::unique_ptr<Race> race = std::make_unique<Race>();
  std::vector<PathCell> path;
  Autopilot pilot;
  std::int16_t maxDamage = 0;
};

TEST_F(RaceLoopTest, OneEngineNotePerFrameHoldsTheLoopToItsPace) {
  constexpr std::int64_t kFrom = 100, kTo = 2100;
  std::size_t notesFrom = 0, notesTo = 0;
  pc::Time timeFrom = 0, timeTo = 0;
  const int status = drive(kTo, [&](std::int64_t frame) {
    if (frame == kFrom) {
      notesFrom = host.notes().size();
      timeFrom = host.now();
    }
    if (frame == kTo) {
      notesTo = host.notes().size();
      timeTo = host.now();
    }
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(host.raceFrames(), kTo);
  EXPECT_EQ(race->soundSwitch, 1);
  ASSERT_GT(notesTo, notesFrom);
  int engineNotes = 0, beeps = 0;
  for (std::size_t i = notesFrom; i < notesTo; ++i) {
    const pc::Note& n = host.notes()[i];
    if (n.frequencyHz == 1000 && n.steps == 16) {
      ++beeps;
    } else {
      EXPECT_EQ(n.steps, 4) << "note " << i << " of " << n.frequencyHz << " Hz";
      ++engineNotes;
    }
  }
  EXPECT_EQ(engineNotes, kTo - kFrom);
  EXPECT_EQ(beeps, race->lapNumber - 1);  // no lap completed before frame 100
  // The note timer runs at 1193182 / 2048 Hz; four steps a frame.
  const double framesPerSecond =
      static_cast<double>(kTo - kFrom) / pc::timeToSeconds(timeTo - timeFrom);
  EXPECT_NEAR(framesPerSecond, 1193182.0 / 2048 / 4, 0.5);
}

TEST_F(RaceLoopTest, NoHeapAllocationInTenThousandRaceFrames) {
  constexpr std::int64_t kFrom = 100, kTo = 10100;
  allocations = 0;
  const int status = drive(kTo + 10, [&](std::int64_t frame) {
    if (frame == kFrom) countAllocations = true;
    if (frame == kTo) countAllocations = false;
  });
  countAllocations = false;
  EXPECT_EQ(status, 0);
  EXPECT_EQ(host.raceFrames(), kTo + 10);
  EXPECT_EQ(allocations, 0);
  // The frames counted went round the track: laps completed, no wreck.
  EXPECT_GE(race->lapNumber, 2);
  EXPECT_LE(maxDamage, 3000);
  EXPECT_GT(pilot.progress(), static_cast<int>(path.size()));
}

}  // namespace
}  // namespace qv::game
