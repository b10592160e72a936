// The window among the desktop's ways: folders and photos dropped onto it, File > Recent Folders,
// and the places above the folder tree.
#include <QtTest/QtTest>

#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QToolButton>

#include "app/browser/places_bar.h"
#include "app/browser/thumbnail_model.h"
#include "app/browser/thumbnail_strip.h"
#include "app/shell/about_libraries.h"
#include "app/shell/main_window.h"
#include "app/browser/recent_folders.h"
#include "app/view/image_view.h"
#include "app_test_support.h"
#include "core/i18n/translation.h"

using vantrel::app::MainWindow;
using vantrel::app::RecentFolders;
using vantrel::test::Sandbox;

namespace {

// Drags `urls` over the window and drops them; returns whether the window took the drag.
bool DropOnto(QWidget* target, const QList<QUrl>& urls) {
  // The mime data is on the stack and both events point at it, so it has to outlive both sendEvent
  // calls; the drop is sent only after an accepted enter, as in a real drag.
  QMimeData mime;
  mime.setUrls(urls);
  // The centre of the target: for an 800 x 600 window, (400.0, 300.0); the enter event takes it as
  // an integer point, the drop as a QPointF.
  const QPointF at(target->width() / 2.0, target->height() / 2.0);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  // A refused enter means the window would never see the drop, so the helper reports false without
  // sending one.
  if (!enter.isAccepted()) return false;
  QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}

QStringList MenuTexts(QMenu* menu) {
  // Emitting aboutToShow first lets a menu that fills itself just before showing build its
  // entries; separators come back as "-" so a test can check where they sit.
  emit menu->aboutToShow();
  QStringList texts;
  for (QAction* a : menu->actions()) texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return texts;
}

}  // namespace

