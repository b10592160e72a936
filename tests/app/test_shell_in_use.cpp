// The main window as people use it: where the keys start, the keys that step through photos,
// full screen refitting the photo, the folder order, the panel sizes as stored and as shown, the
// filter box's pop-up and the status line in the pack's language.
#include <QtTest/QtTest>

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>
#include <QTreeView>

#include "app/browser/filter_box.h"
#include "app/browser/thumbnail_model.h"
#include "app/browser/thumbnail_strip.h"
#include "app/shell/main_window.h"
#include "app/view/image_view.h"
#include "app_test_support.h"
#include "core/i18n/pack_messages.h"
#include "core/i18n/translation.h"

using vantrel::app::MainWindow;
using vantrel::test::Sandbox;

namespace {

QStringList Names(const vantrel::app::ThumbnailModel& m) {
  QStringList names;
  for (int i = 0; i < m.Count(); ++i) names << m.NameAt(i);
  return names;
}

QString FolderOf(int photos, const Sandbox& box, const QString& name) {
  const QString folder = box.Folder(name);
  for (int i = 0; i < photos; ++i)
    vantrel::test::WritePhoto(folder + QStringLiteral("/p%1.png").arg(i), 64, 48, i);
  return folder;
}

void ShowActive(MainWindow& w) {
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  w.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&w));
}

}  // namespace

