#include "app/Icon.h"

#include <QPainter>
#include <QPixmap>

namespace {

QPixmap IconPicture(int side) {
  QPixmap picture(side, side);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal unit = side / 16.0;
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x40, 0x40, 0x40));
  painter.drawRoundedRect(QRectF(0, 0, side, side), 2 * unit, 2 * unit);
  painter.setBrush(Qt::black);
  painter.drawRect(QRectF(2 * unit, 2 * unit, 12 * unit, 5 * unit));
  painter.setBrush(Qt::yellow);
  painter.drawRect(QRectF(3 * unit, 4 * unit, 10 * unit, 1.5 * unit));
  painter.setBrush(QColor(0xFF, 0x00, 0x00));
  painter.drawEllipse(QRectF(9 * unit, 9 * unit, 5 * unit, 5 * unit));
  painter.setBrush(QColor(0xC0, 0xC0, 0xC0));
  painter.drawRect(QRectF(2 * unit, 10 * unit, 6 * unit, 3 * unit));
  return picture;
}

}  // namespace

QIcon PanelIcon() {
  QIcon icon;
  icon.addPixmap(IconPicture(16));
  icon.addPixmap(IconPicture(32));
  return icon;
}
