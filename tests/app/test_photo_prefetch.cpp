// Reading the next photo ahead: a photo read ahead opens as if the window had read it, and one
// whose file or reading options changed since is read again.
#include <QtTest/QtTest>

#include <sys/stat.h>
#include <utime.h>

#include <QFile>

#include "app/browser/thumbnail_strip.h"
#include "app/opening/photo_prefetch.h"
#include "app/shell/main_window.h"
#include "app/view/image_view.h"
#include "app_test_support.h"
#include "core/i18n/translation.h"
#include "core/io/image_io.h"
#include "core/store/md5.h"

using vantrel::app::MainWindow;
using vantrel::app::PhotoPrefetch;
using vantrel::test::Sandbox;

namespace {

vantrel::TIEBitmap ReadAsTheWindowDoes(const QString& path) {
  vantrel::TIEBitmap bitmap;
  vantrel::TIOParams params;
  params.SetEnableAdjustOrientation(true);
  vantrel::ReadImageFile(path.toStdString(), bitmap, params);
  return bitmap;
}

// Another picture in the same file, its time moved on so the change shows in any file system.
void Rewrite(const QString& path, int seed) {
  struct stat st {};
  QVERIFY(::stat(path.toLocal8Bit().constData(), &st) == 0);
  vantrel::test::WritePhoto(path, 64, 48, seed);
  const utimbuf later{st.st_atime + 5, st.st_mtime + 5};
  QVERIFY(::utime(path.toLocal8Bit().constData(), &later) == 0);
}

}  // namespace

