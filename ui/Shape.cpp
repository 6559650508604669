/*
 * Draws a filled circle centred in the widget; setting a new colour only schedules a repaint,
 * which reads the stored colour.
 */
#include "ui/Shape.h"

#include <QPainter>
#include <algorithm>

namespace ui {

TShape::TShape(QWidget* parent) : QWidget(parent) {}

void TShape::SetBrushColor(const QColor& color) {
  if (color == brushColor_) return;
  brushColor_ = color;
  update();
}

void TShape::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const int diameter = std::min(width(), height()) - 1;
  const QRectF circle((width() - diameter) / 2.0, (height() - diameter) / 2.0, diameter, diameter);
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(brushColor_);
  // Half the outline's width falls outside the path, so the inset keeps it within the square: a
  // 21x11 widget gives diameter 10, path 9.
  painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
}

}  // namespace ui
