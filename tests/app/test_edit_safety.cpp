// Nothing changed, lost or wrong behind the photographer's back: a stored chain comes back and
// is drawn exactly as stored (its switched-off records stay off, the window shows what the export
// writes) and merely viewing a photo writes nothing.
#include <QtTest/QtTest>

#include <sys/stat.h>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSlider>
#include <QToolButton>
#include <atomic>
#include <cstdio>
#include <functional>

#include "../support/synthetic_dng.h"
#include "app/editing/edit_session.h"
#include "app/raw/raw_development.h"
#include "app/shell/main_window.h"
#include "app/view/image_view.h"
#include "app_test_support.h"
#include "core/effects/effects_list.h"
#include "core/effects/standard_chain.h"
#include "core/export/export_photo.h"
#include "core/i18n/translation.h"
#include "core/io/image_io.h"
#include "core/store/md5.h"
#include "core/util/binary_stream.h"
#include "core/util/file_io.h"

using vantrel::TIEImageEffectsList;
using vantrel::app::MainWindow;
using vantrel::test::Sandbox;

namespace {

constexpr const char* kCurve = "0,0,64,40,192,230,255,255|0,0,255,255|0,0,255,255|0,0,255,255";

std::vector<uint8_t> StreamOf(const TIEImageEffectsList& chain) {
  vantrel::BinaryWriter writer;
  chain.SaveToStream(writer);
  return writer.TakeData();
}

// What tells a file that was written again (atomically: a new inode) or touched in place.
struct FileState {
  ino_t inode = 0;
  timespec modified{};
  QByteArray bytes;
  bool operator==(const FileState& o) const {
    return inode == o.inode && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec && bytes == o.bytes;
  }
};

FileState StateOf(const QString& path) {
  FileState s;
  struct stat st {};
  if (::stat(path.toLocal8Bit().constData(), &st) == 0) {
    s.inode = st.st_ino;
    s.modified = st.st_mtim;
  }
  QFile f(path);
  if (f.open(QIODevice::ReadOnly)) s.bytes = f.readAll();
  return s;
}

// One photo and a stored chain for it, written as an earlier session (or another program of the
// family) left it.
struct StoredPhoto {
  Sandbox box;
  QString folder = box.Folder(QStringLiteral("photos"));
  QString photo = folder + QStringLiteral("/p.png");
  QString key;
  QString ndeg;
  std::vector<uint8_t> stored;

  explicit StoredPhoto(const std::function<void(TIEImageEffectsList&)>& edit) {
    vantrel::test::WritePhoto(photo, 64, 48, 3);
    key = QString::fromStdString(vantrel::ComputeFileMD5(photo.toStdString()));
    QDir().mkpath(box.paths.EditStoreFolder());
    ndeg = box.paths.EditStoreFolder() + QLatin1Char('/') + key + QStringLiteral(".ndeg");
    TIEImageEffectsList chain;
    vantrel::AddStandardChain(chain);
    edit(chain);
    stored = StreamOf(chain);
    vantrel::test::WriteFile(ndeg, QByteArray(reinterpret_cast<const char*>(stored.data()),
                                              static_cast<int>(stored.size())));
  }

  // The photo as the export writes it with its stored edits, read back.
  vantrel::TIEBitmap Exported() const {
    vantrel::PhotoExportSettings settings;
    settings.store = vantrel::EditStore(box.paths.EditStoreFolder().toStdString());
    const std::string target = (box.dir.path() + QStringLiteral("/exported.png")).toStdString();
    vantrel::ExportPhotoFile(photo.toStdString(), target, settings);
    vantrel::TIEBitmap bitmap;
    vantrel::TIOParams params;
    vantrel::ReadImageFile(target, bitmap, params);
    return bitmap;
  }

