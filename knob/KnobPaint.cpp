// The knob's drawing: three layers (face, border, pointer) on a backing image. The layers are
// drawn into the image at once when something changes and Qt's paint cycle only shows the
// image, so that turning the knob costs two short lines instead of a whole repaint.

#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

#include "knob/Knob.h"
#include "knob/Rounding.h"

namespace knob {
namespace {

// The area to show again after a pointer line and its highlight, one unit right and below,
// were drawn or erased, whichever way the line runs. Built from the extremes, not from the two
// end points as corners: a rectangle normalised from corners given right-to-left or
// bottom-to-top loses an edge. One more pixel all round: at a fractional scale the image is
// shown at a fractional device offset, so a device pixel of the line can lie just outside the
// line's own logical pixels.
QRect PointerArea(QPoint inner, QPoint outer) {
  const QPoint topLeft(std::min(inner.x(), outer.x()), std::min(inner.y(), outer.y()));
  const QPoint bottomRight(std::max(inner.x(), outer.x()), std::max(inner.y(), outer.y()));
  return QRect(topLeft - QPoint(1, 1), bottomRight + QPoint(2, 2));
}

}  // namespace

// The button face, highlight and shadow colours and the default pointer colour are those of
// an active window whatever the window's state: the ring, not the palette group, shows focus
// and the disabled state.
QColor TKnob::SystemColor(QPalette::ColorRole role) const {
  return palette().color(QPalette::Active, role);
}

// Brings the backing image to the knob's size and pixel ratio; returns true when it had to
// make a new image, which is then painted whole on the parent's colour. Drawing needs the angle
// and the radius, so a knob drawn before it is first shown is polished and takes the resize
// that Qt holds back for hidden widgets first.
bool TKnob::FitSurface() {
  ensurePolished();
  if (testAttribute(Qt::WA_PendingResizeEvent)) {
    setAttribute(Qt::WA_PendingResizeEvent, false);
    QResizeEvent pending(size(), QSize());
    QCoreApplication::sendEvent(this, &pending);
  }
  if (!canvas_.Fit(size(), devicePixelRatioF())) return false;
  PaintOnParentColor();
  return true;
}

// The corners outside the disc show the colour of the parent's background.
void TKnob::PaintOnParentColor() {
  const QWidget* owner = parentWidget() ? parentWidget() : this;
  canvas_.SetBrushColor(owner->palette().brush(owner->backgroundRole()).color());
  canvas_.FillRect(rect());
  Paint();
}

void TKnob::ParentColorChanged() {
  if (!FitSurface()) PaintOnParentColor();
  update();
}

// The whole knob is drawn again, through the paint cycle.
void TKnob::Invalidate() {
  repaintPending_ = true;
  update();
}

void TKnob::paintEvent(QPaintEvent*) {
  FitSurface();
  if (repaintPending_) Paint();
  QPainter painter(this);
  painter.drawImage(QPoint(0, 0), canvas_.Image());
}

void TKnob::Paint() {
  repaintPending_ = false;
  DrawFace();
  DrawBorder();
  DrawPointer();
}

void TKnob::RedrawBorder() {
  FitSurface();
  DrawBorder();
  update();
}

void TKnob::RedrawPointer() {
  if (FitSurface()) update();
  update(DrawPointer());
}

// The face disc with its bevel: highlight on the upper-left half of the rim, shadow on the
// lower-right half.
void TKnob::DrawFace() {
  const int w = width();
  const int h = height();
  const QColor face = SystemColor(QPalette::Button);
  canvas_.SetPenColor(face);
  canvas_.SetBrushColor(face);
  canvas_.SetPenWidth(1);
  canvas_.Ellipse(2, 2, w - 2, h - 2);
  canvas_.SetPenWidth(2);
  canvas_.SetPenColor(SystemColor(QPalette::Light));
  canvas_.Arc(2, 2, w, h, w, 0, 0, h);
  canvas_.SetPenColor(SystemColor(QPalette::Dark));
  canvas_.Arc(1, 1, w - 1, h - 1, 0, h, w, 0);
}

// The outline ring: black while enabled, its upper-left half black only while focused, the
// rest in the shadow colour. The label follows the knob's enabled state here.
void TKnob::DrawBorder() {
  const int w = width();
  const int h = height();
  const QColor shadow = SystemColor(QPalette::Dark);
  canvas_.SetPenWidth(1);
  canvas_.SetBrushClear();
  canvas_.SetPenColor(isEnabled() ? QColor(Qt::black) : shadow);
  canvas_.Ellipse(0, 0, w, h);
  canvas_.SetPenColor(hasFocus() ? QColor(Qt::black) : shadow);
  canvas_.Arc(0, 0, w, h, w, 0, 0, h);
  if (label_) label_->setEnabled(isEnabled());
}

// Erases the pointer where it was last drawn by drawing it again in the face colour, then
// draws it at Angle: a line 6 units long on the radius, from Radius - 11 to Radius - 5 from the
// centre (Radius, Radius), with a highlight one unit right and below. Returns the area touched.
QRect TKnob::DrawPointer() {
  const QRect before = PointerArea(pointerInner_, pointerOuter_);
  const float radians = static_cast<float>(static_cast<long double>(angle_) * kPi * (1.0L / 180));
  const float cosA = static_cast<float>(std::cos(static_cast<long double>(radians)));
  const float sinA = static_cast<float>(std::sin(static_cast<long double>(radians)));
  const QPoint highlight(1, 1);

  canvas_.SetPenColor(SystemColor(QPalette::Button));
  canvas_.Line(pointerInner_ + highlight, pointerOuter_ + highlight);
  canvas_.Line(pointerInner_, pointerOuter_);

  const int r = radius_;
  const auto endPoint = [&](int length) {
    return QPoint(Wrap32(r + Round(static_cast<long double>(length) * cosA)),
                  Wrap32(r - Round(static_cast<long double>(length) * sinA)));
  };
  pointerInner_ = endPoint(r - 11);
  pointerOuter_ = endPoint(r - 5);

  canvas_.SetPenColor(SystemColor(QPalette::Light));
  canvas_.Line(pointerInner_ + highlight, pointerOuter_ + highlight);
  canvas_.SetPenColor(lineColor_);
  canvas_.Line(pointerInner_, pointerOuter_);
  return before.united(PointerArea(pointerInner_, pointerOuter_));
}

}  // namespace knob