class TestShellDesktop : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    vantrel::GlobalTranslation().SetCurrentCode("en");
    vantrel::GlobalTranslation().LoadFromFile(VANTREL_SOURCE_DIR "/data/transl.dt");
  }

  void droppedFolderOrPhotoOpens() {
    Sandbox box;
    // Three photos here and one in another folder tell a dropped photo (its folder, that photo
    // selected) apart from a dropped folder (its first photo).
    const QString folder = box.Folder(QStringLiteral("drop"));
    for (const char* n : {"a.png", "b.png", "c.png"})
      vantrel::test::WritePhoto(folder + QLatin1Char('/') + QLatin1String(n), 30, 20, 1);
    const QString other = box.Folder(QStringLiteral("other"));
    vantrel::test::WritePhoto(other + QStringLiteral("/z.png"), 30, 20, 2);
    MainWindow w(box.paths);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.acceptDrops());

    // A photo: its folder opens with that photo selected.
    QVERIFY(DropOnto(&w, {QUrl::fromLocalFile(folder + QStringLiteral("/b.png"))}));
    QCOMPARE(w.Browser().Thumbnails()->Folder(), folder);
    QCOMPARE(QFileInfo(w.Session().FileName()).fileName(), QStringLiteral("b.png"));
    // A folder: it opens on its first photo.
    QVERIFY(DropOnto(&w, {QUrl::fromLocalFile(other)}));
    QCOMPARE(w.Browser().Thumbnails()->Folder(), other);
    QCOMPARE(QFileInfo(w.Session().FileName()).fileName(), QStringLiteral("z.png"));
    // Text, web addresses and missing files are refused and change nothing.
    QVERIFY(!DropOnto(&w, {QUrl(QStringLiteral("https://example.org/a.jpg"))}));
    QVERIFY(!DropOnto(&w, {QUrl::fromLocalFile(folder + QStringLiteral("/gone.png"))}));
    // Both refused drops leave the folder opened by the previous drop.
    QCOMPARE(w.Browser().Thumbnails()->Folder(), other);
  }

  void recentFoldersKeepTheLastTenWithClear() {
    Sandbox box;
    QStringList made;
    // Twelve folders, two more than the list keeps: after opening r0 to r11 and then r5 again, the
    // list reads r5, r11, r10, r9, r8, r7, r6, r4, r3, r2, so r0 and r1 are gone.
    for (int i = 0; i < 12; ++i) made << box.Folder(QStringLiteral("r%1").arg(i));
    {
      MainWindow w(box.paths);
      w.show();
      QVERIFY(QTest::qWaitForWindowExposed(&w));
      for (const QString& f : made) w.Browser().OpenFolder(f);
      w.Browser().OpenFolder(made[5]);  // again: moves to the top, not listed twice
      const QStringList folders = w.Browser().Recent()->Folders();
      QCOMPARE(folders.size(), RecentFolders::kMaxFolders);
      QCOMPARE(folders.first(), QDir::cleanPath(made[5]));
      QCOMPARE(folders[1], QDir::cleanPath(made[11]));
      QCOMPARE(folders.count(QDir::cleanPath(made[5])), 1);
      QVERIFY(!folders.contains(QDir::cleanPath(made[0])));
      // The menu lists them, then a separator and "Clear"; an entry opens its folder.
      const QStringList texts = MenuTexts(w.Browser().RecentMenu());
      // Ten folder entries, one separator and "Clear" make twelve, with the separator at index 10.
      QCOMPARE(texts.size(), 12);
      QVERIFY(texts[0].endsWith(QDir::toNativeSeparators(QDir::cleanPath(made[5]))));
      QCOMPARE(texts[10], QStringLiteral("-"));
      QCOMPARE(texts[11], QStringLiteral("Clear"));
      // The second entry is made[11]; opening it moves it to the top, which is what the next
      // window reads from the settings.
      w.Browser().RecentMenu()->actions()[1]->trigger();
      QCOMPARE(w.Browser().Thumbnails()->Folder(), QDir::cleanPath(made[11]));
    }
    {
      // Kept in the settings; "Clear" empties the list and the stored value.
      MainWindow w(box.paths);
      QCOMPARE(w.Browser().Recent()->Folders().first(), QDir::cleanPath(made[11]));
      QCOMPARE(w.Browser().Recent()->Folders().size(), 10);
      // The menu is built on aboutToShow, so this emit makes the Clear action exist before the
      // loop looks it up by object name.
      emit w.Browser().RecentMenu()->aboutToShow();
      for (QAction* a : w.Browser().RecentMenu()->actions())
        if (a->objectName() == QStringLiteral("ActionClearRecentFolders")) a->trigger();
      QVERIFY(w.Browser().Recent()->Folders().isEmpty());
      QCOMPARE(MenuTexts(w.Browser().RecentMenu()), QStringList({"Clear"}));
    }
    // A fresh RecentFolders reading the same settings file after the window is gone shows that
    // "Clear" emptied the stored value too.
    QCOMPARE(RecentFolders(box.paths.settingsFile).Folders(), QStringList());
  }

  void aboutNamesTheLibrariesWithTheirLicences() {
    Sandbox box;
    MainWindow w(box.paths);
    QString text, libraries;
    // The About box is modal and trigger only returns once it closes, so this timer, queued
    // beforehand, reads its texts and closes it; with no active message box both strings stay
    // empty and the checks below fail.
    QTimer::singleShot(50, [&] {
      if (auto* b = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        text = b->text();
        libraries = b->informativeText();
        b->done(QMessageBox::Ok);
      }
    });
    w.Action("ActionAbout")->trigger();
    QVERIFY(text.startsWith(QStringLiteral("Vantrel\nVersion: 1.0\n")));  // the program's own text stays
    // Each library name has to start an indented line of its own, "\n  " followed by the name.
    for (const char* name : {"Qt", "LibRaw", "libjpeg-turbo", "libpng", "libtiff", "giflib", "OpenJPEG", "libjxr",
                             "DCMTK", "lcms2", "exiv2", "libwebp", "libheif", "OpenSSL"})
      QVERIFY2(libraries.contains(QStringLiteral("\n  %1").arg(QLatin1String(name))), name);
    QVERIFY(libraries.contains(QStringLiteral("lcms2 (MIT)")));
    QVERIFY(libraries.contains(QStringLiteral("OpenSSL (Apache-2.0)")));
    QVERIFY(libraries.startsWith(QStringLiteral("Built with:\n")));
    // The heading follows the language; names and licences stay as they are.
    vantrel::GlobalTranslation().SetCurrentCode("fr");
    // LibrariesText is read directly here, without opening the box again; the language goes back
    // to "en" right after so the rest of this test runs in English.
    QVERIFY(vantrel::app::LibrariesText().startsWith(QStringLiteral("Réalisé avec :\n  Qt 6 (LGPL-3.0-only)")));
    vantrel::GlobalTranslation().SetCurrentCode("en");
  }

  void placesReachHomeAndPictures() {
    Sandbox box;
    // The photo sits in the pictures folder while the window starts in a deep folder elsewhere, so
    // the button's click visibly changes the folder.
    vantrel::test::WritePhoto(box.paths.pictures + QStringLiteral("/p.png"), 20, 20, 1);
    const QString deep = box.Folder(QStringLiteral("a/b/c"));
    MainWindow w(box.paths);
    w.SetStartPath(deep);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.Browser().Thumbnails()->Folder(), QDir::cleanPath(deep));
    auto* places = w.findChild<vantrel::app::PlacesBar*>(QStringLiteral("PlacesBar"));
    QVERIFY(places);
    QVERIFY(places->isVisible());
    places->Button("btPlacePictures")->click();
    QCOMPARE(w.Browser().Thumbnails()->Folder(), QDir::cleanPath(box.paths.pictures));
    // The path box shows the cleaned path with the platform's own separators.
    QCOMPARE(w.Browser().PathBox()->text(), QDir::toNativeSeparators(QDir::cleanPath(box.paths.pictures)));
    QCOMPARE(places->Button("btPlaceHome")->text(), QStringLiteral("Home"));
    QCOMPARE(places->Button("btPlaceHome")->toolTip(), QDir::toNativeSeparators(QDir::homePath()));
  }
};

// QTEST_MAIN builds the application and runs each private slot in turn, calling init before each
// one.
QTEST_MAIN(TestShellDesktop)
#include "test_shell_desktop.moc"
