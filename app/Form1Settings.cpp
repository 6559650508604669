// Start-up step 2 and the first shut-down step: the window's place and size and the chosen
// port, kept from one run to the next.
#include <QGuiApplication>
#include <QMoveEvent>
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "app/Form1.h"
#include "app/WindowSize.h"
#include "app/station/SettingsKey.h"
#include "platform/SettingsStore.h"
#include "ui/RadioGroup.h"

// Window bounds: the frame's position and the window's own size, as stored. Wide enough for
// any stored 32-bit values, so that no sum of them overflows.
struct TWindowBounds {
  qint64 left, top, width, height;
};

namespace {

constexpr const char* kSection = "Formular";

qint64 Overlap(qint64 start, qint64 length, qint64 otherStart, qint64 otherLength) {
  return std::max<qint64>(
      0, std::min(start + length, otherStart + otherLength) - std::max(start, otherStart));
}

// The screen that the frame overlaps most; the primary one when it overlaps none.
QScreen* ScreenUnder(const TWindowBounds& frame) {
  QScreen* under = QGuiApplication::primaryScreen();
  qint64 largest = 0;
  for (QScreen* screen : QGuiApplication::screens()) {
    const QRect area = screen->geometry();
    const qint64 overlap = Overlap(frame.left, frame.width, area.left(), area.width()) *
                           Overlap(frame.top, frame.height, area.top(), area.height());
    if (overlap > largest) {
      largest = overlap;
      under = screen;
    }
  }
  return under;
}

// The frame made no larger than the area and moved into it.
TWindowBounds FittedInto(TWindowBounds frame, const QRect& area) {
  frame.width = std::min<qint64>(frame.width, area.width());
  frame.height = std::min<qint64>(frame.height, area.height());
  frame.left =
      std::clamp<qint64>(frame.left, area.left(), area.left() + area.width() - frame.width);
  frame.top = std::clamp<qint64>(frame.top, area.top(), area.top() + area.height() - frame.height);
  return frame;
}

}  // namespace

void TForm1::RestoreSettings(bool secondBank) {
  const auto store = platform::OpenSettingsStore(kSettingsKey);
  TWindowBounds bounds{x(), y(), width(), height()};
  try {
    ReadBounds(*store, secondBank, bounds);
  } catch (...) {
    // A value that cannot be read ends start-up; those read before it still take effect.
    PlaceOnScreen(bounds);
    throw;
  }
  PlaceOnScreen(bounds);
  PortyRG->SetItemIndex(store->ReadInteger(kSection, "port", 0));
}

// Reads the stored bounds one after the other into bounds, each kept to its minimum.
void TForm1::ReadBounds(platform::TSettingsStore& store, bool secondBank,
                        TWindowBounds& bounds) const {
  bounds.top = store.ReadInteger(kSection, "Top", bounds.top);
  bounds.left = store.ReadInteger(kSection, "Left", bounds.left);
  const int minWidth = secondBank ? kDesignedSize.width() : kOneBankMinWidth;
  bounds.width = std::max<qint64>(store.ReadInteger(kSection, "Width", bounds.width), minWidth);
  bounds.height = std::max<qint64>(store.ReadInteger(kSection, "Height", bounds.height),
                                   kDesignedSize.height());
}

// Stored bounds may come from another screen arrangement, another scale or a hand-edited
// file: the window goes onto the available area of the screen it overlaps most (the primary
// screen when it overlaps none), no larger than that area, so that every control can be
// reached. The frame that the window system adds is fitted in as well once it is known, as
// the window is first shown.
void TForm1::PlaceOnScreen(const TWindowBounds& bounds) {
  QScreen* screen = ScreenUnder(bounds);
  const TWindowBounds fitted = FittedInto(bounds, screen->availableGeometry());
  setScreen(screen);
  move(static_cast<int>(fitted.left), static_cast<int>(fitted.top));
  resize(static_cast<int>(fitted.width), static_cast<int>(fitted.height));
}

// The frame is known once the native window is made. Start-up does not make it early for
// that: a process's first native window can take half a second to make (under wine, say), and
// the receiver would wait for it. It is made as the window is first shown, before it appears,
// and the window, fitted without its frame, is fitted with it. Fitting fitted bounds again
// gives what fitting the stored bounds with the frame would have.
void TForm1::FitFrameOnScreen() {
  const QWindow* window = windowHandle();
  const QRect frame = window->frameGeometry();
  const TWindowBounds fitted = FittedInto({frame.x(), frame.y(), frame.width(), frame.height()},
                                          screen()->availableGeometry());
  const QRect fittedFrame(static_cast<int>(fitted.left), static_cast<int>(fitted.top),
                          static_cast<int>(fitted.width), static_cast<int>(fitted.height));
  if (fittedFrame != frame) setGeometry(fittedFrame.marginsRemoved(window->frameMargins()));
}

// The bounds the window has, or returns to, in its normal state: a maximised, full-screen or
// minimised window keeps the size the user gave it, not the screen's. Only the bounds are kept,
// not the state: the controls keep their designed size, so a maximised panel shows nothing more.
void TForm1::SaveSettings() {
  const QRect normal = normalGeometry();
  const QPoint frame = normal.topLeft() - normalFrameOffset_.value_or(geometry().topLeft() - pos());
  const auto store = platform::OpenSettingsStore(kSettingsKey);
  store->WriteInteger(kSection, "Top", frame.y());
  store->WriteInteger(kSection, "Left", frame.x());
  store->WriteInteger(kSection, "Width", normal.width());
  store->WriteInteger(kSection, "Height", normal.height());
  store->WriteInteger(kSection, "port", PortyRG->ItemIndex());
}

// A change of the frame moves the client area, so every move in the normal state tells where
// the client area lies in the frame that the normal bounds are saved with. The native window
// knows it first: the window's first move comes as it is shown, before the widget has taken
// the frame in.
void TForm1::moveEvent(QMoveEvent* event) {
  const QWindow* window = windowHandle();
  if (window &&
      !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
    const QMargins frame = window->frameMargins();
    normalFrameOffset_ = QPoint(frame.left(), frame.top());
  }
  QWidget::moveEvent(event);
}
