// Renders knobs at a few positions, unfocused, focused and disabled, into one PNG to look at:
//   knob_gallery OUTPUT.png
// Run with QT_QPA_PLATFORM=offscreen; QT_SCALE_FACTOR=2 renders at twice the pixel density.

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <cstdio>
#include <vector>

#include "knob/Knob.h"

namespace {

constexpr int kPositions[] = {0, 5, 10, 15, 19};
constexpr int kCell = 120;

knob::TKnob* AddKnob(QWidget* window, int column, int row, int position) {
  auto* knob = new knob::TKnob(window);
  knob->setGeometry(10 + column * kCell, 10 + row * kCell, 89, 89);
  knob->SetMax(19);
  knob->SetPosition(position);
  auto* label = new QLabel(window);
  label->setGeometry(10 + column * kCell, 100 + row * kCell, 110, 16);
  knob->SetCaption(row == 0 ? "plain" : row == 1 ? "focused" : "disabled");
  knob->SetPositionLabel(label);
  return knob;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: knob_gallery OUTPUT.png\n");
    return 2;
  }
  QWidget window;
  window.resize(10 + 6 * kCell + 40, 10 + 3 * kCell);
  std::vector<knob::TKnob*> focused;
  for (int column = 0; column < 5; ++column) {
    AddKnob(&window, column, 0, kPositions[column]);
    focused.push_back(AddKnob(&window, column, 1, kPositions[column]));
    AddKnob(&window, column, 2, kPositions[column])->setEnabled(false);
  }
  auto* large = new knob::TKnob(&window);
  large->setGeometry(10 + 5 * kCell, 10, 130, 130);
  large->SetMax(9);
  large->SetPosition(3);
  large->SetLineColor(Qt::red);

  window.show();
  if (!QTest::qWaitForWindowActive(&window)) {
    std::fprintf(stderr, "the window did not become active\n");
    return 1;
  }
  window.setFocus();
  QPixmap shot = window.grab();
  QPainter painter(&shot);
  // Only one knob can hold the focus: each focused one is grabbed on its own.
  for (knob::TKnob* knob : focused) {
    knob->setFocus(Qt::TabFocusReason);
    painter.drawPixmap(knob->geometry().topLeft(), knob->grab());
  }
  painter.end();
  return shot.save(argv[1]) ? 0 : 1;
}
