// "Select Output Folder and Format" and Export Marked Photos, offscreen: the dialog's rules
// (extension, link, units, OK, Enter, folders) and real exports from the window, whose files are
// read back with Qt's own image readers (not ours).
#include <QtTest/QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeView>
#include <memory>

#include "../support/raw_containers.h"
#include "app/browser/thumbnail_model.h"
#include "app/browser/thumbnail_strip.h"
#include "app/export/export_marked.h"
#include "app/export/folder_format_dialog.h"
#include "app/export/format_options_dialog.h"
#include "core/export/export_photo.h"
#include "app/shell/main_window.h"
#include "app/view/image_view.h"
#include "app_test_support.h"
#include "core/effects/effects_list.h"
#include "core/i18n/translation.h"
#include "core/io/format_options.h"
#include "core/store/md5.h"

using vantrel::OverwriteAnswer;
using vantrel::app::ExportMarkedPhotos;
using vantrel::app::MainWindow;
using vantrel::app::TFormFolderAndFormatSelection;
using vantrel::test::Sandbox;

namespace {

QSize ImageSize(const QString& path) { return QImageReader(path).size(); }

QByteArray Contents(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

QStringList FilesIn(const QString& folder) {
  QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  return names;
}

// The dialog shown without a modal loop, with a folder chosen and the size boxes enabled.
struct ShownDialog {
  TFormFolderAndFormatSelection dialog;
  explicit ShownDialog(const QString& folder, int refW = 4000, int refH = 3000) {
    dialog.SelectFolder(folder);
    dialog.SetReferenceSize(refW, refH);
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog)) qWarning("the dialog was not exposed");
    dialog.chSizeDontChange->setChecked(false);
    dialog.chSizeDontChangeClick();
  }
};


// A window on three generated photos a, b, c (all marked), the export dialog and the export,
// with the messages collected in `told`.
struct ExportScene {
  Sandbox box;
  QString in = box.Folder(QStringLiteral("in"));
  QString out = box.Folder(QStringLiteral("out"));
  std::unique_ptr<MainWindow> w;
  std::unique_ptr<TFormFolderAndFormatSelection> dialog;
  std::unique_ptr<ExportMarkedPhotos> exporter;
  QStringList told;
  ExportScene(int width, int height, int seed) {
    for (const char* name : {"a", "b", "c"})
      vantrel::test::WritePhoto(in + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"), width, height, seed);
  }
  bool Open() {
    w = std::make_unique<MainWindow>(box.paths);
    dialog = std::make_unique<TFormFolderAndFormatSelection>(w.get());
    exporter = std::make_unique<ExportMarkedPhotos>(*w, *dialog);
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get())) return false;
    w->OpenFolder(in);
    w->Thumbnails()->SetAllMarked(true);
    exporter->warning = [this](const QString& t) { told << t; };
    exporter->information = [this](const QString& t) { told << t; };
    return true;
  }
};

}  // namespace

