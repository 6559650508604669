#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace knob {

// Whether the pixel at `point` belongs to the elliptic region inscribed in the rectangle
// (x1, y1, x2, y2): exactly the pixels that TCanvas::Ellipse with those bounds covers at one
// device pixel per logical pixel.
bool InEllipse(int x1, int y1, int x2, int y2, QPoint point);

// A small drawing surface that keeps the conventions of the classic Windows graphics interface,
// which the knob's geometry is written for:
// - an ellipse given by (x1, y1, x2, y2) is inscribed in that rectangle, whose right and bottom
//   edges lie outside the figure; it is outlined with the pen and filled with the brush;
// - an arc runs counter-clockwise on the screen along such an ellipse, from the ray through its
//   start point to the ray through its end point (the points need not lie on the ellipse);
// - a line leaves out its end point.
// Coordinates are logical pixels; the image holds `ratio` device pixels per logical pixel, and
// figures are rasterised at device resolution without smoothing, so they stay sharp on dense
// screens and drawing a figure again in another colour covers exactly the same pixels.
class TCanvas {
 public:
  // Gives the image `size` logical pixels at `ratio`; returns true when it had to make a new
  // image, whose contents are then black.
  bool Fit(QSize size, qreal ratio);
  const QImage& Image() const { return image_; }

  void SetPenColor(const QColor& color) { penColor_ = color.rgb(); }
  void SetPenWidth(int width) { penWidth_ = width; }
  // Setting a colour also makes a clear brush solid.
  void SetBrushColor(const QColor& color);
  void SetBrushClear() { brushSolid_ = false; }

  // Fills the rectangle with the brush colour.
  void FillRect(const QRect& rect);
  void Ellipse(int x1, int y1, int x2, int y2);
  void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  // One logical pixel wide whatever the pen width: the knob draws no wider lines.
  void Line(QPoint from, QPoint to);

 private:
  struct TOutline;
  TOutline OutlineOf(int x1, int y1, int x2, int y2) const;
  int ToDevice(int logical) const;
  void FillDeviceSpan(int row, int first, int last, QRgb color);

  QImage image_;
  QSize size_;
  qreal ratio_ = 1;
  QRgb penColor_ = qRgb(0, 0, 0);
  int penWidth_ = 1;
  QRgb brushColor_ = qRgb(255, 255, 255);
  bool brushSolid_ = true;
};

}  // namespace knob
