// "Date Taken" in the photo browser: dates read in the background, the strip put in their
// order when they arrive with the selection and marks staying on their photos, dates kept
// for the next listing, and the sort box offering it.
#include <QtTest/QtTest>

#include <QComboBox>
#include <QDateTime>
#include <QItemSelectionModel>
#include <QSignalSpy>

#include "app/browser/thumbnail_model.h"
#include "app/shell/main_window.h"
#include "app_test_support.h"
#include "core/i18n/translation.h"
#include "core/image/bitmap.h"
#include "core/io/image_io.h"
#include "core/params/io_params.h"
#include "core/shell/browser_rules.h"

using vantrel::app::MainWindow;
using vantrel::app::ThumbnailModel;
using vantrel::test::Sandbox;

namespace {

constexpr int kDateTaken = static_cast<int>(vantrel::PhotoSortKey::DateTaken);

QStringList Names(const ThumbnailModel& m) {
  QStringList names;
  for (int i = 0; i < m.Count(); ++i) names << m.NameAt(i);
  return names;
}

// A photo with an EXIF date taken (none when `taken` is empty), last modified at `modified`.
void WriteDated(const QString& path, const char* taken, const QDateTime& modified) {
  vantrel::TIOParams p;
  if (*taken) {
    p.EXIF_HasEXIFData = true;
    p.EXIF_DateTimeOriginal = taken;
  }
  vantrel::WriteImageFile(path.toStdString(), vantrel::TIEBitmap(8, 6, vantrel::PixelFormat::BGR24), p);
  QFile f(path);
  QVERIFY(f.open(QIODevice::ReadWrite));
  QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
}

QDateTime At(int year) { return QDateTime(QDate(year, 6, 1), QTime(12, 0)); }

// Names in date order: c (modified 2019, no EXIF), a (taken 2020), b (taken 2021; modified
// first of all), then d9 and d10 (no EXIF, both modified 2022: natural order).
void MakeFolder(const QString& folder) {
  WriteDated(folder + QStringLiteral("/b.jpg"), "2021:03:04 05:06:07", At(2000));
  WriteDated(folder + QStringLiteral("/d10.jpg"), "", At(2022));
  WriteDated(folder + QStringLiteral("/a.jpg"), "2020:03:04 05:06:07", At(2023));
  WriteDated(folder + QStringLiteral("/c.png"), "", At(2019));
  WriteDated(folder + QStringLiteral("/d9.jpg"), "", At(2022));
}

const QStringList kDateOrder = {"c.png", "a.jpg", "b.jpg", "d9.jpg", "d10.jpg"};

}  // namespace

class TestDateTakenSort : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    vantrel::GlobalTranslation().SetCurrentCode("en");
    vantrel::GlobalTranslation().LoadFromFile(VANTREL_SOURCE_DIR "/data/transl.dt");
  }

  void datesArriveAndTheOrderFollows() {
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("d"));
    MakeFolder(folder);
    ThumbnailModel m;
    m.SetMask(QStringLiteral("*.*"));
    m.SetFolder(folder);
    QItemSelectionModel selection(&m);
    QSignalSpy read(&m, &ThumbnailModel::datesRead);
    m.SetSortIndex(kDateTaken);
    QVERIFY(m.DatesPending());
    // Until the dates are in, modification times stand in: b (2000) first.
    QCOMPARE(m.NameAt(0), QStringLiteral("b.jpg"));
    m.SetMarked(0, true);
    selection.select(m.index(0, 0), QItemSelectionModel::ClearAndSelect);
    QTRY_COMPARE(read.count(), 1);
    QVERIFY(!m.DatesPending());
    QCOMPARE(Names(m), kDateOrder);
    // The selection and the mark moved with b.jpg.
    QCOMPARE(selection.selectedIndexes().size(), 1);
    QCOMPARE(m.NameAt(selection.selectedIndexes().first().row()), QStringLiteral("b.jpg"));
    QCOMPARE(m.MarkedCount(), 1);
    QVERIFY(m.IsMarked(Names(m).indexOf(QStringLiteral("b.jpg"))));

    // Listed again: the dates come from what was read, at once.
    m.Refresh();
    QVERIFY(!m.DatesPending());
    QCOMPARE(Names(m), kDateOrder);

    // A file rewritten since is read again.
    WriteDated(folder + QStringLiteral("/c.png"), "", At(2024));
    m.Refresh();
    QVERIFY(m.DatesPending());
    QTRY_VERIFY(!m.DatesPending());
    QCOMPARE(Names(m), QStringList({"a.jpg", "b.jpg", "d9.jpg", "d10.jpg", "c.png"}));
  }

  void otherSortsDoNotReadDates() {
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("o"));
    MakeFolder(folder);
    ThumbnailModel m;
    m.SetMask(QStringLiteral("*.*"));
    m.SetSortIndex(5);
    m.SetFolder(folder);
    QVERIFY(!m.DatesPending());
    QCOMPARE(Names(m), QStringList({"b.jpg", "c.png", "d9.jpg", "d10.jpg", "a.jpg"}));
  }

  void sortBoxOffersDateTaken() {
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("w"));
    MakeFolder(folder);
    MainWindow w(box.paths);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Browser().OpenFolder(folder);
    QCOMPARE(w.Browser().SortBox()->count(), 7);
    QCOMPARE(w.Browser().SortBox()->itemText(kDateTaken), QStringLiteral("Date Taken"));
    w.Browser().SortBox()->setCurrentIndex(kDateTaken);
    QTRY_VERIFY(!w.Browser().Thumbnails()->DatesPending());
    QCOMPARE(Names(*w.Browser().Thumbnails()), kDateOrder);
  }
};

QTEST_MAIN(TestDateTakenSort)
#include "test_date_taken_sort.moc"
