// Opening in the window: a photo whose metadata another program rewrote opens with its edits
// (found through the store's image-data index), a re-encoded one without them.
#include <QtTest/QtTest>

#include <QProcess>
#include <QStandardPaths>

#include "app/editing/edit_session.h"
#include "app/shell/main_window.h"
#include "app/view/image_view.h"
#include "app_test_support.h"
#include "core/effects/standard_chain.h"
#include "core/i18n/translation.h"
#include "core/store/edit_store.h"
#include "core/store/md5.h"

using vantrel::app::MainWindow;
using vantrel::test::Sandbox;

namespace {

// Hashes the file's bytes, so any metadata rewrite changes the result. The edit store names each
// photo's edits file after this value plus ".ndeg".
QString Md5(const QString& path) { return QString::fromStdString(vantrel::ComputeFileMD5(path.toStdString())); }

// True only when the program starts, ends within 60 seconds, does not crash and exits with code 0.
// A missing program or a timeout gives false, which the callers turn into a failed check.
bool Run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Opens `folder` (one photo), turns the tone slot on with gamma 2 and closes the window, which
// stores the edits. Returns the edited pixels.
vantrel::TIEBitmap EditAndClose(const Sandbox& box, const QString& folder) {
  MainWindow w(box.paths);
  w.show();
  // A window that never appears yields an empty bitmap rather than a failed check, so the caller's
  // later pixel comparison is what fails.
  if (!QTest::qWaitForWindowExposed(&w)) return {};
  w.Browser().OpenFolder(folder);
  w.Session().Chain().Items(vantrel::kSlotTone).Enabled = true;
  w.Session().Chain().Items(vantrel::kSlotTone).BrightnessContrastExposure_Gamma = 2.0;
  // Update(true) applies the changed slot at once, so the view already holds the edited pixels
  // when they are copied below.
  w.Session().Chain().Update(true);
  vantrel::TIEBitmap edited = w.View()->Bitmap();
  // The window is destroyed on return, after close has stored the edits.
  w.close();
  return edited;
}

}  // namespace

class TestFollowedEdits : public QObject {
  Q_OBJECT
 private slots:
  // Runs before every test, so each test starts with the English table loaded from the source
  // tree.
  void init() {
    vantrel::GlobalTranslation().SetCurrentCode("en");
    vantrel::GlobalTranslation().LoadFromFile(VANTREL_SOURCE_DIR "/data/transl.dt");
  }

  void metadataRewriteKeepsTheEdits() {
    if (QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty()) QSKIP("exiftool not installed");
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("p"));
    const QString photo = folder + QStringLiteral("/photo.jpg");
    vantrel::test::WritePhoto(photo, 120, 80, 3);
    // The key the store uses when the edits are first saved. It is kept to tell it apart from the
    // key after the rewrite.
    const QString before = Md5(photo);
    const vantrel::TIEBitmap edited = EditAndClose(box, folder);
    QVERIFY(QFileInfo::exists(box.paths.EditStoreFolder() + QLatin1Char('/') + before + QStringLiteral(".ndeg")));
    QVERIFY(QFileInfo::exists(box.paths.EditStoreFolder() + QStringLiteral("/index")));

    // Rewrites only metadata (rating, keyword, GPS) in place. The image data stays the same while
    // the file's bytes, and so its MD5, change.
    QVERIFY(Run(QStringLiteral("exiftool"), {"-q", "-overwrite_original", "-XMP:Rating=4", "-IPTC:Keywords=beach",
                                              "-GPSLatitude=48.85", "-GPSLatitudeRef=N", photo}));
    const QString after = Md5(photo);
    // With the MD5 changed, a lookup by file hash cannot find the edits; only the image-data index
    // can.
    QVERIFY(after != before);

    MainWindow w(box.paths);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Browser().OpenFolder(folder);
    // The session now works under the new file hash, not the one the edits were saved under.
    QCOMPARE(w.Session().MD5Key(), after);
    QVERIFY(w.Session().Chain().Enabled());
    QVERIFY(w.Session().Chain().Items(vantrel::kSlotTone).Enabled);
    QCOMPARE(w.Session().Chain().Items(vantrel::kSlotTone).BrightnessContrastExposure_Gamma, 2.0);
    // The same pixels as right after editing show that the stored chain was applied, not just its
    // settings read back.
    QVERIFY(w.View()->Bitmap().SamePixels(edited));
    // Kept under the new key from now on; the old entry stays.
    QVERIFY(QFileInfo::exists(box.paths.EditStoreFolder() + QLatin1Char('/') + after + QStringLiteral(".ndeg")));
    QVERIFY(QFileInfo::exists(box.paths.EditStoreFolder() + QLatin1Char('/') + before + QStringLiteral(".ndeg")));
  }

  void reencodedPhotoOpensWithoutEdits() {
    if (QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty()) QSKIP("ImageMagick not installed");
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("r"));
    const QString photo = folder + QStringLiteral("/photo.jpg");
    vantrel::test::WritePhoto(photo, 120, 80, 3);
    EditAndClose(box, folder);
    // Re-encoding at quality 70 into the same path changes the decoded pixels. Neither the file
    // hash nor the image-data key then matches what the edits were stored under.
    QVERIFY(Run(QStringLiteral("convert"), {photo, "-quality", "70", photo}));

    MainWindow w(box.paths);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Browser().OpenFolder(folder);
    QVERIFY(!w.Session().AnyEffectEnabled());
    QVERIFY(!w.Session().Chain().Items(vantrel::kSlotTone).Enabled);
  }

  // A damaged index entry: the photo opens without edits and without a message.
  void damagedIndexEntryIsIgnored() {
    if (QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty()) QSKIP("exiftool not installed");
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("d"));
    const QString photo = folder + QStringLiteral("/photo.jpg");
    vantrel::test::WritePhoto(photo, 120, 80, 3);
    EditAndClose(box, folder);
    // Finds the index entry for this photo's image-data key and overwrites it with text that is
    // not a stored key, so following it leads nowhere.
    const vantrel::EditStore store(box.paths.EditStoreFolder().toStdString());
    const std::string entry = store.IndexPathFor(vantrel::ComputePhotoKeys(photo.toStdString()).imageData);
    vantrel::test::WriteFile(QString::fromStdString(entry), "not a key\n");
    // A metadata-only change moves the file hash away from the stored one, which forces the lookup
    // through the damaged index entry.
    QVERIFY(Run(QStringLiteral("exiftool"), {"-q", "-overwrite_original", "-XMP:Rating=1", photo}));

    MainWindow w(box.paths);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Opening runs inside CloseModalBoxes, which returns the captions of any modal boxes it had to
    // close; none may appear.
    const QStringList boxes = vantrel::test::CloseModalBoxes([&] { w.Browser().OpenFolder(folder); });
    QVERIFY(boxes.isEmpty());
    // The photo itself still loads even though its edits cannot be found.
    QVERIFY(w.View()->HasImage());
    QVERIFY(!w.Session().AnyEffectEnabled());
  }
};

QTEST_MAIN(TestFollowedEdits)
#include "test_followed_edits.moc"
