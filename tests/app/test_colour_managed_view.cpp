// Colour-managed viewing: a photo with an embedded Adobe RGB profile is drawn, and its thumbnail
// shown, in the colours of its sRGB original; its own pixels stay as decoded.
#include <QtTest/QtTest>

#include <QColorSpace>
#include <lcms2.h>

#include "app/browser/thumbnail_model.h"
#include "app/browser/thumbnail_strip.h"
#include "app/shell/main_window.h"
#include "app/view/image_view.h"
#include "app_test_support.h"

using vantrel::app::MainWindow;
using vantrel::test::Sandbox;

namespace {

constexpr const char* kA98Path = "/usr/share/color/icc/ghostscript/a98.icc";

QByteArray A98() {
  QFile f(QString::fromLatin1(kA98Path));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// `image` (sRGB, RGB32) converted into a98 coordinates with lcms2, carrying the a98 profile.
QImage InA98(const QImage& image, const QByteArray& a98) {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE wide = cmsOpenProfileFromMem(a98.constData(), static_cast<cmsUInt32Number>(a98.size()));
  cmsHTRANSFORM t = cmsCreateTransform(srgb, TYPE_BGRA_8, wide, TYPE_BGRA_8, INTENT_RELATIVE_COLORIMETRIC, 0);
  QImage out = image.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < out.height(); ++y) cmsDoTransform(t, out.scanLine(y), out.scanLine(y), out.width());
  cmsDeleteTransform(t);
  cmsCloseProfile(wide);
  cmsCloseProfile(srgb);
  out.setColorSpace(QColorSpace::fromIccProfile(a98));  // written as the PNG's iCCP chunk
  return out;
}

// Photographic tones 64..240 (eight bits in the wider space cannot hold the darkest saturated
// sRGB colours to 2 levels; the core tests cover those against the exact conversion).
QImage Gradient(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int r = 64 + x * (240 - 64) / (w - 1), g = 64 + y * (240 - 64) / (h - 1);
      image.setPixel(x, y, qRgb(r, g, 240 - (r + g - 128) / 2));
    }
  return image;
}

int Worst(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

}  // namespace

class TestColourManagedView : public QObject {
  Q_OBJECT
 private slots:
  void adobeRgbPhotoIsDrawnLikeItsSrgbOriginal() {
    const QByteArray a98 = A98();
    QVERIFY2(!a98.isEmpty(), kA98Path);
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("cm"));
    const QImage original = Gradient(256, 64);
    const QImage stored = InA98(original, a98);
    QVERIFY(stored.save(folder + QStringLiteral("/wide.png"), "PNG"));
    // A flat, saturated photo for the thumbnail (flat so scaling cannot change its colour).
    QImage flat(300, 200, QImage::Format_RGB32);
    flat.fill(qRgb(200, 40, 40));
    QVERIFY(InA98(flat, a98).save(folder + QStringLiteral("/xflat.png"), "PNG"));

    MainWindow w(box.paths);
    w.resize(1200, 800);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Browser().OpenFolder(folder);
    QCOMPARE(QFileInfo(w.Session().FileName()).fileName(), QStringLiteral("wide.png"));
    QVERIFY(w.View()->GetDisplayTransform() != nullptr);
    QCOMPARE(w.View()->Zoom(), 100.0);
    // The photo's own pixels stay as decoded: the a98 coordinates.
    const vantrel::TIEBitmap& bitmap = w.View()->Bitmap();
    const vantrel::TRGB p = bitmap.RGBRow(30)[100];
    QCOMPARE(qRgb(p.r, p.g, p.b), stored.pixel(100, 30));
    // What is drawn is the sRGB original, within 2 levels everywhere.
    w.View()->SettleNow();
    const QImage shown = w.View()->RenderVisible();
    const QPoint at = w.View()->ImageRectInViewport().topLeft().toPoint();
    int worst = 0, dull = 0;
    QString where;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 256; ++x) {
        const QRgb s = shown.pixel(at + QPoint(x, y)), o = original.pixel(x, y);
        if (Worst(s, o) > worst) {
          worst = Worst(s, o);
          where = QStringLiteral("at %1,%2 drawn %3 %4 %5, original %6 %7 %8")
                      .arg(x).arg(y).arg(qRed(s)).arg(qGreen(s)).arg(qBlue(s))
                      .arg(qRed(o)).arg(qGreen(o)).arg(qBlue(o));
        }
        dull = std::max(dull, Worst(stored.pixel(x, y), original.pixel(x, y)));
      }
    QVERIFY2(worst <= 2, qPrintable(where));
    QVERIFY(dull > 20);

    // Its thumbnail too.
    QTRY_VERIFY_WITH_TIMEOUT(w.Browser().Thumbnails()->HasThumbnail(1), 5000);
    const QImage thumb = w.Browser().Thumbnails()->data(w.Browser().Thumbnails()->index(1), Qt::DecorationRole).value<QImage>();
    const QRgb c = thumb.pixel(thumb.width() / 2, thumb.height() / 2);
    QVERIFY2(Worst(c, qRgb(200, 40, 40)) <= 2,
             qPrintable(QStringLiteral("%1 %2 %3").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c))));

    // A photo without a profile draws as it is.
    const QString plain = box.Folder(QStringLiteral("plain"));
    vantrel::test::WritePhoto(plain + QStringLiteral("/a.png"), 40, 30, 1);
    w.Browser().OpenFolder(plain);
    QVERIFY(w.View()->GetDisplayTransform() == nullptr);
  }
};

QTEST_MAIN(TestColourManagedView)
#include "test_colour_managed_view.moc"
