// The photo browser: listing, filter, sort, thumbnails, previous/next and marking.
#include <QtTest/QtTest>

#include <QComboBox>
#include <QToolButton>

#include "app/browser/thumbnail_model.h"
#include "app/browser/thumbnail_strip.h"
#include "app/shell/main_window.h"
#include "app/view/image_view.h"
#include "app_test_support.h"
#include "core/i18n/translation.h"

using vantrel::app::MainWindow;
using vantrel::app::ThumbnailModel;
using vantrel::test::Sandbox;

namespace {

// Names in row order, so a whole listing order can be compared with one QCOMPARE.
QStringList Names(const ThumbnailModel& m) {
  QStringList names;
  for (int i = 0; i < m.Count(); ++i) names << m.NameAt(i);
  return names;
}

}  // namespace

// Qt Test calls init before every slot; the first slot works on a ThumbnailModel alone, the others
// through a full MainWindow.
class TestPhotoBrowser : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    vantrel::GlobalTranslation().SetCurrentCode("en");
    vantrel::GlobalTranslation().LoadFromFile(VANTREL_SOURCE_DIR "/data/transl.dt");
  }

  // Sort index 1 is a natural, case-insensitive name order: img9 comes before img10 because the
  // digits compare as numbers, and IMG2 sits among the lower-case names.
  void listsFiltersAndSorts() {
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("f"));
    // Sizes grow with the seed so the size order is known; names need natural order.
    vantrel::test::WritePhoto(folder + QStringLiteral("/img10.png"), 30, 30, 1);
    vantrel::test::WritePhoto(folder + QStringLiteral("/img9.jpg"), 90, 90, 2);
    vantrel::test::WritePhoto(folder + QStringLiteral("/IMG2.png"), 200, 150, 3);
    vantrel::test::WritePhoto(folder + QStringLiteral("/a1.jpg"), 16, 16, 4);
    vantrel::test::WriteFile(folder + QStringLiteral("/movie.mp4"), "v");
    vantrel::test::WriteFile(folder + QStringLiteral("/movie.mpeg"), "v");
    vantrel::test::WriteFile(folder + QStringLiteral("/notes.txt"), "t");
    QDir().mkpath(folder + QStringLiteral("/sub.jpg"));  // folders are not listed

    // Mask and sort are set before SetFolder, so the folder is listed once with both of them.
    ThumbnailModel m;
    m.SetMask(QStringLiteral("*.*"));
    m.SetSortIndex(1);
    m.SetFolder(folder);
    // Videos never show, even with "*.*"; the text file does with that mask.
    QCOMPARE(Names(m), QStringList({"a1.jpg", "IMG2.png", "img9.jpg", "img10.png", "notes.txt"}));
    // A mask holds patterns separated by semicolons; each change lists the folder again.
    m.SetMask(QStringLiteral("*.jpg;*.jpeg;*.png"));
    QCOMPARE(Names(m), QStringList({"a1.jpg", "IMG2.png", "img9.jpg", "img10.png"}));
    m.SetMask(QStringLiteral("*.png"));
    QCOMPARE(Names(m), QStringList({"IMG2.png", "img10.png"}));
    m.SetMask(QStringLiteral("*.jpg;*.jpeg;*.png"));
    // Within one extension the name order still holds, so a1 comes before img9 and IMG2 before
    // img10.
    m.SetSortIndex(2);  // extension, then name
    QCOMPARE(Names(m), QStringList({"a1.jpg", "img9.jpg", "IMG2.png", "img10.png"}));
    m.SetSortIndex(3);  // size
    // Encoded file sizes are not fixed, so size order is checked pair by pair as never decreasing
    // rather than against exact names.
    QStringList bySize = Names(m);
    for (int i = 0; i + 1 < bySize.size(); ++i)
      QVERIFY(QFileInfo(folder + "/" + bySize[i]).size() <= QFileInfo(folder + "/" + bySize[i + 1]).size());
    // Marks survive a new sort but not a new folder.
    m.SetMarked(0, true);
    const QString marked = m.PathAt(0);
    m.SetSortIndex(1);
    QCOMPARE(m.MarkedPaths(), QStringList({marked}));
    // Setting the same folder again still counts as a new folder and clears every mark.
    m.SetFolder(folder);
    QCOMPARE(m.MarkedCount(), 0);
  }

  // Changing the sort box reorders the strip and opens its new first photo, whatever row was shown
  // before.
  void sortBoxReordersAndOpensFirst() {
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("s"));
    vantrel::test::WritePhoto(folder + QStringLiteral("/b.png"), 200, 200, 1);
    vantrel::test::WritePhoto(folder + QStringLiteral("/a.png"), 300, 300, 2);
    vantrel::test::WritePhoto(folder + QStringLiteral("/c.png"), 8, 8, 3);
    MainWindow w(box.paths);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Browser().OpenFolder(folder);
    w.Browser().SortBox()->setCurrentIndex(1);
    QCOMPARE(Names(*w.Browser().Thumbnails()), QStringList({"a.png", "b.png", "c.png"}));
    QCOMPARE(w.Browser().Strip()->SelectedRow(), 0);
    QCOMPARE(w.windowTitle(), QStringLiteral("a.png - Vantrel 1.0"));
    // Index 3 sorts by size, and the 8 by 8 image has the smallest file; the view width of 8 shows
    // that this photo was really opened.
    w.Browser().SortBox()->setCurrentIndex(3);  // file size: the tiny c.png first
    QCOMPARE(w.Browser().Thumbnails()->NameAt(0), QStringLiteral("c.png"));
    QCOMPARE(w.windowTitle(), QStringLiteral("c.png - Vantrel 1.0"));
    QCOMPARE(w.View()->Bitmap().Width(), 8);
  }

  // The sort setting is written before the window is built so p1, p2 and p3 lie in name order.
  void previousAndNext() {
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("n"));
    for (int i = 1; i <= 3; ++i) vantrel::test::WritePhoto(folder + QStringLiteral("/p%1.png").arg(i), 20, 20, i);
    QDir().mkpath(QFileInfo(box.paths.settingsFile).absolutePath());
    QSettings(box.paths.settingsFile, QSettings::IniFormat).setValue("OpenDialog_Sorting", 1);
    MainWindow w(box.paths);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Browser().OpenFolder(folder);
    QCOMPARE(w.Browser().Strip()->SelectedRow(), 0);
    w.Browser().PreviousPhoto();  // at the start: nothing moves
    QCOMPARE(w.Browser().Strip()->SelectedRow(), 0);
    w.Browser().NextPhoto();
    w.Browser().NextPhoto();
    QCOMPARE(w.Browser().Strip()->SelectedRow(), 2);
    QCOMPARE(w.windowTitle(), QStringLiteral("p3.png - Vantrel 1.0"));
    const QString store = box.paths.EditStoreFolder();
    // Files in the edit store counted before the move that goes nowhere, to prove that no chain is
    // written when the photo stays.
    const int filesBefore = QDir(store).entryList(QDir::Files).size();
    w.Browser().NextPhoto();  // on the last photo: nothing moves, nothing is written
    QCOMPARE(w.Browser().Strip()->SelectedRow(), 2);
    QCOMPARE(QDir(store).entryList(QDir::Files).size(), filesBefore);
    // Button finds the window's button by object name; clicking the previous button moves back one
    // row like PreviousPhoto.
    w.Button("btPrevious_")->click();
    QCOMPARE(w.Browser().Strip()->SelectedRow(), 1);
  }

  void spaceGivesSelectedThumbnailsTheSameMark() {
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("m"));
    for (int i = 1; i <= 4; ++i) vantrel::test::WritePhoto(folder + QStringLiteral("/p%1.png").arg(i), 20, 20, i);
    MainWindow w(box.paths);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Browser().OpenFolder(folder);
    // p2 is marked before the three rows are selected, so the selection holds mixed marks when
    // Space is pressed.
    w.Browser().Thumbnails()->SetMarked(1, true);
    auto* sel = w.Browser().Strip()->selectionModel();
    sel->select(w.Browser().Thumbnails()->index(0), QItemSelectionModel::ClearAndSelect);
    sel->select(w.Browser().Thumbnails()->index(1), QItemSelectionModel::Select);
    sel->select(w.Browser().Thumbnails()->index(2), QItemSelectionModel::Select);
    w.Browser().Strip()->setFocus();
    QTest::keyClick(w.Browser().Strip(), Qt::Key_Space);
    // The button went down; every selected thumbnail is marked (p2 was marked already).
    for (int row : {0, 1, 2}) QVERIFY(w.Browser().Thumbnails()->IsMarked(row));
    QVERIFY(!w.Browser().Thumbnails()->IsMarked(3));
    // A second Space clears the mark on every selected row, p2 included, so no mark is left.
    QTest::keyClick(w.Browser().Strip(), Qt::Key_Space);
    QCOMPARE(w.Browser().Thumbnails()->MarkedCount(), 0);
  }

  // Moving to another photo must drop the crop frame, release the crop button and give the view
  // the scroll tool back.
  void selectingAnotherPhotoDropsTheCropFrame() {
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("c"));
    for (int i = 1; i <= 2; ++i) vantrel::test::WritePhoto(folder + QStringLiteral("/p%1.png").arg(i), 60, 40, i);
    MainWindow w(box.paths);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Browser().OpenFolder(folder);
    // A crop frame drawn with the selection tool, the crop button down.
    w.Button("btCrop")->setChecked(true);
    w.View()->SetMouseTool(vantrel::app::ImageView::MouseTool::Select);
    w.View()->SetSelection(QRect(5, 5, 20, 10));
    QVERIFY(w.View()->HasSelection());
    w.Browser().NextPhoto();
    QVERIFY(!w.View()->HasSelection());
    // Going by these checks, SpeedButton4_ is the button that goes with the scroll tool.
    QVERIFY(w.Button("SpeedButton4_")->isChecked());
    QVERIFY(!w.Button("btCrop")->isChecked());
    QCOMPARE(w.View()->Tool(), vantrel::app::ImageView::MouseTool::Scroll);
  }

  // The photos are 400 by 300, so a thumbnail that keeps the proportions satisfies width times 3
  // equals height times 4, within 256 pixels.
  void thumbnailsDecodeInTheBackground() {
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("t"));
    for (int i = 0; i < 60; ++i)
      vantrel::test::WritePhoto(folder + QStringLiteral("/p%1.jpg").arg(i), 400, 300, i);
    MainWindow w(box.paths);
    w.resize(1200, 800);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Browser().OpenFolder(folder);
    QCOMPARE(w.Browser().Thumbnails()->Count(), 60);
    // The first visible thumbnails arrive without any further action.
    QTRY_VERIFY_WITH_TIMEOUT(w.Browser().Thumbnails()->HasThumbnail(0), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(w.Browser().Thumbnails()->HasThumbnail(3), 5000);
    const QImage thumb = w.Browser().Thumbnails()->data(w.Browser().Thumbnails()->index(0), Qt::DecorationRole).value<QImage>();
    QVERIFY(!thumb.isNull());
    QVERIFY(thumb.width() <= 256 && thumb.height() <= 256);
    QCOMPARE(thumb.width() * 3, thumb.height() * 4);  // proportions kept
    // Rows far beyond the visible ones are not decoded yet.
    QVERIFY(!w.Browser().Thumbnails()->HasThumbnail(59));
  }

  void thumbnailSizeFollowsTheStrip() {
    Sandbox box;
    QDir().mkpath(QFileInfo(box.paths.settingsFile).absolutePath());
    // The stored grid height is written before the window is built, so the first thumbnail size
    // follows it.
    QSettings(box.paths.settingsFile, QSettings::IniFormat).setValue("OpenDialog_GridHeight", 180);
    MainWindow w(box.paths);
    w.resize(1200, 800);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const int small = w.Browser().Thumbnails()->ThumbnailSize();
    // A taller bottom panel gives a larger thumbnail size, and 32 is the lowest size allowed.
    w.SetBottomPanelHeight(260);
    QTRY_VERIFY(w.Browser().Thumbnails()->ThumbnailSize() > small);
    QVERIFY(w.Browser().Thumbnails()->ThumbnailSize() >= 32);
  }
};

// QTEST_MAIN supplies main, and the moc include is needed for the Q_OBJECT class declared in this
// file.
QTEST_MAIN(TestPhotoBrowser)
#include "test_photo_browser.moc"
