#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QMouseEvent>
#include <QPalette>
#include <QPoint>
#include <QTest>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "knob/Knob.h"
#include "platform/ApplicationException.h"

namespace knob_test {

// A shown and active window with one knob of the given side at (10, 10); the knob has been
// painted once, so its backing image exists.
class TKnobWindow {
 public:
  explicit TKnobWindow(int side = 89) {
    window.resize(320, 240);
    knob = new knob::TKnob(&window);
    knob->setGeometry(10, 10, side, side);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) ADD_FAILURE() << "window did not become active";
    knob->repaint();
  }
  // Closing the window moves the focus away from the knob, which would call handlers that
  // captured a test's locals, gone by then.
  ~TKnobWindow() {
    knob->OnChange = nullptr;
    knob->OnClick = nullptr;
    knob->OnEnter = nullptr;
    knob->OnExit = nullptr;
    knob->OnKeyDown = nullptr;
    knob->OnKeyUp = nullptr;
    knob->OnKeyPress = nullptr;
    knob->OnMouseDown = nullptr;
    knob->OnMouseUp = nullptr;
    knob->OnMouseMove = nullptr;
  }
  TKnobWindow(const TKnobWindow&) = delete;
  TKnobWindow& operator=(const TKnobWindow&) = delete;

  QWidget window;
  knob::TKnob* knob = nullptr;
};

// Records the OnChange calls of a knob while it lives: the sender and the position each saw.
class TChangeLog {
 public:
  explicit TChangeLog(knob::TKnob& knob) : knob_(knob) {
    knob.OnChange = [this](QObject* sender) {
      senders.push_back(sender);
      positions.push_back(knob_.Position());
    };
  }
  ~TChangeLog() { knob_.OnChange = nullptr; }
  TChangeLog(const TChangeLog&) = delete;
  TChangeLog& operator=(const TChangeLog&) = delete;

  std::size_t Count() const { return positions.size(); }
  void Clear() {
    senders.clear();
    positions.clear();
  }

  std::vector<QObject*> senders;
  std::vector<int> positions;

 private:
  knob::TKnob& knob_;
};

// Colours as the knob's 8-bit image holds them.
inline QColor Pixel(QRgb rgb) {
  return QColor(rgb);
}

// The colour of a logical pixel of the knob's backing image.
inline QColor PixelAt(const knob::TKnob& knob, QPoint at) {
  const QImage& image = knob.Surface();
  const qreal ratio = image.devicePixelRatio();
  return Pixel(image.pixel(qRound(at.x() * ratio), qRound(at.y() * ratio)));
}

inline QColor Face(const knob::TKnob& knob) {
  return Pixel(knob.palette().color(QPalette::Active, QPalette::Button).rgb());
}
inline QColor Highlight(const knob::TKnob& knob) {
  return Pixel(knob.palette().color(QPalette::Active, QPalette::Light).rgb());
}
inline QColor Shadow(const knob::TKnob& knob) {
  return Pixel(knob.palette().color(QPalette::Active, QPalette::Dark).rgb());
}
inline QColor Line(const knob::TKnob& knob) {
  return Pixel(knob.LineColor().rgb());
}

// Mouse events delivered straight to a widget, as the window system would after hit-testing.
inline void SendMouse(QWidget* widget, QEvent::Type type, QPoint at,
                      Qt::MouseButton button = Qt::NoButton, Qt::MouseButtons held = {}) {
  QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}
inline void MoveMouse(QWidget* widget, QPoint at, Qt::MouseButtons held = {}) {
  SendMouse(widget, QEvent::MouseMove, at, Qt::NoButton, held);
}
inline void PressMouse(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
  SendMouse(widget, QEvent::MouseButtonPress, at, button, button);
}
inline void ReleaseMouse(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
  SendMouse(widget, QEvent::MouseButtonRelease, at, button, {});
}

}  // namespace knob_test

// Readable failure messages for Qt values.
inline void PrintTo(const QColor& color, std::ostream* out) {
  *out << color.name(QColor::HexArgb).toStdString();
}
inline void PrintTo(const QPoint& point, std::ostream* out) {
  *out << "(" << point.x() << ", " << point.y() << ")";
}

// Takes the knob's exception reports for its lifetime and keeps their messages.
class TKnobReports {
 public:
  TKnobReports() {
    previous_ = platform::SetApplicationExceptionHandler(
        [this](std::exception_ptr error) { texts_.push_back(platform::ExceptionMessage(error)); });
  }
  ~TKnobReports() { platform::SetApplicationExceptionHandler(std::move(previous_)); }
  TKnobReports(const TKnobReports&) = delete;
  TKnobReports& operator=(const TKnobReports&) = delete;

  const std::vector<std::string>& Texts() const { return texts_; }

 private:
  std::function<void(std::exception_ptr)> previous_;
  std::vector<std::string> texts_;
};

// The first pixel in which two images differ (-1, -1 for different sizes), or none.
inline std::optional<QPoint> FirstDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return QPoint(-1, -1);
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.pixel(x, y) != b.pixel(x, y)) return QPoint(x, y);
    }
  }
  return std::nullopt;
}
