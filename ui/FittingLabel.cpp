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

// Where the text's pixels lie, relative to the start of its baseline: the line's height and
// advance, widened to the ink of glyphs that reach past them. Accented capitals rise above the
// cap height, in some faces above the ascent, and stacked marks go higher still. Smoothing
// may tint one pixel beyond a glyph's box.
QRect TextBox(const QFont& font, const QString& text) {
  const QFontMetrics metrics(font);
  const QRect line(0, -metrics.ascent(), metrics.horizontalAdvance(text), metrics.height());
  return line.united(metrics.boundingRect(text).adjusted(-1, -1, 1, 1));
}

}  // namespace

QFont TFittingLabel::ShownFont() const {
  const QRect room = contentsRect();
  const auto fits = [&](const QFont& font) {
    const QSize box = TextBox(font, text()).size();
    return box.width() <= room.width() && box.height() <= room.height();
  };
  QFont shown = font();
  // Sizes do not scale text widths exactly (hinting), so the estimate from the overflow is
  // only where the search starts; it then goes down one unit at a time.
  if (!fits(shown)) {
    const QSize box = TextBox(shown, text()).size();
    const qreal ratio = qMin(qreal(room.width()) / qMax(1, box.width()),
                             qreal(room.height()) / qMax(1, box.height()));
    shown = Resized(shown, SizeOf(shown) * ratio + 1);
    while (!fits(shown) && SizeOf(shown) > 1) shown = Resized(shown, SizeOf(shown) - 1);
  }
  return shown;
}

// The text's box, not just its line, is aligned in the label, so that ink reaching past the
// line stays inside.
void TFittingLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawFrame(&painter);
  const QFont shown = ShownFont();
  const QRect box = TextBox(shown, text());
  const QRect placed =
      QStyle::alignedRect(layoutDirection(), alignment(), box.size(), contentsRect());
  painter.setFont(shown);
  painter.setPen(palette().color(foregroundRole()));
  painter.drawText(placed.topLeft() - box.topLeft(), text());
}

}  // namespace ui
