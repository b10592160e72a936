// The desktop's shared thumbnail cache: thumbnails made here are stored where file managers look,
// current ones are used instead of decoding, stale and damaged ones are made again.
#include <QtTest/QtTest>

#include <QImageReader>

#include "app/browser/desktop_thumbnails.h"
#include "app/browser/thumbnail_model.h"
#include "app_test_support.h"
#include "core/shell/desktop_thumbnail_rules.h"

using vantrel::app::DesktopThumbnailCache;
using vantrel::app::ThumbnailModel;
using vantrel::test::Sandbox;

namespace {

QImage Thumb(ThumbnailModel& m, int row) {
  return m.data(m.index(row), Qt::DecorationRole).value<QImage>();
}

QImage WaitForThumb(ThumbnailModel& m, int row) {
  Thumb(m, row);  // asks for it
  (void)QTest::qWaitFor([&] { return m.HasThumbnail(row); }, 5000);
  return Thumb(m, row);
}

// A thumbnail as another program would have stored it for `photo`.
void Plant(const QString& file, const QString& photo, qint64 mtime, QRgb colour) {
  QDir().mkpath(QFileInfo(file).absolutePath());
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(colour);
  image.setText(QStringLiteral("Thumb::URI"),
                QString::fromStdString(vantrel::ThumbnailUriForPath(QFileInfo(photo).absoluteFilePath().toStdString())));
  image.setText(QStringLiteral("Thumb::MTime"), QString::number(mtime));
  QVERIFY(image.save(file, "png"));
}

}  // namespace

class TestDesktopThumbnails : public QObject {
  Q_OBJECT
 private slots:
  void madeThumbnailsAreStoredWhereTheDesktopLooks() {
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("p q"));  // a blank, escaped in the URI
    const QString photo = folder + QStringLiteral("/a.jpg");
    vantrel::test::WritePhoto(photo, 600, 400, 1);
    const QString root = box.Folder(QStringLiteral("cache/thumbnails"));
    ThumbnailModel m;
    m.SetDesktopCacheRoot(root);
    m.SetFolder(folder);
    QVERIFY(!WaitForThumb(m, 0).isNull());
    const DesktopThumbnailCache cache(root);
    const QString uri = QStringLiteral("file://") + QString(folder).replace(QLatin1Char(' '), QStringLiteral("%20")) +
                        QStringLiteral("/a.jpg");
    for (const auto& [kind, side] : {std::pair<const char*, int>{"large", 256}, {"normal", 128}}) {
      const QString file = cache.FileFor(photo, kind);
      QCOMPARE(QFileInfo(file).fileName(),
               QString::fromLatin1(QCryptographicHash::hash(uri.toUtf8(), QCryptographicHash::Md5).toHex()) +
                   QStringLiteral(".png"));
      QTRY_VERIFY(QFileInfo::exists(file));
      const QImage stored = QImageReader(file).read();
      QCOMPARE(std::max(stored.width(), stored.height()), side);
      QCOMPARE(stored.text(QStringLiteral("Thumb::URI")), uri);
      QCOMPARE(stored.text(QStringLiteral("Thumb::MTime")),
               QString::number(QFileInfo(photo).lastModified().toSecsSinceEpoch()));
      QCOMPARE(QFileInfo(file).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    }
    // No temporary files are left beside them.
    QCOMPARE(QDir(root + QStringLiteral("/large")).entryList(QDir::Files).size(), 1);
  }

  void currentThumbnailsAreUsedStaleAndDamagedOnesMadeAgain() {
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("f"));
    for (const char* n : {"a.jpg", "b.jpg", "c.jpg"})
      vantrel::test::WritePhoto(folder + QLatin1Char('/') + QLatin1String(n), 400, 300, 1);
    const QString root = box.Folder(QStringLiteral("cache"));
    const DesktopThumbnailCache cache(root);
    const QString a = folder + QStringLiteral("/a.jpg"), b = folder + QStringLiteral("/b.jpg"),
                  c = folder + QStringLiteral("/c.jpg");
    const qint64 mtime = QFileInfo(a).lastModified().toSecsSinceEpoch();
    Plant(cache.FileFor(a, "large"), a, mtime, qRgb(255, 0, 0));      // current: used as it is
    Plant(cache.FileFor(b, "large"), b, QFileInfo(b).lastModified().toSecsSinceEpoch() - 10,
          qRgb(255, 0, 0));  // stale: made again
    vantrel::test::WriteFile(cache.FileFor(c, "large"), "\x89PNG\r\n\x1a\n broken");  // damaged

