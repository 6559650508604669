#include "ui/Button.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QToolTip>

#include "ui/ButtonAccessible.h"

namespace ui {

TButton::TButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
  InstallButtonAccessibility();
}

void TButton::SetChosen(bool chosen) {
  if (chosen_ == chosen) return;
  const bool wasChoice = chosen_.has_value();
  chosen_ = chosen;
  QAccessible::State changed;
  changed.checked = true;
  changed.checkable = !wasChoice;
  QAccessibleStateChangeEvent event(this, changed);
  QAccessible::updateAccessibility(&event);
}

QString TButton::ShownCaption() const {
  const QFontMetrics metrics = fontMetrics();
  const int room = CaptionWidth();
  if (metrics.horizontalAdvance(text()) <= room) return text();
  // Centred and clipped on both sides, a long caption would lose the start that names its
  // channel; the blanks in front of it would only push that start further out.
  return metrics.elidedText(text().trimmed(), Qt::ElideRight, room);
}

// The width the style leaves for the caption inside the button's frame.
int TButton::CaptionWidth() const {
  QStyleOptionButton option;
  initStyleOption(&option);
  return style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).width();
}

bool TButton::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && ShownCaption() != text()) {
    const auto* help = static_cast<QHelpEvent*>(event);
    QToolTip::showText(help->globalPos(), text().trimmed(), this);
    return true;
  }
  return QPushButton::event(event);
}

void TButton::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    if (!event->isAutoRepeat()) click();
    return;
  }
  QPushButton::keyPressEvent(event);
}

void TButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  option.text = ShownCaption();
  painter.drawControl(QStyle::CE_PushButton, option);
}

}  // namespace ui