class TestExport : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    vantrel::GlobalTranslation().SetCurrentCode("en");
    vantrel::GlobalTranslation().LoadFromFile(VANTREL_SOURCE_DIR "/data/transl.dt");
  }

  void entriesAndExtensions() {
    const QStringList& entries = TFormFolderAndFormatSelection::FormatEntries();
    QCOMPARE(entries.size(), 18);
    QCOMPARE(entries[0], QStringLiteral("JPG - JPG/JPEG Format(*.jpg)"));
    QCOMPARE(entries[15], QStringLiteral("DICOM - Medical Image (*.dicom)"));
    const char* extensions[] = {".jpg", ".png", ".bmp", ".tif", ".gif", ".tga", ".psd", ".ico", ".pdf",
                                ".jp2", ".j2k", ".hdp", ".pcx", ".ppm", ".pgm", ".dicom", ".webp", ".avif"};
    for (int i = 0; i < entries.size(); ++i)
      QCOMPARE(TFormFolderAndFormatSelection::ExtractFormatExtension(entries[i]), QString::fromLatin1(extensions[i]));
    QCOMPARE(TFormFolderAndFormatSelection::ExtractFormatExtension(QStringLiteral("No pattern")), QString());
    QCOMPARE(TFormFolderAndFormatSelection::ExtractFormatExtension(QStringLiteral("X (*.ABC")), QString());
    QCOMPARE(TFormFolderAndFormatSelection::ExtractFormatExtension(QStringLiteral("X (*.ABC)")), QStringLiteral(".abc"));

    // "Parameters..." exactly for the formats with a page; every such page comes from the table.
    Sandbox box;
    ShownDialog d(box.Folder(QStringLiteral("out")));
    const QStringList withPage = {".jpg", ".tif", ".gif", ".bmp", ".pcx", ".png", ".tga", ".j2k", ".pdf", ".webp", ".avif"};
    for (int i = 0; i < entries.size(); ++i) {
      d.dialog.cmbImageFormats->setCurrentIndex(i);
      const QString ext = QString::fromLatin1(extensions[i]);
      QCOMPARE(d.dialog.btParameters->isEnabled(), withPage.contains(ext));
      QCOMPARE(vantrel::FormatOptionsPageFor(ext.toStdString()) != nullptr, withPage.contains(ext));
    }
    QCOMPARE(d.dialog.windowTitle(), QStringLiteral("Select Output Folder and Format"));
    QCOMPARE(d.dialog.btParameters->text(), QStringLiteral("Parameters..."));
  }

  void linkUnitsAndRounding() {
    Sandbox box;
    ShownDialog d(box.Folder(QStringLiteral("out")));
    auto& dlg = d.dialog;
    dlg.cmbSizeType->setCurrentIndex(0);
    dlg.btnLink->setChecked(true);
    dlg.btnLinkClick();
    dlg.EdWidth->setText(QStringLiteral("1000"));
    QCOMPARE(dlg.EdHeight->text(), QStringLiteral("750"));
    dlg.EdWidth->setText(QStringLiteral("1001"));
    QCOMPARE(dlg.EdHeight->text(), QStringLiteral("751"));  // 750.75
    dlg.EdHeight->setText(QStringLiteral("3"));
    QCOMPARE(dlg.EdWidth->text(), QStringLiteral("4"));  // 4.0
    dlg.EdHeight->setText(QStringLiteral("3001"));  // 4001.33
    QCOMPARE(dlg.EdWidth->text(), QStringLiteral("4001"));
    // Per cent: both boxes 100, and the height copies the width.
    dlg.cmbSizeType->setCurrentIndex(1);
    dlg.cmbSizeTypeCloseUp();
    QCOMPARE(dlg.EdWidth->text(), QStringLiteral("100"));
    QCOMPARE(dlg.EdHeight->text(), QStringLiteral("100"));
    dlg.EdWidth->setText(QStringLiteral("50"));
    QCOMPARE(dlg.EdHeight->text(), QStringLiteral("50"));
    // Back to pixels restores the reference size, also when the unit did not change.
    dlg.cmbSizeType->setCurrentIndex(0);
    dlg.cmbSizeTypeCloseUp();
    QCOMPARE(dlg.EdWidth->text(), QStringLiteral("4000"));
    QCOMPARE(dlg.EdHeight->text(), QStringLiteral("3000"));
    dlg.btnLink->setChecked(false);
    dlg.EdWidth->setText(QStringLiteral("10"));
    QCOMPARE(dlg.EdHeight->text(), QStringLiteral("3000"));  // link up: the boxes are free
    dlg.cmbSizeTypeCloseUp();
    QCOMPARE(dlg.EdWidth->text(), QStringLiteral("4000"));
    // Halves go to even: 2 x 3 at width 1 -> 1.5 -> 2; at width 5 -> 7.5 -> 8.
    dlg.SetReferenceSize(2, 3);
    dlg.btnLink->setChecked(true);
    dlg.EdWidth->setText(QStringLiteral("1"));
    QCOMPARE(dlg.EdHeight->text(), QStringLiteral("2"));
    dlg.EdWidth->setText(QStringLiteral("5"));
    QCOMPARE(dlg.EdHeight->text(), QStringLiteral("8"));
  }

  void okButtonRules() {
    Sandbox box;
    const QString out = box.Folder(QStringLiteral("out"));
    ShownDialog d(out);
    auto& dlg = d.dialog;
    dlg.btnLink->setChecked(false);
    dlg.EdWidth->setText(QStringLiteral("abc"));
    QVERIFY(!dlg.Button2->isEnabled());
    dlg.EdWidth->setText(QStringLiteral("0"));
    dlg.EdHeight->setText(QStringLiteral("10"));
    QVERIFY(!dlg.Button2->isEnabled());
    dlg.EdWidth->setText(QStringLiteral("10"));
    QVERIFY(dlg.Button2->isEnabled());
    dlg.EdWidth->setText(QStringLiteral(""));
    QVERIFY(!dlg.Button2->isEnabled());
    // "No Change" enables OK whatever the boxes hold, and disables the size controls.
    dlg.chSizeDontChange->setChecked(true);
    dlg.chSizeDontChangeClick();
    QVERIFY(dlg.Button2->isEnabled());
    QVERIFY(!dlg.EdWidth->isEnabled());
    QVERIFY(!dlg.btnLink->isEnabled());
    QVERIFY(!dlg.cmbSizeType->isEnabled());
    QVERIFY(dlg.btNewFolder->isEnabled());
    QVERIFY(dlg.btRenameFolder->isEnabled());
    QCOMPARE(dlg.Edit1->text(), out);
    // A folder that is not (or no longer) a directory keeps everything disabled.
    QVERIFY(QDir(out).removeRecursively());
    dlg.UpdateOkButton();
    QVERIFY(!dlg.Button2->isEnabled());
    QVERIFY(!dlg.btNewFolder->isEnabled());
    QVERIFY(!dlg.btRenameFolder->isEnabled());
  }

  void enterConfirmsOnlyWhenOkIsEnabled() {
    Sandbox box;
    ShownDialog d(box.Folder(QStringLiteral("out")));
    auto& dlg = d.dialog;
    dlg.btnLink->setChecked(false);
    dlg.EdWidth->setText(QStringLiteral("x"));
    dlg.EdWidth->setFocus();
    QTest::keyClick(dlg.EdWidth, Qt::Key_Return);
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.Tag(), 0);
    dlg.EdWidth->setText(QStringLiteral("640"));
    dlg.EdHeight->setText(QStringLiteral("480"));
    QTest::keyClick(dlg.EdHeight, Qt::Key_Enter);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.Tag(), 1);
    // Shown again: Tag back to 0; Cancel keeps it there.
    dlg.show();
    QCOMPARE(dlg.Tag(), 0);
    dlg.Button3Click();
    QCOMPARE(dlg.Tag(), 0);
  }

  void newFolderAndRename() {
    Sandbox box;
    const QString out = box.Folder(QStringLiteral("out"));
    ShownDialog d(out);
    auto& dlg = d.dialog;
    QString answer;
    bool cancelled = false;
    QString askedDefault;
    dlg.inputBox = [&](const QString&, const QString&, const QString& def) -> std::optional<QString> {
      askedDefault = def;
      if (cancelled) return std::nullopt;
      return answer;
    };
    answer = QStringLiteral("web");
    dlg.btNewFolderClick();
    QVERIFY(QFileInfo(out + QStringLiteral("/web")).isDir());
    QCOMPARE(dlg.TreeFolder(), out + QStringLiteral("/web"));
    QCOMPARE(askedDefault, QString());
    // Renaming to its own name does nothing; the default offered is the folder's own name.
    answer = QStringLiteral("web");
    dlg.btRenameFolderClick();
    QCOMPARE(askedDefault, QStringLiteral("web"));
    QVERIFY(QFileInfo(out + QStringLiteral("/web")).isDir());
    QCOMPARE(dlg.TreeFolder(), out + QStringLiteral("/web"));
    // A real rename moves the folder with its contents and selects it.
    vantrel::test::WriteFile(out + QStringLiteral("/web/keep.txt"), "x");
    answer = QStringLiteral("site");
    dlg.btRenameFolderClick();
    QVERIFY(!QFileInfo::exists(out + QStringLiteral("/web")));
    QVERIFY(QFileInfo::exists(out + QStringLiteral("/site/keep.txt")));
    QCOMPARE(dlg.TreeFolder(), out + QStringLiteral("/site"));
    // A name that exists: the warning, nothing changes.
    dlg.SelectFolder(out);
    QDir().mkpath(out + QStringLiteral("/taken"));
    answer = QStringLiteral("taken");
    const QStringList texts = vantrel::test::CloseModalBoxes([&] { dlg.btNewFolderClick(); });
    QCOMPARE(texts, QStringList{QStringLiteral("Folder with the same name already exists. Please enter another name.")});
    // Characters a path cannot hold: the error's text.
    answer = QStringLiteral("a/b");
    const QStringList errors = vantrel::test::CloseModalBoxes([&] { dlg.btNewFolderClick(); });
    QCOMPARE(errors, QStringList{QStringLiteral("Invalid characters in path")});
    QVERIFY(!QFileInfo::exists(out + QStringLiteral("/a")));
    // Cancelled or empty: nothing.
    cancelled = true;
    dlg.btNewFolderClick();
    cancelled = false;
    answer.clear();
    dlg.btNewFolderClick();
    QCOMPARE(QDir(out).entryList(QDir::Dirs | QDir::NoDotAndDotDot), (QStringList{QStringLiteral("site"), QStringLiteral("taken")}));
  }

  void optionsPageEditsTheTableFields() {
    vantrel::TIOParams params;
    vantrel::TIEBitmap photo(200, 100, vantrel::PixelFormat::BGR24);
    for (int y = 0; y < 100; ++y)  // detail at every scale, so the quality shows in the size
      for (int x = 0; x < 200; ++x)
        photo.RGBRow(y)[x] = vantrel::TRGB{static_cast<uint8_t>((x * 37 + y * 11) & 255),
                                           static_cast<uint8_t>((x * x + y * 3) & 255),
                                           static_cast<uint8_t>((x ^ y) * 5 & 255)};
    vantrel::app::FormatOptionsDialog page(nullptr, QStringLiteral(".jpg"), params, &photo);
    auto* quality = qobject_cast<QSpinBox*>(page.Control(QStringLiteral("JPEG_Quality")));
    QVERIFY(quality);
    QCOMPARE(quality->value(), 80);
    QVERIFY(page.SizeLabel());
    QVERIFY(page.SizeLabel()->text().startsWith(QStringLiteral("Estimated size: ")));
    const QString at80 = page.SizeLabel()->text();
    quality->setValue(20);
    page.UpdatePreview();
    QVERIFY(page.SizeLabel()->text() != at80);
    qobject_cast<QCheckBox*>(page.Control(QStringLiteral("JPEG_Progressive")))->setChecked(true);
    page.Confirm();
    QCOMPARE(params.JPEG_Quality, 20);
    QVERIFY(params.JPEG_Progressive);
    QCOMPARE(params.FileType, 3);
    // PNG: the colour choice sets both depth fields.
    vantrel::app::FormatOptionsDialog png(nullptr, QStringLiteral(".png"), params, nullptr);
    auto* colors = qobject_cast<QComboBox*>(png.Control(QStringLiteral("Colors")));
    QVERIFY(colors);
    colors->setCurrentIndex(colors->findData(QStringLiteral("256")));
    png.Confirm();
    QCOMPARE(params.BitsPerSample, 8);
    QCOMPARE(params.SamplesPerPixel, 1);
    QCOMPARE(params.FileType, 8);
    QCOMPARE(params.JPEG_Quality, 20);  // other pages' fields keep their values
  }

  // ---- Exports from the window ----------------------------------------------------------

  void realExportOfThreePhotos() {
    Sandbox box;
    const QString in = box.Folder(QStringLiteral("in"));
    const QString out = box.Folder(QStringLiteral("out"));
    vantrel::test::WritePhoto(in + QStringLiteral("/a.png"), 120, 80, 1);
    vantrel::test::WritePhoto(in + QStringLiteral("/b.png"), 3001, 2001, 2);
    vantrel::test::WritePhoto(in + QStringLiteral("/c.png"), 60, 90, 3);
    MainWindow w(box.paths);
    TFormFolderAndFormatSelection dialog(&w);
    ExportMarkedPhotos exporter(w, dialog);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.OpenFolder(in);
    QCOMPARE(w.Thumbnails()->Count(), 3);

    QStringList told;
    exporter.warning = [&](const QString& t) { told << QStringLiteral("warning: ") + t; };
    exporter.information = [&](const QString& t) { told << QStringLiteral("information: ") + t; };
    // Nothing marked: the warning and nothing else.
    bool shown = false;
    exporter.showDialog = [&] { shown = true; return false; };
    exporter.ActionExportAllToFolderExecute();
    QCOMPARE(told, QStringList{QStringLiteral("warning: Please mark at least one photo")});
    QVERIFY(!shown);

    for (int row = 0; row < 3; ++row) w.Thumbnails()->SetMarked(row, true);
    // A stored edit for c: a quarter turn, applied at full resolution by the export.
    {
      vantrel::TIEImageEffectsList chain;
      vantrel::TIEImageEffect& turn = chain.GetItem(chain.Add(vantrel::peRotate));
      turn.Rotate_Angle = 90;
      QDir().mkpath(box.paths.EditStoreFolder());
      chain.SaveToFile((box.paths.EditStoreFolder() + QLatin1Char('/') +
                        QString::fromStdString(vantrel::ComputeFileMD5((in + QStringLiteral("/c.png")).toStdString())) +
                        QStringLiteral(".ndeg")).toStdString());
    }
    told.clear();
    int reference = 0;
    exporter.showDialog = [&] {
      reference = dialog.EdWidth->text().toInt();
      dialog.SelectFolder(out);
      dialog.cmbImageFormats->setCurrentIndex(0);  // JPG
      dialog.Params().JPEG_Quality = 90;
      dialog.show();
      dialog.chSizeDontChange->setChecked(false);
      dialog.chSizeDontChangeClick();
      dialog.cmbSizeType->setCurrentIndex(1);
      dialog.cmbSizeTypeCloseUp();
      dialog.btnLink->setChecked(false);
      dialog.EdWidth->setText(QStringLiteral("50"));
      dialog.EdHeight->setText(QStringLiteral("50"));
      dialog.Button2Click();
      return true;
    };
    std::vector<QString> infoDuring;
    exporter.whileWaiting = [&](int) { infoDuring.push_back(w.Status()->Text()); };
    exporter.ActionExportAllToFolderExecute();
    QVERIFY(reference > 0);  // the open photo's size was offered
    QCOMPARE(told, QStringList{QStringLiteral("information: Operation ended successfully")});
    QCOMPARE(w.Status()->Text(), QStringLiteral("Operation ended successfully"));
    QVERIFY(std::find(infoDuring.begin(), infoDuring.end(), QStringLiteral("Processing Image 2 of 3")) != infoDuring.end());
    QCOMPARE(FilesIn(out), (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")}));
    // Read back by Qt's reader: JPEG, per cent sizes with halves to even, c turned.
    QCOMPARE(QImageReader(out + QStringLiteral("/a.jpg")).format(), QByteArray("jpeg"));
    QCOMPARE(ImageSize(out + QStringLiteral("/a.jpg")), QSize(60, 40));
    QCOMPARE(ImageSize(out + QStringLiteral("/b.jpg")), QSize(1500, 1000));  // 1500.5, 1000.5
    QCOMPARE(ImageSize(out + QStringLiteral("/c.jpg")), QSize(45, 30));      // 90 x 60 turned, halved
    // Remembered: folder, extension and the parameter file.
    QCOMPARE(w.RecentSaveFolder(), out);
    QCOMPARE(w.RecentExtension(), QStringLiteral(".jpg"));
    vantrel::TIOParams saved;
    saved.LoadFromFile((box.paths.appData + QStringLiteral("/formatparams.dt")).toStdString());
    QCOMPARE(saved.JPEG_Quality, 90);
    QVERIFY(!w.Status()->CancelEnabled());
  }

  void collisionsNoToAllAndKeepBoth() {
    ExportScene scene(40, 30, 4);
    const QString& out = scene.out;
    vantrel::test::WriteFile(out + QStringLiteral("/b.jpg"), "old b");
    vantrel::test::WriteFile(out + QStringLiteral("/c.jpg"), "old c");
    QVERIFY(scene.Open());
    MainWindow& w = *scene.w;
    TFormFolderAndFormatSelection& dialog = *scene.dialog;
    ExportMarkedPhotos& exporter = *scene.exporter;
    QStringList& told = scene.told;
    bool keepBoth = false;
    exporter.showDialog = [&] {
      dialog.SelectFolder(out);
      dialog.cmbImageFormats->setCurrentIndex(0);
      dialog.CheckBox1->setChecked(keepBoth);
      dialog.Button2Click();
      return true;
    };
    QStringList asked;
    exporter.askOverwrite = [&](const QString& name) {
      asked << name;
      return OverwriteAnswer::NoToAll;
    };
    // The display order decides which collision comes first.
    QStringList order;
    for (int row = 0; row < 3; ++row) order << QFileInfo(w.Thumbnails()->PathAt(row)).completeBaseName() + QStringLiteral(".jpg");
    order.removeAll(QStringLiteral("a.jpg"));
    exporter.ActionExportAllToFolderExecute();
    QCOMPARE(asked, QStringList{order.first()});  // the later one is skipped without asking
    QCOMPARE(Contents(out + QStringLiteral("/b.jpg")), QByteArray("old b"));
    QCOMPARE(Contents(out + QStringLiteral("/c.jpg")), QByteArray("old c"));
    QCOMPARE(ImageSize(out + QStringLiteral("/a.jpg")), QSize(40, 30));
    QCOMPARE(told, QStringList{QStringLiteral("Operation ended successfully")});

    // Yes to All: asked once, both rewritten.
    asked.clear();
    exporter.askOverwrite = [&](const QString& name) {
      asked << name;
      return OverwriteAnswer::YesToAll;
    };
    exporter.ActionExportAllToFolderExecute();
    QCOMPARE(asked, QStringList{QFileInfo(w.Thumbnails()->PathAt(0)).completeBaseName() + QStringLiteral(".jpg")});
    QCOMPARE(ImageSize(out + QStringLiteral("/c.jpg")), QSize(40, 30));

    // Keep both: a.jpg and "a New.jpg" exist, so a becomes "a New New.jpg"; nothing is asked.
    QFile::copy(out + QStringLiteral("/a.jpg"), out + QStringLiteral("/a New.jpg"));
    keepBoth = true;
    asked.clear();
    exporter.ActionExportAllToFolderExecute();
    QVERIFY(asked.isEmpty());
    QVERIFY(QFileInfo::exists(out + QStringLiteral("/a New New.jpg")));
    QVERIFY(QFileInfo::exists(out + QStringLiteral("/b New.jpg")));
    QVERIFY(QFileInfo::exists(out + QStringLiteral("/c New.jpg")));

    // The question itself: four buttons, and closing it counts as No.
    exporter.askOverwrite = nullptr;
    ExportMarkedPhotos fresh(w, dialog);
    QTimer::singleShot(50, [&] {
      auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      QVERIFY(question);
      QCOMPARE(question->text(), QStringLiteral("File \"x.jpg\" already exists. Rewrite?"));
      QCOMPARE(question->buttons().size(), 4);
      question->reject();  // the close box / Escape
    });
    QCOMPARE(fresh.askOverwrite(QStringLiteral("x.jpg")), OverwriteAnswer::No);
  }

  // A JPEG that ends early is written as far as it goes; the status line counts it as the
  // command line's summary does, and the warning names it with the reason.
  void damagedPhotoIsCountedInTheStatusLine() {
    ExportScene scene(64, 48, 7);
    const QString& in = scene.in;
    const QString& out = scene.out;
    const QString damaged = in + QStringLiteral("/d.jpg");
    vantrel::test::WritePhoto(damaged, 320, 240, 8);
    QByteArray bytes = Contents(damaged);
    QVERIFY(bytes.size() > 1000);
    bytes.truncate(bytes.size() / 2);
    vantrel::test::WriteFile(damaged, bytes);
    QVERIFY(scene.Open());
    MainWindow& w = *scene.w;
    QCOMPARE(w.Thumbnails()->Count(), 4);
    w.Thumbnails()->SetAllMarked(true);
    scene.exporter->showDialog = [&] {
      scene.dialog->SelectFolder(out);
      scene.dialog->cmbImageFormats->setCurrentIndex(1);  // PNG
      scene.dialog->Button2Click();
      return true;
    };
    scene.exporter->ActionExportAllToFolderExecute();
    QCOMPARE(FilesIn(out), (QStringList{QStringLiteral("a.png"), QStringLiteral("b.png"), QStringLiteral("c.png"),
                                        QStringLiteral("d.png")}));
    QCOMPARE(ImageSize(out + QStringLiteral("/d.png")), QSize(320, 240));
    QCOMPARE(w.Status()->Text(),
             QStringLiteral("Operation ended successfully; 4 written (1 damaged), 0 skipped, 0 failed"));
    QCOMPARE(scene.told.size(), 2);
    QVERIFY2(scene.told[0].startsWith(QStringLiteral("d.jpg: The JPEG file is damaged (")), qPrintable(scene.told[0]));
    QCOMPARE(scene.told[1], QStringLiteral("Operation ended successfully"));
  }

  // A RAW photo whose camera this build cannot develop: one question before the first photo;
  // No leaves it out with its reason, Yes writes the camera's JPEG, upright.
  void cameraJpegOnlyWhenTheUserAgrees() {
    for (const bool agree : {false, true}) {
      ExportScene scene(64, 48, 9);
      const auto bytes = vantrel::test::UnknownCameraTiffRaw(true, 6);
      vantrel::test::WriteFile(scene.in + QStringLiteral("/z9.nef"),
                               QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
      QVERIFY(scene.Open());
      QCOMPARE(scene.w->Thumbnails()->Count(), 4);
      scene.w->Thumbnails()->SetAllMarked(true);
      scene.exporter->showDialog = [&] {
        scene.dialog->SelectFolder(scene.out);
        scene.dialog->cmbImageFormats->setCurrentIndex(1);  // PNG
        scene.dialog->Button2Click();
        return true;
      };
      QList<int> asked;
      scene.exporter->askCameraJpeg = [&](int count) {
        asked << count;
        return agree;
      };
      scene.exporter->ActionExportAllToFolderExecute();
      QCOMPARE(asked, QList<int>{1});
      QStringList expected{QStringLiteral("a.png"), QStringLiteral("b.png"), QStringLiteral("c.png")};
      if (agree) expected << QStringLiteral("z9.png");
      QCOMPARE(FilesIn(scene.out), expected);
      if (agree) {
        QCOMPARE(ImageSize(scene.out + QStringLiteral("/z9.png")), QSize(64, 96));
        QCOMPARE(scene.told.size(), 1);
      } else {
        QCOMPARE(scene.told.size(), 2);
        QCOMPARE(scene.told[0], QStringLiteral("z9.nef: ") + QString::fromLatin1(vantrel::kCameraJpegNotWritten));
      }
      QCOMPARE(scene.told.last(), QStringLiteral("Operation ended successfully"));
    }
    // Photos LibRaw develops (or plain pictures) ask nothing.
    ExportScene plain(32, 24, 3);
    QVERIFY(plain.Open());
    plain.exporter->showDialog = [&] {
      plain.dialog->SelectFolder(plain.out);
      plain.dialog->Button2Click();
      return true;
    };
    bool asked = false;
    plain.exporter->askCameraJpeg = [&](int) { return asked = true; };
    plain.exporter->ActionExportAllToFolderExecute();
    QVERIFY(!asked);
    QCOMPARE(FilesIn(plain.out).size(), 3);
  }

  void cancelDuringPhotoTwoLeavesPhotoOne() {
    ExportScene scene(50, 40, 6);
    const QString& out = scene.out;
    QVERIFY(scene.Open());
    MainWindow& w = *scene.w;
    TFormFolderAndFormatSelection& dialog = *scene.dialog;
    ExportMarkedPhotos& exporter = *scene.exporter;
    QStringList& told = scene.told;
    exporter.showDialog = [&] {
      dialog.SelectFolder(out);
      dialog.cmbImageFormats->setCurrentIndex(1);  // PNG
      dialog.Button2Click();
      return true;
    };
    bool buttonWasEnabled = false;
    exporter.whileWaiting = [&](int photo) {
      if (photo == 1) {
        buttonWasEnabled = w.Status()->CancelEnabled();
        w.Status()->RequestCancel();  // the status line's cancel button
      }
    };
    exporter.ActionExportAllToFolderExecute();
    QVERIFY(buttonWasEnabled);
    QCOMPARE(told, QStringList{QStringLiteral("Cancelled!")});
    QCOMPARE(w.Status()->Text(), QStringLiteral("Cancelled!"));
    // Exactly photo 1, whole; no temporary file left behind.
    QCOMPARE(FilesIn(out), QStringList{QStringLiteral("a.png")});
    QCOMPARE(ImageSize(out + QStringLiteral("/a.png")), QSize(50, 40));
    QVERIFY(!w.Status()->CancelEnabled());
    QCOMPARE(w.Status()->Progress(), 0);
  }
};

QTEST_MAIN(TestExport)
#include "test_export.moc"
