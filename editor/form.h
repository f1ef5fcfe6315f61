// The form's own controls: a label that reports clicks and a picture that
// reports presses and moves, and where the window stands when it opens.
#pragma once

#include <QLabel>
#include <QMouseEvent>
#include <functional>
#include <optional>

#include "editor/editor_core.h"

namespace qv::editor {

// The outer frame at the start, title bar included.
inline constexpr int kFormLeft = 192;
inline constexpr int kFormTop = 107;
inline constexpr int kFormOuterWidth = 514;
inline constexpr int kFormOuterHeight = 379;

// A label that reports a click: a left press and a release over it.
class ClickLabel : public QLabel {
 public:
  using QLabel::QLabel;
  std::function<void()> onClick;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) pressed_ = true;
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click && onClick) onClick();
  }

 private:
  bool pressed_ = false;
};

// A picture control that reports presses and moves in its own pixels.
class PictureLabel : public QLabel {
 public:
  using QLabel::QLabel;
  std::function<void(MouseButton, int, int, Qt::KeyboardModifiers)> onPress;
  std::function<void(int, int)> onMove;
  std::function<void()> onRelease;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    std::optional<MouseButton> button;
    switch (event->button()) {
      case Qt::LeftButton:
        button = MouseButton::Left;
        break;
      case Qt::RightButton:
        button = MouseButton::Right;
        break;
      case Qt::MiddleButton:
        button = MouseButton::Middle;
        break;
      default:
        break;
    }
    const QPoint at = event->position().toPoint();
    if (button && onPress) onPress(*button, at.x(), at.y(), event->modifiers());
  }
  void mouseReleaseEvent(QMouseEvent* /*event*/) override {
    if (onRelease) onRelease();
  }
  // The second press of a double click is a press like any other.
  void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }
  void mouseMoveEvent(QMouseEvent* event) override {
    const QPoint at = event->position().toPoint();
    if (onMove) onMove(at.x(), at.y());
  }
};

}  // namespace qv::editor
