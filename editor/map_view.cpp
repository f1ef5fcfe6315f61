// What the window draws over its copy of the core's map picture: the zoomed
// view, the cursor frame, the grid, the ground tint, the six checkpoint areas
// with their numbers, the car's start with its heading and a checked route,
// and the selection's frame; and the car's start read from the start fields.
#include "editor/map_view.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "rules/checkpoints.h"

namespace qv::editor {

namespace {

// The grid darkens a cell's edge a little: at 1x every fifth pixel is one.
const QColor kGridColour(0, 0, 0, 40);
const QColor kWallTint(255, 40, 40, 120);
const QColor kRoughTint(160, 100, 30, 110);
const QColor kFrameColour(255, 255, 0);
const QColor kAreaColour(255, 230, 0);
const QColor kStartColour(0, 255, 255);
const QColor kRouteColour(255, 60, 200);

// The centre of a cell in view pixels.
QPointF centreOf(Cell cell, int size) {
  return {(cell.x - 0.5) * size, (cell.y - 0.5) * size};
}

}  // namespace

int viewToPicture(int pixel, int zoom) {
  return pixel >= 0 ? pixel / zoom : -((-pixel + zoom - 1) / zoom);
}

QImage mapView(const QImage& map, const MapViewOptions& options) {
  const int zoom = std::clamp(options.zoom, kMinZoom, kMaxZoom);
  const bool frame = zoom >= 2 && options.cursor.x >= 1;
  if (zoom == 1 && !options.grid && !options.overlay && !options.ground && !frame) return map;
  QImage view = zoom == 1 ? map.copy()
                          : map.scaled(map.width() * zoom, map.height() * zoom,
                                       Qt::IgnoreAspectRatio, Qt::FastTransformation);
  const int size = kTilePixels * zoom;  // one cell
  QPainter painter(&view);
  if (options.ground) {
    for (int x = 1; x <= kMapCells; ++x) {
      for (int y = 1; y <= kMapCells; ++y) {
        const Ground ground = groundOf(options.kinds[x][y]);
        if (ground != Ground::Wall && ground != Ground::Rough) continue;
        painter.fillRect((x - 1) * size, (y - 1) * size, size, size,
                         ground == Ground::Wall ? kWallTint : kRoughTint);
      }
    }
  }
  if (options.grid) {
    painter.setPen(QPen(kGridColour, 1));
    for (int i = 1; i < kMapCells; ++i) {
      painter.drawLine(i * size, 0, i * size, view.height());
      painter.drawLine(0, i * size, view.width(), i * size);
    }
  }
  if (options.overlay) {
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setPixelSize(std::max(8, 3 * size));
    font.setBold(true);
    painter.setFont(font);
    for (int i = 0; i < rules::kCheckpointCount; ++i) {
      const rules::CheckpointArea& area = rules::kCheckpointAreas[i];
      const QRectF box((area.column - 2) * size, (area.row - 2) * size, 3 * size, 3 * size);
      painter.setPen(QPen(kAreaColour, std::max(1, zoom)));
      painter.setBrush(QColor(kAreaColour.red(), kAreaColour.green(), kAreaColour.blue(), 60));
      painter.drawRect(box);
      painter.setPen(Qt::black);
      painter.drawText(box.translated(1, 1), Qt::AlignCenter, QString::number(i + 1));
      painter.setPen(kAreaColour);
      painter.drawText(box, Qt::AlignCenter, QString::number(i + 1));
    }
    if (options.route.size() > 1) {
      QPainterPath path(centreOf(options.route.front(), size));
      for (const Cell& cell : options.route) path.lineTo(centreOf(cell, size));
      painter.setBrush(Qt::NoBrush);
      painter.setPen(QPen(kRouteColour, std::max(1.0, zoom * 1.2), Qt::SolidLine, Qt::RoundCap,
                          Qt::RoundJoin));
      painter.drawPath(path);
    }
    // The start cell, and an arrow from its centre along the heading.
    const QPointF centre = centreOf(options.start, size);
    painter.setPen(QPen(kStartColour, std::max(1, zoom)));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(
        QRectF((options.start.x - 1) * size, (options.start.y - 1) * size, size, size));
    const double angle = options.heading * 2 * std::numbers::pi / 256;
    const QPointF along(std::sin(angle), -std::cos(angle));
    const QPointF across(-along.y(), along.x());
    const double length = 2.5 * size;
    const QPointF tip = centre + along * length;
    painter.drawLine(centre, tip);
    painter.setBrush(kStartColour);
    painter.drawPolygon(QPolygonF{tip, tip - along * size + across * (size * 0.6),
                                  tip - along * size - across * (size * 0.6)});
  }
  if (frame) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kFrameColour, 1));
    painter.drawRect((options.cursor.x - 1) * size - 1, (options.cursor.y - 1) * size - 1, size + 1,
                     size + 1);
  }
  return view;
}

QRect selectionFrame(Cell first, Cell last, int zoom) {
  const int size = kTilePixels * std::clamp(zoom, kMinZoom, kMaxZoom);
  return QRect((first.x - 1) * size, (first.y - 1) * size, (last.x - first.x + 1) * size,
               (last.y - first.y + 1) * size);
}

void drawSelectionFrame(QPainter& painter, Cell first, Cell last, int zoom) {
  // The frame's line lies on the selection's outermost pixels.
  const QRect frame = selectionFrame(first, last, zoom).adjusted(0, 0, -1, -1);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(Qt::black, 1));
  painter.drawRect(frame);
  QPen dashes(Qt::white, 1, Qt::CustomDashLine);
  dashes.setDashPattern({3, 3});
  painter.setPen(dashes);
  painter.drawRect(frame);
}

}  // namespace qv::editor
