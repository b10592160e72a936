// The thumbnail strip on its own: its size rule with the scroll bar, one layout per size, and the
// geometry of its cells.
#include <QtTest/QtTest>

#include <QScrollBar>

#include "app/browser/thumbnail_model.h"
#include "app/browser/thumbnail_strip.h"
#include "app_test_support.h"

using vantrel::app::ThumbnailModel;
using vantrel::app::ThumbnailStrip;
using vantrel::test::Sandbox;

namespace {

QString Name(int i) { return QStringLiteral("p%1.png").arg(i, 2, 10, QLatin1Char('0')); }

// A mask that lets exactly the first `n` photos of the folder through.
QString FirstPhotosMask(int n) {
  QStringList names;
  for (int i = 1; i <= n; ++i) names << Name(i);
  return names.join(QLatin1Char(';'));
}

}  // namespace

class TestThumbnailStrip : public QObject {
  Q_OBJECT
 private slots:
  // Strips of 1..30 photos at three heights, each at widths around the one where the row just
  // fits (where the scroll bar comes and goes): the size never depends on the bar, the row is
  // laid out once per size, and the strip stays up.
  void everyCountAndHeightLaysOutOnceAndStaysUp() {
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("strip"));
    for (int i = 1; i <= 30; ++i) vantrel::test::WritePhoto(folder + QLatin1Char('/') + Name(i), 24, 16, i);

    for (const int height : {60, 95, 180}) {
      ThumbnailModel model;
      model.SetMask(FirstPhotosMask(1));
      model.SetFolder(folder);
      ThumbnailStrip strip(&model);
      strip.resize(400, height);
      strip.show();
      QVERIFY(QTest::qWaitForWindowExposed(&strip));
      QCoreApplication::processEvents();
      const int size = model.ThumbnailSize();
      QCOMPARE(size, strip.ThumbnailSizeForHeight(height));
      const int passes = strip.LayoutPasses();
      QVERIFY(passes >= 1);
      const int cell = size + 8;
      const int bar = strip.horizontalScrollBar()->sizeHint().height();

      for (int n = 1; n <= 30; ++n) {
        model.SetMask(FirstPhotosMask(n));
        QCOMPARE(model.Count(), n);
        for (const int width : {6 + n * cell - 1, 6 + n * cell, n * cell, n * cell + 1, n * cell + bar, 1000}) {
          strip.resize(width, height);
          QCoreApplication::processEvents();
          QCoreApplication::processEvents();
          QVERIFY(strip.isVisible());
          QCOMPARE(model.ThumbnailSize(), size);
          QCOMPARE(strip.iconSize(), QSize(size, size));
        }
      }
      // Changing the width and the number of photos never laid the row out for a new size.
      QCOMPARE(strip.LayoutPasses(), passes);
    }
  }

  // The height rule: the client height minus the scroll bar's height (kept free even while the
  // bar is hidden) minus 4, at least 32.
  void sizeComesFromTheHeightWithTheBarReserved() {
    ThumbnailModel model;
    ThumbnailStrip strip(&model);
    const int bar = strip.horizontalScrollBar()->sizeHint().height();
    QVERIFY(bar > 0);
    QCOMPARE(strip.ThumbnailSizeForHeight(120), 120 - bar - 4);
    QCOMPARE(strip.ThumbnailSizeForHeight(200), 200 - bar - 4);
    QCOMPARE(strip.ThumbnailSizeForHeight(30), 32);
  }

  // Square cells: the first thumbnail 6 pixels from the left edge, 8 pixels between thumbnails,
  // none above.
  void cellsAreSquareWithAGapOfSixThenEight() {
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("cells"));
    for (int i = 1; i <= 4; ++i) vantrel::test::WritePhoto(folder + QLatin1Char('/') + Name(i), 24, 16, i);
    ThumbnailModel model;
    model.SetFolder(folder);
    ThumbnailStrip strip(&model);
    strip.resize(900, 120);
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    QCoreApplication::processEvents();
    const int s = model.ThumbnailSize();
    for (int i = 0; i < 4; ++i) {
      const QRect square = ThumbnailStrip::SquareOf(strip.visualRect(model.index(i)), s);
      QCOMPARE(square, QRect(6 + i * (s + 8), 0, s, s));
    }
  }
};

QTEST_MAIN(TestThumbnailStrip)
#include "test_thumbnail_strip.moc"
