#pragma once

#include <QFont>
#include <QLabel>

namespace ui {

// A one-line label that never cuts its text: a text whose ink would not fit the label in its
// own font is drawn in a smaller size of that font, the largest that fits. The label's font stays
// as set; only the drawing shrinks.
class TFittingLabel : public QLabel {
  Q_OBJECT

 public:
  explicit TFittingLabel(QWidget* parent = nullptr) : QLabel(parent) {}

  // The font the text is drawn in now.
  QFont ShownFont() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace ui
