#include "knob/Canvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace knob {
namespace {

constexpr double kFullTurn = 2 * std::numbers::pi;

// A run of pixels in one row, first to last inclusive; empty when first > last.
struct TSpan {
  int first = 1;
  int last = 0;
  bool Empty() const { return first > last; }
};

// The pixels of `row` whose centres lie inside the ellipse with centre (cx, cy) and semi-axes
// a and b.
TSpan RowSpan(double cx, double cy, double a, double b, int row) {
  if (a <= 0 || b <= 0) return {};
  const double dy = (row + 0.5 - cy) / b;
  const double rest = 1 - dy * dy;
  if (rest < 0) return {};
  const double half = a * std::sqrt(rest);
  return {static_cast<int>(std::ceil(cx - half - 0.5)),
          static_cast<int>(std::floor(cx + half - 0.5))};
}

// Direction of the ray from (cx, cy) through (x, y) on the screen (y grows downwards), in
// radians counter-clockwise from the direction pointing right.
double Direction(double cx, double cy, double x, double y) {
  return std::atan2(cy - y, x - cx);
}

// The counter-clockwise turn from one direction to another, in [0, 2π).
double Turn(double from, double to) {
  const double turn = std::fmod(to - from, kFullTurn);
  return turn < 0 ? turn + kFullTurn : turn;
}

}  // namespace

bool InEllipse(int x1, int y1, int x2, int y2, QPoint point) {
  const TSpan span =
      RowSpan((x1 + x2) / 2.0, (y1 + y2) / 2.0, (x2 - x1) / 2.0, (y2 - y1) / 2.0, point.y());
  return point.x() >= span.first && point.x() <= span.last;
}

// An ellipse's pen ring in device pixels: the pixels inside the outer ellipse and not inside
// the inner one. A pen one unit wide lies just inside the bounding rectangle; wider pens
// straddle the figure's edge.
struct TCanvas::TOutline {
  double cx, cy;
  double outerA, outerB;
  double innerA, innerB;
  int firstRow, lastRow;

  // The pen pixels of a row to the left and to the right of the inside, and the inside.
  struct TRow {
    TSpan left, right, inside;
  };
  TRow Row(int row) const {
    const TSpan outer = RowSpan(cx, cy, outerA, outerB, row);
    const TSpan inner = RowSpan(cx, cy, innerA, innerB, row);
    if (outer.Empty() || inner.Empty()) return {outer, {}, {}};
    return {{outer.first, inner.first - 1}, {inner.last + 1, outer.last}, inner};
  }
};

TCanvas::TOutline TCanvas::OutlineOf(int x1, int y1, int x2, int y2) const {
  const double pen = penWidth_ * ratio_;
  const double grow = (pen - ratio_) / 2;
  TOutline outline;
  outline.cx = (x1 + x2) * ratio_ / 2;
  outline.cy = (y1 + y2) * ratio_ / 2;
  outline.outerA = (x2 - x1) * ratio_ / 2 + grow;
  outline.outerB = (y2 - y1) * ratio_ / 2 + grow;
  outline.innerA = outline.outerA - pen;
  outline.innerB = outline.outerB - pen;
  outline.firstRow = std::max(0, static_cast<int>(std::floor(outline.cy - outline.outerB)));
  outline.lastRow =
      std::min(image_.height() - 1, static_cast<int>(std::ceil(outline.cy + outline.outerB)));
  return outline;
}

bool TCanvas::Fit(QSize size, qreal ratio) {
  if (size == size_ && ratio == ratio_) return false;
  size_ = size;
  ratio_ = ratio;
  image_ = QImage(QSize(ToDevice(size.width()), ToDevice(size.height())), QImage::Format_RGB32);
  image_.fill(Qt::black);
  image_.setDevicePixelRatio(ratio);
  return true;
}

void TCanvas::SetBrushColor(const QColor& color) {
  brushColor_ = color.rgb();
  brushSolid_ = true;
}

int TCanvas::ToDevice(int logical) const {
  return qRound(logical * ratio_);
}

void TCanvas::FillDeviceSpan(int row, int first, int last, QRgb color) {
  if (row < 0 || row >= image_.height()) return;
  first = std::max(first, 0);
  last = std::min(last, image_.width() - 1);
  if (first > last) return;
  QRgb* line = reinterpret_cast<QRgb*>(image_.scanLine(row));
  std::fill(line + first, line + last + 1, color);
}

void TCanvas::FillRect(const QRect& rect) {
  if (!brushSolid_) return;
  const int first = ToDevice(rect.left());
  const int last = ToDevice(rect.right() + 1) - 1;
  for (int row = ToDevice(rect.top()); row < ToDevice(rect.bottom() + 1); ++row) {
    FillDeviceSpan(row, first, last, brushColor_);
  }
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  const TOutline outline = OutlineOf(x1, y1, x2, y2);
  for (int row = outline.firstRow; row <= outline.lastRow; ++row) {
    const TOutline::TRow spans = outline.Row(row);
    FillDeviceSpan(row, spans.left.first, spans.left.last, penColor_);
    FillDeviceSpan(row, spans.right.first, spans.right.last, penColor_);
    if (brushSolid_) FillDeviceSpan(row, spans.inside.first, spans.inside.last, brushColor_);
  }
}

void TCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  const TOutline outline = OutlineOf(x1, y1, x2, y2);
  const double cx = (x1 + x2) / 2.0;
  const double cy = (y1 + y2) / 2.0;
  const double start = Direction(cx, cy, x3, y3);
  double sweep = Turn(start, Direction(cx, cy, x4, y4));
  if (sweep == 0) sweep = kFullTurn;  // both rays alike: the whole ellipse
  const auto plotInSweep = [&](int row, TSpan span) {
    for (int column = span.first; column <= span.last; ++column) {
      const double direction = Direction(outline.cx, outline.cy, column + 0.5, row + 0.5);
      if (Turn(start, direction) <= sweep) FillDeviceSpan(row, column, column, penColor_);
    }
  };
  for (int row = outline.firstRow; row <= outline.lastRow; ++row) {
    const TOutline::TRow spans = outline.Row(row);
    plotInSweep(row, spans.left);
    plotInSweep(row, spans.right);
  }
}

void TCanvas::Line(QPoint from, QPoint to) {
  // Bresenham's walk, stopping before the end point.
  const int dx = std::abs(to.x() - from.x());
  const int dy = -std::abs(to.y() - from.y());
  const int stepX = from.x() < to.x() ? 1 : -1;
  const int stepY = from.y() < to.y() ? 1 : -1;
  int error = dx + dy;
  QPoint at = from;
  while (at != to) {
    for (int row = ToDevice(at.y()); row < ToDevice(at.y() + 1); ++row) {
      FillDeviceSpan(row, ToDevice(at.x()), ToDevice(at.x() + 1) - 1, penColor_);
    }
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      at.rx() += stepX;
    }
    if (twice <= dx) {
      error += dx;
      at.ry() += stepY;
    }
  }
}

}  // namespace knob