  // The store's files of edits. The image-data index beside them is not the user's edits: viewing
  // a photo whose edits have no index entry records one (the store heals itself), so it is
  // checked on its own (IndexNamesOnlyThePhoto).
  QStringList StoreEntries() const {
    QStringList entries = QDir(box.paths.EditStoreFolder())
                              .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    entries.removeAll(QStringLiteral("index"));
    return entries;
  }
  // The index holds at most the photo's own entry, naming its key.
  bool IndexNamesOnlyThePhoto() const {
    const QDir index(box.paths.EditStoreFolder() + QStringLiteral("/index"));
    if (!index.exists()) return true;
    const QStringList entries = index.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    if (entries.size() > 1) return false;
    for (const QString& e : entries) {
      QFile f(index.filePath(e));
      if (!f.open(QIODevice::ReadOnly) || f.readAll().trimmed() != key.toLatin1()) return false;
    }
    return true;
  }
};

// Replaces the watched photo (another one renamed over it) the first time the window's thread
// opens it: a photo opened once keeps its own keys, pixels and edits.
QString gWatched, gReplacement;
std::atomic<int> gOpensOnWindowThread{0};
void ReplaceOnFirstOpen(const std::string& path) {
  if (QString::fromStdString(path) != gWatched || QThread::currentThread() != qApp->thread()) return;
  // (QFile::rename never replaces a file; rename(2) does, in one step.)
  if (gOpensOnWindowThread.fetch_add(1) == 0)
    std::rename(gReplacement.toLocal8Bit().constData(), gWatched.toLocal8Bit().constData());
}

// Values in switched-off slots, as chains copied slot by slot, set from the command line or
// written by an older session hold them.
void CurveAndHueRangeOff(TIEImageEffectsList& c) {
  c.Items(vantrel::kSlotCurves).ColorCurve_CurvePoints = kCurve;
  c.Items(vantrel::kSlotHueRange).HSL_H_ = 60;
  c.Items(vantrel::kSlotHueRange).HSL_S_ = -40;
  c.Items(vantrel::kSlotTone).BrightnessContrastExposure_Exposure = 20;
  c.Items(vantrel::kSlotTone).Enabled = true;
}

}  // namespace

