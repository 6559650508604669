#pragma once

#include <QColor>
#include <QWidget>

namespace ui {

// A round lamp: a circle filled with its brush colour, outlined in black.
class TShape : public QWidget {
  Q_OBJECT

 public:
  explicit TShape(QWidget* parent = nullptr);

  QColor BrushColor() const { return brushColor_; }
  void SetBrushColor(const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor brushColor_ = Qt::white;
};

}  // namespace ui
