#include "knob/KnobAccessible.h"

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <algorithm>

#include "knob/Knob.h"
#include "platform/ApplicationException.h"

namespace knob {
namespace {

class TKnobAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit TKnobAccessible(TKnob* knob) : QAccessibleWidget(knob, QAccessible::Dial) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  // The knob is named by its caption unless it was given an accessible name of its own.
  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value) return QString::number(Knob()->Position());
    if (kind == QAccessible::Name && Knob()->accessibleName().isEmpty()) return Knob()->Caption();
    return QAccessibleWidget::text(kind);
  }

  QVariant currentValue() const override { return Knob()->Position(); }
  // A value set by assistive technology is a user action: it is clamped and notified like a
  // key press, and a failing OnChange reaches the application's report.
  void setCurrentValue(const QVariant& value) override {
    platform::Guard([&] { Knob()->SetPosition(value.toInt()); });
  }
  // A reversed range still spans from its smaller to its larger end.
  QVariant minimumValue() const override { return std::min(Knob()->Min(), Knob()->Max()); }
  QVariant maximumValue() const override { return std::max(Knob()->Min(), Knob()->Max()); }
  QVariant minimumStepSize() const override { return 1; }

 private:
  TKnob* Knob() const { return static_cast<TKnob*>(widget()); }
};

QAccessibleInterface* CreateKnobAccessible(const QString& className, QObject* object) {
  if (className == QLatin1String(TKnob::staticMetaObject.className())) {
    return new TKnobAccessible(static_cast<TKnob*>(object));
  }
  return nullptr;
}

}  // namespace

void InstallKnobAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(&CreateKnobAccessible);
    return true;
  }();
  (void)installed;
}

}  // namespace knob
