// Start-up, settings and the main window's commands, tools and view modes.
#include <QtTest/QtTest>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QToolButton>
#include <functional>

#include "app/browser/thumbnail_model.h"
#include "app/browser/thumbnail_strip.h"
#include "app/shell/actions.h"
#include "app/shell/main_window.h"
#include "app/view/image_view.h"
#include "app_test_support.h"
#include "core/i18n/pack_messages.h"
#include "core/i18n/translation.h"
#include "core/resample/filters.h"

using vantrel::app::MainWindow;
using vantrel::test::Sandbox;

namespace {

// The translation table the program ships, read here on its own: each English key with its text
// in every language, in table order.
struct ShippedTable {
  // languages and codes hold the first two groups of the table, and texts maps each English key to
  // its whole group, so value(l) is the text for languages[l] and entry 0 doubles as the key.
  QStringList languages, codes;
  QHash<QString, QStringList> texts;
};

// Returns an empty table when the file cannot be opened or its first line is not a positive count,
// so the size check on languages in menusHoldEveryCommand fails instead of indexing into nothing.
ShippedTable ReadShippedTable() {
  ShippedTable t;
  QFile f(QStringLiteral(VANTREL_SOURCE_DIR "/data/transl.dt"));
  if (!f.open(QIODevice::ReadOnly)) return t;
  // Splitting on '\n' and then dropping a trailing '\r' gives the same entries whether the file
  // has Unix or Windows line ends.
  QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
  for (QString& line : lines)
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  // The first line is the group size n, which is the number of languages; an empty file gives an
  // empty string there, toInt returns 0, and the table stays empty.
  const int n = lines.value(0).toInt();
  if (n <= 0) return t;
  for (int group = 0; 1 + (group + 1) * n <= lines.size(); ++group) {
    const QStringList entry = lines.mid(1 + group * n, n);
    if (group == 0)
      t.languages = entry;
    else if (group == 1)
      t.codes = entry;
    else if (!t.texts.contains(entry[0]))
      t.texts.insert(entry[0], entry);
  }
  return t;
}

}  // namespace

// Each slot builds its own Sandbox and MainWindow, so settings and folders written by one case
// never reach another.
class TestMainWindow : public QObject {
  Q_OBJECT
 private slots:
  // Runs before every slot. Some slots switch the global translation (to "fr", or through every
  // shipped language), so it is reset to English here, or the English captions compared later
  // would not match.
  void init() {
    vantrel::GlobalTranslation().SetCurrentCode("en");
    vantrel::GlobalTranslation().LoadFromFile(VANTREL_SOURCE_DIR "/data/transl.dt");
  }

  // With an empty sandbox the window takes its first-run defaults, creates its folders, and writes
  // its settings only when it is closed.
  void firstRunDefaultsAndFolders() {
    Sandbox box;
    MainWindow w(box.paths);
    QVERIFY(w.FirstRun());
    QVERIFY(w.windowState() & Qt::WindowMaximized);
    QVERIFY(w.Action("ActionZoomFilter_9")->isChecked());
    QCOMPARE(w.View()->ZoomFilter(), 9);
    QCOMPARE(w.View()->Tag(), vantrel::kFastPreviewMarker);
    QVERIFY(!w.Modes().StayOnTop());
    // Samples, colours with an empty Custom.pal, and the edit store.
    QVERIFY(QFileInfo(box.paths.EditStoreFolder()).isDir());
    const QFileInfo pal(box.paths.ColorsFolder() + QStringLiteral("/Custom.pal"));
    QVERIFY(pal.exists());
    QCOMPARE(pal.size(), 0);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The browser starts in the pictures folder.
    QCOMPARE(QDir::cleanPath(w.Browser().PathBox()->text()), QDir::cleanPath(box.paths.pictures));
    QCOMPARE(w.windowTitle(), QStringLiteral("Vantrel 1.0"));
    // Closing is what writes the settings, so the QSettings below is opened only after close.
    w.close();
    // Closing wrote the 17 values.
    QSettings s(box.paths.settingsFile, QSettings::IniFormat);
    // The seventeen values, and the list of File > Recent Folders.
    QCOMPARE(s.allKeys().size(), 18);
    QVERIFY(s.contains(QStringLiteral("RecentFolders")));
    QCOMPARE(s.value("window_m").toInt(), 1);
    QCOMPARE(s.value("zoomfilter").toInt(), 9);
    // Stored as an integer with red in the low byte, as storedSettingsAreApplied shows with
    // 0x00112233.
    QCOMPARE(s.value("background_normal").toInt(), 0x00242220);
    QCOMPARE(s.value("SaveFile_RecentExtension").toString(), QStringLiteral(".jpg"));
    // 269 is written whatever right width was stored; settingsRoundTrip stores 400 and still reads
    // back 269.
    QCOMPARE(s.value("OpenDialog_RightWidth").toInt(), 269);
  }

