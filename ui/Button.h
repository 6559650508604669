#pragma once

#include <QPushButton>

namespace ui {

// A push button that Enter clicks as well as Space while it has the focus, as users of the
// panel's first platform expect of every button, not only of a dialog's default one.
class TButton : public QPushButton {
  Q_OBJECT

 public:
  TButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace ui
