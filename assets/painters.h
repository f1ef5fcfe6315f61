// The painters of the sheet's parts, each drawing into a canvas whose
// top-left pixel is the part's origin.
#pragma once

#include <string_view>

#include "assets/art.h"

namespace qv::assets {

// Tile picture of `kind` (1..30), unturned, into a 32 x 32 canvas.
void paintTile(int kind, art::Canvas& c);
// Car picture of dirt stage 1..5 and animation frame 1..4 into a 22 x 22 canvas.
void paintCar(int stage, int frame, art::Canvas& c);
// The 78 x 50 dashboard.
void paintDashboard(art::Canvas& c);
// UTF-8 text in the 8 x 8 font, scaled by `scale`, only set pixels drawn.
void printText(art::Canvas& c, std::string_view utf8, int x, int y, std::uint8_t colour,
               int scale = 1);
int textWidth(std::string_view utf8, int scale = 1);

}  // namespace qv::assets