  // Custom.pal is created only together with a colours folder that did not exist; if the folder is
  // already there, no palette is written.
  void existingColoursFolderGetsNoPalette() {
    Sandbox box;
    QDir().mkpath(box.paths.ColorsFolder());
    MainWindow w(box.paths);
    QVERIFY(!QFileInfo::exists(box.paths.ColorsFolder() + QStringLiteral("/Custom.pal")));
  }

  // documents is a plain file here, so no folder can be created beneath it. The window is built
  // and destroyed inside the lambda, and CloseModalBoxes returns the text of each modal box that
  // appeared.
  void unwritableDocumentsGiveOneMessage() {
    Sandbox box;
    // A file where the documents folder should be: nothing can be created under it.
    box.paths.documents = box.dir.path() + QStringLiteral("/DocumentsFile");
    vantrel::test::WriteFile(box.paths.documents, "x");
    QStringList messages = vantrel::test::CloseModalBoxes([&] { MainWindow w(box.paths); });
    // Exactly one box appears, and it is the one for Samples.
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages[0].startsWith(QStringLiteral("Unable to create directory for Samples:\n")));
  }

  // Every stored key is read at construction except the position, which is compared only after the
  // window has been shown.
  void storedSettingsAreApplied() {
    Sandbox box;
    const QString photos = box.Folder(QStringLiteral("photos"));
    box.StoreSettings({
        {"window_x", 40},
        {"window_y", 30},
        {"window_w", 900},
        {"window_h", 700},
        {"window_m", 0},
        {"zoomfilter", 5},
        {"StayOnTop", 2},
        {"background_normal", 0x00112233},
        {"OpenDialog_RightWidth", 400},
        {"OpenDialog_LeftWidth", 250},
        {"OpenDialog_GridHeight", 150},
        {"OpenDialog_Sorting", 3},
        {"OpenFile_RecentFolder", photos},
        {"SaveFile_RecentFolder", QStringLiteral("/out")},
    });
    MainWindow w(box.paths);
    QVERIFY(!w.FirstRun());
    // window_m 0 means the window is not maximized, so the stored size applies.
    QVERIFY(!(w.windowState() & Qt::WindowMaximized));
    QCOMPARE(w.geometry().size(), QSize(900, 700));
    QVERIFY(w.Action("ActionZoomFilter_5")->isChecked());
    QCOMPARE(w.View()->ZoomFilter(), 5);
    // StayOnTop is stored as 2 here, which leaves the mode off.
    QVERIFY(!w.Modes().StayOnTop());  // only 1 means on
    QVERIFY(!w.Action("ActionAlwaysOnTop")->isChecked());
    // 0x00112233 gives red 0x33, green 0x22 and blue 0x11, reading the bytes from the low end.
    QCOMPARE(w.Modes().NormalBackground(), QColor(0x33, 0x22, 0x11));
    // OpenDialog_Sorting 3 selects index 3 of the sort box.
    QCOMPARE(w.Browser().SortBox()->currentIndex(), 3);
    QCOMPARE(w.RecentSaveFolder(), QStringLiteral("/out"));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.geometry().topLeft(), QPoint(40, 30));
    QCOMPARE(w.RightPanelWidth(), 269);  // the stored right width is not applied
    QCOMPARE(w.LeftPanelWidth(), 250);
    QCOMPARE(w.BottomPanelHeight(), 150);
    QCOMPARE(QDir::cleanPath(w.Browser().PathBox()->text()), QDir::cleanPath(photos));
  }

  // The 19 zoom filters take indices 0 to 18, so a stored 40 matches no action and none of them is
  // checked.
  void zoomFilterOutsideRangeChecksNone() {
    Sandbox box;
    QDir().mkpath(QFileInfo(box.paths.settingsFile).absolutePath());
    // Only the zoomfilter key is written, so every other value falls back to its default.
    QSettings(box.paths.settingsFile, QSettings::IniFormat).setValue("zoomfilter", 40);
    MainWindow w(box.paths);
    for (int i = 0; i < 19; ++i) {
      // Index 0 is named ActionZoomFilter_None, and every other index is named by its number.
      QAction* a = w.findChild<QAction*>(i == 0 ? QStringLiteral("ActionZoomFilter_None")
                                                : QStringLiteral("ActionZoomFilter_%1").arg(i));
      QVERIFY(a);
      QVERIFY(!a->isChecked());
    }
  }

  // A folder holding only .mp4 and .MOV files shows no thumbnails, which disables photo commands
  // while general commands stay enabled.
  void emptyFolderDisablesPhotoCommands() {
    Sandbox box;
    const QString empty = box.Folder(QStringLiteral("empty"));
    vantrel::test::WriteFile(empty + QStringLiteral("/clip.mp4"), "not a photo");
    vantrel::test::WriteFile(empty + QStringLiteral("/clip.MOV"), "not a photo");
    MainWindow w(box.paths);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Browser().OpenFolder(empty);
    QCOMPARE(w.Browser().Thumbnails()->Count(), 0);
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
    QCOMPARE(w.Status()->Text(), QString());
    QCOMPARE(w.Status()->MarkedText(), QStringLiteral("Marked: 0 from 0"));
    // Mark/Unmark All is pressed exactly when every thumbnail is marked: none of 3 leaves it up
    // (214), all 3 presses it (227), and with 0 thumbnails that rule is already met.
    QVERIFY(w.Button("SpeedButton6_")->isChecked());
    QCOMPARE(w.windowTitle(), QStringLiteral("Vantrel 1.0"));
    QVERIFY(w.Browser().Strip()->findChild<QLabel*>(QStringLiteral("lblNoFiles2"))->isVisible());
  }

  // Three 40 x 30 PNGs; the first is selected on opening, which is why p1.png is in the title.
  void photosEnableCommandsAndShowStatus() {
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("p"));
    for (int i = 1; i <= 3; ++i)
      vantrel::test::WritePhoto(folder + QStringLiteral("/p%1.png").arg(i), 40, 30, i);
    MainWindow w(box.paths);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Browser().OpenFolder(folder);
    QCOMPARE(w.Browser().Thumbnails()->Count(), 3);
    QVERIFY(w.Action("ActionExportAllToFolder")->isEnabled());
    QVERIFY(w.Button("btNext_")->isEnabled());
    QVERIFY(w.RightColumn()->isEnabled());
    QCOMPARE(w.windowTitle(), QStringLiteral("p1.png - Vantrel 1.0"));
    QVERIFY(w.Status()->Text().startsWith(QStringLiteral("  Size: 40 x 30 pixels")));
    QCOMPARE(w.Status()->MarkedText(), QStringLiteral("Marked: 0 from 3"));
    QVERIFY(!w.Button("SpeedButton6_")->isChecked());
    // Space anywhere marks the selected thumbnail, and a focused text box still gets the space.
    w.Modes().ZoomBox()->setFocus();
    w.Modes().ZoomBox()->setText(QStringLiteral("50"));
    w.Modes().ZoomBox()->setCursorPosition(2);
    QTest::keyClick(w.Modes().ZoomBox(), Qt::Key_Space);
    QCOMPARE(w.Modes().ZoomBox()->text(), QStringLiteral("50 "));
    QVERIFY(w.Browser().Thumbnails()->IsMarked(0));
    QCOMPARE(w.Status()->MarkedText(), QStringLiteral("Marked: 1 from 3"));
    QVERIFY(w.Button("SpeedButton5_")->isChecked());
    // Mark/Unmark All.
    w.Button("SpeedButton6_")->click();
    QCOMPARE(w.Browser().Thumbnails()->MarkedCount(), 3);
    QVERIFY(w.Button("SpeedButton6_")->isChecked());
    w.Button("SpeedButton6_")->click();
    QCOMPARE(w.Browser().Thumbnails()->MarkedCount(), 0);
  }

  void zoomBoxRules() {
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("z"));
    vantrel::test::WritePhoto(folder + QStringLiteral("/a.png"), 300, 200, 1);
    MainWindow w(box.paths);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Browser().OpenFolder(folder);
    QCOMPARE(w.Modes().ZoomBox()->text(), QStringLiteral("100%"));
    // For each case, text is typed into the box and Return pressed. zoom is the view's zoom
    // afterwards, so a rejected entry keeps the last accepted value, and applied says whether the
    // box was rewritten.
    struct Case {
      const char* text;
      bool applied;
      double zoom;
    };
    // Trace: "250 %" is rejected and zoom stays 100, "250%" gives 250, "0", "", "%" and "abc" all
    // leave 250, and " 75 " is accepted with its outer spaces, giving 75.
    const Case cases[] = {{"250 %", false, 100}, {"250%", true, 250}, {"0", false, 250},
                          {"", false, 250},      {"%", false, 250},   {"abc", false, 250},
                          {" 75 ", true, 75}};
    for (const Case& c : cases) {
      w.Modes().ZoomBox()->setText(QString::fromLatin1(c.text));
      QTest::keyClick(w.Modes().ZoomBox(), Qt::Key_Return);
      QCOMPARE(w.View()->Zoom(), c.zoom);
      if (c.applied) {
        // An accepted value is rewritten as the plain number followed by %, for example 250
        // becomes "250%".
        QCOMPARE(w.Modes().ZoomBox()->text(), QStringLiteral("%1%").arg(c.zoom));
        // Focus moves to the view, which can be checked only while the window is active.
        QVERIFY(w.View()->hasFocus() || !w.isActiveWindow());
      }
    }
    // Zooming the view rewrites the box.
    w.View()->SetZoom(33.6);
    // 33.6 is shown rounded to a whole percent, 34.
    QCOMPARE(w.Modes().ZoomBox()->text(), QStringLiteral("34%"));
  }

  // Stored window_m 0 with a rectangle, so leaving full screen must bring back exactly the normal
  // geometry captured before.
  void fullScreenTwiceRestoresRectangle() {
    Sandbox box;
    box.StoreSettings({
        {"window_x", 50},
        {"window_y", 60},
        {"window_w", 1000},
        {"window_h", 720},
        {"window_m", 0},
    });
    MainWindow w(box.paths);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QRect before = w.geometry();
    w.Action("ActionFullScreen")->trigger();
    QVERIFY(w.Modes().FullScreen());
    QVERIFY(!w.Button("btNext_")->isVisible());
    // With no stored full-screen colour, the full-screen background is black.
    QCOMPARE(w.View()->BackgroundColor(), QColor(0, 0, 0));
    w.Action("ActionFullScreen")->trigger();
    QVERIFY(!w.Modes().FullScreen());
    // QTRY_COMPARE polls, because the window system may apply the restored geometry after trigger
    // returns.
    QTRY_COMPARE(w.geometry(), before);
    QVERIFY(w.Button("btNext_")->isVisible());
    QCOMPARE(w.View()->BackgroundColor(), w.Modes().NormalBackground());
    // Esc released in full screen leaves it.
    w.Modes().SetFullScreen(true);
    QTest::keyRelease(w.View(), Qt::Key_Escape);
    QVERIFY(!w.Modes().FullScreen());
  }

  // A first run starts maximized, and switching full screen on and off must return to maximized
  // rather than to a normal rectangle.
  void fullScreenReturnsToMaximized() {
    Sandbox box;
    MainWindow w(box.paths);  // first run: maximized
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Modes().SetFullScreen(true);
    w.Modes().SetFullScreen(false);
    QTRY_VERIFY(w.isMaximized());
  }

  void zoomFilterAndStayOnTopAreStored() {
    Sandbox box;
    MainWindow w(box.paths);
    // One trigger updates the mode, the view's filter, and the checked radio item, which releases
    // the default 9.
    w.Action("ActionZoomFilter_15")->trigger();
    QCOMPARE(w.Modes().ZoomFilter(), 15);
    QCOMPARE(w.View()->ZoomFilter(), 15);
    QVERIFY(w.Action("ActionZoomFilter_15")->isChecked());
    QVERIFY(!w.Action("ActionZoomFilter_9")->isChecked());
    w.Action("ActionAlwaysOnTop")->trigger();
    QVERIFY(w.Modes().StayOnTop());
    QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);
    // Saved at once, before any close.
    QSettings s(box.paths.settingsFile, QSettings::IniFormat);
    QCOMPARE(s.value("StayOnTop").toInt(), 1);
    QCOMPARE(s.value("zoomfilter").toInt(), 15);
    // "Bicubic (WIC)" draws with the scaler's linear filter, "Bilinear (WIC)" with its cubic one.
    QCOMPARE(static_cast<vantrel::TResampleFilter>(w.View()->ZoomFilter()), vantrel::rfWICLinear);
    w.Action("ActionZoomFilter_16")->trigger();
    QCOMPARE(static_cast<vantrel::TResampleFilter>(w.View()->ZoomFilter()), vantrel::rfWICCubic);
  }

  // The menu bar must match MenuTable and CommandTable, shortcuts must be unique, captions must
  // exist in every shipped language, and the language, rotate and zoom-filter submenus must have
  // their set layout.
  void menusHoldEveryCommand() {
    Sandbox box;
    MainWindow w(box.paths);
    // The menu bar is the menu table: every menu in order, "-" a separator. The scanner entries
    // are there but hidden.
    const QList<QAction*> top = w.menuBar()->actions();
    const auto menus = vantrel::app::MenuTable();
    QCOMPARE(top.size(), static_cast<qsizetype>(menus.size()));
    for (size_t m = 0; m < menus.size(); ++m) {
      // Top-level menus are compared by caption, while entries are compared by object name, with
      // "-" standing for a separator.
      QCOMPARE(top[static_cast<qsizetype>(m)]->text(), QString::fromLatin1(menus[m].title));
      QStringList entries, declared;
      for (QAction* a : top[static_cast<qsizetype>(m)]->menu()->actions())
        entries << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
      for (const char* e : menus[m].entries) declared << QString::fromLatin1(e);
      QCOMPARE(entries, declared);
    }
    // ActionRotate0 opens a submenu of three turns, and no turn is the one checked at start.
    QStringList rotate;
    for (QAction* a : w.Action("ActionRotate0")->menu()->actions()) rotate << a->objectName();
    QCOMPARE(rotate, QStringList({"ActionTurnNone", "ActionTurnLeft", "ActionTurnRight"}));
    QVERIFY(w.Action("ActionTurnNone")->isChecked());

    // Every menu command is reached from the menu bar exactly once (in a menu or a submenu of
    // one), but "Set As Wallpaper", which the view's context menu holds.
    QHash<QString, int> reached;
    // Walks menus recursively. An action that opens a submenu is counted itself and then each
    // entry inside it; separators are skipped so their empty names are never counted.
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
      for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        ++reached[a->objectName()];
        if (a->menu()) walk(a->menu());
      }
    };
    for (QAction* a : top) walk(a->menu());
    for (const vantrel::app::CommandDef& d : vantrel::app::CommandTable()) {
      if (d.kind != vantrel::app::CmdKind::MenuAction) continue;
      const QString name = QString::fromLatin1(d.objectName);
      QVERIFY2(w.Action(d.objectName), d.objectName);
      // Every MenuAction is reached exactly once, except ActionSetAsWallpaper, which is reached
      // zero times.
      QCOMPARE(reached.value(name), name == QStringLiteral("ActionSetAsWallpaper") ? 0 : 1);
    }

    // Each command carries the shortcut of its declaration, and no two share one.
    QHash<QString, QString> owners;
    for (const vantrel::app::CommandDef& d : vantrel::app::CommandTable()) {
      if (d.kind != vantrel::app::CmdKind::MenuAction) continue;
      // A null shortcut becomes an empty key sequence, which must equal the action's primary
      // shortcut.
      const QKeySequence keys(QString::fromLatin1(d.shortcut ? d.shortcut : ""));
      QCOMPARE(w.Action(d.objectName)->shortcut(), keys);
      // Commands without a shortcut are skipped here, so they never collide with each other on the
      // empty sequence.
      if (keys.isEmpty()) continue;
      QVERIFY2(!owners.contains(keys.toString()), qPrintable(keys.toString()));
      owners.insert(keys.toString(), QString::fromLatin1(d.objectName));
    }
    // The caption of ActionExportAllToFolder refers to marked photos, not to all of them.
    QCOMPARE(w.Action("ActionExportAllToFolder")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+E")));
    QCOMPARE(w.Action("ActionExportAllToFolder")->text(), QStringLiteral("Export Marked Photos..."));

    // Every command and every menu has a caption in every language the program ships: the
    // translation table holds each key with a text in every language, and the pack knows the
    // auto-enhance captions. Then, in each language, the window shows exactly those texts.
    const ShippedTable shipped = ReadShippedTable();
    // At least four languages must be read, which also fails when the file could not be read at
    // all.
    QVERIFY(shipped.languages.size() >= 4);
    QStringList missing;
    // Records a key that is absent from the table, and also each language in which that key's text
    // is empty.
    auto expectKey = [&](const char* key) {
      const auto it = shipped.texts.find(QString::fromUtf8(key));
      if (it == shipped.texts.end()) {
        missing << QString::fromUtf8(key);
        return;
      }
      for (int l = 0; l < shipped.languages.size(); ++l)
        if (it->value(l).isEmpty()) missing << QString::fromUtf8(key) + QStringLiteral(" in ") + shipped.languages[l];
    };
    int packCount = 0;
    // Returns the pack's key array and fills packCount with its length.
    const char* const* packKeys = vantrel::PackMessageKeys(&packCount);
    const QStringList pack = [&] {
      QStringList l;
      for (int i = 0; i < packCount; ++i) l << QString::fromLatin1(packKeys[i]);
      return l;
    }();
    for (const vantrel::app::CommandDef& d : vantrel::app::CommandTable()) {
      // Auto-enhance captions are checked against the pack's keys instead of the translation
      // table, and the pack must also know "Auto-Enhance" itself.
      if (d.form == vantrel::app::CaptionForm::AutoEnhance) {
        QVERIFY2(pack.contains(QString::fromLatin1(d.caption)), d.caption);
        QVERIFY(pack.contains(QStringLiteral("Auto-Enhance")));
      } else {
        expectKey(d.caption);
      }
    }
    for (const vantrel::app::MenuDef& m : menus) expectKey(m.title);
    // Of the zoom filter captions, only the first one must be a table key.
    expectKey(vantrel::app::ZoomFilterCaptions()[0]);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral("\n"))));

    // The first entries of the language menu follow table order, so triggering entry l must set
    // the current code to codes[l].
    const QList<QAction*> languages = w.LanguageMenu()->actions();
    for (int l = 0; l < shipped.languages.size(); ++l) {
      languages[l]->trigger();
      QCOMPARE(QString::fromStdString(vantrel::GlobalTranslation().CurrentCode()), shipped.codes[l]);
      for (const vantrel::app::CommandDef& d : vantrel::app::CommandTable()) {
        if (d.kind != vantrel::app::CmdKind::MenuAction || d.form == vantrel::app::CaptionForm::AutoEnhance) continue;
        const QString text = shipped.texts.value(QString::fromUtf8(d.caption)).value(l);
        // A Dots caption is the translated text with "..." appended.
        const QString want = d.form == vantrel::app::CaptionForm::Dots ? text + QStringLiteral("...") : text;
        QCOMPARE(w.Action(d.objectName)->text(), want);
      }
      for (size_t m = 0; m < menus.size(); ++m)
        QCOMPARE(top[static_cast<qsizetype>(m)]->text(), shipped.texts.value(QString::fromLatin1(menus[m].title)).value(l));
    }
    // Back to the first language before the English captions below are compared.
    languages[0]->trigger();
    // shortcuts().value(1) is the second key sequence, or an empty one if Redo had only one.
    QCOMPARE(w.Action("ActionRedo")->shortcuts().value(1), QKeySequence(QStringLiteral("Ctrl+Y")));
    QVERIFY(!w.Action("ActionSelectScanner")->isVisible());
    QVERIFY(!w.Action("ActionAcquire")->isVisible());
    // Passes if the action has no associated objects or if its first one is not a menu; only that
    // first object is looked at.
    QVERIFY(w.Action("ActionSetAsWallpaper")->associatedObjects().size() == 0 ||
            !qobject_cast<QMenu*>(w.Action("ActionSetAsWallpaper")->associatedObjects().value(0)));

    // The zoom filters: one radio group of 19, in index order.
    const char* filters[19] = {"None", "Triangle", "Hermite", "Bell", "B-Spline", "Lanczos 3", "Mitchell",
                               "Nearest Neighbor", "Linear", "Fast Linear", "Bilinear", "Bicubic",
                               "Project BW", "Project WB", "Nearest Neighbor (WIC)", "Bicubic (WIC)",
                               "Bilinear (WIC)", "Fant (WIC)", "High Quality Bicubic (WIC)"};
    // The zoom-filter submenu holds exactly 19 checkable items in one exclusive group, in index
    // order.
    const QList<QAction*> zoomFilters = w.Action("ActionZoomFilter")->menu()->actions();
    QCOMPARE(zoomFilters.size(), 19);
    for (int i = 0; i < 19; ++i) {
      QCOMPARE(zoomFilters[i]->text(), QString::fromLatin1(filters[i]));
      QVERIFY(zoomFilters[i]->isCheckable());
      QVERIFY(zoomFilters[i]->actionGroup() && zoomFilters[i]->actionGroup()->isExclusive());
    }

    // Language menu: four languages, a separator, "Add Language...".
    const QList<QAction*> lang = w.LanguageMenu()->actions();
    // Six entries: four languages, a separator, and "Add Language...".
    QCOMPARE(lang.size(), 6);
    QCOMPARE(lang[1]->text(), QStringLiteral("Deutsch"));
    QVERIFY(lang[0]->isChecked());
    QVERIFY(lang[4]->isSeparator());
    QCOMPARE(lang[5]->text(), QStringLiteral("Add Language..."));
  }

  void toolbarButtonsHintsAndGroups() {
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("t"));
    vantrel::test::WritePhoto(folder + QStringLiteral("/a.png"), 80, 60, 1);
    MainWindow w(box.paths);
    // The window is set to 1300 x 800 before showing, so the button positions compared below come
    // from that width.
    w.resize(1300, 800);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Browser().OpenFolder(folder);
    // Left to right, with their hints; the zoom box sits after the zoom tool.
    struct Button {
      const char* name;
      const char* hint;
    };
    const Button buttons[] = {
        {"btPrevious_", "Previous Image"}, {"btNext_", "Next Image"},
        {"SpeedButton5_", "Mark/Unmark [Space]"}, {"SpeedButton6_", "Mark/Unmark All"},
        {"SpeedButton4_", "Scroll"}, {"SpeedButton3_", "Zoom"},
        {"btTurnLeft", "Rotate Left"}, {"btTurnRight", "Rotate Right"}, {"btCrop", "Crop..."},
        {"btAutoEnhance1", "Auto-Enhance (General)"}, {"btAutoEnhance2", "Auto-Enhance (Tone Mapping)"},
        {"btAutoEnhance3", "Auto-Enhance (White Balance)"}};
    // x must rise strictly from button to button; after the zoom tool, the zoom box's x becomes
    // the bound the next button has to pass.
    int lastX = -1;
    for (const Button& b : buttons) {
      QToolButton* button = w.Button(b.name);
      QVERIFY2(button, b.name);
      QCOMPARE(button->toolTip(), QString::fromLatin1(b.hint));
      QCOMPARE(button->toolTipDuration(), 7000);  // hints stay for seven seconds
      const int x = button->mapTo(&w, QPoint(0, 0)).x();
      QVERIFY2(x > lastX, b.name);
      lastX = x;
      if (QByteArray(b.name) == "SpeedButton3_") {
        QVERIFY(w.Modes().ZoomBox()->mapTo(&w, QPoint(0, 0)).x() > x);
        lastX = w.Modes().ZoomBox()->mapTo(&w, QPoint(0, 0)).x();
      }
    }
    // The rotate, crop and auto-enhance buttons sit at the right end.
    QToolButton* rightmost = w.Button("btAutoEnhance3");
    // The last auto-enhance button must end within 8 pixels of the right edge of its parent.
    QVERIFY(rightmost->parentWidget()->width() - (rightmost->x() + rightmost->width()) <= 8);

    // Mouse tools: one radio group, scroll pressed at start; the zoom tool has its own cursor.
    QVERIFY(w.Button("SpeedButton4_")->isChecked());
    QCOMPARE(w.View()->viewport()->cursor().shape(), Qt::OpenHandCursor);
    w.Button("SpeedButton3_")->click();
    QVERIFY(w.Button("SpeedButton3_")->isChecked());
    QVERIFY(!w.Button("SpeedButton4_")->isChecked());
    QCOMPARE(w.View()->Tool(), vantrel::app::ImageView::MouseTool::Zoom);
    QCOMPARE(w.View()->viewport()->cursor().shape(), Qt::BitmapCursor);  // a magnifier, not a cross
    w.Button("SpeedButton3_")->click();  // a radio group: pressing again keeps it down
    QVERIFY(w.Button("SpeedButton3_")->isChecked());
    w.Button("SpeedButton4_")->click();
    QCOMPARE(w.View()->Tool(), vantrel::app::ImageView::MouseTool::Scroll);
    QCOMPARE(w.View()->viewport()->cursor().shape(), Qt::OpenHandCursor);

    // Groups that may be all up: a pressed button is released by a second click, and pressing
    // one releases the others of its group.
    for (const QStringList& group : {QStringList{"btTurnLeft", "btTurnRight"},
                                     QStringList{"btAutoEnhance1", "btAutoEnhance2", "btAutoEnhance3"}}) {
      // Within each group, clicking a button leaves only that button pressed.
      for (const QString& name : group) {
        w.Button(name.toLatin1().constData())->click();
        for (const QString& other : group)
          QCOMPARE(w.Button(other.toLatin1().constData())->isChecked(), other == name);
      }
      const QByteArray last = group.last().toLatin1();
      // Clicking the last button of a group a second time releases it, which leaves the whole
      // group up.
      w.Button(last.constData())->click();
      for (const QString& other : group) QVERIFY(!w.Button(other.toLatin1().constData())->isChecked());
    }
    // The Rotate submenu follows the quarter-turn buttons.
    w.Button("btTurnRight")->click();
    QVERIFY(w.Action("ActionTurnRight")->isChecked());
    w.Action("ActionTurnLeft")->trigger();
    QVERIFY(w.Button("btTurnLeft")->isChecked());
    QVERIFY(!w.Button("btTurnRight")->isChecked());
    w.Action("ActionTurnNone")->trigger();
    QVERIFY(!w.Button("btTurnLeft")->isChecked() && !w.Button("btTurnRight")->isChecked());
  }

  void shortcutsWorkInFullScreen() {
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("k"));
    // At 3000 x 2000 the photo is larger than the view, so fitting must bring the zoom below 100.
    vantrel::test::WritePhoto(folder + QStringLiteral("/a.png"), 3000, 2000, 1);
    MainWindow w(box.paths);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The window is activated and the test waits until it is active, because Qt shortcuts fire
    // only in the active window.
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.Browser().OpenFolder(folder);
    w.View()->setFocus();
    // F11 enters full screen and hides the menu bar, yet the menu shortcuts keep working.
    QTest::keyClick(w.View(), Qt::Key_F11);
    QVERIFY(w.Modes().FullScreen());
    QVERIFY(!w.menuBar()->isVisible());
    // Ctrl+F fits even without a menu bar.
    w.View()->SetZoom(100);
    QTest::keyClick(w.View(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(w.View()->Zoom() < 100);
    // Esc with a crop frame: the press removes the frame, the release leaves full screen.
    w.View()->SetSelection(QRect(10, 10, 200, 100));
    // The Esc press only clears the crop frame; full screen is left on the release.
    QTest::keyPress(w.View(), Qt::Key_Escape);
    QVERIFY(!w.View()->HasSelection());
    QVERIFY(w.Modes().FullScreen());
    QTest::keyRelease(w.View(), Qt::Key_Escape);
    QVERIFY(!w.Modes().FullScreen());
    QTest::keyClick(w.View(), Qt::Key_F11);
    QVERIFY(w.Modes().FullScreen());
    QTest::keyClick(w.View(), Qt::Key_F11);
    QVERIFY(!w.Modes().FullScreen());
    QVERIFY(w.menuBar()->isVisible());
  }

  // Seventeen values are written, read by the window, and written again on close. Each is read
  // back equal except OpenDialog_RightWidth, which comes back as 269.
  void settingsRoundTrip() {
    Sandbox box;
    const QString photos = box.Folder(QStringLiteral("photos"));
    struct Value {
      const char* name;
      QVariant stored;
      QVariant writtenBack;
    };
    const Value values[] = {
        {"window_x", 40, 40},
        {"window_y", 30, 30},
        {"window_w", 900, 900},
        {"window_h", 700, 700},
        {"window_m", 0, 0},
        {"background_normal", 0x00112233, 0x00112233},
        {"background_fullscreen", 0x00050607, 0x00050607},
        {"zoomfilter", 16, 16},
        {"CurrentLanguage", QStringLiteral("fr"), QStringLiteral("fr")},
        {"SaveFile_RecentExtension", QStringLiteral(".png"), QStringLiteral(".png")},
        {"SaveFile_RecentFolder", QStringLiteral("/out"), QStringLiteral("/out")},
        {"OpenFile_RecentFolder", photos, photos},
        {"StayOnTop", 1, 1},
        {"OpenDialog_LeftWidth", 250, 250},
        {"OpenDialog_RightWidth", 400, 269},  // written, never applied
        {"OpenDialog_GridHeight", 150, 150},
        {"OpenDialog_Sorting", 3, 3},
    };
    {
      // This scope ends before the window is built, so the QSettings is destroyed and its values
      // are on disk when the window reads them.
      QDir().mkpath(QFileInfo(box.paths.settingsFile).absolutePath());
      QSettings s(box.paths.settingsFile, QSettings::IniFormat);
      for (const Value& v : values) s.setValue(QString::fromLatin1(v.name), v.stored);
    }
    {
      MainWindow w(box.paths);
      QVERIFY(!w.FirstRun());
      QVERIFY(w.Modes().StayOnTop());
      QVERIFY(w.Action("ActionAlwaysOnTop")->isChecked());
      QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);
      // 0x00050607 read with red in the low byte gives (7, 6, 5).
      QCOMPARE(w.Modes().FullScreenBackground(), QColor(0x07, 0x06, 0x05));
      QCOMPARE(w.RecentExtension(), QStringLiteral(".png"));
      QCOMPARE(QString::fromStdString(vantrel::GlobalTranslation().CurrentCode()), QStringLiteral("fr"));
      // CurrentLanguage "fr" is applied at construction, so captions are already French; init
      // resets to English before the next slot.
      QCOMPARE(w.Action("ActionExit")->text(), QStringLiteral("Quitter"));
      w.show();
      QVERIFY(QTest::qWaitForWindowExposed(&w));
      // The window is closed and destroyed when this scope ends, before the file is read again.
      w.close();
    }
    QSettings s(box.paths.settingsFile, QSettings::IniFormat);
    // The seventeen values, and the list of File > Recent Folders.
    QCOMPARE(s.allKeys().size(), 18);
    QVERIFY(s.contains(QStringLiteral("RecentFolders")));
    // Compared as strings, because values read back from the INI file come back as text while the
    // table holds integers.
    for (const Value& v : values) QCOMPARE(s.value(QString::fromLatin1(v.name)).toString(), v.writtenBack.toString());
  }
};

// QTEST_MAIN builds the application object and runs each private slot in turn, calling init before
// each one.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
