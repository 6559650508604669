/*
 * Answers assistive technology from the live button, with its trimmed caption as the name and its
 * down and chosen state, and turns the press action into click() so that the button's own handlers
 * run.
 */
#include "ui/ButtonAccessible.h"

#include <QAbstractButton>

#include "ui/Button.h"

namespace ui {

TButtonAccessible::TButtonAccessible(QAbstractButton* button, QAccessible::Role role)
    : QAccessibleWidget(button, role) {}

QString TButtonAccessible::text(QAccessible::Text kind) const {
  if (kind == QAccessible::Name && Button()->accessibleName().isEmpty()) {
    return Button()->text().trimmed();
  }
  return QAccessibleWidget::text(kind);
}

QStringList TButtonAccessible::actionNames() const {
  return QStringList(pressAction()) + QAccessibleWidget::actionNames();
}

void TButtonAccessible::doAction(const QString& name) {
  if (name == pressAction()) {
    Button()->click();
    return;
  }
  QAccessibleWidget::doAction(name);
}

// The constructor accepts only a QAbstractButton, so the cast holds.
QAbstractButton* TButtonAccessible::Button() const {
  return static_cast<QAbstractButton*>(widget());
}

namespace {

class TPushButtonAccessible : public TButtonAccessible {
 public:
  explicit TPushButtonAccessible(TButton* button)
      : TButtonAccessible(button, QAccessible::Button) {}

  QAccessible::State state() const override {
    QAccessible::State state = TButtonAccessible::state();
    state.pressed = Button()->isDown();
    // Tests whether a choice was ever set, not its value: a stored false still reads as checkable
    // but unchecked.
    if (const auto chosen = static_cast<TButton*>(Button())->Chosen()) {
      state.checkable = true;
      state.checked = *chosen;
    }
    return state;
  }
};

}  // namespace

void InstallButtonAccessibility() {
  InstallAccessible<TButton, TPushButtonAccessible>();
}

}  // namespace ui
