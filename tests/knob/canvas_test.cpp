/*
 * Draws figures on an in-memory canvas and reads the image back pixel by pixel, so the exact
 * pixels of each shape are pinned down. Most tests start from a white canvas with a black pen,
 * collect every pixel that is no longer white and compare that set, its bounds or its size with
 * the expected figure. Figures are given in logical coordinates while the image is read in device
 * pixels; the two differ as soon as the ratio is not 1.
 */
#include "knob/Canvas.h"

#include <gtest/gtest.h>

#include <QImage>
#include <set>
#include <utility>

namespace {

using knob::TCanvas;

const QColor kPaper(Qt::white);
const QColor kInk(Qt::black);

// A canvas of the given logical size filled with paper and inking with a black pen.
TCanvas PaperCanvas(QSize size, qreal ratio = 1) {
  TCanvas canvas;
  // Fit comes first because it creates the image that FillRect paints. The brush stays
  // paper-coloured afterwards, so an ellipse drawn on this canvas has a white inside and only its
  // outline counts as inked.
  canvas.Fit(size, ratio);
  canvas.SetBrushColor(kPaper);
  canvas.FillRect(QRect(QPoint(0, 0), size));
  canvas.SetPenColor(kInk);
  return canvas;
}

// The device pixels that are not paper.
std::set<std::pair<int, int>> Inked(const QImage& image) {
  std::set<std::pair<int, int>> pixels;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // Anything but pure paper counts, so a blended edge pixel would show up as ink too.
      if (image.pixelColor(x, y) != kPaper) pixels.insert({x, y});
    }
  }
  return pixels;
}

QRect Bounds(const std::set<std::pair<int, int>>& pixels) {
  // A default QRect is null, and uniting it with a pixel gives just that pixel, so no special
  // first step is needed. An empty set gives a null rectangle.
  QRect bounds;
  for (const auto& [x, y] : pixels) bounds |= QRect(x, y, 1, 1);
  return bounds;
}

TEST(Canvas, FitMakesANewImageOnlyForANewSizeOrRatio) {
  TCanvas canvas;
  EXPECT_TRUE(canvas.Fit({10, 20}, 1));
  EXPECT_FALSE(canvas.Fit({10, 20}, 1));
  // The logical size is unchanged, but ratio 2 needs 20 by 40 device pixels, so a new image is
  // due.
  EXPECT_TRUE(canvas.Fit({10, 20}, 2));
  EXPECT_EQ(canvas.Image().size(), QSize(20, 40));
  EXPECT_EQ(canvas.Image().devicePixelRatio(), 2.0);
  EXPECT_TRUE(canvas.Fit({11, 20}, 2));
}

