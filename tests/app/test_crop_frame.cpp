// The crop frame: drawn anew, moved by its inside, resized by corners and edges, with and without
// an aspect, never leaving the picture; in the view: the handles under the mouse, the thirds grid
// only while dragging, the picture dimmed outside the frame.
#include <QtTest/QtTest>

#include "app/crop/crop_frame.h"
#include "app/view/image_view.h"

using vantrel::app::CropFrame;
using vantrel::app::ImageView;

namespace {

// A uniform grey bitmap, so any grabbed pixel that differs from v comes from the view's overlay,
// not from the picture.
vantrel::TIEBitmap Grey(int w, int h, uint8_t v) {
  vantrel::TIEBitmap b(w, h, vantrel::PixelFormat::BGR24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, vantrel::TRGB{v, v, v});
  return b;
}

// One complete drag of press, a single move and release; the result is read only after the
// release.
void Drag(CropFrame& f, QPointF from, QPointF to) {
  f.Press(from, 4);
  f.MoveTo(to);
  f.Release();
}

}  // namespace

class TestCropFrame : public QObject {
  Q_OBJECT
 private slots:
  // Each case builds a fresh 200x150 frame, so no case depends on state left by another.
  void dragsTable() {
    struct Case {
      const char* name;
      double aspect;
      QRect start;  // empty: no frame yet
      QPointF from, to;
      QRect expected;
    };
    // Worked cases: a 100x10 drag at 2:1 takes the longer side, 100, and sets height 50; moving by
    // (360,-440) from (20,20) stops at x 200-50 = 150 and y 0; a right-edge drag to width 60 at
    // 2:1 gives height 30 centred on y 50, so y becomes 35; a bottom drag to height 109 would need
    // width 218, so it is held at 200x100 and x moves to 0.
    const Case cases[] = {
        {"new free frame", 0, {}, {10, 10}, {110, 60}, {10, 10, 100, 50}},
        {"new frame dragged up-left", 0, {}, {110, 60}, {10, 10}, {10, 10, 100, 50}},
        {"new 2:1 frame follows the longer drag", 2.0, {}, {10, 10}, {110, 20}, {10, 10, 100, 50}},
        {"new frame stops at the picture's edge", 0, {}, {150, 100}, {500, 500}, {150, 100, 50, 50}},
        {"new 2:1 frame shrinks to fit", 2.0, {}, {100, 100}, {400, 120}, {100, 100, 100, 50}},
        {"move inside", 0, {20, 20, 50, 40}, {40, 40}, {60, 50}, {40, 30, 50, 40}},
        {"move stops at the edges", 0, {20, 20, 50, 40}, {40, 40}, {400, -400}, {150, 0, 50, 40}},
        {"bottom-right corner", 0, {20, 20, 50, 40}, {70, 60}, {100, 80}, {20, 20, 80, 60}},
        {"top-left corner with 1:1", 1.0, {50, 50, 100, 100}, {50, 50}, {20, 40}, {20, 20, 130, 130}},
        {"right edge free", 0, {20, 20, 50, 40}, {70, 40}, {120, 40}, {20, 20, 100, 40}},
        {"right edge with 2:1 about the centre line", 2.0, {20, 40, 40, 20}, {60, 50}, {80, 50}, {20, 35, 60, 30}},
        {"bottom edge with 2:1 limited by the sides", 2.0, {50, 40, 100, 50}, {100, 90}, {100, 149}, {0, 40, 200, 100}},
        {"whole-picture frame is drawn anew from inside", 0, {0, 0, 200, 150}, {30, 30}, {80, 70}, {30, 30, 50, 40}},
    };
    for (const Case& c : cases) {
      CropFrame f;
      f.SetBounds(200, 150);
      f.SetAspect(c.aspect);
      f.SetRect(c.start);
      Drag(f, c.from, c.to);
      QVERIFY2(f.Rect() == c.expected, qPrintable(QStringLiteral("%1: got %2,%3 %4x%5").arg(QLatin1String(c.name))
                                                      .arg(f.Rect().x()).arg(f.Rect().y()).arg(f.Rect().width()).arg(f.Rect().height())));
      // Release must end the drag in every case, including drags that were clamped.
      QVERIFY(!f.Dragging());
    }
  }

