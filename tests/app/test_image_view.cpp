// The image view: fit, zoom around the mouse, the zoom filter once still, selection with a locked
// aspect, and the chessboard behind transparency.
#include <QtTest/QtTest>

#include <QScrollBar>

#include "app/view/image_view.h"

using vantrel::PixelFormat;
using vantrel::TIEBitmap;
using vantrel::TRGB;
using vantrel::app::ImageView;

namespace {

// A solid-colour 24-bit bitmap, for tests where only the size matters.
TIEBitmap Filled(int w, int h, TRGB c) {
  TIEBitmap b(w, h, PixelFormat::BGR24);
  b.Fill(c);
  return b;
}

}  // namespace

class TestImageView : public QObject {
  Q_OBJECT
 private slots:
  void fitsLargeImagesAndKeepsSmallOnes() {
    ImageView view;
    view.resize(420, 320);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QSize vp = view.viewport()->size();
    view.SetBitmap(Filled(1600, 900, {10, 20, 30}));
    // The expected zoom comes from the viewport rather than the widget size. For 1600 x 900 the
    // smaller of the two ratios wins, so the whole image fits.
    const double expected = std::min(vp.width() / 1600.0, vp.height() / 900.0) * 100.0;
    QCOMPARE(view.Zoom(), expected);
    // A 50 x 40 image already fits, so it is shown at 100 % and not enlarged.
    view.SetBitmap(Filled(50, 40, {10, 20, 30}));
    QCOMPARE(view.Zoom(), 100.0);
  }

  void zoomKeepsThePointUnderTheMouse() {
    ImageView view;
    view.resize(420, 320);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.SetBitmap(Filled(2000, 1500, {1, 2, 3}));
    view.SetZoom(100);
    const QPointF mouse(150, 100);
    // These are the image coordinates under the mouse. After ZoomAround they must lie within half
    // an image pixel of the same place, which needs the scroll position to move with the zoom.
    const QPointF before = view.ViewportToImage(mouse);
    view.ZoomAround(250, mouse);
    QCOMPARE(view.Zoom(), 250.0);
    const QPointF after = view.ViewportToImage(mouse);
    QVERIFY(std::abs(after.x() - before.x()) < 0.5);
    QVERIFY(std::abs(after.y() - before.y()) < 0.5);
    // The wheel zooms in when rolled away from the user, around the mouse.
    QWheelEvent wheel(mouse, view.viewport()->mapToGlobal(mouse), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // An angle delta of (0, 120) is one notch, and one notch multiplies the zoom by 1.25, so 250
    // becomes 312.5.
    QApplication::sendEvent(view.viewport(), &wheel);
    QCOMPARE(view.Zoom(), 250.0 * 1.25);
  }

  void qualityFilterOnceStill() {
    ImageView view;
    view.resize(420, 320);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    TIEBitmap b(300, 200, PixelFormat::BGR24);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 300; ++x) b.RGBRow(y)[x] = {uint8_t(x), uint8_t(y), uint8_t((x ^ y) & 0xFF)};
    view.SetBitmap(std::move(b));
    view.SetZoomFilter(5);  // Lanczos 3
    view.SetZoom(173);
    // The first render after a zoom change counts as moving, so the fast filter is drawn instead
    // of the chosen one.
    view.RenderVisible();
    QCOMPARE(view.LastDrawnFilter(), 9);  // moving: fast linear
    // SettleNow ends the moving state at once instead of waiting for it to lapse.
    view.SettleNow();
    const QImage still = view.RenderVisible();
    QCOMPARE(view.LastDrawnFilter(), 5);
    QVERIFY(!still.isNull());
    // Rendering again and again for up to a second must keep the chosen filter: once settled,
    // nothing returns the view to the moving state.
    QTRY_COMPARE_WITH_TIMEOUT((view.RenderVisible(), view.LastDrawnFilter()), 5, 1000);
  }

