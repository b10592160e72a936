// Opening photos: the edit store brings a photo's chain back under any name in any folder.
#include <QtTest/QtTest>

#include <QComboBox>
#include <QFile>
#include <QLineEdit>

#include "app/browser/thumbnail_model.h"
#include "app/browser/thumbnail_strip.h"
#include "app/shell/main_window.h"
#include "app/view/image_view.h"
#include "app_test_support.h"
#include "core/i18n/translation.h"
#include "core/effects/standard_chain.h"
#include "core/store/md5.h"

using vantrel::app::MainWindow;
using vantrel::test::Sandbox;

// Each test slot builds its own Sandbox and MainWindow, so settings, folders and the edit store
// never carry over from one test to the next; Qt Test calls init before every slot.
class TestOpenPhoto : public QObject {
  Q_OBJECT
 private slots:
  // Every slot starts from English texts, because the window titles and message texts compared
  // below are the English ones loaded from the translation file.
  void init() {
    vantrel::GlobalTranslation().SetCurrentCode("en");
    vantrel::GlobalTranslation().LoadFromFile(VANTREL_SOURCE_DIR "/data/transl.dt");
  }

  // The copy in the second folder has the same bytes under another name, so its MD5 key matches
  // and the stored chain must come back with it.
  void storedChainFollowsTheContent() {
    Sandbox box;
    const QString first = box.Folder(QStringLiteral("first"));
    const QString second = box.Folder(QStringLiteral("second"));
    vantrel::test::WritePhoto(first + QStringLiteral("/a.png"), 120, 80, 3);
    vantrel::test::WritePhoto(first + QStringLiteral("/b.png"), 60, 40, 5);
    QVERIFY(QFile::copy(first + QStringLiteral("/a.png"), second + QStringLiteral("/renamed copy.png")));
    // The sort setting is written before the window is built so the window reads it at start;
    // index 1 orders by name, which makes a.png the first photo that OpenFolder opens.
    QDir().mkpath(QFileInfo(box.paths.settingsFile).absolutePath());
    QSettings(box.paths.settingsFile, QSettings::IniFormat).setValue("OpenDialog_Sorting", 1);

    MainWindow w(box.paths);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Browser().OpenFolder(first);
    QCOMPARE(w.windowTitle(), QStringLiteral("a.png - Vantrel 1.0"));
    // The key comes from the file's bytes alone, which is why a renamed copy in another folder
    // gets the same one.
    const QString key = QString::fromStdString(vantrel::ComputeFileMD5((first + QStringLiteral("/a.png")).toStdString()));
    QCOMPARE(w.Session().MD5Key(), key);
    QVERIFY(!w.Session().IsRAW());
    // Nothing stored for this photo: the panels built the twelve slots, all disabled.
    QCOMPARE(w.Session().Chain().Count(), vantrel::kStandardSlotCount);
    QVERIFY(!w.Session().AnyEffectEnabled());
    // Pixels of the unedited render, kept to check later that switching the effect off returns
    // exactly to them.
    const vantrel::TIEBitmap plain = w.View()->Bitmap();

    // An edit: the tone slot switched on with a gamma, as the panels would make it.
    vantrel::TIEImageEffectsList& chain = w.Session().Chain();
    chain.Items(vantrel::kSlotTone).Enabled = true;
    chain.Items(vantrel::kSlotTone).BrightnessContrastExposure_Gamma = 2.0;
    // Update(true) renders the chain again, so the view's bitmap now differs from the plain one.
    chain.Update(true);
    const vantrel::TIEBitmap edited = w.View()->Bitmap();
    QVERIFY(!edited.SamePixels(plain));
    QVERIFY(w.Session().AnyEffectEnabled());

    // Moving on stores the chain under the content's key; a JPEG/PNG never gets RAW options.
    w.Browser().NextPhoto();
    // The stored chain is named after the content key with the ".ndeg" suffix; no ".nder" file may
    // appear for a PNG.
    const QString ndeg = box.paths.EditStoreFolder() + QLatin1Char('/') + key + QStringLiteral(".ndeg");
    QVERIFY(QFileInfo::exists(ndeg));
    QVERIFY(!QFileInfo::exists(box.paths.EditStoreFolder() + QLatin1Char('/') + key + QStringLiteral(".nder")));
    QVERIFY(!w.Session().AnyEffectEnabled());  // b.png has no edits

    // The byte-identical copy elsewhere opens with the same edits.
    w.Browser().OpenFolder(second);
    QCOMPARE(w.windowTitle(), QStringLiteral("renamed copy.png - Vantrel 1.0"));
    QCOMPARE(w.Session().MD5Key(), key);
    // Both the chain and its tone slot are enabled again, read back from the stored file and not
    // rebuilt by the panels.
    QVERIFY(w.Session().Chain().Enabled());
    QCOMPARE(w.Session().Chain().Count(), vantrel::kStandardSlotCount);
    QVERIFY(w.Session().Chain().Items(vantrel::kSlotTone).Enabled);
    // Same source bytes and the same chain give the same pixels as the edit made on a.png.
    QVERIFY(w.View()->Bitmap().SamePixels(edited));
    QVERIFY(w.Session().ImageIsLoadedAndUpdated());

    // Switching every effect off and moving on deletes the stored chain.
    w.Session().Chain().Items(vantrel::kSlotTone).Enabled = false;
    w.Session().Chain().Update(true);
    QVERIFY(w.View()->Bitmap().SamePixels(plain));
    w.Browser().OpenFolder(first);
    QVERIFY(!QFileInfo::exists(ndeg));
  }

