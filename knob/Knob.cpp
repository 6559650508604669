#include "knob/Knob.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QResizeEvent>
#include <algorithm>

#include "knob/KnobAccessible.h"
#include "knob/Rounding.h"
#include "knob/Sweep.h"
#include "platform/ApplicationException.h"

namespace knob {

// Construction stores the defaults directly: no drawing and no OnChange. AngleFactor and Angle
// stay 0 until the knob is polished (before it is first shown or drawn).
TKnob::TKnob(QWidget* parent) : QWidget(parent), lineColor_(SystemColor(QPalette::Highlight)) {
  resize(40, 40);
  // The knob paints every pixel itself, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Tab reaches the knob; a click focuses it only inside the disc (MouseDown).
  setFocusPolicy(Qt::TabFocus);
  // The position label follows the mouse also while no button is held.
  setMouseTracking(true);
  InstallKnobAccessibility();
}

void TKnob::SetMax(int value) {
  SetParams(position_, min_, value);
}

void TKnob::SetMin(int value) {
  SetParams(position_, value, max_);
}

void TKnob::SetPosition(int value) {
  SetParams(value, min_, max_);
}

// The one path by which Position, Min and Max change.
void TKnob::SetParams(int position, int min, int max) {
  if (min != min_) {
    min_ = min;
    CalcAngleFactor();
  }
  if (max != max_) {
    max_ = max;
    CalcAngleFactor();
  }
  if (angleFactor_ >= 0) {
    if (position < min) position = min;
    if (position > max) position = max;
  } else {
    // A reversed range sends a value beyond one end to the opposite end.
    if (position > min) position = max;
    if (position < max) position = min;
  }
  position_ = position;
  CalcAngle();
  RedrawPointer();
  UpdatePositionLabel(position_);
  QAccessibleValueChangeEvent valueChange(this, position_);
  QAccessible::updateAccessibility(&valueChange);
  Notify(OnChange, this);
}

// The sweep / (Max - Min) formed in extended precision and kept as a 32-bit float; 0 for an empty
// range.
void TKnob::CalcAngleFactor() {
  const std::int32_t span = Wrap32(std::int64_t{max_} - min_);
  angleFactor_ = span == 0 ? 0.0f : static_cast<float>(static_cast<long double>(kSweep) / span);
}

void TKnob::CalcAngle() {
  const long double turn = static_cast<long double>(Wrap32(std::int64_t{position_} - min_)) *
                           static_cast<long double>(angleFactor_);
  angle_ = Wrap32(kMinAngle - Round(turn));
}

int TKnob::AngleToPosition(int angle) const {
  if (angleFactor_ == 0) return min_;
  const long double steps =
      static_cast<long double>(kMinAngle - angle) / static_cast<long double>(angleFactor_);
  return Wrap32(Round(steps) + min_);
}

void TKnob::SetSpringLoaded(bool value) {
  springLoaded_ = value;
  // Also when it already was spring-loaded. 0, not Min: the value is clamped like any other.
  if (value) SetPosition(0);
}

void TKnob::SetLineColor(const QColor& value) {
  if (value.rgba() == lineColor_.rgba() || value.rgba() == SystemColor(QPalette::Button).rgba()) {
    return;
  }
  lineColor_ = value;
  Invalidate();
}

void TKnob::SetPositionLabel(QLabel* label) {
  label_ = label;
  if (!label_) return;
  // The caption is shown as written, whatever characters it holds.
  label_->setTextFormat(Qt::PlainText);
  UpdatePositionLabel(position_);
}

void TKnob::SetCaption(const QString& value) {
  if (value == caption_) return;
  caption_ = value;
  UpdatePositionLabel(position_);
  QAccessibleEvent nameChange(this, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&nameChange);
}

void TKnob::UpdatePositionLabel(int value) {
  if (label_) label_->setText(QString::number(value) + u' ' + caption_);
}

void TKnob::setVisible(bool visible) {
  // Only a change of the knob's own visibility reaches the label.
  if (label_ && visible == isHidden()) label_->setVisible(visible);
  QWidget::setVisible(visible);
}

bool TKnob::event(QEvent* event) {
  // The angle is right from the first drawing on, also for a knob whose range and position
  // were never assigned. Computed before Qt's own polishing, which may already bring a palette
  // change and so a drawing.
  if (event->type() == QEvent::Polish) {
    CalcAngleFactor();
    CalcAngle();
  }
  if (event->type() == QEvent::ParentChange) ParentColorChanged();
  return QWidget::event(event);
}

void TKnob::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) RedrawBorder();
  // Qt passes a parent's new colours down as a palette change.
  if (event->type() == QEvent::PaletteChange) ParentColorChanged();
  QWidget::changeEvent(event);
}

// The knob stays square: growing either side makes it as large as the larger side, shrinking
// one side while the other does not grow makes it as small as the smaller one. Side is stored
// only after the new size is set, so that the nested resize computes the same side.
void TKnob::resizeEvent(QResizeEvent* event) {
  const int w = width();
  const int h = height();
  int side = side_;
  if (h > side_ || w > side_) {
    side = std::max(w, h);
  } else if (h < side_ || w < side_) {
    side = std::min(w, h);
  }
  resize(side, side);
  side_ = side;
  radius_ = side / 2;
  QWidget::resizeEvent(event);
}

void TKnob::keyPressEvent(QKeyEvent* event) {
  platform::Guard([&] { KeyDown(event); });
  if (OnKeyPress && !event->text().isEmpty()) {
    platform::Guard([&] { OnKeyPress(this, event->text().front()); });
  }
}

void TKnob::KeyDown(QKeyEvent* event) {
  int key = event->key();
  if (OnKeyDown) OnKeyDown(this, key, event->modifiers());
  switch (key) {
    case Qt::Key_PageUp:
      SetPosition(Wrap32(std::int64_t{position_} + pageSize_));
      break;
    case Qt::Key_PageDown:
      SetPosition(Wrap32(std::int64_t{position_} - pageSize_));
      break;
    case Qt::Key_End:
      SetPosition(max_);
      break;
    case Qt::Key_Home:
      SetPosition(min_);
      break;
    case Qt::Key_Left:
    case Qt::Key_Down:
      SetPosition(Wrap32(std::int64_t{position_} - 1));
      break;
    case Qt::Key_Up:
    case Qt::Key_Right:
      SetPosition(Wrap32(std::int64_t{position_} + 1));
      break;
    default:
      // A key the handler swallowed stays here; any other gets Qt's handling (the context
      // menu key) and goes on to the parent, so that window-wide keys keep working.
      if (key != 0) QWidget::keyPressEvent(event);
  }
}

void TKnob::keyReleaseEvent(QKeyEvent* event) {
  platform::Guard([&] {
    int key = event->key();
    if (OnKeyUp) OnKeyUp(this, key, event->modifiers());
  });
}

void TKnob::focusInEvent(QFocusEvent*) {
  platform::Guard([this] {
    RedrawBorder();
    Notify(OnEnter, this);
  });
}

void TKnob::focusOutEvent(QFocusEvent*) {
  platform::Guard([this] {
    dragging_ = false;
    if (springLoaded_) SetPosition(0);
    RedrawBorder();
    Notify(OnExit, this);
  });
}

}  // namespace knob
