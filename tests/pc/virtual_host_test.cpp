// The virtual host: its clock under the retrace, note and race-frame waits,
// the clock event, scripted keys and the record of what was shown.
#include "pc/virtual_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace qv::pc {
namespace {

TEST(VirtualHost, EngineNotesPaceOneCallPerFourSteps) {
  VirtualHost h;
  const int calls = 1000;
  for (int i = 0; i < calls; ++i) h.note(300 + i, 0.15);
  const std::vector<Note>& notes = h.notes();
  ASSERT_EQ(notes.size(), static_cast<std::size_t>(calls));
  // The second note waits until the first has one step left; the third
  // joins at once: one waiting | one step left = 1 < 2.
  EXPECT_EQ(notes[1].queued, notes[0].end - kNoteStepTime);
  EXPECT_EQ(notes[2].queued, notes[1].queued + kCallTime);
  for (std::size_t i = 1; i < notes.size(); ++i) {
    // Each note starts as the one before ends: the speaker never falls silent.
    ASSERT_EQ(notes[i].start, notes[i - 1].end) << i;
    ASSERT_EQ(notes[i].end - notes[i].start, 4 * kNoteStepTime) << i;
    ASSERT_EQ(notes[i].frequencyHz, 300 + static_cast<int>(i));
    // From then on a note is queued when one note waits and the one playing
    // has one step left.
    if (i >= 3) {
      ASSERT_EQ(notes[i].queued, notes[i - 2].end - kNoteStepTime) << i;
    }
  }
  const double rate = (calls - 4) / (timeToSeconds(notes.back().queued - notes[3].queued));
  EXPECT_NEAR(rate, kNoteStepHz / 4, 1e-6);
  EXPECT_NEAR(rate, 145.65, 0.01);
  EXPECT_EQ(h.noteQueue().waiting(), 2);
  EXPECT_EQ(h.noteQueue().stepsLeft(), 1);
}

TEST(VirtualHost, LongNoteHoldsTheNextCallUntilItHasOneStepLeft) {
  VirtualHost h;
  h.note(440, 0.5);  // 16 steps
  const Time first = h.notes()[0].start;
  h.note(220, 0.15);
  EXPECT_EQ(h.notes()[1].queued, h.notes()[0].end - kNoteStepTime);
  EXPECT_EQ(h.notes()[0].end - first <= 16 * kNoteStepTime, true);
  EXPECT_GT(h.notes()[0].end - first, 15 * kNoteStepTime);
  // After the speaker has fallen silent a note does not wait.
  h.advance(100 * kNoteStepTime);
  const Time before = h.now();
  h.note(100, 0.15);
  EXPECT_EQ(h.notes()[2].queued, before + kCallTime);
}

TEST(VirtualHost, LegalScreenPassTakesOneDisplayFrame) {
  VirtualHost h;
  int count = 0;
  while (count <= 4000) {
    h.takeKey();
    h.waitRetrace();
    ++count;
    h.waitRetrace();
  }
  EXPECT_EQ(h.retraces(), 4001);
  EXPECT_NEAR(h.seconds(), 4001.0 / 70, 1e-5);
  EXPECT_NEAR(h.seconds(), 57.16, 0.005);
}

TEST(VirtualHost, WaitReturnsAtOnceOnlyInsideThePulse) {
  VirtualHost h;
  h.advance(3 * kFrameTime + 1000);
  h.waitRetrace();
  EXPECT_EQ(h.now(), 4 * kFrameTime);
  h.waitRetrace();  // within the pulse
  EXPECT_EQ(h.now(), 4 * kFrameTime + kCallTime);
  EXPECT_EQ(h.retraces(), 1);
  h.waitRetrace();  // the pulse is over
  EXPECT_EQ(h.now(), 5 * kFrameTime);
  EXPECT_EQ(h.retraces(), 2);
}

TEST(VirtualHost, DrawingBetweenWaitsTakesAFramePerPass) {
  // Like the dissolve: the screen changes, then one wait, 256 times.
  std::vector<std::uint8_t> pixels(kLayerSize, 0);
  std::array<std::uint8_t, 768> palette{};
  VirtualHost h;
  h.attachScreen({pixels.data(), palette.data()});
  for (int d = 1; d <= 256; ++d) {
    pixels[static_cast<std::size_t>(d) * 200] = static_cast<std::uint8_t>(d);
    if (d % 4 == 0) {
      palette[0] = static_cast<std::uint8_t>(d / 4);
      h.present();
    }
    h.waitRetrace();
  }
  EXPECT_EQ(h.retraces(), 256);
  EXPECT_EQ(h.frames().size(), 256u);
}

TEST(VirtualHost, RaceFramesWithoutNotesRunAtFourStepsEach) {
  VirtualHost h;
  h.advance(5 * kFrameTime);
  std::vector<Time> ends;
  for (int i = 0; i < 10; ++i) {
    h.readKeyboardPort();
    h.paceFrame();
    ends.push_back(h.now());
  }
  for (std::size_t i = 1; i < ends.size(); ++i) EXPECT_EQ(ends[i] - ends[i - 1], kRaceFrameTime);
  EXPECT_EQ(h.raceFrames(), 10);
  // With a note in each frame the note wait paces them and paceFrame adds
  // only its call.
  h.advance(100 * kNoteStepTime);
  h.note(100, 0.15);
  h.paceFrame();
  std::vector<Time> queued;
  for (int i = 0; i < 6; ++i) {
    h.note(100, 0.15);
    const Time afterNote = h.now();
    h.paceFrame();
    EXPECT_EQ(h.now(), afterNote + kCallTime);
    queued.push_back(h.notes().back().queued);
  }
  // The loop's second note joins the first at once (one waiting | one step
  // left = 1); from the third on, one frame per note.
  EXPECT_EQ(queued[1] - queued[0], 2 * kCallTime);
  for (std::size_t i = 3; i < queued.size(); ++i) {
    EXPECT_EQ(queued[i] - queued[i - 1], 4 * kNoteStepTime);
  }
}

TEST(VirtualHost, ClockEventsFallDueEveryEighteenTicksAfterArming) {
  VirtualHost h;
  h.advance(12345);
  h.armClock();
  const Time armed = h.now();
  std::vector<Time> due;
  while (due.size() < 5) {
    h.paceFrame();
    for (int n = h.takeClockEvents(); n > 0; --n) due.push_back(h.now());
  }
  for (std::size_t i = 0; i < due.size(); ++i) {
    const Time exact = armed + static_cast<Time>(i + 1) * kClockEventTime;
    // Seen at the first frame at or after the moment it fell due.
    EXPECT_GE(due[i], exact);
    EXPECT_LT(due[i], exact + kRaceFrameTime + 4 * kCallTime);
  }
  h.disarmClock();
  h.advance(10 * kClockEventTime);
  EXPECT_EQ(h.takeClockEvents(), 0);
  h.armClock();
  h.advance(3 * kClockEventTime);
  EXPECT_EQ(h.takeClockEvents(), 3);
}

TEST(VirtualHost, TypedKeysBeyondFifteenAreDropped) {
  VirtualHost h;
  h.script().at(1.0).type("abcdefghijklmnopqrst");
  h.advance(secondsToTime(1.0));
  EXPECT_EQ(h.keysWaiting(), 15);
  EXPECT_EQ(h.keysDropped(), 5);
  std::string taken;
  for (KeyText k = h.takeKey(); !k.empty(); k = h.takeKey()) taken += k.view();
  EXPECT_EQ(taken, "abcdefghijklmno");
}

TEST(VirtualHost, ScriptedKeysArriveAtTheirTimeAndFrame) {
  VirtualHost h;
  h.script()
      .at(0.5)
      .press(Key::Up)
      .atFrame(3)
      .release(Key::Up)
      .press(Key::Space)
      .atFrame(5)
      .type("S")
      .at(0.2)
      .press(Key::Esc);
  // Before 0.2 s nothing; the time events come in time order.
  EXPECT_EQ(h.readKeyboardPort(), 0);
  EXPECT_TRUE(h.takeKey().empty());
  h.advance(secondsToTime(0.2));
  EXPECT_EQ(h.readKeyboardPort(), 1);
  EXPECT_TRUE(h.takeKey().is(kEsc));
  h.advance(secondsToTime(0.3));
  EXPECT_EQ(h.readKeyboardPort(), 72);
  EXPECT_EQ(h.takeKey().view(), std::string_view("\0\x48", 2));
  struct Seen {
    std::uint8_t port;
    std::string typed;
  };
  std::vector<Seen> seen;
  for (int f = 0; f < 6; ++f) {
    const KeyText k = h.takeKey();
    seen.push_back({h.readKeyboardPort(), std::string(k.view())});
    h.paceFrame();
  }
  // Frames 1..3 see Up held; after frame 3 the port shows Space; after frame
  // 5 the last code is S's release and "S" is typed.
  const std::vector<std::uint8_t> ports = {72, 72, 72, 57, 57, 31 + 128};
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i].port, ports[i]) << i;
  EXPECT_EQ(seen[5].typed, "S");
  EXPECT_EQ(seen[3].typed, " ");  // Space types a blank
  EXPECT_EQ(seen[4].typed, "");
}