  // The chain is changed without calling Update, and the window is closed inside a block so it is
  // destroyed before the file is checked; closing alone must store the edits.
  void closingStoresTheOpenPhotosEdits() {
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("c"));
    vantrel::test::WritePhoto(folder + QStringLiteral("/only.png"), 50, 50, 7);
    const QString key = QString::fromStdString(vantrel::ComputeFileMD5((folder + QStringLiteral("/only.png")).toStdString()));
    {
      MainWindow w(box.paths);
      w.show();
      QVERIFY(QTest::qWaitForWindowExposed(&w));
      w.Browser().OpenFolder(folder);
      w.Session().Chain().Items(vantrel::kSlotTone).Enabled = true;
      w.Session().Chain().Items(vantrel::kSlotTone).BrightnessContrastExposure_Gamma = 0.5;
      w.close();
    }
    QVERIFY(QFileInfo::exists(box.paths.EditStoreFolder() + QLatin1Char('/') + key + QStringLiteral(".ndeg")));
  }

  // The image is marked stale and a preview is requested twice; the second request only sets the
  // pending flag, so one recompute follows and both flags end up clear.
  void previewSchedulerRecomputesFromTheChain() {
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("s"));
    vantrel::test::WritePhoto(folder + QStringLiteral("/p.png"), 80, 60, 2);
    MainWindow w(box.paths);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Browser().OpenFolder(folder);
    const vantrel::TIEBitmap plain = w.View()->Bitmap();
    w.Session().Chain().Items(vantrel::kSlotTone).Enabled = true;
    w.Session().Chain().Items(vantrel::kSlotTone).BrightnessContrastExposure_Gamma = 1.8;
    w.Session().SetImageIsLoadedAndUpdated(false);
    w.Session().RequestPreviewUpdate(false);
    w.Session().RequestPreviewUpdate(false);  // a second request while scheduled only sets the pending flag
    QVERIFY(w.Session().PreviewScheduler().Pending());
    // QTRY_VERIFY keeps the event loop running until the condition holds or the default timeout
    // ends, which lets the scheduled recompute run.
    QTRY_VERIFY(w.Session().ImageIsLoadedAndUpdated());
    QVERIFY(!w.View()->Bitmap().SamePixels(plain));
    QTRY_VERIFY(!w.Session().PreviewScheduler().Pending() && !w.Session().PreviewScheduler().InProgress());
  }

  // Changing the filter so that no thumbnail is left must store the open photo's edits before the
  // photo is dropped.
  void filterThatEmptiesTheStripStoresTheEditsFirst() {
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("f"));
    vantrel::test::WritePhoto(folder + QStringLiteral("/only.png"), 50, 40, 4);
    const QString key = QString::fromStdString(vantrel::ComputeFileMD5((folder + QStringLiteral("/only.png")).toStdString()));
    MainWindow w(box.paths);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Browser().OpenFolder(folder);
    w.Session().Chain().Items(vantrel::kSlotTone).Enabled = true;
    w.Session().Chain().Items(vantrel::kSlotTone).BrightnessContrastExposure_Gamma = 1.5;
    // A filter entry that shows no PNG files.
    int other = -1;
    // The search starts at index 1 because index 0 is the entry for every type, used again below;
    // each entry's data holds its mask text.
    for (int i = 1; i < w.Browser().Filters()->count() && other < 0; ++i)
      if (!w.Browser().Filters()->itemData(i).toString().contains(QStringLiteral("png"), Qt::CaseInsensitive)) other = i;
    QVERIFY(other > 0);
    w.Browser().Filters()->setCurrentIndex(other);
    // The empty strip leaves no photo open: the edits are stored, the view is cleared, the key is
    // empty and the title has no file name.
    QCOMPARE(w.Browser().Thumbnails()->Count(), 0);
    QVERIFY(QFileInfo::exists(box.paths.EditStoreFolder() + QLatin1Char('/') + key + QStringLiteral(".ndeg")));
    QVERIFY(!w.View()->HasImage());
    QVERIFY(w.Session().MD5Key().isEmpty());
    QCOMPARE(w.windowTitle(), QStringLiteral("Vantrel 1.0"));
    // Back to every type: the photo opens with its edits.
    w.Browser().Filters()->setCurrentIndex(0);
    QCOMPARE(w.Session().MD5Key(), key);
    QVERIFY(w.Session().Chain().Enabled());
    QVERIFY(w.Session().Chain().Items(vantrel::kSlotTone).Enabled);
  }

  // SetStartPath is called before show, so the window opens b.png directly and never tries the
  // broken first file of the folder.
  void fileArgumentOpensThatPhotoOnly() {
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("arg"));
    // The folder's first photo cannot be read: opening it would show an error.
    vantrel::test::WriteFile(folder + QStringLiteral("/a broken.jpg"), QByteArray("\xFF\xD8\xFF\xE0 no", 8));
    vantrel::test::WritePhoto(folder + QStringLiteral("/b.png"), 30, 20, 1);
    vantrel::test::WritePhoto(folder + QStringLiteral("/c.png"), 30, 20, 2);
    QDir().mkpath(QFileInfo(box.paths.settingsFile).absolutePath());
    QSettings(box.paths.settingsFile, QSettings::IniFormat).setValue("OpenDialog_Sorting", 1);
    MainWindow w(box.paths);
    w.SetStartPath(folder + QStringLiteral("/b.png"));
    // CloseModalBoxes collects the texts of the message boxes shown while its lambda runs and
    // closes them; an empty list proves no error box appeared.
    const QStringList messages = vantrel::test::CloseModalBoxes([&] {
      w.show();
      QVERIFY(QTest::qWaitForWindowExposed(&w));
    });
    QCOMPARE(messages, QStringList());
    QCOMPARE(w.windowTitle(), QStringLiteral("b.png - Vantrel 1.0"));
    // Row 1 because "a broken.jpg" is row 0 in name order.
    QCOMPARE(w.Browser().Strip()->SelectedRow(), 1);
    // cleanPath on both sides so separators and a trailing slash in the path box do not make the
    // comparison fail.
    QCOMPARE(QDir::cleanPath(w.Browser().PathBox()->text()), QDir::cleanPath(folder));
    // Another file of the folder that is open already.
    w.Browser().OpenPath(folder + QStringLiteral("/c.png"));
    QCOMPARE(w.windowTitle(), QStringLiteral("c.png - Vantrel 1.0"));
  }

  // A file that cannot be decoded brings exactly one message box and leaves no image and no MD5
  // key.
  void unreadableFileShowsTheError() {
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("bad"));
    vantrel::test::WriteFile(folder + QStringLiteral("/broken.jpg"), QByteArray("\xFF\xD8\xFF\xE0 not really", 16));
    MainWindow w(box.paths);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QStringList messages = vantrel::test::CloseModalBoxes([&] { w.Browser().OpenFolder(folder); });
    QCOMPARE(messages.size(), 1);
    QVERIFY(!w.View()->HasImage());
    QVERIFY(w.Session().MD5Key().isEmpty());
  }

  // An edit store that cannot be read would open every photo unedited: the window says so once,
  // not for every photo, and the photos still open.
  void unusableEditStoreIsToldOnce() {
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("photos"));
    vantrel::test::WritePhoto(folder + QStringLiteral("/a.png"), 60, 40, 1);
    vantrel::test::WritePhoto(folder + QStringLiteral("/b.png"), 60, 40, 2);
    MainWindow w(box.paths);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The edit store folder is replaced by a plain file at the same path, so every read or write
    // of a stored chain fails.
    QVERIFY(QDir(box.paths.EditStoreFolder()).removeRecursively());
    vantrel::test::WriteFile(box.paths.EditStoreFolder(), QByteArray("not a folder"));
    const QStringList messages = vantrel::test::CloseModalBoxes([&] {
      w.Browser().OpenFolder(folder);
      w.Browser().NextPhoto();
    });
    // Two photos were opened, yet only one message was shown.
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].contains(QStringLiteral("is not a folder")), qPrintable(messages[0]));
    // The failing store does not stop the move to the next photo.
    QCOMPARE(w.windowTitle(), QStringLiteral("b.png - Vantrel 1.0"));
    QVERIFY(w.View()->HasImage());
  }
};

// QTEST_MAIN supplies main and runs the slots; the moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TestOpenPhoto)
#include "test_open_photo.moc"
