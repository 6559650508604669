#pragma once

#include <QChar>
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "knob/Canvas.h"
#include "ui/Notify.h"

namespace knob {

using ui::Notify;
using ui::TNotifyEvent;

// Key notification. The handler may change Key or set it to 0 ("no key"); the knob then acts
// on the key as the handler left it.
using TKeyEvent = std::function<void(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)>;
using TKeyPressEvent = std::function<void(QObject* Sender, QChar Key)>;
using TMouseEvent = std::function<void(QObject* Sender, Qt::MouseButton Button,
                                       Qt::KeyboardModifiers Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(QObject* Sender, Qt::MouseButtons Buttons,
                                           Qt::KeyboardModifiers Shift, int X, int Y)>;

// A rotary knob showing an integer Position between Min and Max as a pointer on its sweep
// (knob/Sweep.h): Min at seven o'clock, Max at five o'clock, larger values clockwise over the
// top. Angles are whole degrees counter-clockwise from the direction pointing right.
// Max below Min gives a reversed range.
//
// Every assignment to Position, Min or Max (by code, keyboard, mouse or SpringLoaded) is
// clamped into the range, drawn at once, written to the position label and then notified
// through OnChange, also when it changed nothing. An exception from OnChange travels to whoever
// made the assignment; when that was the user, it reaches the application's report.
//
// The knob keeps itself square, draws into a backing image at the screen's pixel ratio and
// redraws only its pointer when the position changes. Each notch of the mouse wheel is one step,
// as an arrow key is.
class TKnob : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int Max READ Max WRITE SetMax)
  Q_PROPERTY(int Min READ Min WRITE SetMin)
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(QColor LineColor READ LineColor WRITE SetLineColor)
  Q_PROPERTY(int Position READ Position WRITE SetPosition)
  Q_PROPERTY(quint16 PageSize READ PageSize WRITE SetPageSize)
  Q_PROPERTY(QLabel* PositionLabel READ PositionLabel WRITE SetPositionLabel)
  Q_PROPERTY(bool SpringLoaded READ SpringLoaded WRITE SetSpringLoaded)

 public:
  explicit TKnob(QWidget* parent = nullptr);

  int Max() const { return max_; }
  void SetMax(int value);
  int Min() const { return min_; }
  void SetMin(int value);
  int Position() const { return position_; }
  void SetPosition(int value);
  // The step of Page Up and Page Down.
  quint16 PageSize() const { return pageSize_; }
  void SetPageSize(quint16 value) { pageSize_ = value; }
  // The pointer's colour. The face colour is refused: the pointer is erased with it.
  QColor LineColor() const { return lineColor_; }
  void SetLineColor(const QColor& value);
  // A spring-loaded knob returns to 0 (clamped) when written True, when the mouse lets go of
  // it and when it loses the focus.
  bool SpringLoaded() const { return springLoaded_; }
  void SetSpringLoaded(bool value);
  // A label the knob writes its value and Caption into; not owned. A label destroyed by its
  // owner detaches itself.
  QLabel* PositionLabel() const { return label_; }
  void SetPositionLabel(QLabel* label);
  QString Caption() const { return caption_; }
  void SetCaption(const QString& value);

  // The position whose pointer angle is nearest to `angle` in whole degrees; Min while the
  // range is a single value.
  int AngleToPosition(int angle) const;

  // The drawing and turning state, for inspection.
  // Degrees of pointer turn per unit of position; 0 until the knob is first shown or drawn.
  float AngleFactor() const { return angleFactor_; }
  int Angle() const { return angle_; }
  // The angle of the last mouse position over (or, while turning, around) the knob.
  int MouseAngle() const { return mouseAngle_; }
  bool Dragging() const { return dragging_; }
  int Side() const { return side_; }
  int Radius() const { return radius_; }
  // End points of the pointer line as last drawn, the inner one first.
  QPoint PointerInner() const { return pointerInner_; }
  QPoint PointerOuter() const { return pointerOuter_; }
  // The backing image that the painting shows; null until the knob is first drawn.
  const QImage& Surface() const { return canvas_.Image(); }

  void setVisible(bool visible) override;

  TNotifyEvent OnChange;
  TNotifyEvent OnClick;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;

 protected:
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  // Value model (Knob.cpp).
  void SetParams(int position, int min, int max);
  void CalcAngleFactor();
  void CalcAngle();
  void UpdatePositionLabel(int value);
  void KeyDown(QKeyEvent* event);

  // Mouse (KnobMouse.cpp).
  void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint at);
  void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, QPoint at);
  void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint at);
  void Wheel(int delta);

  // Drawing (KnobPaint.cpp).
  QColor SystemColor(QPalette::ColorRole role) const;
  bool FitSurface();
  void PaintOnParentColor();
  void ParentColorChanged();
  void Invalidate();
  void Paint();
  void DrawFace();
  void DrawBorder();
  QRect DrawPointer();
  void RedrawBorder();
  void RedrawPointer();

  int max_ = 127;
  int min_ = 0;
  int position_ = 0;
  quint16 pageSize_ = 10;
  QColor lineColor_;
  bool springLoaded_ = false;
  QPointer<QLabel> label_;
  QString caption_;

  int side_ = 0;
  int radius_ = 20;
  float angleFactor_ = 0;
  int angle_ = 0;
  int mouseAngle_ = 0;
  bool dragging_ = false;
  // A left press on the knob that its release may turn into OnClick.
  bool clickPending_ = false;
  // The part of a notch that a high-resolution wheel has turned but not yet made a step of,
  // in eighths of a degree as Qt counts them.
  int wheelRemainder_ = 0;
  QPoint pointerInner_;
  QPoint pointerOuter_;

  TCanvas canvas_;
  // The whole knob is to be drawn again at the next paint.
  bool repaintPending_ = false;
};

}  // namespace knob
