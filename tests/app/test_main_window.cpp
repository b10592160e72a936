// Start-up, settings and the main window's commands, tools and view modes.
#include <QtTest/QtTest>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QToolButton>

#include "app/browser/thumbnail_model.h"
#include "app/browser/thumbnail_strip.h"
#include "app/shell/main_window.h"
#include "app/view/image_view.h"
#include "app_test_support.h"
#include "core/i18n/translation.h"

using vantrel::app::MainWindow;
using vantrel::test::Sandbox;

class TestMainWindow : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    vantrel::GlobalTranslation().SetCurrentCode("en");
    vantrel::GlobalTranslation().LoadFromFile(VANTREL_SOURCE_DIR "/data/transl.dt");
  }

  void firstRunDefaultsAndFolders() {
    Sandbox box;
    MainWindow w(box.paths);
    QVERIFY(w.FirstRun());
    QVERIFY(w.windowState() & Qt::WindowMaximized);
    QVERIFY(w.Action("ActionZoomFilter_9")->isChecked());
    QCOMPARE(w.View()->ZoomFilter(), 9);
    QCOMPARE(w.View()->Tag(), 0x4E444546u);
    QVERIFY(!w.StayOnTop());
    // Samples, colours with an empty Custom.pal, and the edit store.
    QVERIFY(QFileInfo(box.paths.EditStoreFolder()).isDir());
    const QFileInfo pal(box.paths.ColorsFolder() + QStringLiteral("/Custom.pal"));
    QVERIFY(pal.exists());
    QCOMPARE(pal.size(), 0);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The browser starts in the pictures folder.
    QCOMPARE(QDir::cleanPath(w.PathBox()->text()), QDir::cleanPath(box.paths.pictures));
    QCOMPARE(w.windowTitle(), QStringLiteral("Vantrel 1.0"));
    w.close();
    // Closing wrote the 17 values.
    QSettings s(box.paths.settingsFile, QSettings::IniFormat);
    QCOMPARE(s.allKeys().size(), 17);
    QCOMPARE(s.value("window_m").toInt(), 1);
    QCOMPARE(s.value("zoomfilter").toInt(), 9);
    QCOMPARE(s.value("background_normal").toInt(), 0x00242220);
    QCOMPARE(s.value("SaveFile_RecentExtension").toString(), QStringLiteral(".jpg"));
    QCOMPARE(s.value("OpenDialog_RightWidth").toInt(), 269);
  }

  void existingColoursFolderGetsNoPalette() {
    Sandbox box;
    QDir().mkpath(box.paths.ColorsFolder());
    MainWindow w(box.paths);
    QVERIFY(!QFileInfo::exists(box.paths.ColorsFolder() + QStringLiteral("/Custom.pal")));
  }

  void unwritableDocumentsGiveOneMessage() {
    Sandbox box;
    // A file where the documents folder should be: nothing can be created under it.
    box.paths.documents = box.dir.path() + QStringLiteral("/DocumentsFile");
    vantrel::test::WriteFile(box.paths.documents, "x");
    QStringList messages = vantrel::test::CloseModalBoxes([&] { MainWindow w(box.paths); });
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages[0].startsWith(QStringLiteral("Unable to create directory for Samples:\n")));
  }

  void storedSettingsAreApplied() {
    Sandbox box;
    const QString photos = box.Folder(QStringLiteral("photos"));
    {
      QDir().mkpath(QFileInfo(box.paths.settingsFile).absolutePath());
      QSettings s(box.paths.settingsFile, QSettings::IniFormat);
      s.setValue("window_x", 40);
      s.setValue("window_y", 30);
      s.setValue("window_w", 900);
      s.setValue("window_h", 700);
      s.setValue("window_m", 0);
      s.setValue("zoomfilter", 5);
      s.setValue("StayOnTop", 2);
      s.setValue("background_normal", 0x00112233);
      s.setValue("OpenDialog_RightWidth", 400);
      s.setValue("OpenDialog_LeftWidth", 250);
      s.setValue("OpenDialog_GridHeight", 150);
      s.setValue("OpenDialog_Sorting", 3);
      s.setValue("OpenFile_RecentFolder", photos);
      s.setValue("SaveFile_RecentFolder", QStringLiteral("/out"));
    }
    MainWindow w(box.paths);
    QVERIFY(!w.FirstRun());
    QVERIFY(!(w.windowState() & Qt::WindowMaximized));
    QCOMPARE(w.geometry().size(), QSize(900, 700));
    QVERIFY(w.Action("ActionZoomFilter_5")->isChecked());
    QCOMPARE(w.View()->ZoomFilter(), 5);
    QVERIFY(!w.StayOnTop());  // only 1 means on
    QVERIFY(!w.Action("ActionAlwaysOnTop")->isChecked());
    QCOMPARE(w.BackgroundNormal(), QColor(0x33, 0x22, 0x11));
    QCOMPARE(w.SortBox()->currentIndex(), 3);
    QCOMPARE(w.RecentSaveFolder(), QStringLiteral("/out"));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.geometry().topLeft(), QPoint(40, 30));
    QCOMPARE(w.RightPanelWidth(), 269);  // the stored right width is not applied
    QCOMPARE(w.LeftPanelWidth(), 250);
    QCOMPARE(w.BottomPanelHeight(), 150);
    QCOMPARE(QDir::cleanPath(w.PathBox()->text()), QDir::cleanPath(photos));
  }

  void zoomFilterOutsideRangeChecksNone() {
    Sandbox box;
    QDir().mkpath(QFileInfo(box.paths.settingsFile).absolutePath());
    QSettings(box.paths.settingsFile, QSettings::IniFormat).setValue("zoomfilter", 40);
    MainWindow w(box.paths);
    for (int i = 0; i < 19; ++i) {
      QAction* a = w.findChild<QAction*>(i == 0 ? QStringLiteral("ActionZoomFilter_None")
                                                : QStringLiteral("ActionZoomFilter_%1").arg(i));
      QVERIFY(a);
      QVERIFY(!a->isChecked());
    }
  }

  void emptyFolderDisablesPhotoCommands() {
    Sandbox box;
    const QString empty = box.Folder(QStringLiteral("empty"));
    vantrel::test::WriteFile(empty + QStringLiteral("/clip.mp4"), "not a photo");
    vantrel::test::WriteFile(empty + QStringLiteral("/clip.MOV"), "not a photo");
    MainWindow w(box.paths);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.OpenFolder(empty);
    QCOMPARE(w.Thumbnails()->Count(), 0);
    for (const char* a : {"ActionRotate0", "ActionCrop", "ActionGeneralEXIFIPTCInfo",
                          "ActionExportAllToFolder", "ActionShowChannels", "ActionHistogram"})
      QVERIFY2(!w.Action(a)->isEnabled(), a);
    for (const char* b : {"btPrevious_", "btNext_", "SpeedButton5_", "SpeedButton6_", "btTurnLeft",
                          "btTurnRight", "btCrop", "SpeedButton3_", "SpeedButton4_"})
      QVERIFY2(!w.Button(b)->isEnabled(), b);
    for (const char* a : {"ActionZoomToFit", "ActionFullScreen", "ActionAlwaysOnTop", "ActionAbout",
                          "ActionPrinterSetup", "ActionPrinterPreview", "ActionExit"})
      QVERIFY2(w.Action(a)->isEnabled(), a);
    QVERIFY(!w.RightColumn()->isEnabled());
    QCOMPARE(w.InfoLabel()->text(), QString());
    QCOMPARE(w.MarkedLabel()->text(), QStringLiteral("Marked: 0 from 0"));
    QVERIFY(w.Button("SpeedButton6_")->isChecked());
    QCOMPARE(w.windowTitle(), QStringLiteral("Vantrel 1.0"));
    QVERIFY(w.Strip()->findChild<QLabel*>(QStringLiteral("lblNoFiles2"))->isVisible());
  }

  void photosEnableCommandsAndShowStatus() {
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("p"));
    for (int i = 1; i <= 3; ++i)
      vantrel::test::WritePhoto(folder + QStringLiteral("/p%1.png").arg(i), 40, 30, i);
    MainWindow w(box.paths);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.OpenFolder(folder);
    QCOMPARE(w.Thumbnails()->Count(), 3);
    QVERIFY(w.Action("ActionExportAllToFolder")->isEnabled());
    QVERIFY(w.Button("btNext_")->isEnabled());
    QVERIFY(w.RightColumn()->isEnabled());
    QCOMPARE(w.windowTitle(), QStringLiteral("p1.png - Vantrel 1.0"));
    QVERIFY(w.InfoLabel()->text().startsWith(QStringLiteral("  Size: 40 x 30 pixels")));
    QCOMPARE(w.MarkedLabel()->text(), QStringLiteral("Marked: 0 from 3"));
    QVERIFY(!w.Button("SpeedButton6_")->isChecked());
    // Space anywhere marks the selected thumbnail, and a focused text box still gets the space.
    w.ZoomBox()->setFocus();
    w.ZoomBox()->setText(QStringLiteral("50"));
    w.ZoomBox()->setCursorPosition(2);
    QTest::keyClick(w.ZoomBox(), Qt::Key_Space);
    QCOMPARE(w.ZoomBox()->text(), QStringLiteral("50 "));
    QVERIFY(w.Thumbnails()->IsMarked(0));
    QCOMPARE(w.MarkedLabel()->text(), QStringLiteral("Marked: 1 from 3"));
    QVERIFY(w.Button("SpeedButton5_")->isChecked());
    // Mark/Unmark All.
    w.Button("SpeedButton6_")->click();
    QCOMPARE(w.Thumbnails()->MarkedCount(), 3);
    QVERIFY(w.Button("SpeedButton6_")->isChecked());
    w.Button("SpeedButton6_")->click();
    QCOMPARE(w.Thumbnails()->MarkedCount(), 0);
  }

  void zoomBoxRules() {
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("z"));
    vantrel::test::WritePhoto(folder + QStringLiteral("/a.png"), 300, 200, 1);
    MainWindow w(box.paths);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.OpenFolder(folder);
    QCOMPARE(w.ZoomBox()->text(), QStringLiteral("100%"));
    struct Case {
      const char* text;
      bool applied;
      double zoom;
    };
    const Case cases[] = {{"250 %", false, 100}, {"250%", true, 250}, {"0", false, 250},
                          {"", false, 250},      {"%", false, 250},   {"abc", false, 250},
                          {" 75 ", true, 75}};
    for (const Case& c : cases) {
      w.ZoomBox()->setText(QString::fromLatin1(c.text));
      QTest::keyClick(w.ZoomBox(), Qt::Key_Return);
      QCOMPARE(w.View()->Zoom(), c.zoom);
      if (c.applied) {
        QCOMPARE(w.ZoomBox()->text(), QStringLiteral("%1%").arg(c.zoom));
        QVERIFY(w.View()->hasFocus() || !w.isActiveWindow());
      }
    }
    // Zooming the view rewrites the box.
    w.View()->SetZoom(33.6);
    QCOMPARE(w.ZoomBox()->text(), QStringLiteral("34%"));
  }

  void fullScreenTwiceRestoresRectangle() {
    Sandbox box;
    QDir().mkpath(QFileInfo(box.paths.settingsFile).absolutePath());
    {
      QSettings s(box.paths.settingsFile, QSettings::IniFormat);
      s.setValue("window_x", 50);
      s.setValue("window_y", 60);
      s.setValue("window_w", 1000);
      s.setValue("window_h", 720);
      s.setValue("window_m", 0);
    }
    MainWindow w(box.paths);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QRect before = w.geometry();
    w.Action("ActionFullScreen")->trigger();
    QVERIFY(w.IsFullScreenMode());
    QVERIFY(!w.Button("btNext_")->isVisible());
    QCOMPARE(w.View()->BackgroundColor(), QColor(0, 0, 0));
    w.Action("ActionFullScreen")->trigger();
    QVERIFY(!w.IsFullScreenMode());
    QTRY_COMPARE(w.geometry(), before);
    QVERIFY(w.Button("btNext_")->isVisible());
    QCOMPARE(w.View()->BackgroundColor(), w.BackgroundNormal());
    // Esc released in full screen leaves it.
    w.SetFullScreen(true);
    QTest::keyRelease(w.View(), Qt::Key_Escape);
    QVERIFY(!w.IsFullScreenMode());
  }

  void fullScreenReturnsToMaximized() {
    Sandbox box;
    MainWindow w(box.paths);  // first run: maximized
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.SetFullScreen(true);
    w.SetFullScreen(false);
    QTRY_VERIFY(w.isMaximized());
  }

  void zoomFilterAndStayOnTopAreStored() {
    Sandbox box;
    MainWindow w(box.paths);
    w.Action("ActionZoomFilter_15")->trigger();
    QCOMPARE(w.ZoomFilterIndex(), 15);
    QCOMPARE(w.View()->ZoomFilter(), 15);
    QVERIFY(w.Action("ActionZoomFilter_15")->isChecked());
    QVERIFY(!w.Action("ActionZoomFilter_9")->isChecked());
    w.Action("ActionAlwaysOnTop")->trigger();
    QVERIFY(w.StayOnTop());
    QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);
    // Saved at once, before any close.
    QSettings s(box.paths.settingsFile, QSettings::IniFormat);
    QCOMPARE(s.value("StayOnTop").toInt(), 1);
    QCOMPARE(s.value("zoomfilter").toInt(), 15);
  }

  void menusHoldEveryCommand() {
    Sandbox box;
    MainWindow w(box.paths);
    struct Shortcut {
      const char* action;
      const char* keys;
    };
    for (const Shortcut& s : {Shortcut{"ActionExportAllToFolder", "Ctrl+Alt+E"}, Shortcut{"ActionExit", "Alt+F4"},
                              Shortcut{"ActionZoomToFit", "Ctrl+F"}, Shortcut{"ActionFullScreen", "F11"}})
      QCOMPARE(w.Action(s.action)->shortcut(), QKeySequence(QString::fromLatin1(s.keys)));
    QVERIFY(!w.Action("ActionSelectScanner")->isVisible());
    QVERIFY(!w.Action("ActionAcquire")->isVisible());
    QCOMPARE(w.Action("ActionExportAllToFolder")->text(), QStringLiteral("Export Marked Photos..."));
    QCOMPARE(w.Action("ActionZoomFilter")->menu()->actions().size(), 19);
    QCOMPARE(w.Action("ActionZoomFilter_15")->text(), QStringLiteral("Bicubic (WIC)"));
    QVERIFY(w.Action("ActionTurnNone")->isChecked());
    // Language menu: four languages, a separator, "Add Language...".
    const QList<QAction*> lang = w.LanguageMenu()->actions();
    QCOMPARE(lang.size(), 6);
    QCOMPARE(lang[1]->text(), QStringLiteral("Deutsch"));
    QVERIFY(lang[0]->isChecked());
    QVERIFY(lang[4]->isSeparator());
    QCOMPARE(lang[5]->text(), QStringLiteral("Add Language..."));
  }
};

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
