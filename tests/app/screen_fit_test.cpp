// Restored bounds on screens that cannot hold them: a small screen at scale 2, windows stored
// huge or off every screen, and a second screen beside the first.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryFile>

#include "core/MainThreadRequests.h"
#include "tests/app/PanelFixture.h"
#include "ui/ExceptionReport.h"

namespace {

// Everything at scale 2, as a desktop set to 200 % gives it. The primary screen (the first by
// name) has 1280 by 1024 device pixels; to its right is one of 2048 by 1536. Qt keeps each
// screen's origin in device pixels and halves its size, so the second screen's area is
// (1280, 0) to (2304, 768) in the window's coordinates.
constexpr const char* kScreens = R"({
  "screens": [
    {"name": "primary", "x": 0, "y": 0, "width": 1280, "height": 1024},
    {"name": "second", "x": 1280, "y": 0, "width": 2048, "height": 1536}
  ]
})";

QScreen* Screen(const char* name) {
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen->name() == name) return screen;
  }
  ADD_FAILURE() << "no screen " << name;
  return QGuiApplication::primaryScreen();
}

// Whether a control lies wholly on the screen's available area, as a user needs to reach it.
bool Reachable(const QWidget* control, const QScreen* screen) {
  const QRect onScreen(control->mapToGlobal(QPoint(0, 0)), control->size());
  return screen->availableGeometry().contains(onScreen);
}

TEST_F(PanelTest, RestoredBoundsAreFittedOntoTheScreenTheyOverlapMost) {
  const struct {
    const char* stored;
    const char* screen;
    QRect frame;  // expected, as the window system places it
  } cases[] = {
      // The designed 522 x 512 does not fit with its frame (one unit all round) at scale 2 on
      // 1280 x 1024.
      {"", "primary", {116, 0, 524, 512}},
      {"Left=3000\nTop=1500\n", "primary", {116, 0, 524, 512}},
      {"Left=-3000\nTop=-1500\n", "primary", {0, 0, 524, 512}},
      // Huge bounds overlap the larger screen most and are cut down to it.
      {"Width=2147483647\nHeight=2147483647\n", "second", {1280, 0, 1024, 768}},
      // A window that fits where it was stays there, on the second screen too.
      {"Left=1300\nTop=100\nWidth=600\nHeight=600\n", "second", {1300, 100, 602, 602}},
      {"Left=2000\nTop=600\n", "second", {1780, 254, 524, 514}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    StoreFormular(c.stored);
    PutLabelFile("[frekvence]\n");
    TForm1& panel = Start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    EXPECT_EQ(panel.frameGeometry(), c.frame);
    EXPECT_EQ(panel.screen(), Screen(c.screen));
    for (const QWidget* control :
         std::initializer_list<const QWidget*>{panel.MUpBt, panel.VelkorL}) {
      EXPECT_TRUE(Reachable(control, Screen(c.screen))) << control->objectName().toStdString();
    }
    Stop();
  }
}

}  // namespace

int main(int argc, char** argv) {
  // In the working folder and named relative to it: the platform's arguments are separated by
  // colons, so the path must not hold a drive letter's.
  QTemporaryFile screens("screens-XXXXXX.json");
  if (!screens.open() || screens.write(kScreens) < 0) return 1;
  screens.flush();
  const QString path = QDir::current().relativeFilePath(screens.fileName());
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + path.toLocal8Bit());
  qputenv("QT_SCALE_FACTOR", "2");
  QApplication app(argc, argv);
  core::ServeMainThreadRequests(ui::ShowException);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
