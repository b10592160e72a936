// Turning, straightening and cropping in the window: the turn buttons and the Image > Rotate
// items as states, the angle box and slider, "Select..." with the one-time message and the frame
// that starts as the whole picture in its proportions, ENTER turning the frame into margins of
// the full-resolution photo through the preview scale, ESC leaving no crop, the end of crop mode,
// the aspect choices and "Set Defaults".
#include <QtTest/QtTest>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

#include "app/editing/crop_panel.h"
#include "app/shell/main_window.h"
#include "app/view/image_view.h"
#include "app_test_support.h"
#include "core/effects/standard_chain.h"
#include "core/i18n/translation.h"

using vantrel::app::ImageView;
using vantrel::app::MainWindow;
using vantrel::test::Sandbox;

namespace {

struct Fixture {
  Sandbox box;
  QString folder;
  MainWindow w;
  explicit Fixture(int width = 2000, int height = 1000)
      : folder(box.Folder(QStringLiteral("p"))), w(box.paths) {
    vantrel::test::WritePhoto(folder + QStringLiteral("/a.png"), width, height, 1);
    vantrel::test::WritePhoto(folder + QStringLiteral("/b.png"), 60, 40, 2);
    w.show();
    (void)QTest::qWaitForWindowExposed(&w);
    w.Browser().OpenFolder(folder);
  }
  template <typename T>
  T* Find(const char* name) const { return w.findChild<T*>(QString::fromLatin1(name)); }
  QLineEdit* Edit(const char* name) const { return Find<QLineEdit>(name); }
  QString Margins() const {
    return Edit("edtCropLeft")->text() + QLatin1Char('/') + Edit("edtCropTop")->text() + QLatin1Char('/') +
           Edit("edtCropRight")->text() + QLatin1Char('/') + Edit("edtCropBottom")->text();
  }
  void Key(Qt::Key key) { QTest::keyClick(w.View()->viewport(), key); }
  // "Select..." with the one-time information box closed.
  QStringList Select() {
    return vantrel::test::CloseModalBoxes([&] { Find<QPushButton>("btSelect")->click(); });
  }
};

}  // namespace