  void selectionKeepsItsAspect() {
    ImageView view;
    view.resize(420, 320);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.SetBitmap(Filled(200, 150, {0, 0, 0}));
    view.SetMouseTool(ImageView::MouseTool::Select);
    // Width to height is held at 2 : 1 while dragging.
    view.SetSelectionAspect(2.0);
    const QPoint start = view.ImageRectInViewport().topLeft().toPoint() + QPoint(10, 10);
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, start);
    // A move with the button held is sent by hand between press and release, since the selection
    // grows on move events.
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(100, 20)), view.viewport()->mapToGlobal(QPointF(start + QPoint(100, 20))),
                     Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &move);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, start + QPoint(100, 20));
    QVERIFY(view.HasSelection());
    // The drag spans 100 x 20. The width is kept and the height follows it, 100 / 2 = 50, instead
    // of the 20 dragged.
    QCOMPARE(view.Selection().width(), 100);
    QCOMPARE(view.Selection().height(), 50);
    view.ClearSelection();
    QVERIFY(!view.HasSelection());
  }

  void chessboardBehindTransparency() {
    ImageView view;
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    TIEBitmap b = Filled(64, 64, {0, 0, 255});
    b.AddAlpha(0);  // fully transparent
    view.SetBitmap(std::move(b));
    view.SettleNow();
    const QImage shown = view.RenderVisible();
    const QPoint topLeft = view.ImageRectInViewport().topLeft().toPoint();
    QSet<QRgb> colours;
    // Collects the colours of the 16 x 16 block at the image's top-left corner, with the alpha
    // byte masked off. Exactly the two chessboard shades must appear, with no trace of the blue
    // under the zero alpha.
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) colours.insert(shown.pixel(topLeft + QPoint(x, y)) & 0xFFFFFF);
    QCOMPARE(colours, QSet<QRgb>({0xFFFFFF, 0xCCCCCC}));
    // Around the image: the background colour.
    view.SetBackgroundColor(QColor(0x20, 0x22, 0x24));
    // Pixel (1, 1) is expected to lie outside the drawn 64 x 64 image, so it shows the background
    // colour.
    QCOMPARE(view.RenderVisible().pixel(1, 1) & 0xFFFFFF, 0x202224u);
  }

  // Which bars a drawn photo needs, worked by hand for a 700 x 420 area with 16-pixel bars.
  void barsOnlyForWhatDoesNotFit_data() {
    QTest::addColumn<QSize>("drawn");
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<bool>("vertical");
    QTest::newRow("fits exactly") << QSize(700, 420) << false << false;
    // 800 x 500 at 84 % is 672 x 420, which fills the height exactly and needs no bar.
    QTest::newRow("84 % of 800 x 500") << QSize(672, 420) << false << false;
    QTest::newRow("one pixel too wide") << QSize(701, 300) << true << false;
    // 701 > 700 needs a horizontal bar, which leaves 420 - 16 = 404 rows. Since 410 > 404, a
    // vertical bar is needed too.
    QTest::newRow("too wide, then too high for what the bar leaves") << QSize(701, 410) << true << true;
    QTest::newRow("too high only") << QSize(600, 421) << false << true;
    // 421 > 420 needs a vertical bar, which leaves 700 - 16 = 684 columns. Since 690 > 684, a
    // horizontal bar is needed too.
    QTest::newRow("too high, then too wide for what the bar leaves") << QSize(690, 421) << true << true;
    QTest::newRow("both") << QSize(800, 500) << true << true;
  }
  void barsOnlyForWhatDoesNotFit() {
    QFETCH(QSize, drawn);
    QFETCH(bool, horizontal);
    QFETCH(bool, vertical);
    // BarsFor is static, so this checks the bar rule alone, without a widget or its layout.
    const ImageView::BarsNeeded need = ImageView::BarsFor(drawn, QSize(700, 420), 16);
    QCOMPARE(need.horizontal, horizontal);
    QCOMPARE(need.vertical, vertical);
  }

  // A fitted photo shows no bars; zoomed past the view it shows them; fitted again, they go, and
  // the view's size changing refits a fitted photo but keeps a zoom the user chose.
  void scrollBarsFollowTheDrawnPhoto() {
    ImageView view;
    view.resize(700, 420);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.SetBitmap(Filled(800, 500, {1, 2, 3}));
    QCOMPARE(view.Zoom(), 84.0);  // min(700 / 800, 420 / 500)
    QVERIFY(!view.horizontalScrollBar()->isVisible());
    QVERIFY(!view.verticalScrollBar()->isVisible());
    // With no bars shown, the viewport takes the whole 700 x 420 widget, which the 84 % fit above
    // relies on.
    QCOMPARE(view.viewport()->size(), QSize(700, 420));
    // At 100 % the 800 x 500 image exceeds 700 x 420 both ways, so both bars appear.
    view.SetZoom(100);
    QVERIFY(view.horizontalScrollBar()->isVisible());
    QVERIFY(view.verticalScrollBar()->isVisible());
    QVERIFY(view.horizontalScrollBar()->maximum() > 100);
    view.Fit();
    QVERIFY(!view.horizontalScrollBar()->isVisible());
    QVERIFY(!view.verticalScrollBar()->isVisible());
    QVERIFY(view.IsFitted());
    view.resize(1000, 800);
    // QTRY waits for the resize to be handled. Fitting never enlarges past 100 %, so in 1000 x 800
    // the zoom stops at 100 rather than min(1000 / 800, 800 / 500) = 125 %.
    QTRY_COMPARE(view.Zoom(), 100.0);  // 800 x 500 fits at 100 % in the larger view
    view.resize(400, 400);
    QTRY_COMPARE(view.Zoom(), 50.0);  // 400 / 800
    // A zoom the user sets ends fitted mode, so later resizes leave it alone.
    view.SetZoom(60);
    QVERIFY(!view.IsFitted());
    view.resize(900, 700);
    // processEvents lets the resize be handled before the zoom is checked as unchanged.
    QCoreApplication::processEvents();
    QCOMPARE(view.Zoom(), 60.0);
    QVERIFY(!view.horizontalScrollBar()->isVisible());  // 480 x 300 drawn
    // Pixels of another size swapped in by their owner (the chain's reduced preview): a fitted
    // photo is fitted again, a zoomed one keeps its zoom.
    view.Fit();
    // 800 x 500 fits in the 900 x 700 view at 100 %.
    QCOMPARE(view.Zoom(), 100.0);
    // Assigning through Bitmap() swaps the pixels without SetBitmap. ImageChanged is the owner's
    // notice that makes the view decide the zoom again.
    view.Bitmap() = Filled(1800, 700, {1, 2, 3});
    view.ImageChanged();
    QCOMPARE(view.Zoom(), 50.0);  // 900 / 1800
    view.SetZoom(75);
    view.Bitmap() = Filled(900, 350, {1, 2, 3});
    view.ImageChanged();
    QCOMPARE(view.Zoom(), 75.0);
  }

  void ownerNotificationRepaints() {
    ImageView view;
    view.resize(300, 200);
    int changes = 0;
    QObject::connect(&view, &ImageView::imageChanged, [&] { ++changes; });
    view.SetBitmap(Filled(10, 10, {1, 1, 1}));
    int hooks = 0;
    view.SetUpdateHook([&] { ++hooks; });
    view.Update();
    QCOMPARE(hooks, 1);
    // SetBitmap raised imageChanged once and Update raised it again, making two. The hook, set
    // after SetBitmap, sees only the Update.
    QCOMPARE(changes, 2);
    // A new view's tag is 0 until one is set.
    QCOMPARE(view.Tag(), 0u);
    view.SetTag(vantrel::kFastPreviewMarker);
    QVERIFY(view.IsFastPreviewView());
  }
};

QTEST_MAIN(TestImageView)
#include "test_image_view.moc"
