// The window's icon is the picture rendered from the program's one icon source.
#include <QImage>

#include "app/Icon.h"
#include "tests/app/PanelFixture.h"

namespace {

// Compared premultiplied, as a pixmap holds them: the edges' partly transparent pixels do not
// survive the way back unchanged.
QImage Rendered(int size) {
  return QImage(QString(ORVENTO_ICON_FOLDER "/%1.png").arg(size))
      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage Shown(const QIcon& icon, int size) {
  return icon.pixmap(QSize(size, size))
      .toImage()
      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

TEST_F(PanelTest, TheWindowShowsTheRenderedIconInEverySize) {
  const QIcon icon = Start().windowIcon();
  for (const int size : {16, 32, 48, 64, 128, 256}) {
    const QImage rendered = Rendered(size);
    ASSERT_EQ(rendered.size(), QSize(size, size)) << "the picture rendered at build time";
    EXPECT_TRUE(Shown(icon, size) == rendered) << size;
  }
}

TEST(PanelIcon, IsThePanelsPicture) {
  const QImage picture = Shown(PanelIcon(), 256);
  // At 256 pixels each of the picture's 16 units is 16 pixels wide.
  const struct {
    const char* part;
    int x, y;
    QRgb colour;
  } spots[] = {
      {"case", 8, 128, qRgb(0x40, 0x40, 0x40)},
      {"display", 40, 40, qRgb(0, 0, 0)},
      {"frequency bar", 128, 76, qRgb(0xFF, 0xFF, 0)},
      {"plate", 80, 184, qRgb(0xC0, 0xC0, 0xC0)},
      {"lamp", 184, 184, qRgb(0xFF, 0, 0)},
  };
  for (const auto& spot : spots) {
    EXPECT_EQ(picture.pixel(spot.x, spot.y), spot.colour) << spot.part;
  }
  EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0) << "rounded corners";
}

}  // namespace
