// What the window draws over the core's map picture: the zoom, the cursor
// frame, the cell grid, the ground tint (walls and rough ground) and the track
// overlay (the six checkpoint areas, the car's start with its heading, a
// checked route); and the selection's frame, which a widget of its own draws
// over the view. The core's picture itself never changes for them.
#pragma once

#include <QImage>
#include <QRect>
#include <vector>

#include "editor/editor_core.h"

class QPainter;

namespace qv::editor {

inline constexpr int kMinZoom = 1;
inline constexpr int kMaxZoom = 4;

struct MapViewOptions {
  int zoom = 1;
  bool grid = false;        // a line between the cells
  bool overlay = false;     // checkpoint areas, start and route
  bool ground = false;      // walls and rough ground tinted
  MapLayer kinds{};         // the tile kinds the ground tint is drawn for
  Cell cursor;              // the map cursor, framed from 2x up
  Cell start;               // the car's start cell
  int heading = 0;          // 256 to the full turn, 0 up, growing clockwise
  std::vector<Cell> route;  // cells in driving order; empty for none
};

// The map picture at the zoom, nearest neighbour, with what the options ask
// for drawn over it. At 1x with nothing asked for it is the picture itself.
QImage mapView(const QImage& map, const MapViewOptions& options);

// The selection's frame in view pixels: round the cells from `first` to
// `last`, both included.
QRect selectionFrame(Cell first, Cell last, int zoom);
// Draws that frame: a dashed line, light on dark, so it shows on every tile.
void drawSelectionFrame(QPainter& painter, Cell first, Cell last, int zoom);

// A pixel of the zoomed view to the pixel of the core's picture under it
// (rounded toward minus infinity, so -1 stays left of the picture).
int viewToPicture(int pixel, int zoom);

}  // namespace qv::editor