TEST(Canvas, AnEllipseStaysInsideItsRectangleWithoutTheRightAndBottomEdges) {
  const QRect rects[] = {{2, 3, 10, 6}, {0, 0, 89, 89}, {1, 1, 88, 88}, {5, 0, 1, 1}};
  for (const QRect& r : rects) {
    TCanvas canvas = PaperCanvas({100, 100});
    // QRect::right() is left + width - 1, so adding 1 gives the exclusive edge that Ellipse takes.
    // {2, 3, 10, 6} is passed as 2, 3, 12, 9 and must ink columns 2 to 11 and rows 3 to 8.
    canvas.Ellipse(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
    EXPECT_EQ(Bounds(Inked(canvas.Image())), r) << r.x() << "," << r.y() << " " << r.width();
  }
}

TEST(Canvas, TheEllipticRegionHoldsExactlyTheEllipsesPixels) {
  const QRect rects[] = {{0, 0, 89, 89}, {0, 0, 130, 130}, {0, 0, 40, 40}, {3, 7, 21, 12}};
  for (const QRect& r : rects) {
    TCanvas canvas = PaperCanvas({140, 140});
    // With an ink brush the inside and the outline have one colour, so ink marks the whole figure.
    // With the paper brush the inside would look like background.
    canvas.SetBrushColor(kInk);
    canvas.Ellipse(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
    const QImage& image = canvas.Image();
    for (int y = 0; y < 140; ++y) {
      for (int x = 0; x < 140; ++x) {
        // InEllipse must agree with the drawing in both directions, for pixels inside and outside.
        // ASSERT stops at the first mismatch, as one wrong shape could otherwise report thousands
        // of pixels.
        ASSERT_EQ(knob::InEllipse(r.left(), r.top(), r.right() + 1, r.bottom() + 1, {x, y}),
                  image.pixelColor(x, y) == kInk)
            << x << "," << y << " in " << r.width() << "x" << r.height();
      }
    }
  }
}

TEST(Canvas, AnOutlinedEllipseIsFilledWithTheBrushInsideThePen) {
  TCanvas canvas = PaperCanvas({20, 20});
  canvas.SetBrushColor(Qt::red);
  canvas.Ellipse(0, 0, 20, 20);
  EXPECT_EQ(canvas.Image().pixelColor(10, 0), kInk);
  EXPECT_EQ(canvas.Image().pixelColor(10, 1), QColor(Qt::red));
  EXPECT_EQ(canvas.Image().pixelColor(10, 10), QColor(Qt::red));
  EXPECT_EQ(canvas.Image().pixelColor(19, 10), kInk);
  // Without a brush only the outline is redrawn: the red from the first ellipse must survive in
  // the middle while the ring turns blue.
  canvas.SetBrushClear();
  canvas.SetPenColor(Qt::blue);
  canvas.Ellipse(0, 0, 20, 20);
  EXPECT_EQ(canvas.Image().pixelColor(10, 10), QColor(Qt::red));
  EXPECT_EQ(canvas.Image().pixelColor(10, 0), QColor(Qt::blue));
}

TEST(Canvas, AnArcRunsCounterClockwiseFromTheStartRayToTheEndRay) {
  // On a 20 by 20 circle: the top, left, bottom and right pixels of the outline.
  const QPoint top(10, 0), left(0, 10), bottom(10, 19), right(19, 10);
  // The points only give directions from the centre (10, 10). {20, 0} points to the upper right
  // and {0, 20} to the lower left, so going counter-clockwise on the screen passes the top and
  // then the left. {60, -40} and {-40, 60} lie on the same two rays and must give the same half.
  const struct {
    QPoint start, end;
    bool top, left, bottom, right;
  } cases[] = {
      {{20, 0}, {0, 20}, true, true, false, false},      // upper-left half
      {{0, 20}, {20, 0}, false, false, true, true},      // lower-right half
      {{60, -40}, {-40, 60}, true, true, false, false},  // points far off the ellipse
      {{20, 10}, {20, 10}, true, true, true, true},      // equal rays: the whole ellipse
  };
  for (const auto& c : cases) {
    TCanvas canvas = PaperCanvas({20, 20});
    canvas.Arc(0, 0, 20, 20, c.start.x(), c.start.y(), c.end.x(), c.end.y());
    const QImage& image = canvas.Image();
    EXPECT_EQ(image.pixelColor(top) == kInk, c.top) << c.start.x() << "," << c.start.y();
    EXPECT_EQ(image.pixelColor(left) == kInk, c.left) << c.start.x() << "," << c.start.y();
    EXPECT_EQ(image.pixelColor(bottom) == kInk, c.bottom) << c.start.x() << "," << c.start.y();
    EXPECT_EQ(image.pixelColor(right) == kInk, c.right) << c.start.x() << "," << c.start.y();
  }
}

TEST(Canvas, AWiderPenMakesAThickerRing) {
  TCanvas thin = PaperCanvas({40, 40});
  // Start and end are the same point, so the rays are equal and the whole ring is drawn.
  thin.Arc(0, 0, 40, 40, 0, 0, 0, 0);
  TCanvas thick = PaperCanvas({40, 40});
  thick.SetPenWidth(2);
  thick.Arc(0, 0, 40, 40, 0, 0, 0, 0);
  EXPECT_GT(Inked(thick.Image()).size(), Inked(thin.Image()).size() * 3 / 2);
}

// The pixel count is the larger of the two coordinate distances: {28, 73} to {25, 78} is 3 across
// and 5 down, so 5 pixels. Both directions are tried, because the end left out depends on where
// the line starts.
TEST(Canvas, ALineLeavesOutItsEndPoint) {
  const struct {
    QPoint from, to;
    int pixels;
  } cases[] = {
      {{2, 2}, {8, 2}, 6}, {{8, 2}, {2, 2}, 6},     {{3, 9}, {3, 3}, 6},
      {{1, 1}, {6, 6}, 5}, {{28, 73}, {25, 78}, 5}, {{4, 4}, {4, 4}, 0},
  };
  for (const auto& c : cases) {
    TCanvas canvas = PaperCanvas({100, 100});
    canvas.Line(c.from, c.to);
    const auto inked = Inked(canvas.Image());
    EXPECT_EQ(inked.size(), static_cast<std::size_t>(c.pixels)) << c.from.x() << "," << c.from.y();
    // A line of no length inks nothing, so its start pixel is not there to be found.
    if (c.pixels == 0) continue;
    EXPECT_TRUE(inked.count({c.from.x(), c.from.y()})) << c.from.x() << "," << c.from.y();
    EXPECT_FALSE(inked.count({c.to.x(), c.to.y()})) << c.to.x() << "," << c.to.y();
  }
}

TEST(Canvas, DrawingAFigureAgainCoversExactlyItsPixels) {
  // At 1.5 the edges of logical pixels can fall inside a device pixel. Redrawing in paper must
  // still hit the same pixels, or traces of the old figure would remain; this is what makes
  // erasing by drawing over possible.
  TCanvas canvas = PaperCanvas({60, 60}, 1.5);
  canvas.Line({10, 40}, {23, 31});
  canvas.Arc(3, 3, 57, 57, 60, 0, 0, 60);
  canvas.SetPenColor(kPaper);
  canvas.Line({10, 40}, {23, 31});
  canvas.Arc(3, 3, 57, 57, 60, 0, 0, 60);
  EXPECT_TRUE(Inked(canvas.Image()).empty());
}

TEST(Canvas, AtRatioTwoALogicalPixelIsAWholeTwoByTwoBlock) {
  TCanvas canvas = PaperCanvas({40, 40}, 2);
  canvas.Line({5, 5}, {9, 7});
  const auto inked = Inked(canvas.Image());
  // The line spans 4 logical columns without its end point, and each logical pixel is 2 by 2
  // device pixels: 16 in all.
  EXPECT_EQ(inked.size(), 4u * 4u);
  for (const auto& [x, y] : inked) {
    for (int dx : {0, 1}) {
      // x - x % 2 is the left column of the block that holds x: for 11 it is 10, so columns 10 and
      // 11 are checked.
      for (int dy : {0, 1}) EXPECT_TRUE(inked.count({x - x % 2 + dx, y - y % 2 + dy}));
    }
  }
  TCanvas round = PaperCanvas({40, 40}, 2);
  round.Ellipse(0, 0, 40, 40);
  EXPECT_EQ(Bounds(Inked(round.Image())), QRect(0, 0, 80, 80));
  // The outline is two device pixels wide at its top.
  EXPECT_EQ(round.Image().pixelColor(40, 1), kInk);
  EXPECT_EQ(round.Image().pixelColor(40, 2), kPaper);
}

}  // namespace
