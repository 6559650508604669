#include "ui/FittingLabel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

namespace ui {
namespace {

// A font's size in its own unit: pixels when it was given in pixels, else points.
qreal SizeOf(const QFont& font) {
  return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
}

QFont Resized(QFont font, qreal size) {
  if (font.pixelSize() > 0) {
    font.setPixelSize(qMax(1, static_cast<int>(size)));
  } else {
    font.setPointSizeF(qMax(qreal(1), size));
  }
  return font;
}

}  // namespace

QFont TFittingLabel::ShownFont() const {
  const QRect room = contentsRect();
  const auto fits = [&](const QFont& font) {
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(text()) <= room.width() && metrics.height() <= room.height();
  };
  QFont shown = font();
  // Sizes do not scale text widths exactly (hinting), so the estimate from the overflow is
  // only where the search starts; it then goes down one unit at a time.
  if (!fits(shown)) {
    const QFontMetrics metrics(shown);
    const qreal ratio = qMin(qreal(room.width()) / qMax(1, metrics.horizontalAdvance(text())),
                             qreal(room.height()) / qMax(1, metrics.height()));
    shown = Resized(shown, SizeOf(shown) * ratio + 1);
    while (!fits(shown) && SizeOf(shown) > 1) shown = Resized(shown, SizeOf(shown) - 1);
  }
  return shown;
}

void TFittingLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawFrame(&painter);
  painter.setFont(ShownFont());
  style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(),
                        isEnabled(), text(), foregroundRole());
}

}  // namespace ui
