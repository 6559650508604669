// Start-up step 2 and the first shut-down step: the window's place and size and the chosen
// port, kept from one run to the next.
#include <QGuiApplication>
#include <QMoveEvent>
#include <QScreen>
#include <algorithm>

#include "app/Form1.h"
#include "app/SettingsKey.h"
#include "app/WindowSize.h"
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
// reached. The frame that the window system adds counts as far as it is known before the
// window is shown: the native window is made on that screen first, and platforms that know
// the frame by then tell it.
void TForm1::PlaceOnScreen(const TWindowBounds& bounds) {
  QScreen* screen = ScreenUnder(bounds);
  const QRect area = screen->availableGeometry();
  const auto place = [this](const TWindowBounds& frame, QSize frameSize) {
    move(static_cast<int>(frame.left), static_cast<int>(frame.top));
    resize(static_cast<int>(frame.width) - frameSize.width(),
           static_cast<int>(frame.height) - frameSize.height());
  };
  setScreen(screen);
  place(FittedInto(bounds, area), QSize());
  winId();
  const QSize frame = frameGeometry().size() - size();
  const TWindowBounds outer{bounds.left, bounds.top, bounds.width + frame.width(),
                            bounds.height + frame.height()};
  place(FittedInto(outer, area), frame);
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
// the client area lies in the frame that the normal bounds are saved with.
void TForm1::moveEvent(QMoveEvent* event) {
  if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
    normalFrameOffset_ = geometry().topLeft() - pos();
  }
  QWidget::moveEvent(event);
}
