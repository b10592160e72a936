// The adjustment panels: every declared control against the panel tables, the edit-box rules
// (fallbacks, clamping, low eight bits), the hue-range presets, "Set Defaults", the auto-enhance
// toggles, undo/redo and pasting edits onto marked photos.
#include <QtTest/QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QSlider>
#include <QToolButton>
#include <stdexcept>

#include "app/browser/thumbnail_model.h"
#include "app/browser/thumbnail_strip.h"
#include "app/editing/adjustment_column.h"
#include "app/editing/curve_editor.h"
#include "app/editing/edit_session.h"
#include "app/editing/edited_thumbnails.h"
#include "app/editing/panel_widget_names.h"
#include "app/editing/ruler_box.h"
#include "app/raw/raw_development.h"
#include "app/shell/main_window.h"
#include "app/view/image_view.h"
#include "app_test_support.h"
#include "core/effects/standard_chain.h"
#include "core/i18n/translation.h"
#include "core/store/md5.h"

using vantrel::app::MainWindow;
using vantrel::test::Sandbox;

namespace {

// One open photo in a fresh window.
struct Fixture {
  Sandbox box;
  QString folder;
  MainWindow w;
  explicit Fixture(int photos = 1) : folder(box.Folder(QStringLiteral("p"))), w(box.paths) {
    for (int i = 0; i < photos; ++i)
      vantrel::test::WritePhoto(folder + QStringLiteral("/%1.png").arg(QChar('a' + i)), 40, 30, i + 1);
    w.show();
    (void)QTest::qWaitForWindowExposed(&w);
    w.Browser().OpenFolder(folder);
  }
  template <typename T>
  T* Find(const char* name) const { return w.findChild<T*>(QString::fromLatin1(name)); }
  QLineEdit* Edit(const char* name) const { return Find<QLineEdit>(name); }
  QSlider* Slider(const char* name) const { return Find<QSlider>(name); }
  vantrel::TIEImageEffect& Slot(int i) { return w.Session().Chain().Items(i); }
  QPushButton* Defaults(const char* name) const { return Find<QPushButton>(name); }
  // Whether the preview timer is armed; the probe drops what the scheduler held.
  bool TimerArmed() {
    // A request arms the timer only while idle; one more request then only sets the pending flag.
    w.Session().PreviewScheduler().Request(false);
    const bool armed = w.Session().PreviewScheduler().Pending();
    w.Session().PreviewScheduler().Cancel();
    return armed;
  }
};

}  // namespace