class TestShellInUse : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    vantrel::GlobalTranslation().SetCurrentCode("en");
    vantrel::GlobalTranslation().LoadFromFile(VANTREL_SOURCE_DIR "/data/transl.dt");
    vantrel::SetPackLanguage(vantrel::PackLanguage::English);
  }

  void keysStartOnTheStrip() {
    Sandbox box;
    MainWindow w(box.paths);
    w.SetStartPath(FolderOf(3, box, QStringLiteral("s")));
    ShowActive(w);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.Browser().Strip()));
  }

  // Right/Left/Home/End step through the photos wherever the focus is, except in text boxes,
  // sliders and drop-downs (and the folder tree, which folds with Left and Right).
  void arrowsStepThroughPhotosFromAnywhere() {
    Sandbox box;
    const QString folder = FolderOf(5, box, QStringLiteral("k"));
    MainWindow w(box.paths);
    ShowActive(w);
    w.Browser().OpenFolder(folder);
    QCOMPARE(w.Browser().Strip()->SelectedRow(), 0);

    w.View()->setFocus();
    QTest::keyClick(w.View(), Qt::Key_Right);
    QCOMPARE(w.Browser().Strip()->SelectedRow(), 1);
    QTest::keyClick(w.View(), Qt::Key_End);
    QCOMPARE(w.Browser().Strip()->SelectedRow(), 4);
    QTest::keyClick(w.View(), Qt::Key_Right);  // at the end: stays
    QCOMPARE(w.Browser().Strip()->SelectedRow(), 4);
    QTest::keyClick(w.View(), Qt::Key_Left);
    QCOMPARE(w.Browser().Strip()->SelectedRow(), 3);
    QTest::keyClick(w.View(), Qt::Key_Home);
    QCOMPARE(w.Browser().Strip()->SelectedRow(), 0);
    QCOMPARE(w.Session().FileName(), w.Browser().Thumbnails()->PathAt(0));

    // A toolbar button has the focus: the keys still step.
    w.Button("btNext_")->setFocus();
    QTest::keyClick(w.Button("btNext_"), Qt::Key_Right);
    QCOMPARE(w.Browser().Strip()->SelectedRow(), 1);

    // In full screen (the strip hidden) too.
    w.Modes().SetFullScreen(true);
    w.View()->setFocus();
    QTest::keyClick(w.View(), Qt::Key_Right);
    QCOMPARE(w.Browser().Strip()->SelectedRow(), 2);
    w.Modes().SetFullScreen(false);

    // A drop-down, a text box, a slider and the tree keep their keys.
    w.Browser().SortBox()->setFocus();
    QTest::keyClick(w.Browser().SortBox(), Qt::Key_Right);
    QCOMPARE(w.Browser().Strip()->SelectedRow(), 2);
    QCOMPARE(w.Browser().SortBox()->currentIndex(), 0);
    w.Modes().ZoomBox()->setFocus();
    QTest::keyClick(w.Modes().ZoomBox(), Qt::Key_Left);
    QTest::keyClick(w.Modes().ZoomBox(), Qt::Key_Home);
    QCOMPARE(w.Browser().Strip()->SelectedRow(), 2);
    auto* tree = w.findChild<QTreeView*>(QStringLiteral("IEFolderTree1"));
    QVERIFY(tree);
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Right);
    QCOMPARE(w.Browser().Strip()->SelectedRow(), 2);
    QSlider slider(&w);
    slider.show();
    slider.setFocus();
    QTest::keyClick(&slider, Qt::Key_Right);
    QCOMPARE(w.Browser().Strip()->SelectedRow(), 2);
    // Shift+Right is the strip's own (it widens the selection), not a step.
    w.View()->setFocus();
    QTest::keyClick(w.View(), Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(w.Browser().Strip()->SelectedRow(), 2);
  }

  // Full screen on and off refits a fitted photo to the view's new size, and shows no bars.
  void fullScreenRefitsTheFittedPhoto() {
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("fs"));
    vantrel::test::WritePhoto(folder + QStringLiteral("/big.png"), 3000, 2000, 1);
    MainWindow w(box.paths);
    w.setWindowState(Qt::WindowNoState);
    w.resize(1000, 700);
    ShowActive(w);
    w.Browser().OpenFolder(folder);
    // The view may hold the chain's reduced preview of the photo rather than all its pixels.
    auto fitFor = [&](QSize area) {
      const vantrel::TIEBitmap& b = w.View()->Bitmap();
      return std::min({1.0, area.width() / double(b.Width()), area.height() / double(b.Height())}) * 100;
    };
    const double normal = w.View()->Zoom();
    QCOMPARE(normal, fitFor(w.View()->contentsRect().size()));
    w.Modes().SetFullScreen(true);
    QTRY_VERIFY(w.View()->contentsRect().size() != QSize() && w.View()->Zoom() != normal);
    QCOMPARE(w.View()->Zoom(), fitFor(w.View()->contentsRect().size()));
    QVERIFY(!w.View()->horizontalScrollBar()->isVisible());
    QVERIFY(!w.View()->verticalScrollBar()->isVisible());
    w.Modes().SetFullScreen(false);
    QTRY_COMPARE(w.View()->Zoom(), fitFor(w.View()->contentsRect().size()));
    QVERIFY(!w.View()->horizontalScrollBar()->isVisible());
  }

  // "None" is the order a file manager shows: natural name order, whatever order the file
  // system lists the folder in.
  void noneSortIsNaturalNameOrder() {
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("n"));
    for (const char* n : {"img10.png", "b.png", "img2.png", "A.png", "img1.png"})
      vantrel::test::WritePhoto(folder + QLatin1Char('/') + QLatin1String(n), 8, 8, 1);
    MainWindow w(box.paths);
    ShowActive(w);
    w.Browser().SortBox()->setCurrentIndex(1);
    w.Browser().SortBox()->setCurrentIndex(0);
    w.Browser().OpenFolder(folder);
    QCOMPARE(Names(*w.Browser().Thumbnails()), QStringList({"A.png", "b.png", "img1.png", "img2.png", "img10.png"}));
    QCOMPARE(QFileInfo(w.Session().FileName()).fileName(), QStringLiteral("A.png"));
  }

  // The stored left width and strip height are what the window shows, and what it shows is what
  // it stores.
  void panelSizesAppliedAndSavedAsShown() {
    Sandbox box;
    box.StoreSettings({
        {"window_x", 20},
        {"window_y", 20},
        {"window_w", 1200},
        {"window_h", 800},
        {"window_m", 0},
        {"OpenDialog_LeftWidth", 250},
        {"OpenDialog_GridHeight", 60},
    });
    {
      MainWindow w(box.paths);
      ShowActive(w);
      QWidget* left = w.findChild<QWidget*>(QStringLiteral("LeftPanel"));
      QWidget* bottom = w.findChild<QWidget*>(QStringLiteral("BottomPanel"));
      QTRY_COMPARE(left->width(), 250);
      QTRY_COMPARE(bottom->height(), 60);
      w.resize(1400, 900);
      QTRY_COMPARE(w.width(), 1400);
      QCoreApplication::processEvents();
      QCOMPARE(left->width(), 250);
      QCOMPARE(bottom->height(), 60);
      w.close();
    }
    QSettings s(box.paths.settingsFile, QSettings::IniFormat);
    QCOMPARE(s.value("OpenDialog_LeftWidth").toInt(), 250);
    QCOMPARE(s.value("OpenDialog_GridHeight").toInt(), 60);
  }

  // The filter box's pop-up fits its (cut) entries within the screen; the whole text is the hint.
  void filterPopupStaysWithinTheScreen() {
    Sandbox box;
    MainWindow w(box.paths);
    ShowActive(w);
    auto* filter = qobject_cast<vantrel::app::FilterBox*>(w.Browser().Filters());
    QVERIFY(filter);
    QVERIFY(filter->count() > 1);
    const QString all = filter->FullText(0);
    QVERIFY(all.startsWith(QStringLiteral("All graphics (")));
    const QFontMetrics metrics = filter->view()->fontMetrics();
    QVERIFY(metrics.horizontalAdvance(all) > vantrel::app::FilterBox::kMaxEntryWidth);
    QVERIFY(filter->itemText(0).endsWith(QChar(0x2026)));  // cut with an ellipsis
    QVERIFY(metrics.horizontalAdvance(filter->itemText(0)) <= vantrel::app::FilterBox::kMaxEntryWidth);
    QCOMPARE(filter->itemData(0, Qt::ToolTipRole).toString(), all);
    filter->showPopup();
    QWidget* popup = filter->view()->window();
    QTRY_VERIFY(popup->isVisible());
    QVERIFY(popup->width() <= vantrel::app::FilterBox::kMaxEntryWidth + 80);
    QVERIFY(popup->width() >= filter->width());
    QVERIFY(popup->geometry().right() <= filter->screen()->availableGeometry().right());
    filter->hidePopup();
  }

  // The remembered folder is selected and scrolled into view once the tree has listed it.
  void rememberedFolderIsScrolledIntoView() {
    Sandbox box;
    QString deep = box.Folder(QStringLiteral("tree"));
    for (int i = 0; i < 40; ++i) QDir().mkpath(deep + QStringLiteral("/d%1").arg(i, 2, 10, QLatin1Char('0')));
    deep += QStringLiteral("/d39");
    QDir().mkpath(QFileInfo(box.paths.settingsFile).absolutePath());
    QSettings(box.paths.settingsFile, QSettings::IniFormat).setValue("OpenFile_RecentFolder", deep);
    MainWindow w(box.paths);
    w.setWindowState(Qt::WindowNoState);
    w.resize(1000, 600);
    ShowActive(w);
    auto* tree = w.findChild<QTreeView*>(QStringLiteral("IEFolderTree1"));
    auto* model = qobject_cast<QFileSystemModel*>(tree->model());
    QCOMPARE(QDir::cleanPath(model->filePath(tree->currentIndex())), QDir::cleanPath(deep));
    QTRY_VERIFY_WITH_TIMEOUT(tree->viewport()->rect().contains(tree->visualRect(tree->currentIndex()).center()), 5000);
  }

  // The status line's words come from the pack's message table in the pack's language.
  void statusWordsFollowThePackLanguage() {
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("st"));
    vantrel::test::WritePhoto(folder + QStringLiteral("/a.png"), 40, 30, 1);
    MainWindow w(box.paths);
    ShowActive(w);
    w.Browser().OpenFolder(folder);
    QVERIFY(w.Status()->Text().contains(QStringLiteral("40 x 30 pixels")));
    vantrel::SetPackLanguage(vantrel::PackLanguage::German);
    w.UpdateStatus();
    const QString german = w.Status()->Text();
    vantrel::SetPackLanguage(vantrel::PackLanguage::English);
    QVERIFY2(german.contains(QStringLiteral("40 x 30 Pixel,")), qPrintable(german));
    QVERIFY2(german.contains(QStringLiteral("Farben")), qPrintable(german));
    QVERIFY2(!german.contains(QStringLiteral("16M")), qPrintable(german));
  }
};

QTEST_MAIN(TestShellInUse)
#include "test_shell_in_use.moc"
