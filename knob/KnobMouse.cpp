// Turning the knob with the mouse: the angle of the mouse around the knob's centre picks the
// position, a left press inside the disc starts a turn and the release ends it. The wheel steps
// the position as the arrow keys do.

#include <QMouseEvent>
#include <QWheelEvent>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "knob/Knob.h"
#include "knob/Rounding.h"
#include "knob/Sweep.h"
#include "platform/ApplicationException.h"

namespace knob {
namespace {

// The angle of `at` around the centre (width div 2, height div 2) in whole degrees. A point
// straight below the centre counts as the Min stop, the centre and points straight above as
// 90. The unused sector at the bottom sends each half to the stop on its own side: left of the
// centre to Min, right of it to Max.
int MouseAngleAt(QSize size, QPoint at) {
  const int cx = size.width() / 2;
  const int cy = size.height() / 2;
  int angle = 0;
  if (at.x() == cx) {
    angle = at.y() > cy ? kMinAngle : 90;
  } else {
    const long double slope = static_cast<long double>(cy - at.y()) / (at.x() - cx);
    angle = static_cast<int>(Round(std::atan(slope) * 180 * (1.0L / kPi)));
    if (at.x() < cx) angle = (angle + 540) % 360;
  }
  if (angle > kMinAngle && angle <= 270) angle = kMinAngle;
  if (angle < kMaxAngle) angle = kMaxAngle;
  return angle;
}

QPoint PointOf(const QMouseEvent* event) {
  return event->position().toPoint();
}

// The wheel's turn as Qt's own sliders read it: the vertical wheel, else the horizontal one,
// forwards (away from the user) positive, whatever direction the system's scrolling setting
// makes the content move.
int WheelDelta(const QWheelEvent* event) {
  const QPoint angle = event->angleDelta();
  const int delta = angle.y() != 0 ? angle.y() : angle.x();
  return event->inverted() ? -delta : delta;
}

}  // namespace

void TKnob::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) clickPending_ = true;
  platform::Guard([&] { MouseDown(event->button(), event->modifiers(), PointOf(event)); });
}

// A double click is one more press; it does not make a click of its release.
void TKnob::mouseDoubleClickEvent(QMouseEvent* event) {
  platform::Guard([&] { MouseDown(event->button(), event->modifiers(), PointOf(event)); });
}

void TKnob::mouseMoveEvent(QMouseEvent* event) {
  platform::Guard([&] { MouseMove(event->buttons(), event->modifiers(), PointOf(event)); });
}

// OnClick comes first and so sees the knob as it was before the release is applied.
void TKnob::mouseReleaseEvent(QMouseEvent* event) {
  platform::Guard([&] {
    const QPoint at = PointOf(event);
    if (event->button() == Qt::LeftButton && std::exchange(clickPending_, false) &&
        rect().contains(at)) {
      Notify(OnClick, this);
    }
    MouseUp(event->button(), event->modifiers(), at);
  });
}

// The wheel is taken also at an end of the range, so that it does not scroll what lies beneath.
void TKnob::wheelEvent(QWheelEvent* event) {
  platform::Guard([&] { Wheel(WheelDelta(event)); });
  event->accept();
}

void TKnob::leaveEvent(QEvent* event) {
  UpdatePositionLabel(position_);
  QWidget::leaveEvent(event);
}

// Only a left press inside the disc does anything: it focuses the knob, starts a turn and
// takes the position under the last mouse move, notifying OnChange also when that is the
// current position. A press in a corner outside the disc is left to OnMouseDown alone.
void TKnob::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint at) {
  if (button == Qt::LeftButton && InEllipse(0, 0, width(), height(), at)) {
    setFocus(Qt::MouseFocusReason);
    dragging_ = true;
    SetPosition(AngleToPosition(mouseAngle_));
    RedrawPointer();
  }
  if (OnMouseDown) OnMouseDown(this, button, shift, at.x(), at.y());
}

// The label shows the value under the mouse, also when the knob is not being turned.
void TKnob::MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, QPoint at) {
  mouseAngle_ = MouseAngleAt(size(), at);
  const int value = AngleToPosition(mouseAngle_);
  if (dragging_ && value != position_) SetPosition(value);
  UpdatePositionLabel(value);
  if (OnMouseMove) OnMouseMove(this, buttons, shift, at.x(), at.y());
}

// The release of any button ends a turn; a spring-loaded knob then returns to 0 (clamped).
void TKnob::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint at) {
  if (dragging_) {
    if (springLoaded_) {
      SetPosition(0);
    } else {
      const int value = AngleToPosition(mouseAngle_);
      if (value != position_) SetPosition(value);
    }
    dragging_ = false;
  }
  if (OnMouseUp) OnMouseUp(this, button, shift, at.x(), at.y());
}

// Each whole notch is one step up (forwards) or down, through Position as an arrow key's, so
// clamped and notified even at an end. Fractions of a notch from a high-resolution wheel add up
// until they make one; turning back drops what had added up the other way.
void TKnob::Wheel(int delta) {
  if ((delta > 0 && wheelRemainder_ < 0) || (delta < 0 && wheelRemainder_ > 0)) {
    wheelRemainder_ = 0;
  }
  wheelRemainder_ += delta;
  const int notches = wheelRemainder_ / QWheelEvent::DefaultDeltasPerStep;
  wheelRemainder_ -= notches * QWheelEvent::DefaultDeltasPerStep;
  for (int i = 0; i < std::abs(notches); ++i) {
    SetPosition(Wrap32(std::int64_t{position_} + (notches > 0 ? 1 : -1)));
  }
}

}  // namespace knob