class TestEditSafety : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    vantrel::GlobalTranslation().SetCurrentCode("en");
    vantrel::GlobalTranslation().LoadFromFile(VANTREL_SOURCE_DIR "/data/transl.dt");
    QLocale::setDefault(QLocale::c());
  }

  // The window opens a stored chain with its Enabled flags as stored, draws exactly what the
  // export writes for it, and closing writes nothing (no new file, no index entry).
  void viewingKeepsTheStoredChainAndDrawsWhatTheExportWrites_data() {
    QTest::addColumn<int>("which");
    QTest::newRow("curve and hue range off, tone on") << 0;
    QTest::newRow("every slot off with values") << 1;
    QTest::newRow("slots on at their neutral values") << 2;
  }
  void viewingKeepsTheStoredChainAndDrawsWhatTheExportWrites() {
    QFETCH(int, which);
    const std::function<void(TIEImageEffectsList&)> cases[] = {
        CurveAndHueRangeOff,
        [](TIEImageEffectsList& c) {
          c.Items(vantrel::kSlotAutoEnhance).AutoEnhance_Method = 0;
          c.Items(vantrel::kSlotQuarterTurn).Rotate_Angle = 90;
          c.Items(vantrel::kSlotTone).BrightnessContrastExposure_Contrast = 50;
          c.Items(vantrel::kSlotLevels).Levels_Highlight = 200;
          c.Items(vantrel::kSlotTempTintSat).TempTintSat_Temp = 40;
          c.Items(vantrel::kSlotColorBalance).RGB_R_ = 80;
          c.Items(vantrel::kSlotHueRange).HSL_H_ = 90;
          c.Items(vantrel::kSlotCurves).ColorCurve_CurvePoints = kCurve;
          c.Items(vantrel::kSlotSepia).HSL_Col_Enabled = true;
          c.Items(vantrel::kSlotLensDistortion).EfValue1 = 50;
          c.Items(vantrel::kSlotStraighten).Rotate_Angle = 5;
          c.Items(vantrel::kSlotCrop).Crop_Left = 5;
          c.Items(vantrel::kSlotCrop).Crop_Bottom = 7;
        },
        [](TIEImageEffectsList& c) {
          // Switched on with nothing that changes a pixel but the sepia tint and a crop.
          c.Items(vantrel::kSlotTone).Enabled = true;
          c.Items(vantrel::kSlotLevels).Enabled = true;
          c.Items(vantrel::kSlotSepia).Enabled = true;
          c.Items(vantrel::kSlotCrop).Enabled = true;
          c.Items(vantrel::kSlotCrop).Crop_Top = 4;
        },
    };
    StoredPhoto p(cases[which]);
    const FileState before = StateOf(p.ndeg);
    const vantrel::TIEBitmap exported = p.Exported();
    {
      MainWindow w(p.box.paths);
      w.show();
      QVERIFY(QTest::qWaitForWindowExposed(&w));
      w.Browser().OpenFolder(p.folder);
      QCOMPARE(w.Session().MD5Key(), p.key);
      QVERIFY(w.Session().ImageIsLoadedAndUpdated());
      QVERIFY(StreamOf(w.Session().Chain()) == p.stored);
      QVERIFY(w.View()->Bitmap().SamePixels(exported));
      // Some time on the screen, long enough for anything that saves on its own.
      QTest::qWait(1500);
      w.close();
    }
    QVERIFY(StateOf(p.ndeg) == before);
    QCOMPARE(p.StoreEntries(), QStringList{p.key + QStringLiteral(".ndeg")});
    QVERIFY(p.IndexNamesOnlyThePhoto());
  }

  // A change of the user's switches on what it concerns and nothing else: moving Exposure or
  // turning the photo leaves the stored-off curve off; touching Replace Color puts its stored
  // values into force with the new one, as its panel shows them.
  void aChangeSwitchesOnOnlyWhatItConcerns() {
    StoredPhoto p(CurveAndHueRangeOff);
    {
      MainWindow w(p.box.paths);
      w.show();
      QVERIFY(QTest::qWaitForWindowExposed(&w));
      w.Browser().OpenFolder(p.folder);
      auto* exposure = w.findChild<QLineEdit*>(QStringLiteral("edtExposure"));
      exposure->setText(QStringLiteral("40"));
      QCOMPARE(w.Session().Chain().Items(vantrel::kSlotTone).BrightnessContrastExposure_Exposure, 40);
      QVERIFY(w.Session().Chain().Items(vantrel::kSlotTone).Enabled);
      w.Button("btTurnLeft")->click();
      QVERIFY(w.Session().Chain().Items(vantrel::kSlotQuarterTurn).Enabled);
      QVERIFY(!w.Session().Chain().Items(vantrel::kSlotCurves).Enabled);
      QVERIFY(!w.Session().Chain().Items(vantrel::kSlotHueRange).Enabled);
      w.findChild<QLineEdit*>(QStringLiteral("edtSaturation"))->setText(QStringLiteral("-30"));
      QVERIFY(w.Session().Chain().Items(vantrel::kSlotHueRange).Enabled);
      QCOMPARE(w.Session().Chain().Items(vantrel::kSlotHueRange).HSL_H_, 60);
      QCOMPARE(w.Session().Chain().Items(vantrel::kSlotHueRange).HSL_S_, -30);
      QVERIFY(!w.Session().Chain().Items(vantrel::kSlotCurves).Enabled);
      w.Session().SetImageIsLoadedAndUpdated(false);
      w.Session().RequestPreviewUpdate(true);
      QTRY_VERIFY(w.Session().ImageIsLoadedAndUpdated());
      const vantrel::TIEBitmap shown = w.View()->Bitmap();
      w.close();
      // What the window showed is what the export of the saved chain writes.
      QVERIFY(shown.SamePixels(p.Exported()));
    }
    TIEImageEffectsList saved;
    saved.LoadFromFile(p.ndeg.toStdString());
    QVERIFY(!saved.Items(vantrel::kSlotCurves).Enabled);
    QCOMPARE(QString::fromStdString(saved.Items(vantrel::kSlotCurves).ColorCurve_CurvePoints),
             QString::fromLatin1(kCurve));
    QVERIFY(saved.Items(vantrel::kSlotTone).Enabled);
    QCOMPARE(saved.Items(vantrel::kSlotTone).BrightnessContrastExposure_Exposure, 40);
    QVERIFY(saved.Items(vantrel::kSlotHueRange).Enabled);
  }

  // Stepping through photos without touching them writes nothing either; a photo changed and
  // changed back is left as it was stored.
  void steppingThroughPhotosWritesNothing() {
    StoredPhoto p(CurveAndHueRangeOff);
    vantrel::test::WritePhoto(p.folder + QStringLiteral("/q.png"), 40, 30, 9);
    const FileState before = StateOf(p.ndeg);
    MainWindow w(p.box.paths);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Browser().OpenFolder(p.folder);
    w.Browser().NextPhoto();
    w.Browser().PreviousPhoto();
    auto* exposure = w.findChild<QLineEdit*>(QStringLiteral("edtExposure"));
    exposure->setText(QStringLiteral("35"));
    exposure->setText(QStringLiteral("20"));
    w.Browser().NextPhoto();
    w.close();
    QVERIFY(StateOf(p.ndeg) == before);
    QCOMPARE(p.StoreEntries(), QStringList{p.key + QStringLiteral(".ndeg")});
    QVERIFY(p.IndexNamesOnlyThePhoto());
  }

  // An edit is stored about a second after it was made, without leaving the photo: a kill -9
  // later than that loses nothing. Before that second nothing is written.
  void anEditIsStoredWithinASecond() {
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("photos"));
    vantrel::test::WritePhoto(folder + QStringLiteral("/p.png"), 64, 48, 3);
    const QString ndeg = box.paths.EditStoreFolder() + QLatin1Char('/') +
                         QString::fromStdString(vantrel::ComputeFileMD5((folder + QStringLiteral("/p.png")).toStdString())) +
                         QStringLiteral(".ndeg");
    MainWindow w(box.paths);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Browser().OpenFolder(folder);
    QElapsedTimer clock;
    clock.start();
    w.findChild<QLineEdit*>(QStringLiteral("edtExposure"))->setText(QStringLiteral("40"));
    QVERIFY(!QFileInfo::exists(ndeg));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(ndeg), 3000);
    QVERIFY(clock.elapsed() >= vantrel::app::EditSession::kAutosaveMs - 50);
    TIEImageEffectsList saved;
    saved.LoadFromFile(ndeg.toStdString());
    QVERIFY(saved.Items(vantrel::kSlotTone).Enabled);
    QCOMPARE(saved.Items(vantrel::kSlotTone).BrightnessContrastExposure_Exposure, 40);
    // Nothing more to store: no second write.
    const FileState written = StateOf(ndeg);
    QTest::qWait(vantrel::app::EditSession::kAutosaveMs + 300);
    QVERIFY(StateOf(ndeg) == written);
  }

  // A drag that goes on for seconds is stored while it goes on, about once a second, not only
  // a second after it ends.
  void aLongDragIsStoredWhileItGoesOn() {
    StoredPhoto p([](TIEImageEffectsList&) {});
    MainWindow w(p.box.paths);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Browser().OpenFolder(p.folder);
    auto* slider = w.findChild<QSlider*>(QStringLiteral("trkExposure"));
    QElapsedTimer clock;
    clock.start();
    int position = 0;
    while (clock.elapsed() < 2600) {
      slider->setValue(++position);
      QTest::qWait(50);
    }
    TIEImageEffectsList saved;
    saved.LoadFromFile(p.ndeg.toStdString());
    // At most about a second (twenty steps, with room for a slow machine) behind the slider.
    QVERIFY2(saved.Items(vantrel::kSlotTone).BrightnessContrastExposure_Exposure >= position - 30,
             qPrintable(QStringLiteral("stored %1, slider at %2")
                            .arg(saved.Items(vantrel::kSlotTone).BrightnessContrastExposure_Exposure)
                            .arg(position)));
  }

  // A crop started while a camera RAW photo still shows its embedded preview (half the sensor's
  // size here) is drawn on the developed picture, and the export of the photo is the crop drawn;
  // a frame being drawn when another development replaces the picture keeps its place in it.
  void aCropOnARawPhotoIsDrawnOnTheDevelopedPicture() {
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("photos"));
    vantrel::test::WritePhoto(folder + QStringLiteral("/a.png"), 40, 30, 1);
    const QString dng = folder + QStringLiteral("/shot.dng");
    vantrel::test::WriteSyntheticDng(dng.toStdString(), 640, 480, true);
    MainWindow w(box.paths);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Browser().OpenFolder(folder);
    // The once-a-run message of the crop tool, on the first photo.
    vantrel::test::CloseModalBoxes([&] { w.Action("ActionCrop")->trigger(); });
    QTest::keyClick(w.View(), Qt::Key_Escape);
    QVERIFY(!w.View()->HasSelection());

    w.Browser().NextPhoto();
    QCOMPARE(w.View()->Bitmap().Width(), 320);  // the camera's preview; the development runs
    QVERIFY(w.Session().RawDeveloper()->Busy());
    w.Action("ActionCrop")->trigger();
    QTRY_VERIFY(w.View()->HasSelection());
    QCOMPARE(w.View()->Bitmap().Width(), 640);
    QCOMPARE(w.View()->Selection(), QRect(0, 0, 640, 480));
    // The left half, as the photographer draws it, and ENTER.
    w.View()->SetSelection(QRect(0, 0, 320, 480));
    QTest::keyClick(w.View(), Qt::Key_Return);
    const vantrel::TIEImageEffect& crop = w.Session().Chain().Items(vantrel::kSlotCrop);
    QVERIFY(crop.Enabled);
    QCOMPARE(crop.Crop_Left, 0);
    QCOMPARE(crop.Crop_Top, 0);
    QCOMPARE(crop.Crop_Right, 320);
    QCOMPARE(crop.Crop_Bottom, 0);
    QTRY_VERIFY(w.Session().ImageIsLoadedAndUpdated() && w.View()->Bitmap().Width() == 320);
    const vantrel::TIEBitmap drawn = w.View()->Bitmap();
    w.Session().SaveNonDestructiveEdits();
    vantrel::PhotoExportSettings settings;
    settings.store = vantrel::EditStore(box.paths.EditStoreFolder().toStdString());
    settings.loadParams.Assign(w.Session().IOParams());
    // BMP: an 8-bit development like the window's (a PNG would keep the sensor's 16 bits).
    const std::string target = (box.dir.path() + QStringLiteral("/crop.bmp")).toStdString();
    vantrel::ExportPhotoFile(dng.toStdString(), target, settings);
    vantrel::TIEBitmap exported;
    vantrel::TIOParams params;
    vantrel::ReadImageFile(target, exported, params);
    QCOMPARE(exported.Width(), 320);
    QCOMPARE(exported.Height(), 480);
    QVERIFY(exported.SamePixels(drawn));

    // A frame being drawn while a half-size development replaces the picture.
    w.Action("ActionCrop")->trigger();
    QTRY_VERIFY(w.View()->HasSelection());
    w.View()->SetSelection(QRect(0, 0, 320, 480));
    w.Session().IOParams().RAW_HalfSize = true;
    w.Session().RequestRAWReload(true);
    QTRY_VERIFY(!w.Session().RawDeveloper()->Busy() && w.View()->Bitmap().Width() == 320);
    QCOMPARE(w.View()->Selection(), QRect(0, 0, 160, 240));
    QTest::keyClick(w.View(), Qt::Key_Escape);
    QVERIFY(!w.View()->HasSelection());

    // ESC while the frame still waits: no frame comes.
    w.Session().IOParams().RAW_HalfSize = false;
    w.Session().ReloadRAW();
    QVERIFY(w.Session().RawDeveloper()->Busy());
    w.Action("ActionCrop")->trigger();
    QVERIFY(!w.View()->HasSelection());
    QTest::keyClick(w.View(), Qt::Key_Escape);
    QTRY_VERIFY(!w.Session().RawDeveloper()->Busy() && w.View()->Bitmap().Width() == 640);
    QTest::qWait(50);
    QVERIFY(!w.View()->HasSelection());
    QVERIFY(w.View()->Tool() == vantrel::app::ImageView::MouseTool::Scroll);
  }

  // Opening a photo reads it once: the keys that find its edits, the pixels shown and a RAW
  // photo's development come from the same bytes, even when another photo is renamed over it at
  // the moment the window opens it.
  void openingReadsThePhotoOnce_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("PNG") << QStringLiteral("p.png");
    QTest::newRow("camera RAW") << QStringLiteral("p.dng");
  }
  void openingReadsThePhotoOnce() {
    QFETCH(QString, name);
    const bool raw = name.endsWith(QStringLiteral(".dng"));
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("photos"));
    const QString photo = folder + QLatin1Char('/') + name;
    const QString other = box.dir.path() + QLatin1Char('/') + name;
    auto write = [raw](const QString& path, int w, int h, int seed) {
      if (raw)
        vantrel::test::WriteSyntheticDng(path.toStdString(), w, h, true);
      else
        vantrel::test::WritePhoto(path, w, h, seed);
    };
    write(photo, 128, 96, 3);
    write(other, 64, 48, 9);
    const QString key = QString::fromStdString(vantrel::ComputeFileMD5(photo.toStdString()));
    QDir().mkpath(box.paths.EditStoreFolder());
    TIEImageEffectsList chain;
    vantrel::AddStandardChain(chain);
    chain.Items(vantrel::kSlotTone).Enabled = true;
    chain.Items(vantrel::kSlotTone).BrightnessContrastExposure_Exposure = 40;
    chain.SaveToFile((box.paths.EditStoreFolder() + QLatin1Char('/') + key + QStringLiteral(".ndeg")).toStdString());

    gWatched = photo;
    gReplacement = other;
    gOpensOnWindowThread = 0;
    vantrel::SetFileOpenObserverForTesting(&ReplaceOnFirstOpen);
    MainWindow w(box.paths);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Browser().OpenFolder(folder);
    QTRY_VERIFY(w.Session().ImageIsLoadedAndUpdated() && !w.Session().RawDeveloper()->Busy());
    vantrel::SetFileOpenObserverForTesting(nullptr);
    QVERIFY(!QFileInfo::exists(other));  // it was renamed over the photo
    QCOMPARE(gOpensOnWindowThread.load(), 1);
    QCOMPARE(w.Session().MD5Key(), key);
    QVERIFY(w.Session().Chain().Items(vantrel::kSlotTone).Enabled);
    QCOMPARE(w.View()->Bitmap().Width(), 128);  // the first photo's pixels (developed)
    QCOMPARE(w.View()->Bitmap().Height(), 96);
  }
};

QTEST_MAIN(TestEditSafety)
#include "test_edit_safety.moc"