  // The frame spans x 20..120 and y 20..100. (21,19) lies just outside it yet still hits the
  // top-left corner; (118,60) is near the right edge line; (150,130) is beyond every handle.
  void handlesAndCursors() {
    CropFrame f;
    f.SetBounds(200, 150);
    f.SetRect(QRect(20, 20, 100, 80));
    QCOMPARE(f.HitTest({21, 19}, 4), CropFrame::Handle::TopLeft);
    QCOMPARE(f.HitTest({120, 100}, 4), CropFrame::Handle::BottomRight);
    QCOMPARE(f.HitTest({70, 22}, 4), CropFrame::Handle::Top);
    QCOMPARE(f.HitTest({118, 60}, 4), CropFrame::Handle::Right);
    QCOMPARE(f.HitTest({70, 60}, 4), CropFrame::Handle::Inside);
    QCOMPARE(f.HitTest({150, 130}, 4), CropFrame::Handle::None);
    QCOMPARE(CropFrame::CursorFor(CropFrame::Handle::Inside), Qt::SizeAllCursor);
    QCOMPARE(CropFrame::CursorFor(CropFrame::Handle::TopRight), Qt::SizeBDiagCursor);
    QCOMPARE(CropFrame::CursorFor(CropFrame::Handle::None), Qt::CrossCursor);
  }

  void viewDimsOutsideAndShowsTheGridWhileDragging() {
    ImageView view;
    view.resize(420, 320);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Grey 200 lets dimming show as a level below 200 and a grid line as one above it.
    view.SetBitmap(Grey(200, 150, 200));
    view.SetMouseTool(ImageView::MouseTool::Select);
    view.SetSelection(QRect(50, 40, 100, 70));
    // The checks below add picture coordinates to this origin, so they rely on the picture being
    // drawn unscaled.
    const QPoint origin = view.ImageRectInViewport().topLeft().toPoint();
    QImage shot = view.viewport()->grab().toImage();
    // Outside the frame the grey is dimmed; inside it is not.
    QVERIFY(qGray(shot.pixel(origin + QPoint(10, 10))) < 120);
    QCOMPARE(qGray(shot.pixel(origin + QPoint(100, 60))), 200);

    // Grab the inside and move: the grid shows while the button is down.
    const QPoint inside = origin + QPoint(80, 60);
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, inside);
    // Built by hand so that the move carries the held left button in both button fields, as a real
    // drag does.
    QMouseEvent move(QEvent::MouseMove, QPointF(inside + QPoint(20, 10)), view.viewport()->mapToGlobal(QPointF(inside + QPoint(20, 10))),
                     Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &move);
    // The view reports a drag only between the press and the release.
    QVERIFY(view.SelectionDragging());
    // The frame moves by the mouse's (20,10): (50,40) becomes (70,50), and the 100x70 size is
    // kept.
    QCOMPARE(view.Selection(), QRect(70, 50, 100, 70));
    shot = view.viewport()->grab().toImage();
    // A third of the way across the frame: a grid line lighter than the plain grey.
    const QPoint third = origin + QPoint(70 + 33, 50 + 10);
    QVERIFY(qGray(shot.pixel(third)) > 200 || qGray(shot.pixel(third + QPoint(1, 0))) > 200);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, inside + QPoint(20, 10));
    QVERIFY(!view.SelectionDragging());
    shot = view.viewport()->grab().toImage();
    // After the release the grid is gone, so both columns read the plain grey again.
    QCOMPARE(qGray(shot.pixel(third)), 200);
    QCOMPARE(qGray(shot.pixel(third + QPoint(1, 0))), 200);
  }
};

QTEST_MAIN(TestCropFrame)
#include "test_crop_frame.moc"
