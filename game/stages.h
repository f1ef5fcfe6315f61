// The stages of a race frame, each a step over the game's state, called by the
// race loop in frame order:
//   1 controlStage      controls, gear band tone, Esc test
//   2 checkpointStep    checkpoints and lap completion
//   3 groundAndWallStep ground effect, animationUpdate, dirt stage, walls
//   4 soundStage        the frame's tone on the speaker
//   5 motionStep        heading history, movement, carries, map edges
//   6 drawFrame         tiles, car, dashboard, gauges, damage bar, wreckTest,
//                       texts, copy to the screen
// The lap clock handler runs for every one-second clock event, delivered at the
// head of each race frame.
#pragma once

#include "game/race.h"

namespace qv::game {

void controlStage(Game& g);
void checkpointStep(Game& g);
void groundAndWallStep(Game& g);
void animationUpdate(Race& r);
void soundStage(Game& g);
void motionStep(Race& r);
// Brings a view origin outside 1..kMaxViewCellX, 1..kMaxViewCellY to the
// nearest end, the pixel offset to that edge of its cell (32 or 0); true when
// it moved. The motion step stops the car then; the track loader uses it on
// the start values.
bool keepViewOnMap(Race& r);
void drawFrame(Game& g);
// Turns the 30 tile pictures once for the track view; race set-up calls it
// right after the tile pictures are grabbed (it allocates, drawFrame does not).
void prepareTilePictures(Race& r);
void wreckTest(Game& g);
void lapClockHandler(Race& r);

// The two-digit clock text: "0" and the digit below 10, else the last two
// characters of the decimal text (7 -> "07", 123 -> "23").
ShortText twoDigits(std::int16_t v);
// The lap time's text, minutes ":" seconds ("01:07"), cut to what a ShortText
// holds; the race screen's lap time and the best lap share it.
ShortText joinTime(const ShortText& minutes, const ShortText& seconds);

}  // namespace qv::game
