// The shared parts of our PC: note lengths, key texts, the typed-key buffer,
// the note queue with its waiting rule, the clock schedule, DOS paths.
#include "pc/pc.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pc/clock_schedule.h"
#include "pc/host_time.h"
#include "pc/key_buffer.h"
#include "pc/note_queue.h"
#include "pc/port_queue.h"
#include "pc/silent_machine.h"
#include "pc/speaker_wave.h"

namespace qv::pc {
namespace {

TEST(NoteSteps, RoundsTwentyTwoPerTickAndAddsHalf) {
  struct Case {
    double ticks;
    int steps;
  };
  // 22 * 0.15 = 3.3 -> 3, + 1; 22 * 0.5 = 11, + 5; halves go to the even
  // neighbour: 22 * 0.25 = 5.5 -> 6, + 3; 22 * 0.75 = 16.5 -> 16, + 8.
  const Case cases[] = {{0.15, 4}, {0.5, 16}, {0.25, 9}, {0.75, 24},
                        {1, 33},   {0, 0},    {-3, 0},   {0.02, 0}};
  for (const Case& c : cases) EXPECT_EQ(noteSteps(c.ticks), c.steps) << c.ticks;
}

TEST(HostTime, FrameStepAndTickAreExact) {
  EXPECT_EQ(kFrameTime * 70, kTimeUnitsPerSecond);
  EXPECT_EQ(kNoteStepTime * 32, kClockTickTime);
  EXPECT_NEAR(timeToSeconds(kRaceFrameTime), 4 * 2048 / 1193182.0, 1e-12);
  EXPECT_EQ(secondsToTime(1.0), kTimeUnitsPerSecond);
}

TEST(KeyText, WhatKeysType) {
  EXPECT_TRUE(keyText(Key::S).is('s'));
  EXPECT_TRUE(keyText(Key::S, true).is('S'));
  EXPECT_TRUE(keyText(Key::Esc).is(kEsc));
  EXPECT_TRUE(keyText(Key::Enter).is(13));
  EXPECT_TRUE(keyText(Key::Space).is(' '));
  EXPECT_TRUE(keyText(Key::D1, true).is('!'));
  EXPECT_EQ(keyText(Key::Up).view(), std::string_view("\0\x48", 2));
  EXPECT_EQ(keyText(Key::F1).view(), std::string_view("\0\x3b", 2));
  EXPECT_TRUE(keyText(Key::LeftShift).empty());
  EXPECT_EQ(keyOfChar('S'), Key::S);
  EXPECT_EQ(keyOfChar('?'), Key::Slash);
  EXPECT_EQ(keyOfChar('\x80'), std::nullopt);
  EXPECT_EQ(breakCode(Key::Up), 200);
}

TEST(PortQueue, CodesInArrivalOrderThenTheLastStays) {
  PortQueue q;
  EXPECT_EQ(q.read(), 0);
  q.push(makeCode(Key::Up));
  q.push(makeCode(Key::Up));  // a held key's repeat adds nothing
  q.push(breakCode(Key::Up));
  EXPECT_EQ(q.waiting(), 2);
  EXPECT_EQ(q.read(), makeCode(Key::Up));
  EXPECT_EQ(q.read(), breakCode(Key::Up));  // released within one frame: still seen
  EXPECT_EQ(q.read(), breakCode(Key::Up));
  q.push(breakCode(Key::Up));  // the code the port already ends on
  EXPECT_EQ(q.waiting(), 0);
  // Full: the oldest go, the last codes stay.
  for (int i = 0; i < PortQueue::kCapacity + 3; ++i) q.push(static_cast<std::uint8_t>(1 + i % 60));
  EXPECT_EQ(q.waiting(), PortQueue::kCapacity);
  EXPECT_EQ(q.read(), 4);
  for (int i = 1; i < PortQueue::kCapacity; ++i) q.read();
  EXPECT_EQ(q.read(), PortQueue::kCapacity + 3);
}

TEST(KeyBuffer, HoldsFifteenKeysAndDropsMore) {
  KeyBuffer b;
  for (int i = 0; i < 20; ++i) EXPECT_EQ(b.push(KeyText::of(static_cast<char>('a' + i))), i < 15);
  EXPECT_EQ(b.size(), 15);
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(b.take().is(static_cast<char>('a' + i)));
  EXPECT_TRUE(b.take().empty());
  // Room again after taking, in order across the wrap.
  EXPECT_TRUE(b.push(KeyText::extended(72)));
  EXPECT_TRUE(b.push(KeyText::of('x')));
  EXPECT_EQ(b.take().view(), std::string_view("\0\x48", 2));
  EXPECT_TRUE(b.take().is('x'));
}

TEST(NoteQueue, WaitingRuleAndPlayOrder) {
  NoteQueue q;
  // A 4-step note on a silent speaker sounds at once.
  const Note a = q.push(100, 4, 10 * kNoteStepTime);
  EXPECT_EQ(a.start, 10 * kNoteStepTime);
  EXPECT_EQ(a.end, 14 * kNoteStepTime);
  EXPECT_EQ(q.stepsLeft(), 4);
  EXPECT_TRUE(q.mustWait());
  // Steps left 3, then 2: still wait; 1: (0 | 1) < 2.
  struct State {
    std::int64_t step;
    int waiting;
    int left;
    bool wait;
  };
  const State states[] = {{11, 0, 3, true}, {12, 0, 2, true}, {13, 0, 1, false}};
  for (const State& s : states) {
    q.advanceTo(s.step * kNoteStepTime);
    EXPECT_EQ(q.waiting(), s.waiting) << s.step;
    EXPECT_EQ(q.stepsLeft(), s.left) << s.step;
    EXPECT_EQ(q.mustWait(), s.wait) << s.step;
  }
  const Note b = q.push(200, 4, 13 * kNoteStepTime);
  EXPECT_EQ(b.start, a.end);
  EXPECT_EQ(b.end, 18 * kNoteStepTime);
  // One waiting, one step left: 1 | 1 = 1, a second may still join.
  EXPECT_FALSE(q.mustWait());
  const Note c = q.push(300, 2, 13 * kNoteStepTime);
  EXPECT_EQ(c.start, b.end);
  EXPECT_EQ(q.waiting(), 2);
  EXPECT_TRUE(q.mustWait());
  q.advanceTo(14 * kNoteStepTime);
  EXPECT_EQ(q.waiting(), 1);
  EXPECT_EQ(q.stepsLeft(), 4);
  q.advanceTo(20 * kNoteStepTime);
  EXPECT_EQ(q.waiting(), 0);
  EXPECT_EQ(q.stepsLeft(), 0);
  EXPECT_EQ(q.silentFrom(), 20 * kNoteStepTime);
  // A note queued between two steps loses the part of its first step that has
  // gone by: it ends on the step grid.
  const Note d = q.push(400, 4, 100 * kNoteStepTime + 5);
  EXPECT_EQ(d.end, 104 * kNoteStepTime);
  // A note of no steps never sounds and does not hold the queue.
  q.advanceTo(200 * kNoteStepTime);
  const Note e = q.push(500, 0, 200 * kNoteStepTime);
  EXPECT_EQ(e.end, e.start);
  EXPECT_EQ(q.stepsLeft(), 0);
}

TEST(ClockSchedule, EveryEighteenTicksFromArming) {
  ClockSchedule c;
  EXPECT_EQ(c.take(kClockEventTime * 5), 0);  // not armed
  const Time a = 12345;
  c.arm(a);
  EXPECT_EQ(c.take(a + kClockEventTime - 1), 0);
  EXPECT_EQ(c.take(a + kClockEventTime), 1);
  EXPECT_EQ(c.take(a + kClockEventTime), 0);
  EXPECT_EQ(c.take(a + 4 * kClockEventTime + 7), 3);
  EXPECT_EQ(c.nextDue(), a + 5 * kClockEventTime);
  c.disarm();
  EXPECT_EQ(c.take(a + 9 * kClockEventTime), 0);
  // Arming again starts a fresh interval.
  c.arm(a + 9 * kClockEventTime + 1);
  EXPECT_EQ(c.take(a + 10 * kClockEventTime), 0);
  EXPECT_EQ(c.take(a + 10 * kClockEventTime + 1), 1);
  EXPECT_NEAR(timeToSeconds(kClockEventTime), 18 * 65536 / 1193182.0, 1e-12);
}

TEST(SpeakerWave, CentredSquareWaveOfTheNotesFrequencyAndLength) {
  const int rate = 48000;
  SpeakerWave wave(rate, 3000, kTimeUnitsPerSecond);
  // 440 Hz for one second from 0.1 s.
  const Time from = secondsToTime(0.1);
  wave.add(Note{440, 0, 0, from, from + kTimeUnitsPerSecond});
  std::vector<std::int16_t> out(static_cast<std::size_t>(rate) * 2);
  wave.render(out.data(), static_cast<int>(out.size()), 0);
  long long sum = 0;
  int sounding = 0;
  int edges = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    ASSERT_TRUE(out[i] == 0 || out[i] == 3000 || out[i] == -3000) << i;
    sum += out[i];
    if (out[i] != 0) ++sounding;
    if (i > 0 && out[i] != 0 && out[i - 1] != 0 && out[i] != out[i - 1]) ++edges;
  }
  EXPECT_EQ(sounding, rate);  // exactly one second of samples
  EXPECT_EQ(out[static_cast<std::size_t>(rate / 10) - 1], 0);
  EXPECT_NE(out[static_cast<std::size_t>(rate / 10)], 0);
  EXPECT_NEAR(edges, 880, 1);                // two edges per period
  EXPECT_LE(std::llabs(sum), 3000LL * 110);  // centred: at most part of a period off
}

TEST(SpeakerWave, RepeatedNotesOfOneToneAreOneEvenWave) {
  const int rate = 44100;
  const Time step = kNoteStepTime;
  SpeakerWave split(rate, 1000, kTimeUnitsPerSecond);
  SpeakerWave whole(rate, 1000, kTimeUnitsPerSecond);
  for (int i = 0; i < 50; ++i) split.add(Note{237, 4, 0, i * 4 * step, (i + 1) * 4 * step});
  whole.add(Note{237, 200, 0, 0, 200 * step});
  std::vector<std::int16_t> a(20000);
  std::vector<std::int16_t> b(20000);
  // Rendered in blocks of different sizes: the wave does not care.
  for (int done = 0; done < 20000; done += 500) split.render(a.data() + done, 500, 0);
  whole.render(b.data(), 20000, 0);
  EXPECT_EQ(a, b);
  // 200 steps of the note timer, rounded up to whole samples.
  const auto sounding = std::count_if(a.begin(), a.end(), [](std::int16_t v) { return v != 0; });
  EXPECT_NEAR(static_cast<double>(sounding), timeToSeconds(200 * step) * rate, 1.0);
}

TEST(SpeakerWave, FollowsTheClockOnlyWhenItDriftsTooFar) {
  const int rate = 48000;
  const Time resync = secondsToTime(0.04);
  SpeakerWave wave(rate, 1000, resync);
  std::vector<std::int16_t> out(480);
  wave.render(out.data(), 480, 1000);  // 10 ms
  EXPECT_LE(std::llabs(wave.nextSampleTime() - (1000 + secondsToTime(0.01))), 2);
  // A little late: the stream keeps counting samples.
  wave.render(out.data(), 480, wave.nextSampleTime() + secondsToTime(0.02));
  EXPECT_LE(std::llabs(wave.nextSampleTime() - (1000 + secondsToTime(0.02))), 2);
  // Far behind: it starts over at the target.
  const Time target = secondsToTime(5.0);
  wave.render(out.data(), 480, target);
  EXPECT_LE(std::llabs(wave.nextSampleTime() - (target + secondsToTime(0.01))), 2);
}

// A sound server fills its buffer with a device's first blocks at once and
// may start playing them only much later; the device counts as playing once
// it asks for a block half a block or more after its first.
TEST(SpeakerWave, PlayingOnlyOnceTheDeviceAsksForBlocksOverTime) {
  const int rate = 48000;
  const int block = 256;
  const Time blockTime = countToTime(block, rate);
  struct Case {
    const char* what;
    std::vector<Time> targets;  // of the blocks asked for, in order
    bool playing;
  };
  const std::vector<Case> cases = {
      {"one block", {0}, false},
      {"the buffer filled at once", {0, 0, 10}, false},
      {"just under half a block later", {0, 0, blockTime / 2 - 1}, false},
      {"then a block 1.6 s later", {0, 0, secondsToTime(1.6)}, true},
      {"a device that plays at once", {0, blockTime}, true},
  };
  for (const Case& c : cases) {
    SpeakerWave wave(rate, 1000, secondsToTime(0.25));
    wave.followDevice(true);
    std::vector<std::int16_t> out(block);
    for (const Time t : c.targets) wave.render(out.data(), block, secondsToTime(2.0) + t);
    EXPECT_EQ(wave.playing(), c.playing) << c.what;
  }
}

// A device whose clock runs 5 % fast asks for its blocks early. Following it,
// the wave never starts over (no block of notes is skipped): each block's
// timeline runs on from the last one's, stretched by at most an eighth, and
// the stream stays close to the note timer.
TEST(SpeakerWave, FollowingAFastDeviceSkipsNothing) {
  const int rate = 48000;
  const int block = 256;
  for (const double speed : {1.05, 0.95, 1.0}) {
    SpeakerWave wave(rate, 1000, secondsToTime(0.25));
    wave.followDevice(true);
    // Four-step notes back to back for five seconds, alternating two tones.
    const Time noteTime = 4 * kNoteStepTime;
    for (int i = 0; i * noteTime < secondsToTime(5.0); ++i) {
      wave.add(Note{i % 2 == 0 ? 300 : 500, 4, 0, i * noteTime, (i + 1) * noteTime});
      if (i % 32 == 31) break;  // the queue holds 64; more are added as it plays
    }
    std::vector<std::int16_t> out(block);
    int added = 32;
    Time worst = 0;
    long silent = 0;
    for (int k = 0; k * block < 4 * rate; ++k) {
      const Time target = static_cast<Time>(k * block * speed * kTimeUnitsPerSecond / rate);
      const Time before = wave.nextSampleTime();
      wave.render(out.data(), block, target);
      if (k > 0) {
        const Time span = wave.nextSampleTime() - before;
        const Time nominal = countToTime(block, rate);
        EXPECT_LE(std::llabs(span - nominal), nominal / 8 + 1) << speed << " block " << k;
      }
      if (k * block > rate)
        worst = std::max<Time>(worst, std::llabs(wave.nextSampleTime() - target));
      silent += std::count(out.begin(), out.end(), std::int16_t{0});
      while (added * noteTime < target + secondsToTime(0.1)) {
        wave.add(Note{added % 2 == 0 ? 300 : 500, 4, 0, added * noteTime, (added + 1) * noteTime});
        ++added;
      }
    }
    EXPECT_LT(timeToSeconds(worst), 0.02) << speed;
    EXPECT_EQ(silent, 0) << speed;
  }
}

class DosPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qv_pc_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    std::filesystem::create_directories(root_ / "Dat" / "Sub");
    std::ofstream(root_ / "Dat" / "LEVEL1.lvl") << "level";
    std::ofstream(root_ / "Dat" / "Sub" / "a.txt") << "a";
    std::ofstream(root_ / "top.txt") << "top";
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  std::filesystem::path root_;
};

