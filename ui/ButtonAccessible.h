#pragma once

#include <QAccessibleWidget>

class QAbstractButton;

namespace ui {

// What assistive technology reads of one of the panel's buttons: named by its caption as a
// person reads it (without the blanks that only move it on screen) unless given an accessible
// name of its own, and pressed through its press action as a click.
class TButtonAccessible : public QAccessibleWidget {
 public:
  TButtonAccessible(QAbstractButton* button, QAccessible::Role role);

  QString text(QAccessible::Text kind) const override;
  QStringList actionNames() const override;
  void doAction(const QString& name) override;

 protected:
  QAbstractButton* Button() const;
};

// Makes assistive technology read every Widget (exactly that class) through Accessible,
// which is made from a Widget*. Installs the factory once, however often it is called.
template <typename Widget, typename Accessible>
void InstallAccessible() {
  static const bool installed = [] {
    QAccessible::installFactory(
        [](const QString& className, QObject* object) -> QAccessibleInterface* {
          if (className != QLatin1String(Widget::staticMetaObject.className())) return nullptr;
          return new Accessible(static_cast<Widget*>(object));
        });
    return true;
  }();
  (void)installed;
}

// Makes assistive technology read every TButton so, with whether it is the chosen one where
// it stands for a choice. Safe to call any number of times.
void InstallButtonAccessibility();

}  // namespace ui