    ThumbnailModel m;
    m.SetDesktopCacheRoot(root);
    m.SetFolder(folder);
    QCOMPARE(WaitForThumb(m, 0).pixel(10, 10), qRgb(255, 0, 0));
    QVERIFY(WaitForThumb(m, 1).pixel(10, 10) != qRgb(255, 0, 0));
    QVERIFY(!WaitForThumb(m, 2).isNull());
    // The stale and the damaged files were replaced by current ones.
    for (const QString& photo : {b, c}) {
      const QImage stored = QImageReader(cache.FileFor(photo, "large")).read();
      QVERIFY(!stored.isNull());
      QCOMPARE(stored.text(QStringLiteral("Thumb::MTime")),
               QString::number(QFileInfo(photo).lastModified().toSecsSinceEpoch()));
      QVERIFY(stored.pixel(10, 10) != qRgb(255, 0, 0));
    }
    QVERIFY(!cache.Read(b, 256).isNull());
    // Changing the photo makes its stored thumbnail stale.
    QFile touched(a);
    QVERIFY(touched.open(QIODevice::ReadWrite));
    touched.setFileTime(QDateTime::fromSecsSinceEpoch(mtime + 60), QFileDevice::FileModificationTime);
    touched.close();
    QVERIFY(cache.Read(a, 256).isNull());
  }

  // A cached file larger than any thumbnail is not one, however current it claims to be: the
  // strip never holds its picture (8000 x 4000 here, and it could be far larger); the photo's
  // thumbnail is made again.
  void cachedFilesLargerThanAThumbnailAreNotRead() {
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("c"));
    const QString photo = folder + QStringLiteral("/a.jpg");
    vantrel::test::WritePhoto(photo, 400, 300, 1);
    const QString root = box.Folder(QStringLiteral("cache"));
    const DesktopThumbnailCache cache(root);
    const QString file = cache.FileFor(photo, "large");
    QDir().mkpath(QFileInfo(file).absolutePath());
    QImage huge(8000, 4000, QImage::Format_Mono);
    huge.fill(0);
    huge.setText(QStringLiteral("Thumb::URI"),
                 QString::fromStdString(vantrel::ThumbnailUriForPath(
                     QFileInfo(photo).absoluteFilePath().toStdString())));
    huge.setText(QStringLiteral("Thumb::MTime"),
                 QString::number(QFileInfo(photo).lastModified().toSecsSinceEpoch()));
    QVERIFY(huge.save(file, "png"));
    QVERIFY(cache.Read(photo, 256).isNull());
    ThumbnailModel m;
    m.SetDesktopCacheRoot(root);
    m.SetFolder(folder);
    const QImage thumb = WaitForThumb(m, 0);
    QVERIFY(!thumb.isNull());
    QVERIFY(std::max(thumb.width(), thumb.height()) <= 256);
  }

  // A cache that cannot be written is no error: thumbnails are still made.
  void unwritableCacheStillShowsThumbnails() {
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("u"));
    vantrel::test::WritePhoto(folder + QStringLiteral("/a.png"), 100, 80, 1);
    vantrel::test::WriteFile(box.dir.path() + QStringLiteral("/notafolder"), "x");
    ThumbnailModel m;
    m.SetDesktopCacheRoot(box.dir.path() + QStringLiteral("/notafolder/thumbnails"));
    m.SetFolder(folder);
    QVERIFY(!WaitForThumb(m, 0).isNull());
  }
};

QTEST_MAIN(TestDesktopThumbnails)
#include "test_desktop_thumbnails.moc"