class TestCropRotatePanels : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    vantrel::GlobalTranslation().SetCurrentCode("en");
    vantrel::GlobalTranslation().LoadFromFile(VANTREL_SOURCE_DIR "/data/transl.dt");
    QLocale::setDefault(QLocale::c());
    vantrel::app::CropPanel::ResetFirstTimeMessage();
  }

  void turnsAreStatesNotAccumulations() {
    Fixture f(200, 100);
    QToolButton* left = f.w.Button(vantrel::app::Cmd::BtTurnLeft);
    QToolButton* right = f.w.Button(vantrel::app::Cmd::BtTurnRight);
    left->click();
    QCOMPARE(f.w.Session().Chain().Items(vantrel::kSlotQuarterTurn).Rotate_Angle, 90.0);
    QVERIFY(f.w.Action(vantrel::app::Cmd::TurnLeft)->isChecked());
    right->click();  // turn-left then turn-right gives -90, not 0
    QCOMPARE(f.w.Session().Chain().Items(vantrel::kSlotQuarterTurn).Rotate_Angle, -90.0);
    QVERIFY(!left->isChecked());
    QVERIFY(f.w.Action(vantrel::app::Cmd::TurnRight)->isChecked());
    QVERIFY(f.w.Session().Chain().Items(vantrel::kSlotQuarterTurn).Enabled);
    f.w.Action(vantrel::app::Cmd::TurnNone)->trigger();
    QVERIFY(!right->isChecked());
    QCOMPARE(f.w.Session().Chain().Items(vantrel::kSlotQuarterTurn).Rotate_Angle, 0.0);
    QVERIFY(!f.w.Session().Chain().Items(vantrel::kSlotQuarterTurn).Enabled);
  }

  void angleBoxAndSlider() {
    Fixture f(200, 100);
    QLineEdit* angle = f.Edit("edtRotateAngle");
    QSlider* slider = f.Find<QSlider>("trkAngle");
    struct Case {
      const char* text;
      int slider;
      double angle;
      bool enabled;
    };
    const Case cases[] = {{"2,5", 25, 2.5, true}, {"2.5", 25, 2.5, true}, {"0.00", 0, 0.0, true},
                          {"abc", 0, 0.0, true},  {"45", 100, 45.0, true}, {"0", 0, 0.0, false},
                          {"0,0", 0, 0.0, false}};
    for (const Case& c : cases) {
      angle->setText(QString::fromLatin1(c.text));
      QCOMPARE(slider->value(), c.slider);
      QCOMPARE(f.w.Session().Chain().Items(vantrel::kSlotStraighten).Rotate_Angle, c.angle);
      QCOMPARE(f.w.Session().Chain().Items(vantrel::kSlotStraighten).Enabled, c.enabled);
    }
    slider->setValue(-30);
    QCOMPARE(angle->text(), QStringLiteral("-3"));
    slider->setValue(25);
    QCOMPARE(angle->text(), QStringLiteral("2.5"));
  }

  void enterTurnsTheFrameIntoFullResolutionMargins() {
    Fixture f(2000, 1000);  // preview scale 1.25: the preview is 1600 x 800
    const QStringList boxes = f.Select();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first(), QString::fromLatin1(vantrel::app::CropPanel::kSelectMessage));
    // Crop mode: the frame is the whole displayed picture, in its proportions.
    ImageView* view = f.w.View();
    QCOMPARE(view->Tool(), ImageView::MouseTool::Select);
    QCOMPARE(view->Selection(), QRect(0, 0, view->Bitmap().Width(), view->Bitmap().Height()));
    QCOMPARE(view->SelectionAspect(), double(view->Bitmap().Width()) / view->Bitmap().Height());
    QCOMPARE(f.w.Session().Chain().GetPreviewScale(), 1.25);
    QCOMPARE(view->Bitmap().Width(), 1600);
    view->SetSelection(QRect(100, 50, 1200, 600));
    f.Key(Qt::Key_Return);
    // 125, 62.5 -> 62 (halves to even), (1600 - 1300) * 1.25 = 375, (800 - 650) * 1.25 = 187.5 -> 188.
    QCOMPARE(f.Margins(), QStringLiteral("125/62/375/188"));
    QVERIFY(f.w.Session().Chain().Items(vantrel::kSlotCrop).Enabled);
    QCOMPARE(f.w.Session().Chain().Items(vantrel::kSlotCrop).Crop_Top, 62);
    // The end of crop mode: no selection, the Scroll tool.
    QVERIFY(!view->HasSelection());
    QCOMPARE(view->Tool(), ImageView::MouseTool::Scroll);
    QVERIFY(f.w.Button(vantrel::app::Cmd::BtScroll)->isChecked());
    QVERIFY(view->viewport()->toolTip().isEmpty());

    // "Select..." then ESC leaves no crop, though the photo was cropped before; the message
    // does not come again.
    QVERIFY(f.Select().isEmpty());
    QCOMPARE(f.Margins(), QStringLiteral("0/0/0/0"));
    QVERIFY(!f.w.Session().Chain().Items(vantrel::kSlotCrop).Enabled);
    f.Key(Qt::Key_Escape);
    QVERIFY(!view->HasSelection());
    QCOMPARE(f.Margins(), QStringLiteral("0/0/0/0"));
    QCOMPARE(view->Tool(), ImageView::MouseTool::Scroll);
  }

  void aspectChoicesAndTheCropTool() {
    Fixture f(400, 300);
    QComboBox* aspect = f.Find<QComboBox>("cmbCropAspect");
    QCOMPARE(aspect->count(), 9);
    QCOMPARE(aspect->itemText(0), QStringLiteral("Original"));
    QCOMPARE(aspect->currentIndex(), 0);
    // The toolbar's crop tool starts the same selection.
    vantrel::test::CloseModalBoxes([&] { f.w.Button(vantrel::app::Cmd::BtCrop)->click(); });
    QCOMPARE(f.w.View()->Selection(), QRect(0, 0, 400, 300));
    aspect->setCurrentIndex(5);  // 16:9: the largest such frame, centred
    QCOMPARE(f.w.View()->Selection(), QRect(0, 37, 400, 225));
    QCOMPARE(f.w.View()->SelectionAspect(), 16.0 / 9.0);
    aspect->setCurrentIndex(1);  // Free
    QCOMPARE(f.w.View()->SelectionAspect(), 0.0);
    // Another photo ends crop mode.
    f.w.Browser().NextPhoto();
    QVERIFY(!f.w.View()->HasSelection());
    QCOMPARE(f.w.View()->Tool(), ImageView::MouseTool::Scroll);
  }

  void setDefaultsOfRotateAndCrop() {
    Fixture f(200, 100);
    f.Edit("edtRotateAngle")->setText(QStringLiteral("3.5"));
    f.w.View()->SetSelection(QRect());
    vantrel::test::CloseModalBoxes([&] { f.Find<QPushButton>("btSelect")->click(); });
    f.w.View()->SetSelection(QRect(10, 10, 100, 50));
    f.Key(Qt::Key_Return);
    QVERIFY(f.w.Session().Chain().Items(vantrel::kSlotCrop).Enabled);
    f.Find<QPushButton>("btRotateDefaults")->click();
    f.Find<QPushButton>("btCropDefaults")->click();
    QCOMPARE(f.Edit("edtRotateAngle")->text(), QStringLiteral("0"));
    QCOMPARE(f.Margins(), QStringLiteral("0/0/0/0"));
    QVERIFY(!f.w.Session().Chain().Items(vantrel::kSlotStraighten).Enabled);
    QVERIFY(!f.w.Session().Chain().Items(vantrel::kSlotCrop).Enabled);
  }
};

QTEST_MAIN(TestCropRotatePanels)
#include "test_crop_rotate_panels.moc"