TEST_F(DosPathTest, MatchesEachNameIgnoringCase) {
  struct Case {
    const char* dos;
    const char* found;  // relative to the root, "" for refused or missing
  };
  const Case cases[] = {
      {"dat\\level1.lvl", "Dat/LEVEL1.lvl"},
      {"DAT\\LEVEL1.LVL", "Dat/LEVEL1.lvl"},
      {"dat/sub\\A.TXT", "Dat/Sub/a.txt"},
      {"TOP.TXT", "top.txt"},
      {".\\dat\\.\\level1.lvl", "Dat/LEVEL1.lvl"},
      {"dat\\level2.lvl", ""},
      {"dat\\level1.lvl\\x", ""},
      {"..\\x", ""},
      {"dat\\..\\top.txt", ""},
      {"\\dat\\level1.lvl", ""},
      {"/etc/passwd", ""},
      {"C:\\dat\\level1.lvl", ""},
      {"c:level1.lvl", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    const std::filesystem::path p = resolveDosPath(root_, c.dos);
    if (*c.found == 0) {
      EXPECT_TRUE(p.empty()) << c.dos << " -> " << p;
    } else {
      EXPECT_EQ(p, root_ / c.found) << c.dos;
    }
  }
}

TEST_F(DosPathTest, OpenFileReadsThroughTheWorkingFolder) {
  SilentMachine m;
  m.setWorkingFolder(root_);
  std::FILE* f = m.openFile("DAT\\Level1.LVL");
  ASSERT_NE(f, nullptr);
  char buf[8] = {};
  EXPECT_EQ(std::fread(buf, 1, 5, f), 5u);
  std::fclose(f);
  EXPECT_STREQ(buf, "level");
  EXPECT_EQ(m.openFile("dat\\missing.lvl"), nullptr);
  EXPECT_EQ(m.openFile("dat"), nullptr);  // a folder is no file
  EXPECT_EQ(m.openFile("..\\top.txt"), nullptr);
  // Writing creates the file in the folder found case-insensitively.
  std::FILE* w = m.openFile("DAT\\SUB\\new.txt", "wb");
  ASSERT_NE(w, nullptr);
  std::fputs("n", w);
  std::fclose(w);
  EXPECT_TRUE(std::filesystem::exists(root_ / "Dat" / "Sub" / "new.txt"));
  EXPECT_EQ(m.openFile("nofolder\\new.txt", "wb"), nullptr);
  EXPECT_EQ(m.openFile("..\\new.txt", "wb"), nullptr);
}

}  // namespace
}  // namespace qv::pc
