// What a change of position costs against a whole repaint of the same knob. A position change
// draws only the pointer (erase and draw: two short lines each) and shows the pixels it
// touched; the whole repaint, which a new LineColor asks for, draws face, ring and pointer and
// shows the whole knob. Both are shown through Qt's paint cycle on the offscreen platform: the
// update request they post is delivered at once (sendPostedEvents), so the figures hold the
// drawing, the paint event and the copy to the window, but not the event loop's wait for input.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QWidget>

#include "knob/Knob.h"

namespace {

// Counts the paint events a widget receives.
class TPaintCounter : public QObject {
 public:
  explicit TPaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  long count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
};

// A shown knob of the given side with the dial's range 0..19, painted once.
class TShownKnob {
 public:
  explicit TShownKnob(int side) : knob(new knob::TKnob(&window)) {
    window.resize(side + 20, side + 20);
    knob->setGeometry(10, 10, side, side);
    knob->SetMax(19);
    window.show();
    QCoreApplication::processEvents();
  }

  QWidget window;
  knob::TKnob* knob;
};

// Each change must reach the screen through exactly one paint event.
void ReportPaints(benchmark::State& state, const TPaintCounter& paints) {
  state.counters["paints_per_change"] =
      benchmark::Counter(static_cast<double>(paints.count), benchmark::Counter::kAvgIterations);
}

void BM_PositionChange(benchmark::State& state) {
  TShownKnob shown(static_cast<int>(state.range(0)));
  TPaintCounter paints(shown.knob);
  int position = 0;
  for (auto _ : state) {
    position = (position + 7) % 20;
    shown.knob->SetPosition(position);
    QCoreApplication::sendPostedEvents();
  }
  ReportPaints(state, paints);
}

void BM_FullRepaint(benchmark::State& state) {
  TShownKnob shown(static_cast<int>(state.range(0)));
  TPaintCounter paints(shown.knob);
  const QColor colours[] = {QColor(Qt::red), QColor(Qt::blue)};
  int turn = 0;
  for (auto _ : state) {
    shown.knob->SetLineColor(colours[turn ^= 1]);
    QCoreApplication::sendPostedEvents();
  }
  ReportPaints(state, paints);
}

// The knob's sizes in the panel: 89 in the two-bank layout, 130 in the one-bank one.
BENCHMARK(BM_PositionChange)->Arg(89)->Arg(130)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullRepaint)->Arg(89)->Arg(130)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
