// RAW photos in the window and the "RAW" panel: the embedded preview shows at once, one development with the photo's
// own options follows on a worker and replaces it (the edits carried over), an option change
// develops again, the panel's defaults, typing rules and engine states, the last of a burst of requests wins with never two at once, moving on drops a
// development in flight, and a camera LibRaw refuses shows its own JPEG with a note.
#include <QtTest/QtTest>

#include <QLabel>

#include "../support/raw_containers.h"
#include "../support/synthetic_dng.h"
#include "app/browser/thumbnail_model.h"
#include "app/browser/thumbnail_strip.h"
#include "app/editing/edit_session.h"
#include "app/raw/raw_development.h"
#include "app/editing/raw_panel.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include "app/shell/main_window.h"
#include "app/view/image_view.h"
#include "app_test_support.h"
#include "core/effects/standard_chain.h"
#include "core/i18n/translation.h"

using vantrel::app::MainWindow;
using vantrel::test::Sandbox;

namespace {

double MeanLevel(const vantrel::TIEBitmap& b) {
  double sum = 0;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const vantrel::TRGB p = b.GetPixel(x, y);
      sum += p.r + p.g + p.b;
    }
  return sum / (3.0 * b.Width() * b.Height());
}

// A folder holding one synthetic DNG of the given sensor size, with its embedded preview.
QString DngFolder(const Sandbox& box, int width, int height) {
  const QString folder = box.Folder(QStringLiteral("raw"));
  vantrel::test::WriteSyntheticDng((folder + QStringLiteral("/shot.dng")).toStdString(), width, height, true);
  return folder;
}

}  // namespace