class TestEditingPanels : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    vantrel::GlobalTranslation().SetCurrentCode("en");
    vantrel::GlobalTranslation().LoadFromFile(VANTREL_SOURCE_DIR "/data/transl.dt");
    QLocale::setDefault(QLocale::c());
  }

  // Every slider/box pair of the panel tables: label, slider range, fallback for text that is
  // not a number, and the parameter it writes.
  void everyDeclaredControlMatchesThePanelTables() {
    Fixture f;
    for (QToolButton* heading : f.w.RightColumn()->findChildren<QToolButton*>())
      if (heading->objectName().startsWith(QStringLiteral("catpan"), Qt::CaseInsensitive)) heading->click();
    QApplication::processEvents();
    struct Case {
      const char* edit;
      const char* slider;
      const char* label;
      int min, max, fallback;
      int slot;
      std::function<double(const vantrel::TIEImageEffect&)> param;
    };
    using E = vantrel::TIEImageEffect;
    const Case cases[] = {
        {"edtHighlights", "trkHighlights", "Highlights:", -100, 100, 0, 2, [](const E& e) { return e.BrightnessContrastExposure_Highlights; }},
        {"edtMidtones", "trkMidtones", "Midtones:", -100, 100, 0, 2, [](const E& e) { return e.BrightnessContrastExposure_Midtones; }},
        {"edtShadows", "trkShadows", "Shadows:", -100, 100, 0, 2, [](const E& e) { return e.BrightnessContrastExposure_Shadows; }},
        {"edtExposure", "trkExposure", "Exposure:", -100, 100, 0, 2, [](const E& e) { return e.BrightnessContrastExposure_Exposure; }},
        {"edtContrast", "trkContrast", "Contrast:", -100, 100, 0, 2, [](const E& e) { return e.BrightnessContrastExposure_Contrast; }},
        {"edtTemp", "trkTemp", "Temp:", -100, 100, 0, 4, [](const E& e) { return e.TempTintSat_Temp; }},
        {"edtTint", "trkTint", "Tint:", -180, 180, 0, 4, [](const E& e) { return e.TempTintSat_Tint; }},
        {"edtSat", "trkSat", "Saturation:", -100, 100, 0, 4, [](const E& e) { return e.TempTintSat_Sat; }},
        {"edtRed", "trkRed", "Red:", -255, 255, 0, 5, [](const E& e) { return e.RGB_R_; }},
        {"edtGreen", "trkGreen", "Green:", -255, 255, 0, 5, [](const E& e) { return e.RGB_G; }},
        {"edtBlue", "trkBlue", "Blue:", -255, 255, 0, 5, [](const E& e) { return e.RGB_B; }},
        {"edtHue", "trkHue", "Hue:", -255, 255, 0, 6, [](const E& e) { return e.HSL_H_; }},
        {"edtSaturation", "trkSaturation", "Saturation:", -255, 255, 0, 6, [](const E& e) { return e.HSL_S_; }},
        {"edtLuminosity", "trkLuminosity", "Luminosity:", -255, 255, 0, 6, [](const E& e) { return e.HSL_L_; }},
        {"edtHueSepia", "trkHueSepia", "Hue:", 0, 359, 181, 8, [](const E& e) { return e.HSL_HCol; }},
        {"edtSatSepia", "trkSaturationSepia", "Saturation:", 0, 99, 50, 8, [](const E& e) { return e.HSL_SCol; }},
        {"edtLuminocitySepia", "trkLuminocitySepia", "Luminosity:", 1, 200, 102, 8, [](const E& e) { return e.HSL_LCol_; }},
        {"edtIntensityLens", "trkIntensityLens", "Intensity:", -100, 100, 0, 9, [](const E& e) { return e.EfValue1; }},
        {"edtScale1", "trkScale1", "Scale:", 0, 100, 0, 9, [](const E& e) { return e.EfValue2; }},
    };
    for (const Case& c : cases) {
      QLineEdit* edit = f.Edit(c.edit);
      QSlider* slider = f.Slider(c.slider);
      QVERIFY2(edit && slider, c.edit);
      QCOMPARE(slider->minimum(), c.min);
      QCOMPARE(slider->maximum(), c.max);
      QCOMPARE(slider->pageStep(), 10);
      // The label in front of the slider.
      bool labelled = false;
      for (QLabel* l : slider->parentWidget()->findChildren<QLabel*>())
        labelled = labelled || (l->text() == QLatin1String(c.label) && l->isVisibleTo(f.w.RightColumn()) &&
                                qAbs(l->geometry().center().y() - slider->geometry().center().y()) <= 2);
      QVERIFY2(labelled, c.label);
      // A typed value inside the range moves the slider and writes the parameter.
      edit->setText(QString::number(c.max - 1));
      QCOMPARE(slider->value(), c.max - 1);
      QCOMPARE(c.param(f.Slot(c.slot)), double(c.max - 1));
      // Text that is not a number: slider and parameter take the fallback, the box keeps it.
      edit->setText(QStringLiteral("x1"));
      QCOMPARE(slider->value(), c.fallback);
      QCOMPARE(c.param(f.Slot(c.slot)), double(c.fallback));
      QCOMPARE(edit->text(), QStringLiteral("x1"));
      // The slider writes its position into the box.
      const int end = c.fallback == c.min ? c.max : c.min;  // a position the slider is not at
      slider->setValue(end);
      QVERIFY2(edit->text() == QString::number(end), c.edit);
      QCOMPARE(c.param(f.Slot(c.slot)), double(end));
    }
    // Every write of a lens value also writes the lens method.
    QCOMPARE(f.Slot(9).OtherEffect_Method, 23);
  }

  // The window names every widget of every declared control, the RAW controls included, and
  // each name is held by exactly one widget of the column: what the tests, the translation and
  // the measuring tools find by name is the control the declaration means.
  void everyDeclaredWidgetHasItsOwnName() {
    Fixture f;
    QSet<QString> names;
    auto expectOne = [&](const char* name, const char* kind) {
      QVERIFY2(name && *name, kind);
      const QString n = QString::fromLatin1(name);
      QVERIFY2(!names.contains(n), name);
      names.insert(n);
      QCOMPARE(f.w.RightColumn()->findChildren<QWidget*>(n).size(), qsizetype(1));
    };
    for (const vantrel::PanelDecl& p : vantrel::AdjustmentPanels()) {
      const vantrel::app::PanelWidgetNames& n = vantrel::app::WidgetNamesOf(p);
      expectOne(n.panel, "panel");
      expectOne(n.defaults, "defaults");
      QCOMPARE(n.controls.size(), p.controls.size());
      for (const vantrel::app::ControlWidgetNames& c : n.controls) {
        expectOne(c.edit, "control");
        if (c.slider) expectOne(c.slider, "slider");
      }
    }
    for (const vantrel::RawControlDecl& d : vantrel::RawPanelControls()) {
      const vantrel::app::RawWidgetNames& n = vantrel::app::WidgetNamesOf(d);
      expectOne(n.control, "RAW control");
      if (n.slider) expectOne(n.slider, "RAW slider");
      if (n.label) expectOne(n.label, "RAW label");
    }
    // A declaration the names do not cover is refused, not built with missing names.
    const vantrel::PanelDecl stray{"Stray", 99, vantrel::PanelBodyKind::Sliders, {}};
    QVERIFY_THROWS_EXCEPTION(std::logic_error, vantrel::app::WidgetNamesOf(stray));
    const vantrel::RawControlDecl copy = vantrel::RawPanelControls()[0];
    QVERIFY_THROWS_EXCEPTION(std::logic_error, vantrel::app::WidgetNamesOf(copy));
  }

  void photoWithoutEditsShowsDefaultsAndTwelveDisabledSlots() {
    Fixture f(2);
    QCOMPARE(f.w.Session().Chain().Count(), vantrel::kStandardSlotCount);
    for (int i = 0; i < vantrel::kStandardSlotCount; ++i) QVERIFY(!f.Slot(i).Enabled);
    const struct {
      const char* edit;
      const char* text;
    } defaults[] = {{"edtExposure", "0"}, {"edtGamma2", "1"}, {"edtInputLow", "0"}, {"edtInputMid", "128"},
                    {"edtInputHigh", "255"}, {"edtOutputLow", "0"}, {"edtOutputHigh", "255"},
                    {"edtHueSepia", "181"}, {"edtSatSepia", "50"}, {"edtLuminocitySepia", "102"}};
    for (const auto& d : defaults) QCOMPARE(f.Edit(d.edit)->text(), QString::fromLatin1(d.text));
    QCOMPARE(f.Slider("trkGamma2")->value(), 10);
    QVERIFY(f.Edit("edtGamma2")->isReadOnly());
    QVERIFY(!f.Find<QCheckBox>("chEnableSepia")->isChecked());
    QVERIFY(!f.Slider("trkHueSepia")->isEnabled());
    // Every panel collapsed; "RAW" hidden for a PNG.
    for (const char* name : {"catpanBrightnessContrastExposure", "catpanLevels", "catpanCurve", "catPanCrop"})
      QCOMPARE(f.Find<QToolButton>(name)->arrowType(), Qt::RightArrow);
    QVERIFY(!f.Find<QToolButton>("catpanRAW")->isVisible());
    // Moving on without touching a control stores nothing.
    const QString key = f.w.Session().MD5Key();
    f.w.Browser().NextPhoto();
    QVERIFY(!QFileInfo::exists(f.box.paths.EditStoreFolder() + QLatin1Char('/') + key + QStringLiteral(".ndeg")));
  }

  void editBoxRules_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("slider");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("slot");
    QTest::addColumn<double>("value");
    // Letters: slider and parameter 0, and the slot still counts as changed.
    QTest::newRow("abc in Exposure") << "edtExposure" << "abc" << "trkExposure" << 0 << 2 << 0.0;
    // Beyond the range: the slider clamps, the parameter keeps the typed value.
    QTest::newRow("500 in Contrast") << "edtContrast" << "500" << "trkContrast" << 100 << 2 << 500.0;
    QTest::newRow("-0 in Temp") << "edtTemp" << "-0" << "trkTemp" << 0 << 4 << 0.0;
    QTest::newRow("00 in Red") << "edtRed" << "00" << "trkRed" << 0 << 5 << 0.0;
    QTest::newRow("-300 in Tint") << "edtTint" << "-300" << "trkTint" << -180 << 4 << -300.0;
  }
  void editBoxRules() {
    QFETCH(QString, edit);
    QFETCH(QString, text);
    QFETCH(QString, slider);
    QFETCH(int, position);
    QFETCH(int, slot);
    QFETCH(double, value);
    Fixture f;
    f.Slider(slider.toLatin1().constData())->setValue(7);  // not at the expected position yet
    f.Edit(edit.toLatin1().constData())->setText(text);
    QCOMPARE(f.Slider(slider.toLatin1().constData())->value(), position);
    const vantrel::TIEImageEffect& r = f.Slot(slot);
    const double written = edit == "edtExposure" ? r.BrightnessContrastExposure_Exposure
                         : edit == "edtContrast" ? r.BrightnessContrastExposure_Contrast
                         : edit == "edtTemp" ? r.TempTintSat_Temp
                         : edit == "edtTint" ? r.TempTintSat_Tint : r.RGB_R_;
    QCOMPARE(written, value);
    QVERIFY(r.Enabled);  // the text differs from "0" as a string
    QVERIFY(f.TimerArmed());
  }

  void gammaIsPositionOverTen() {
    Fixture f;
    f.Slider("trkGamma2")->setValue(23);
    QCOMPARE(f.Edit("edtGamma2")->text(), QStringLiteral("2.3"));
    QCOMPARE(f.Slot(2).BrightnessContrastExposure_Gamma, 2.3);
    QVERIFY(f.Slot(2).Enabled);
    f.Slider("trkGamma2")->setValue(10);
    QCOMPARE(f.Edit("edtGamma2")->text(), QStringLiteral("1"));
    QVERIFY(!f.Slot(2).Enabled);
  }

  void levelsKeepTheLowEightBitsAndFollowTheRulers() {
    Fixture f;
    f.Edit("edtInputHigh")->setText(QStringLiteral("300"));
    QCOMPARE(int(f.Slot(3).Levels_Highlight), 44);
    QVERIFY(f.Slot(3).Enabled);
    auto* in = f.Find<vantrel::app::RulerBox>("rulLevelsIn");
    auto* out = f.Find<vantrel::app::RulerBox>("rulLevelsOut");
    QCOMPARE(in->GripPosition(2), 255.0);  // the grip stops at the end of the ruler
    // Grips: the mid-tone rounded halves to even, the others truncated.
    in->SetGripPosition(1, 100.5);
    QCOMPARE(f.Edit("edtInputMid")->text(), QStringLiteral("100"));
    in->SetGripPosition(1, 101.5);
    QCOMPARE(f.Edit("edtInputMid")->text(), QStringLiteral("102"));
    QCOMPARE(int(f.Slot(3).Levels_MidTone), 102);
    in->SetGripPosition(0, 10.7);
    QCOMPARE(f.Edit("edtInputLow")->text(), QStringLiteral("10"));
    out->SetGripPosition(1, 200.9);
    QCOMPARE(f.Edit("edtOutputHigh")->text(), QStringLiteral("200"));
    QCOMPARE(int(f.Slot(3).Levels_OutHighlight), 200);
    // An edit box moves its grip.
    f.Edit("edtOutputLow")->setText(QStringLiteral("30"));
    QCOMPARE(out->GripPosition(0), 30.0);
  }

  void hueRangePresetsWriteBothGripsWithOnePendingRefresh() {
    Fixture f;
    auto* range = f.Find<QComboBox>("cmbHSL_Range");
    QVERIFY(!!f.Find<QWidget>("RulerHueRange")->isHidden());
    range->setCurrentIndex(1);  // "Red"
    QCOMPARE(f.Slot(6).HSL_MinHue, 335);
    QCOMPARE(f.Slot(6).HSL_MaxHue, 25);
    // The first grip's request armed the timer, the second only left the pending flag.
    QVERIFY(f.w.Session().PreviewScheduler().Pending());
    QVERIFY(!f.Find<QWidget>("RulerHueRange")->isHidden());
    QVERIFY(!f.Find<QWidget>("Image1")->isHidden());
    // "Custom" moves nothing.
    range->setCurrentIndex(7);
    QCOMPARE(f.Slot(6).HSL_MinHue, 335);
    // A stored 45..75 range comes back as "Custom", not "Yellow".
    f.Slot(6).HSL_MinHue = 45;
    f.Slot(6).HSL_MaxHue = 75;
    f.w.Panels()->FillPanelsFromEffectsChain();
    QCOMPARE(range->currentIndex(), 7);
    QCOMPARE(f.Find<vantrel::app::RulerBox>("RulerHueRange")->GripPosition(0), 45.0);
    // "Set Defaults": range "Master", both grips 0, ruler hidden.
    f.Defaults("btReplaceColorDefaults")->click();
    QCOMPARE(range->currentIndex(), 0);
    QCOMPARE(f.Slot(6).HSL_MinHue, 0);
    QCOMPARE(f.Slot(6).HSL_MaxHue, 0);
    QVERIFY(!!f.Find<QWidget>("RulerHueRange")->isHidden());
  }

  void setDefaultsAtDefaultsRaisesNothing() {
    Fixture f;
    QList<QSignalSpy*> spies;
    for (QLineEdit* e : f.w.RightColumn()->findChildren<QLineEdit*>()) spies << new QSignalSpy(e, &QLineEdit::textChanged);
    QSignalSpy curve(f.Find<vantrel::app::CurveEditor>("IEColorCurve1"), &vantrel::app::CurveEditor::curveChanged);
    f.w.Session().PreviewScheduler().Cancel();
    // Every "Set Defaults" (the RAW panel's too, whose development request for a photo that is
    // not RAW must come to nothing); "Select..." starts a crop selection and is no default.
    int defaults = 0;
    for (QPushButton* b : f.w.RightColumn()->findChildren<QPushButton*>())
      if (b->objectName().endsWith(QStringLiteral("Defaults"))) {
        b->click();
        ++defaults;
      }
    QCOMPARE(defaults, 11);  // one per panel, the RAW panel's included
    // The RAW scheduler's tick comes and goes without a development.
    QTest::qWait(vantrel::app::EditSession::kRawMinMs * 3);
    QCOMPARE(f.w.Session().RawDeveloper()->StartedCount(), 0);
    for (QSignalSpy* s : spies) QCOMPARE(s->count(), 0);
    qDeleteAll(spies);
    QCOMPARE(curve.count(), 0);
    QVERIFY(!f.w.Session().PreviewScheduler().Pending());
    QVERIFY(!f.TimerArmed());
    QVERIFY(!f.w.Session().AnyEffectEnabled());
  }

  void colorBalanceDefaultsAfterShadows() {
    Fixture f;
    f.Find<QComboBox>("cmbRGB_Range")->setCurrentIndex(1);  // "Shadows"
    QCOMPARE(f.Slot(5).RGB_Range, 1);
    QVERIFY(f.Slot(5).Enabled);
    f.Defaults("btColorBalanceDefaults")->click();
    QCOMPARE(f.Find<QComboBox>("cmbRGB_Range")->currentIndex(), 0);
    QCOMPARE(f.Slot(5).RGB_Range, 0);
    QVERIFY(!f.Slot(5).Enabled);
  }

  void sepiaCheckBoxEnablesItsControls() {
    Fixture f;
    auto* check = f.Find<QCheckBox>("chEnableSepia");
    check->setChecked(true);
    QVERIFY(f.Slot(8).HSL_Col_Enabled);
    QVERIFY(f.Slot(8).Enabled);
    QVERIFY(f.Slider("trkLuminocitySepia")->isEnabled());
    f.Edit("edtHueSepia")->setText(QStringLiteral("30"));
    QCOMPARE(f.Slot(8).HSL_HCol, 30);
    f.Defaults("btSepiaDefaults")->click();
    QVERIFY(!check->isChecked());
    QCOMPARE(f.Slot(8).HSL_HCol, 181);
    QVERIFY(!f.Slot(8).Enabled);
    QVERIFY(!f.Edit("edtHueSepia")->isEnabled());
  }

  void curveEditorWritesThePoints() {
    Fixture f;
    auto* editor = f.Find<vantrel::app::CurveEditor>("IEColorCurve1");
    editor->Curve().AddCurvePoint(128, 160);
    QVERIFY(f.Slot(7).Enabled);
    QCOMPARE(QString::fromStdString(f.Slot(7).ColorCurve_CurvePoints),
             QString::fromStdString(editor->Curve().WriteCurveToStr()));
    f.Find<QComboBox>("cmbChannel")->setCurrentIndex(2);
    QCOMPARE(int(f.Slot(7).ColorCurve_Channel), 2);
    f.Defaults("btCurveDefaults")->click();
    QVERIFY(!f.Slot(7).Enabled);
    QVERIFY(f.Slot(7).ColorCurve_CurvePoints.empty());
    QCOMPARE(f.Find<QComboBox>("cmbChannel")->currentIndex(), 0);
  }

  void autoEnhanceButtonClickedTwiceWritesMinusOne() {
    Fixture f;
    QToolButton* second = f.w.Button("btAutoEnhance2");
    second->click();
    QCOMPARE(f.Slot(0).AutoEnhance_Method, 1);
    QVERIFY(f.Slot(0).Enabled);
    f.w.Button("btAutoEnhance3")->click();
    QVERIFY(!second->isChecked());
    QCOMPARE(f.Slot(0).AutoEnhance_Method, 4);
    f.w.Button("btAutoEnhance3")->click();
    QCOMPARE(f.Slot(0).AutoEnhance_Method, -1);
    QVERIFY(!f.Slot(0).Enabled);
  }

  void undoRedoAcrossADragAndSetDefaults() {
    Fixture f;
    QSlider* exposure = f.Slider("trkExposure");
    // A drag: many positions, one step.
    exposure->setSliderDown(true);
    for (int v : {5, 10, 20}) exposure->setValue(v);
    exposure->setSliderDown(false);
    f.Edit("edtContrast")->setText(QStringLiteral("15"));
    emit f.Edit("edtContrast")->editingFinished();
    f.Defaults("btLightDefaults")->click();
    QCOMPARE(f.Edit("edtExposure")->text(), QStringLiteral("0"));
    f.w.Action("ActionUndo")->trigger();  // Set Defaults undone
    QCOMPARE(f.Edit("edtExposure")->text(), QStringLiteral("20"));
    QCOMPARE(f.Edit("edtContrast")->text(), QStringLiteral("15"));
    QCOMPARE(f.Slot(2).BrightnessContrastExposure_Exposure, 20);
    QVERIFY(f.Slot(2).Enabled);
    f.w.Action("ActionUndo")->trigger();  // the typed contrast
    QCOMPARE(f.Edit("edtContrast")->text(), QStringLiteral("0"));
    QCOMPARE(f.Edit("edtExposure")->text(), QStringLiteral("20"));
    f.w.Action("ActionUndo")->trigger();  // the whole drag
    QCOMPARE(f.Edit("edtExposure")->text(), QStringLiteral("0"));
    QCOMPARE(f.Slider("trkExposure")->value(), 0);
    QVERIFY(!f.w.Session().AnyEffectEnabled());
    QVERIFY(!f.w.Session().Undo());  // nothing more
    f.w.Action("ActionRedo")->trigger();
    QCOMPARE(f.Edit("edtExposure")->text(), QStringLiteral("20"));
    f.w.Action("ActionRedo")->trigger();
    f.w.Action("ActionRedo")->trigger();
    QCOMPARE(f.Edit("edtExposure")->text(), QStringLiteral("0"));
    QCOMPARE(f.Edit("edtContrast")->text(), QStringLiteral("0"));
  }

  void pasteOntoMarkedPhotosWritesTheirStoredEdits() {
    Fixture f(3);
    f.Edit("edtExposure")->setText(QStringLiteral("30"));
    f.Find<QCheckBox>("chEnableSepia")->setChecked(true);
    f.w.Action("ActionCopyEdits")->trigger();
    f.w.Browser().Thumbnails()->SetMarked(1, true);
    f.w.Browser().Thumbnails()->SetMarked(2, true);
    f.w.Action("ActionPasteEdits")->trigger();
    QVERIFY(f.w.Status()->Text().contains(QStringLiteral("2")));
    for (int row : {1, 2}) {
      const std::string key = vantrel::ComputeFileMD5(f.w.Browser().Thumbnails()->PathAt(row).toStdString());
      QVERIFY(QFileInfo::exists(f.box.paths.EditStoreFolder() + QLatin1Char('/') + QString::fromStdString(key) + QStringLiteral(".ndeg")));
    }
    f.w.Browser().NextPhoto();
    QCOMPARE(f.Edit("edtExposure")->text(), QStringLiteral("30"));
    QVERIFY(f.Find<QCheckBox>("chEnableSepia")->isChecked());
    QVERIFY(f.Slot(2).Enabled);
    QVERIFY(f.Slot(8).Enabled);
  }

  void backslashShowsThePhotoWithoutItsEdits() {
    Fixture f;
    const vantrel::TIEBitmap plain = f.w.View()->Bitmap();
    f.Edit("edtExposure")->setText(QStringLiteral("60"));
    QTRY_VERIFY(!f.w.View()->Bitmap().SamePixels(plain));
    const vantrel::TIEBitmap edited = f.w.View()->Bitmap();
    f.w.View()->setFocus();
    QTest::keyPress(f.w.View(), Qt::Key_Backslash);
    QTRY_VERIFY(f.w.View()->Bitmap().SamePixels(plain));
    QVERIFY(f.w.Session().ShowingOriginal());
    // What is stored meanwhile are the edits, not the moment's view.
    f.w.Session().SaveNonDestructiveEdits();
    QVERIFY(f.Slot(2).Enabled);
    QTest::keyRelease(f.w.View(), Qt::Key_Backslash);
    QTRY_VERIFY(f.w.View()->Bitmap().SamePixels(edited));
    QVERIFY(f.Slot(2).Enabled);
  }

  void editedThumbnailFollowsTheChain() {
    // A 40 x 20 thumbnail of a photo 400 pixels wide: the crop margins shrink by ten.
    QImage thumb(40, 20, QImage::Format_RGB32);
    thumb.fill(QColor(100, 100, 100));
    vantrel::TIEImageEffectsList chain;
    vantrel::AddStandardChain(chain);
    chain.Items(vantrel::kSlotCrop).Enabled = true;
    chain.Items(vantrel::kSlotCrop).Crop_Left = 100;
    chain.Items(vantrel::kSlotCrop).Crop_Bottom = 50;
    const QImage edited = vantrel::app::RenderEditedThumbnail(thumb, chain, 400);
    QCOMPARE(edited.size(), QSize(30, 15));
    QCOMPARE(edited.pixelColor(0, 0), QColor(100, 100, 100));
    int marked = 0;  // the edited mark in the bottom-right corner
    for (int y = edited.height() / 2; y < edited.height(); ++y)
      for (int x = edited.width() / 2; x < edited.width(); ++x) marked += edited.pixelColor(x, y) != QColor(100, 100, 100);
    QVERIFY(marked > 10);
    // Unknown full size: the crop is left out rather than guessed.
    QCOMPARE(vantrel::app::RenderEditedThumbnail(thumb, chain, 0).size(), QSize(40, 20));

    // In the strip: leaving an edited photo draws its thumbnail anew through the stored chain.
    Fixture f(2);
    QTRY_VERIFY(f.w.Browser().Thumbnails()->HasThumbnail(0));
    const QImage before = f.w.Browser().Thumbnails()->data(f.w.Browser().Thumbnails()->index(0), Qt::DecorationRole).value<QImage>();
    f.Edit("edtExposure")->setText(QStringLiteral("80"));
    f.w.Browser().NextPhoto();
    QTRY_VERIFY(f.w.Browser().Thumbnails()->HasThumbnail(0) &&
                f.w.Browser().Thumbnails()->data(f.w.Browser().Thumbnails()->index(0), Qt::DecorationRole).value<QImage>() != before);
  }

  void aChainOfAnotherLayoutIsLeftAlone() {
    Fixture f;
    vantrel::TIEImageEffectsList& chain = f.w.Session().Chain();
    chain.Clear();
    chain.Add(vantrel::peBrightnessContrastExposure);
    f.w.Panels()->FillPanelsFromEffectsChain();
    f.w.Panels()->SyncEffectsChain();
    QCOMPARE(chain.Count(), 1);
    QVERIFY(chain.Items(0).Enabled);
  }
};

QTEST_MAIN(TestEditingPanels)
#include "test_editing_panels.moc"