class TestPhotoPrefetch : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    vantrel::GlobalTranslation().SetCurrentCode("en");
    vantrel::GlobalTranslation().LoadFromFile(VANTREL_SOURCE_DIR "/data/transl.dt");
  }

  void theNextPhotoOpensFromItsReadAhead() {
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("photos"));
    for (int i = 0; i < 3; ++i)
      vantrel::test::WritePhoto(folder + QStringLiteral("/p%1.jpg").arg(i), 64, 48, i + 1);
    MainWindow w(box.paths);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Browser().OpenFolder(folder);
    QTRY_COMPARE(w.Prefetch().ReadsDone(), 1);  // p1, the next in the strip
    w.Browser().Strip()->SelectRow(1);
    QCOMPARE(w.Prefetch().Hits(), 1);
    const QString p1 = folder + QStringLiteral("/p1.jpg");
    QVERIFY(w.View()->Bitmap().SamePixels(ReadAsTheWindowDoes(p1)));
    QCOMPARE(w.Session().MD5Key(),
             QString::fromStdString(vantrel::ComputeFileMD5(p1.toStdString())));
    QCOMPARE(w.Session().IOParams().Width, 64);
    QCOMPARE(QString::fromStdString(w.Session().IOParams().FileName), p1);

    // A file rewritten after it was read ahead is read again, with its new key.
    QTRY_COMPARE(w.Prefetch().ReadsDone(), 2);  // p2
    const QString p2 = folder + QStringLiteral("/p2.jpg");
    Rewrite(p2, 9);
    w.Browser().Strip()->SelectRow(2);
    QCOMPARE(w.Prefetch().Hits(), 1);
    QVERIFY(w.View()->Bitmap().SamePixels(ReadAsTheWindowDoes(p2)));
    QCOMPARE(w.Session().MD5Key(),
             QString::fromStdString(vantrel::ComputeFileMD5(p2.toStdString())));
  }

  void changedReadingOptionsDamagedFilesAndRawFilesAreNotTaken() {
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("photos"));
    const QString good = folder + QStringLiteral("/good.jpg");
    const QString damaged = folder + QStringLiteral("/damaged.jpg");
    vantrel::test::WritePhoto(good, 64, 48, 1);
    QFile bad(damaged);
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("\xFF\xD8\xFF\xE0 not a picture");
    bad.close();

    PhotoPrefetch prefetch(1);
    vantrel::TIOParams options;
    prefetch.Request({good.toStdString(), damaged.toStdString(),
                      (folder + QStringLiteral("/x.nef")).toStdString()},
                     options);
    QTRY_COMPARE(prefetch.ReadsDone(), 2);  // the RAW file is not read ahead
    vantrel::TIEBitmap bitmap;
    vantrel::TIOParams filled;
    vantrel::PhotoKeys keys;
    QVERIFY(!prefetch.Take(damaged.toStdString(), options, bitmap, filled, keys));
    // A reading option the read looks at and left alone, changed since: read again.
    vantrel::TIOParams scaled = options;
    scaled.JPEG_Scale = vantrel::ioJPEG_HALF;
    QVERIFY(!prefetch.Take(good.toStdString(), scaled, bitmap, filled, keys));
    QCOMPARE(prefetch.Hits(), 0);

    // Fields the read fills in differ from photo to photo and do not count.
    prefetch.Request({good.toStdString()}, options);
    QTRY_COMPARE(prefetch.ReadsDone(), 3);
    vantrel::TIOParams afterAnotherPhoto = options;
    afterAnotherPhoto.Width = 6000;
    afterAnotherPhoto.Height = 4000;
    afterAnotherPhoto.FileName = "/elsewhere/other.jpg";
    QVERIFY(prefetch.Take(good.toStdString(), afterAnotherPhoto, bitmap, filled, keys));
    QCOMPARE(bitmap.Width(), 64);
    QCOMPARE(filled.Width, 64);
    QCOMPARE(keys.md5, vantrel::ComputeFileMD5(good.toStdString()));
    // Taken once: a second Take finds nothing.
    QVERIFY(!prefetch.Take(good.toStdString(), options, bitmap, filled, keys));
  }

  // The photo on the screen handed in when an export starts: taken without a read while a
  // request lists it, and not when the file or the reading options changed since.
  void aPhotoHandedInIsTakenLikeOneReadAhead() {
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("photos"));
    const std::string path = (folder + QStringLiteral("/shown.jpg")).toStdString();
    vantrel::test::WritePhoto(QString::fromStdString(path), 64, 48, 1);
    vantrel::TIOParams options;
    options.SetEnableAdjustOrientation(true);
    vantrel::TIEBitmap shown;
    vantrel::TIOParams filled = options;
    vantrel::ReadImageFile(path, shown, filled);
    const vantrel::PhotoKeys keys = vantrel::ComputePhotoKeys(path);
    const auto handIn = [&](PhotoPrefetch& prefetch) {
      vantrel::TIEBitmap copy = shown;
      prefetch.Hold(path, std::move(copy), filled, keys);
      prefetch.Request({path}, options);
    };

    PhotoPrefetch prefetch(1);
    handIn(prefetch);
    vantrel::TIEBitmap bitmap;
    vantrel::TIOParams out;
    vantrel::PhotoKeys outKeys;
    QVERIFY(prefetch.Take(path, filled, bitmap, out, outKeys));
    QVERIFY(bitmap.SamePixels(shown));
    QCOMPARE(outKeys.md5, keys.md5);
    QCOMPARE(prefetch.ReadsDone(), 0);

    // Left out of the next request: gone.
    handIn(prefetch);
    prefetch.Request({}, options);
    QVERIFY(!prefetch.Take(path, filled, bitmap, out, outKeys));
    // Other reading options.
    handIn(prefetch);
    vantrel::TIOParams scaled = filled;
    scaled.JPEG_Scale = vantrel::ioJPEG_HALF;
    QVERIFY(!prefetch.Take(path, scaled, bitmap, out, outKeys));
    // The file rewritten since.
    handIn(prefetch);
    Rewrite(QString::fromStdString(path), 9);
    QVERIFY(!prefetch.Take(path, filled, bitmap, out, outKeys));
    QCOMPARE(prefetch.Hits(), 1);
    QCOMPARE(prefetch.ReadsDone(), 0);
  }

  // What the view lets go for the export: kept through the read-ahead's new requests, taken once
  // by path whatever the options, with its keys; a file changed since is read again.
  void aPhotoHandedOverIsKeptForTheExportAlone() {
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("photos"));
    const std::string path = (folder + QStringLiteral("/written.jpg")).toStdString();
    vantrel::test::WritePhoto(QString::fromStdString(path), 64, 48, 2);
    vantrel::DecodedPhoto read;
    read.params.SetEnableAdjustOrientation(true);
    vantrel::ReadImageFile(path, read.bitmap, read.params);
    read.keys = vantrel::ComputePhotoKeys(path);
    const vantrel::TIEBitmap original = read.bitmap;
    const auto handOver = [&](PhotoPrefetch& prefetch) {
      vantrel::DecodedPhoto copy = read;
      prefetch.HandOver(path, std::move(copy));
    };

    PhotoPrefetch prefetch(1);
    handOver(prefetch);
    prefetch.Request({}, read.params);  // the view moved on: the read-ahead asks for others
    // The view's own Take never finds it.
    vantrel::TIEBitmap bitmap;
    vantrel::TIOParams filled;
    vantrel::PhotoKeys keys;
    QVERIFY(!prefetch.Take(path, read.params, bitmap, filled, keys));
    vantrel::DecodedPhoto taken;
    QVERIFY(prefetch.TakeHandedOver(path, taken));
    QVERIFY(taken.bitmap.SamePixels(original));
    QCOMPARE(taken.keys.md5, read.keys.md5);
    QCOMPARE(taken.keys.imageData, read.keys.imageData);
    QCOMPARE(taken.params.Width, 64);
    QVERIFY(!prefetch.TakeHandedOver(path, taken));  // once
    // Forgotten at the export's end.
    handOver(prefetch);
    prefetch.ForgetHandedOver();
    QVERIFY(!prefetch.TakeHandedOver(path, taken));
    // The file rewritten since it was read.
    handOver(prefetch);
    Rewrite(QString::fromStdString(path), 11);
    QVERIFY(!prefetch.TakeHandedOver(path, taken));
    QCOMPARE(prefetch.Hits(), 1);
    QCOMPARE(prefetch.ReadsDone(), 0);
  }
};

QTEST_MAIN(TestPhotoPrefetch)
#include "test_photo_prefetch.moc"