TEST(VirtualHost, ScriptedKeysByRetraceAndPresentCount) {
  VirtualHost h;
  h.script().atRetrace(2).press(Key::A).atPresent(3).press(Key::Esc).atRetrace(1).press(Key::Q);
  std::string typed;
  std::vector<std::uint8_t> ports;
  for (int pass = 0; pass < 4; ++pass) {
    typed += h.takeKey().view();
    ports.push_back(h.readKeyboardPort());
    h.present();
    h.waitRetrace();
    h.waitRetrace();
  }
  typed += h.takeKey().view();
  // Pass 1 waits for retrace 1 (Q), pass 2 for retrace 2 (A), pass 3's
  // present is the third (Esc).
  EXPECT_EQ(ports, (std::vector<std::uint8_t>{0, 16, 30, 1}));
  EXPECT_EQ(typed, "qa\x1b");
}

TEST(VirtualHost, FrameHookDrivesKeysFrameByFrame) {
  VirtualHost h;
  std::vector<std::int64_t> calls;
  h.setFrameHook([&](std::int64_t frame) {
    calls.push_back(frame);
    if (frame == 2) h.press(Key::Left);
    if (frame == 4) h.release(Key::Left);
  });
  std::vector<std::uint8_t> ports;
  for (int f = 0; f < 5; ++f) {
    ports.push_back(h.readKeyboardPort());
    h.paceFrame();
  }
  EXPECT_EQ(calls, (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(ports, (std::vector<std::uint8_t>{0, 0, 75, 75, 203}));
}

TEST(VirtualHost, RecordsEachDifferentPictureOnce) {
  std::vector<std::uint8_t> pixels(kLayerSize, 7);
  std::array<std::uint8_t, 768> palette{};
  palette.fill(10);
  VirtualHost h;
  h.keepImages(2);
  h.present();  // nothing attached: nothing recorded
  EXPECT_TRUE(h.frames().empty());
  h.attachScreen({pixels.data(), palette.data()});
  h.present();
  h.present();
  h.waitRetrace();
  ASSERT_EQ(h.frames().size(), 1u);
  pixels[63999] = 8;  // the last pixel
  h.waitRetrace();
  ASSERT_EQ(h.frames().size(), 2u);
  palette[767] = 11;  // the last palette byte
  h.present();
  ASSERT_EQ(h.frames().size(), 3u);
  pixels[63999] = 7;
  palette[767] = 10;  // back to the first picture: shown again, same hash
  h.present();
  ASSERT_EQ(h.frames().size(), 4u);
  const auto& f = h.frames();
  EXPECT_EQ(f[3].hash, f[0].hash);
  EXPECT_NE(f[1].hash, f[0].hash);
  EXPECT_NE(f[2].hash, f[1].hash);
  EXPECT_LT(f[0].time, f[1].time);
  // Only the last two keep their images.
  EXPECT_TRUE(f[0].image.empty());
  EXPECT_TRUE(f[1].image.empty());
  ASSERT_EQ(f[2].image.size(), static_cast<std::size_t>(kLayerSize + kPaletteBytes));
  EXPECT_EQ(f[2].image[63999], 8);
  EXPECT_EQ(f[2].image[kLayerSize + 767], 11);
  EXPECT_EQ(f[3].image, h.shownImage());
  EXPECT_EQ(VirtualHost::hashImage(h.shownImage().data(), h.shownImage().size()), f[3].hash);
}

// Two hosts given the same calls, one recording and one not: the same digests
// and counts, the lists empty without recording; a note or a picture that
// differs, or the same shown later, gives other digests.
TEST(VirtualHost, DigestsFollowWhatWasShownAndPlayedWithOrWithoutRecording) {
  std::vector<std::uint8_t> pixels(kLayerSize, 7);
  std::array<std::uint8_t, 768> palette{};
  const auto run = [&](VirtualHost& h, int tone, std::uint8_t last, bool wait) {
    h.attachScreen({pixels.data(), palette.data()});
    h.note(tone, 1);
    pixels[63999] = last;
    if (wait) h.advance(kFrameTime);
    h.present();
    h.note(tone, 1);
    pixels[63999] = 7;
  };
  VirtualHost recorded, quiet, otherTone, otherPicture, later;
  quiet.setRecording(false);
  run(recorded, 440, 8, false);
  run(quiet, 440, 8, false);
  run(otherTone, 441, 8, false);
  run(otherPicture, 440, 9, false);
  run(later, 440, 8, true);
  EXPECT_EQ(recorded.framesShown(), 1);
  EXPECT_EQ(recorded.notesPlayed(), 2);
  EXPECT_EQ(quiet.framesShown(), 1);
  EXPECT_EQ(quiet.notesPlayed(), 2);
  EXPECT_TRUE(quiet.frames().empty());
  EXPECT_TRUE(quiet.notes().empty());
  EXPECT_EQ(recorded.frames().size(), 1u);
  EXPECT_EQ(quiet.framesDigest(), recorded.framesDigest());
  EXPECT_EQ(quiet.notesDigest(), recorded.notesDigest());
  EXPECT_EQ(quiet.lastNote().frequencyHz, 440);
  EXPECT_NE(otherTone.notesDigest(), recorded.notesDigest());
  EXPECT_EQ(otherTone.framesDigest(), recorded.framesDigest());
  EXPECT_NE(otherPicture.framesDigest(), recorded.framesDigest());
  EXPECT_NE(later.framesDigest(), recorded.framesDigest());
}

TEST(VirtualHost, RecordsLinesAndErrors) {
  VirtualHost h;
  h.printLine("No EMM driver detected");
  h.reportError("Datei nicht gefunden");
  EXPECT_EQ(h.lines(), std::vector<std::string>{"No EMM driver detected"});
  EXPECT_EQ(h.errors(), std::vector<std::string>{"Datei nicht gefunden"});
  try {
    h.endProgram(3);
    FAIL() << "endProgram returned";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 3);
  }
}

// The wave as the device rendered it: between the first and the last sound,
// the silences (in samples) and the half-periods cut short (one shorter than
// half of both its neighbours).
struct WaveCheck {
  std::size_t silentSamples = 0;
  int cutHalfPeriods = 0;
  int halfPeriods = 0;
};
WaveCheck checkWave(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
  WaveCheck c;
  std::vector<int> runs;
  int sign = 0;
  int length = 0;
  for (std::size_t i = from; i < to; ++i) {
    const int v = (s[i] > 0) - (s[i] < 0);
    if (v == 0) ++c.silentSamples;
    if (v == sign) {
      ++length;
      continue;
    }
    if (sign != 0) runs.push_back(length);
    sign = v;
    length = 1;
  }
  for (std::size_t i = 1; i + 1 < runs.size(); ++i) {
    if (2 * runs[i] < runs[i - 1] && 2 * runs[i] < runs[i + 1]) ++c.cutHalfPeriods;
  }
  c.halfPeriods = static_cast<int>(runs.size());
  return c;
}

TEST(VirtualHost, ALateGameThreadLeavesTheSpeakersWaveWhole) {
  // Race frames of one engine note each, the tone rising and falling as a
  // car speeds up and slows down; after some frames the game's thread does
  // not run for a while. The audio device renders on meanwhile.
  constexpr int kRate = 48000;
  constexpr int kBlock = 256;
  const Time lead = secondsToTime(0.008);
  struct Late {
    int frame;
    double ms;
  };
  const Late late[] = {{60, 3},   {130, 12}, {200, 25}, {300, 60}, {301, 9},
                       {420, 40}, {421, 40}, {480, 16}, {520, 17}};
  VirtualHost h;
  h.playSound(kRate, kBlock, lead);
  std::size_t next = 0;
  for (int frame = 0; frame < 560; ++frame) {
    const int climb = frame % 200;
    h.note(37 + 3 * (climb < 100 ? climb : 200 - climb), 0.15);
    h.paceFrame();
    if (next < std::size(late) && late[next].frame == frame) {
      h.advance(secondsToTime(late[next++].ms / 1000));
    }
  }
  const SpeakerWave& wave = *h.speaker();
  // The stream is back on its lead behind the note timer, within a block.
  EXPECT_LT(std::llabs(wave.nextSampleTime() - (h.now() - lead)), countToTime(2 * kBlock, kRate));
  const std::size_t raceEnd = h.sound().size();
  // Then the game goes on without notes (the sound switched off): the wave
  // falls silent once the last note has played (and the tone has gone on
  // for the short while a late game's next note might take).
  for (int frame = 0; frame < 100; ++frame) h.paceFrame();
  const std::vector<std::int16_t>& s = h.sound();
  const auto first = std::find_if(s.begin(), s.end(), [](std::int16_t v) { return v != 0; });
  ASSERT_NE(first, s.end());
  const WaveCheck race = checkWave(s, static_cast<std::size_t>(first - s.begin()), raceEnd);
  EXPECT_EQ(race.silentSamples, 0u);
  EXPECT_EQ(race.cutHalfPeriods, 0);
  EXPECT_GT(race.halfPeriods, 1000);
  // The delays made the wave hold its tone; every note sounded.
  EXPECT_GT(wave.heldSamples(), 0);
  EXPECT_EQ(wave.notesMissed(), 0);
  const std::size_t quietFrom = raceEnd + static_cast<std::size_t>(kRate / 20);
  ASSERT_LT(quietFrom, s.size());
  EXPECT_TRUE(std::all_of(s.begin() + static_cast<std::ptrdiff_t>(quietFrom), s.end(),
                          [](std::int16_t v) { return v == 0; }));
}

}  // namespace
}  // namespace qv::pc