class TestRawWindow : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    vantrel::GlobalTranslation().SetCurrentCode("en");
    vantrel::GlobalTranslation().LoadFromFile(VANTREL_SOURCE_DIR "/data/transl.dt");
  }

  void previewFirstThenOneDevelopmentWithTheOwnOptions() {
    Sandbox box;
    const QString folder = DngFolder(box, 640, 480);
    MainWindow w(box.paths);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Browser().OpenFolder(folder);
    QVERIFY(w.Session().IsRAW());
    // The camera's preview (half the sensor's size here) is what shows first.
    QCOMPARE(w.View()->Bitmap().Width(), 320);
    QCOMPARE(w.View()->Bitmap().Height(), 240);
    QVERIFY(w.Session().RawDeveloper()->Busy());
    QVERIFY(!w.Session().ImageIsLoadedAndUpdated());
    QTRY_VERIFY_WITH_TIMEOUT(w.Session().ImageIsLoadedAndUpdated(), 20000);
    QCOMPARE(w.View()->Bitmap().Width(), 640);
    QCOMPARE(w.View()->Bitmap().Height(), 480);
    QCOMPARE(w.Session().RawDeveloper()->StartedCount(), 1);
    QVERIFY(!w.Session().RawDeveloper()->Busy());
    QVERIFY(w.Status()->Text().contains(QStringLiteral("640 x 480")));
  }

  void optionChangeDevelopsAgainAndKeepsTheEdits() {
    Sandbox box;
    const QString folder = DngFolder(box, 320, 240);
    MainWindow w(box.paths);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Browser().OpenFolder(folder);
    QTRY_VERIFY_WITH_TIMEOUT(w.Session().ImageIsLoadedAndUpdated(), 20000);
    const double developed = MeanLevel(w.View()->Bitmap());

    // An edit made through the chain, then a RAW option through the RAW scheduler.
    vantrel::TIEImageEffectsList& chain = w.Session().Chain();
    QCOMPARE(chain.Count(), 12);  // the standard chain
    w.findChild<QSlider*>(QStringLiteral("trkGamma2"))->setValue(20);  // the "Light" gamma 2.0
    QVERIFY(chain.Items(vantrel::kSlotTone).Enabled);
    chain.Update(true);
    const double edited = MeanLevel(w.View()->Bitmap());
    QVERIFY(edited > developed + 5);

    w.Session().IOParams().RAW_Bright = 2.0;
    w.Session().SetRAWSettingsChanged(true);
    w.Session().RequestRAWReload(false);
    QTRY_COMPARE_WITH_TIMEOUT(w.Session().RawDeveloper()->StartedCount(), 2, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(w.Session().ImageIsLoadedAndUpdated() && !w.Session().RawDeveloper()->Busy(), 20000);
    // Developed brighter, and the edit still applies on top.
    QCOMPARE(w.Session().Chain().Count(), 12);
    QVERIFY(w.Session().Chain().Enabled());
    QCOMPARE(w.Session().Chain().Items(vantrel::kSlotTone).BrightnessContrastExposure_Gamma, 2.0);
    QVERIFY(MeanLevel(w.View()->Bitmap()) > edited + 5);
    QVERIFY(w.Session().RAWSettingsChanged());
  }

  void panelDefaultsTypingAndEngineStates() {
    Sandbox box;
    const QString folder = DngFolder(box, 64, 48);
    MainWindow w(box.paths);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Browser().OpenFolder(folder);
    QTRY_VERIFY_WITH_TIMEOUT(w.Session().ImageIsLoadedAndUpdated(), 20000);
    auto edit = [&](const char* n) { return w.findChild<QLineEdit*>(QString::fromLatin1(n)); };
    auto slider = [&](const char* n) { return w.findChild<QSlider*>(QString::fromLatin1(n)); };
    auto check = [&](const char* n) { return w.findChild<QCheckBox*>(QString::fromLatin1(n)); };
    auto combo = [&](const char* n) { return w.findChild<QComboBox*>(QString::fromLatin1(n)); };
    QVERIFY(w.findChild<QWidget*>(QStringLiteral("catpanRAW"))->isVisible());
    // A RAW photo without stored options.
    QCOMPARE(slider("trkRAWGamma")->value(), 45);
    QCOMPARE(edit("edtRAWGamma")->text(), QStringLiteral("2.22"));
    QCOMPARE(slider("trkRAWGammaSlope")->value(), 45);
    QCOMPARE(edit("edtRAWGammaSlope")->text(), QStringLiteral("4.50"));
    QCOMPARE(slider("trkRAWBright")->value(), 10);
    QCOMPARE(edit("edtRAWBright")->text(), QStringLiteral("1.00"));
    QCOMPARE(combo("cmbRAWColorSpace")->currentText(), QStringLiteral("SRGB"));
    QCOMPARE(combo("cmbRAWHighlight")->currentText(), QStringLiteral("Clip"));
    QCOMPARE(combo("cmbRAWInterpolation")->currentText(), QStringLiteral("Linear"));
    QCOMPARE(combo("cmbRAWSize")->currentText(), QStringLiteral("Full size RAW"));
    QCOMPARE(combo("cmbRAWEngine")->currentText(), QStringLiteral("DLL (LibRaw)"));
    QVERIFY(check("chRAWUseAutoWB")->isChecked());
    QVERIFY(check("chRAWUseCameraWB")->isChecked());
    QVERIFY(!check("chRAWAutoAdjustColors")->isChecked());
    QVERIFY(!w.Session().RAWSettingsChanged());

    // Typing: 0.5 in the gamma box -> slider at its maximum 100 -> option 1.00, box "1.00".
    edit("edtRAWGamma")->setText(QStringLiteral("0.5"));
    emit edit("edtRAWGamma")->editingFinished();
    QCOMPARE(slider("trkRAWGamma")->value(), 100);
    QCOMPARE(w.Session().IOParams().RAW_Gamma, 1.0);
    QCOMPARE(edit("edtRAWGamma")->text(), QStringLiteral("1.00"));
    QVERIFY(w.Session().RAWSettingsChanged());
    // Not a number counts as 2.222 -> slider 45 -> option 100 / 45, box "2.22".
    edit("edtRAWGamma")->setText(QStringLiteral("abc"));
    emit edit("edtRAWGamma")->editingFinished();
    QCOMPARE(slider("trkRAWGamma")->value(), 45);
    QCOMPARE(w.Session().IOParams().RAW_Gamma, 100.0 / 45);
    QCOMPARE(edit("edtRAWGamma")->text(), QStringLiteral("2.22"));
    // Sliders set their option in steps and rewrite the box.
    slider("trkRAWBright")->setValue(15);
    QCOMPARE(w.Session().IOParams().RAW_Bright, 1.5);
    QCOMPARE(edit("edtRAWBright")->text(), QStringLiteral("1.50"));
    check("chRAWFourColorRGB")->setChecked(true);
    QVERIFY(w.Session().IOParams().RAW_FourColorRGB);
    combo("cmbRAWInterpolation")->setCurrentIndex(3);
    QCOMPARE(int(w.Session().IOParams().RAW_Interpolation), 3);
    combo("cmbRAWSize")->setCurrentIndex(2);
    QVERIFY(w.Session().IOParams().RAW_HalfSize);

    // WIC disables the options the system codec ignores, and "Auto Brightness".
    combo("cmbRAWEngine")->setCurrentIndex(1);
    QCOMPARE(vantrel::CameraRawEngine(), vantrel::RawEngine::WIC);
    for (const char* n : {"chRAWFourColorRGB", "chRAWQuickInterpolate", "chRAWUseCameraWB", "chRAWUseAutoWB",
                          "chRAWAutoAdjustColors", "cmbRAWColorSpace", "trkRAWGamma", "chRAWAutoBright"})
      QVERIFY2(!w.findChild<QWidget*>(QString::fromLatin1(n))->isEnabled(), n);
    QVERIFY(slider("trkRAWBright")->isEnabled());
    combo("cmbRAWEngine")->setCurrentIndex(0);
    QVERIFY(check("chRAWAutoBright")->isEnabled());
    QVERIFY(slider("trkRAWGamma")->isEnabled());

    // "Set Defaults": the reset values, marked changed, a development asked for.
    w.findChild<QPushButton*>(QStringLiteral("btRAWDefaults"))->click();
    QCOMPARE(w.Session().IOParams().RAW_Bright, 1.0);
    QCOMPARE(w.Session().IOParams().RAW_Gamma, 2.222);
    QVERIFY(!w.Session().IOParams().RAW_FourColorRGB);
    QCOMPARE(edit("edtRAWBright")->text(), QStringLiteral("1.00"));
    QVERIFY(w.Session().RAWSettingsChanged());
    QTRY_VERIFY_WITH_TIMEOUT(w.Session().ImageIsLoadedAndUpdated() && !w.Session().RawDeveloper()->Busy(), 20000);
    vantrel::SetCameraRawEngine(vantrel::RawEngine::Automatic);
  }

  void aBurstOfRequestsDevelopsTheLastOneNeverTwoAtOnce() {
    Sandbox box;
    const QString folder = DngFolder(box, 640, 480);
    MainWindow w(box.paths);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Browser().OpenFolder(folder);
    QTRY_VERIFY_WITH_TIMEOUT(w.Session().ImageIsLoadedAndUpdated(), 20000);
    const int before = w.Session().RawDeveloper()->StartedCount();
    int delivered = 0;
    connect(w.View(), &vantrel::app::ImageView::imageChanged, this, [&] { ++delivered; });
    for (int k = 0; k < 5; ++k) {
      w.Session().IOParams().RAW_HalfSize = k == 4;  // only the last asks for half size
      w.Session().ReloadRAW();
    }
    QVERIFY(!w.Session().ImageIsLoadedAndUpdated());
    QTRY_VERIFY_WITH_TIMEOUT(!w.Session().RawDeveloper()->Busy(), 20000);
    // The first started at once; the four others replaced each other while it ran.
    QCOMPARE(w.Session().RawDeveloper()->StartedCount(), before + 2);
    QVERIFY(w.Session().ImageIsLoadedAndUpdated());
    QCOMPARE(w.View()->Bitmap().Width(), 320);
    QVERIFY(delivered >= 1);
  }

  void movingToAnotherPhotoDropsTheDevelopment() {
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("mixed"));
    vantrel::test::WriteSyntheticDng((folder + QStringLiteral("/a.dng")).toStdString(), 640, 480, true);
    vantrel::test::WritePhoto(folder + QStringLiteral("/b.png"), 90, 60, 2);
    QDir().mkpath(QFileInfo(box.paths.settingsFile).absolutePath());
    QSettings(box.paths.settingsFile, QSettings::IniFormat).setValue("OpenDialog_Sorting", 1);
    MainWindow w(box.paths);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Browser().OpenFolder(folder);
    QVERIFY(w.Session().RawDeveloper()->Busy());
    w.Browser().NextPhoto();
    QVERIFY(!w.Session().IsRAW());
    QVERIFY(w.Session().ImageIsLoadedAndUpdated());
    QTRY_VERIFY_WITH_TIMEOUT(!w.Session().RawDeveloper()->Busy(), 20000);
    QTest::qWait(50);
    QCOMPARE(w.View()->Bitmap().Width(), 90);  // the late development never replaced it
  }

  void aCameraLibRawRefusesShowsItsOwnJpegWithANote() {
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("newer"));
    const auto bytes = vantrel::test::UnknownCameraTiffRaw(true, 6);
    vantrel::test::WriteFile(folder + QStringLiteral("/z9.nef"),
                             QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    MainWindow w(box.paths);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QStringList boxes = vantrel::test::CloseModalBoxes([&] { w.Browser().OpenFolder(folder); });
    QVERIFY(boxes.isEmpty());
    QVERIFY(w.Session().CameraUnsupported());
    QCOMPARE(w.View()->Bitmap().Width(), 64);  // 96 x 64 turned upright by orientation 6
    QCOMPARE(w.View()->Bitmap().Height(), 96);
    QVERIFY(w.Session().ImageIsLoadedAndUpdated());
    QCOMPARE(w.Session().RawDeveloper()->StartedCount(), 0);
    QVERIFY(w.Status()->Text().contains(QStringLiteral("cannot be developed")));
    // The strip's thumbnail comes the same way.
    QTRY_VERIFY_WITH_TIMEOUT(w.Browser().Thumbnails()->HasThumbnail(0), 5000);
  }
};

QTEST_MAIN(TestRawWindow)
#include "test_raw_window.moc"
