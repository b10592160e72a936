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
#include <QSet>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeView>
#include <memory>
#include <optional>

#include "../support/raw_containers.h"
#include "app/browser/thumbnail_model.h"
#include "app/browser/thumbnail_strip.h"
#include "app/export/export_job.h"
#include "app/export/export_marked.h"
#include "app/export/folder_format_dialog.h"
#include "app/opening/photo_prefetch.h"
#include "app/export/format_options_dialog.h"
#include "core/export/export_photo.h"
#include "app/shell/main_window.h"
#include "app/view/image_view.h"
#include "app/window_parts.h"
#include "app_test_support.h"
#include "core/effects/effects_list.h"
#include "core/i18n/translation.h"
#include "core/io/format_options.h"
#include "core/io/image_io.h"
#include "core/store/md5.h"
#include "core/store/photo_edits.h"

using vantrel::OverwriteAnswer;
using vantrel::app::ExportMarkedPhotos;
using vantrel::app::MainWindow;
using vantrel::app::TFormFolderAndFormatSelection;
using vantrel::test::Sandbox;

namespace {

// Reads only the header through Qt's own reader. A missing or unreadable file gives an invalid
// QSize, so the comparison it feeds fails instead of crashing.
QSize ImageSize(const QString& path) { return QImageReader(path).size(); }

// Whole file as raw bytes, used for byte-for-byte comparisons and to cut a JPEG short. If the file
// cannot be opened, readAll yields an empty array.
QByteArray Contents(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

// Sorted by name, so the lists compare against literals whatever order the file system returns.
// Hidden and system files are included, so a leftover temporary file would also show up and break
// the exact-list checks. Directories are left out.
QStringList FilesIn(const QString& folder) {
  QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  return names;
}

// The dialog's controls, found by their object names (the dialog hands none out).
template <class T>
T* Find(QObject& dialog, const char* name) {
  // qFatal stops the whole test binary at once. A renamed control then reports its name instead of
  // causing a null dereference further on.
  T* control = dialog.findChild<T*>(QLatin1String(name));
  if (!control) qFatal("no control %s", name);
  return control;
}
// Every construction looks up all fourteen controls again. The tests build a fresh Controls at
// each use, so each use reads the dialog's current children and any missing name aborts.
struct Controls {
  QLineEdit* Edit1;
  QTreeView* IEFolderTree1;
  QComboBox* cmbImageFormats;
  QPushButton* btParameters;
  QCheckBox* chSizeDontChange;
  QLineEdit* EdWidth;
  QLineEdit* EdHeight;
  QToolButton* btnLink;
  QComboBox* cmbSizeType;
  QCheckBox* CheckBox1;
  QPushButton* btNewFolder;
  QPushButton* btRenameFolder;
  QPushButton* Button2;
  QPushButton* Button3;
  explicit Controls(QObject& d)
      : Edit1(Find<QLineEdit>(d, "Edit1")),
        IEFolderTree1(Find<QTreeView>(d, "IEFolderTree1")),
        cmbImageFormats(Find<QComboBox>(d, "cmbImageFormats")),
        btParameters(Find<QPushButton>(d, "btParameters")),
        chSizeDontChange(Find<QCheckBox>(d, "chSizeDontChange")),
        EdWidth(Find<QLineEdit>(d, "EdWidth")),
        EdHeight(Find<QLineEdit>(d, "EdHeight")),
        btnLink(Find<QToolButton>(d, "btnLink")),
        cmbSizeType(Find<QComboBox>(d, "cmbSizeType")),
        CheckBox1(Find<QCheckBox>(d, "CheckBox1")),
        btNewFolder(Find<QPushButton>(d, "btNewFolder")),
        btRenameFolder(Find<QPushButton>(d, "btRenameFolder")),
        Button2(Find<QPushButton>(d, "Button2")),
        Button3(Find<QPushButton>(d, "Button3")) {}
};

// Starts the export and waits for its end.
void RunToEnd(ExportMarkedPhotos& exporter) {
  // The spy is attached before the call, so a finished signal emitted during the call itself is
  // still recorded.
  QSignalSpy ended(&exporter, &ExportMarkedPhotos::finished);
  exporter.ActionExportAllToFolderExecute();
  // Waits only when finished has not fired yet; waiting after it already fired would run into the
  // timeout.
  if (ended.isEmpty()) QVERIFY(ended.wait(120000));
  // Once finished has arrived, the exporter must no longer report itself as running.
  QVERIFY(!exporter.Running());
}

// The dialog shown without a modal loop, with a folder chosen and the size boxes enabled.
struct ShownDialog {
  // Built without a parent, so it lives and dies with this helper.
  TFormFolderAndFormatSelection dialog;
  // The default reference of 4000 x 3000 gives the 4:3 ratio that the link checks below compute
  // with.
  explicit ShownDialog(const QString& folder, int refW = 4000, int refH = 3000) {
    // The folder is chosen before showing, so the OK rules see an existing directory from the
    // start.
    dialog.SelectFolder(folder);
    dialog.SetReferenceSize(refW, refH);
    dialog.show();
    // Only warns, because a constructor cannot report through QVERIFY; later checks that need the
    // visible dialog fail on their own.
    if (!QTest::qWaitForWindowExposed(&dialog)) qWarning("the dialog was not exposed");
    // setChecked emits toggled but not clicked, so the click handler is called by hand to enable
    // the size boxes.
    Controls(dialog).chSizeDontChange->setChecked(false);
    dialog.chSizeDontChangeClick();
  }
};


// A window on three generated photos a, b, c (all marked), the export dialog and the export,
// with the messages collected in `told`.
struct ExportScene {
  // Declared first because members are initialised in declaration order, and in and out are
  // created inside this sandbox.
  Sandbox box;
  QString in = box.Folder(QStringLiteral("in"));
  QString out = box.Folder(QStringLiteral("out"));
  // Held by pointer so Open can build them after the photos exist. Reverse destruction order
  // removes the exporter before the dialog it refers to, and the dialog before its parent window.
  std::unique_ptr<MainWindow> w;
  std::unique_ptr<TFormFolderAndFormatSelection> dialog;
  std::unique_ptr<ExportMarkedPhotos> exporter;
  QStringList told;
  // All three photos share width, height and seed, so the tests that use this scene depend only on
  // the names a, b and c.
  ExportScene(int width, int height, int seed) {
    for (const char* name : {"a", "b", "c"})
      vantrel::test::WritePhoto(in + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"), width, height, seed);
  }
  // Returns false rather than using QVERIFY, which needs a void function; callers wrap it in
  // QVERIFY.
  bool Open() {
    w = std::make_unique<MainWindow>(box.paths);
    dialog = std::make_unique<TFormFolderAndFormatSelection>(w.get());
    exporter = std::make_unique<ExportMarkedPhotos>(vantrel::app::ExportPartsOf(*w), *dialog);
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get())) return false;
    w->Browser().OpenFolder(in);
    // Every scene starts with all photos marked.
    w->Browser().Thumbnails()->SetAllMarked(true);
    // These hooks replace the message boxes. Texts are stored without the warning or information
    // prefix used in realExportOfThreePhotos.
    exporter->warning = [this](const QString& t) { told << t; };
    exporter->information = [this](const QString& t) { told << t; };
    return true;
  }
};

}  // namespace

class TestExport : public QObject {
  Q_OBJECT
 private slots:
  // Runs before every test function. It loads the English translation so the literal English texts
  // compared below match.
  void init() {
    vantrel::GlobalTranslation().SetCurrentCode("en");
    vantrel::GlobalTranslation().LoadFromFile(VANTREL_SOURCE_DIR "/data/transl.dt");
  }

  void entriesAndExtensions() {
    // The dialog offers every format of the descriptor list that the export offers, each
    // exactly once and in the descriptors' order, and nothing else: every entry names, by its
    // extension, the writer of its own descriptor, no extension twice. JPEG comes first (the
    // choice of a first run).
    const QStringList& entries = TFormFolderAndFormatSelection::FormatEntries();
    // Entry i of the dialog's list is paired with descriptor i of this list.
    const std::vector<const vantrel::ImageCodec*> offeredFormats = vantrel::ExportFormats();
    QVERIFY(entries.size() >= 16);
    QCOMPARE(entries.size(), static_cast<qsizetype>(offeredFormats.size()));
    QCOMPARE(entries[0], QStringLiteral("JPG - JPG/JPEG Format(*.jpg)"));
    QSet<QString> extensions;
    QSet<const vantrel::ImageCodec*> offered;
    for (qsizetype i = 0; i < entries.size(); ++i) {
      const QString& entry = entries[i];
      const vantrel::ImageCodec* codec = offeredFormats[static_cast<size_t>(i)];
      // The dialog shows the descriptor's own exportEntry text unchanged.
      QCOMPARE(entry, QString::fromUtf8(codec->exportEntry));
      QVERIFY2(!offered.contains(codec), qPrintable(entry));
      offered.insert(codec);
      const QString ext = TFormFolderAndFormatSelection::ExtractFormatExtension(entry);
      QVERIFY2(!ext.isEmpty(), qPrintable(entry));
      QVERIFY2(!extensions.contains(ext), qPrintable(entry));
      extensions.insert(ext);
      // Round trip: the extension read from the entry must lead back to the same descriptor.
      QVERIFY2(vantrel::CodecForExtension(ext.toStdString()) == codec, qPrintable(entry));
      QVERIFY2(codec->write && vantrel::IsWritableExtension(ext.toStdString()), qPrintable(entry));
    }
    // Every descriptor with an entry of the export's is in the list.
    for (const vantrel::ImageCodec& codec : vantrel::ImageCodecs())
      if (codec.exportEntry) QVERIFY2(offered.contains(&codec), codec.name);
    // The extension is taken only from a complete "(*.X)" pattern and comes back lower-cased with
    // its dot. "No pattern" and an unclosed "(*.ABC" give an empty string, while "X (*.ABC)" gives
    // ".abc".
    QCOMPARE(TFormFolderAndFormatSelection::ExtractFormatExtension(QStringLiteral("No pattern")), QString());
    QCOMPARE(TFormFolderAndFormatSelection::ExtractFormatExtension(QStringLiteral("X (*.ABC")), QString());
    QCOMPARE(TFormFolderAndFormatSelection::ExtractFormatExtension(QStringLiteral("X (*.ABC)")), QStringLiteral(".abc"));

    // "Parameters..." exactly for the formats with an options page, and those pages exist.
    Sandbox box;
    ShownDialog d(box.Folder(QStringLiteral("out")));
    int withPage = 0;
    for (int i = 0; i < entries.size(); ++i) {
      // Only the index is changed and no handler is called, so the combo's own signal must update
      // btParameters.
      Controls(d.dialog).cmbImageFormats->setCurrentIndex(i);
      const std::string ext = TFormFolderAndFormatSelection::ExtractFormatExtension(entries[i]).toStdString();
      const bool page = vantrel::FormatOptionsPageFor(ext) != nullptr;
      QCOMPARE(Controls(d.dialog).btParameters->isEnabled(), page);
      // The bool adds 0 or 1, counting the formats with an options page.
      withPage += page;
    }
    QVERIFY(withPage >= 9);
    QVERIFY(vantrel::FormatOptionsPageFor(".jpg") && vantrel::FormatOptionsPageFor(".tif"));
    QVERIFY(!vantrel::FormatOptionsPageFor(".psd"));
    QCOMPARE(d.dialog.windowTitle(), QStringLiteral("Select Output Folder and Format"));
    QCOMPARE(Controls(d.dialog).btParameters->text(), QStringLiteral("Parameters..."));
  }

  void linkUnitsAndRounding() {
    Sandbox box;
    ShownDialog d(box.Folder(QStringLiteral("out")));
    auto& dlg = d.dialog;
    // Index 0 is pixels; the per-cent part below uses index 1.
    Controls(dlg).cmbSizeType->setCurrentIndex(0);
    Controls(dlg).btnLink->setChecked(true);
    // Called by hand because setChecked does not emit clicked.
    dlg.btnLinkClick();
    // setText emits textChanged but not textEdited, so the dialog must react to text set by the
    // program. At ratio 3000/4000, a width of 1000 gives a height of 750.
    Controls(dlg).EdWidth->setText(QStringLiteral("1000"));
    QCOMPARE(Controls(dlg).EdHeight->text(), QStringLiteral("750"));
    Controls(dlg).EdWidth->setText(QStringLiteral("1001"));
    QCOMPARE(Controls(dlg).EdHeight->text(), QStringLiteral("751"));  // 750.75
    Controls(dlg).EdHeight->setText(QStringLiteral("3"));
    // Linked the other way: a height of 3 times 4000/3000 gives exactly 4.
    QCOMPARE(Controls(dlg).EdWidth->text(), QStringLiteral("4"));  // 4.0
    Controls(dlg).EdHeight->setText(QStringLiteral("3001"));  // 4001.33
    QCOMPARE(Controls(dlg).EdWidth->text(), QStringLiteral("4001"));
    // Per cent: both boxes 100, and the height copies the width.
    Controls(dlg).cmbSizeType->setCurrentIndex(1);
    // Called as the combo's close-up would call it. Switching to per cent puts 100 in both boxes.
    dlg.cmbSizeTypeCloseUp();
    QCOMPARE(Controls(dlg).EdWidth->text(), QStringLiteral("100"));
    QCOMPARE(Controls(dlg).EdHeight->text(), QStringLiteral("100"));
    Controls(dlg).EdWidth->setText(QStringLiteral("50"));
    QCOMPARE(Controls(dlg).EdHeight->text(), QStringLiteral("50"));
    // Back to pixels restores the reference size, also when the unit did not change.
    Controls(dlg).cmbSizeType->setCurrentIndex(0);
    dlg.cmbSizeTypeCloseUp();
    // Returning to pixels puts the reference size of 4000 x 3000 back into the boxes.
    QCOMPARE(Controls(dlg).EdWidth->text(), QStringLiteral("4000"));
    QCOMPARE(Controls(dlg).EdHeight->text(), QStringLiteral("3000"));
    Controls(dlg).btnLink->setChecked(false);
    Controls(dlg).EdWidth->setText(QStringLiteral("10"));
    QCOMPARE(Controls(dlg).EdHeight->text(), QStringLiteral("3000"));  // link up: the boxes are free
    // The unit is already pixels, yet the width of 10 is still replaced by the reference width.
    dlg.cmbSizeTypeCloseUp();
    QCOMPARE(Controls(dlg).EdWidth->text(), QStringLiteral("4000"));
    // Halves go to even: 2 x 3 at width 1 -> 1.5 -> 2; at width 5 -> 7.5 -> 8.
    dlg.SetReferenceSize(2, 3);
    Controls(dlg).btnLink->setChecked(true);
    Controls(dlg).EdWidth->setText(QStringLiteral("1"));
    QCOMPARE(Controls(dlg).EdHeight->text(), QStringLiteral("2"));
    Controls(dlg).EdWidth->setText(QStringLiteral("5"));
    QCOMPARE(Controls(dlg).EdHeight->text(), QStringLiteral("8"));
  }

  void okButtonRules() {
    Sandbox box;
    const QString out = box.Folder(QStringLiteral("out"));
    ShownDialog d(out);
    auto& dlg = d.dialog;
    // With the link off, each box is judged on its own value.
    Controls(dlg).btnLink->setChecked(false);
    // Text that is not a number disables Button2.
    Controls(dlg).EdWidth->setText(QStringLiteral("abc"));
    QVERIFY(!Controls(dlg).Button2->isEnabled());
    // A zero width keeps Button2 disabled even next to a valid height.
    Controls(dlg).EdWidth->setText(QStringLiteral("0"));
    Controls(dlg).EdHeight->setText(QStringLiteral("10"));
    QVERIFY(!Controls(dlg).Button2->isEnabled());
    Controls(dlg).EdWidth->setText(QStringLiteral("10"));
    QVERIFY(Controls(dlg).Button2->isEnabled());
    // An empty box counts as invalid too.
    Controls(dlg).EdWidth->setText(QStringLiteral(""));
    QVERIFY(!Controls(dlg).Button2->isEnabled());
    // "No Change" enables OK whatever the boxes hold, and disables the size controls.
    Controls(dlg).chSizeDontChange->setChecked(true);
    dlg.chSizeDontChangeClick();
    QVERIFY(Controls(dlg).Button2->isEnabled());
    QVERIFY(!Controls(dlg).EdWidth->isEnabled());
    QVERIFY(!Controls(dlg).btnLink->isEnabled());
    QVERIFY(!Controls(dlg).cmbSizeType->isEnabled());
    QVERIFY(Controls(dlg).btNewFolder->isEnabled());
    QVERIFY(Controls(dlg).btRenameFolder->isEnabled());
    // Edit1 shows the path chosen by SelectFolder.
    QCOMPARE(Controls(dlg).Edit1->text(), out);
    // A folder that is not (or no longer) a directory keeps everything disabled.
    QVERIFY(QDir(out).removeRecursively());
    // Called explicitly, because the checks only run when the dialog is asked to re-evaluate.
    dlg.UpdateOkButton();
    QVERIFY(!Controls(dlg).Button2->isEnabled());
    QVERIFY(!Controls(dlg).btNewFolder->isEnabled());
    QVERIFY(!Controls(dlg).btRenameFolder->isEnabled());
  }

  void enterConfirmsOnlyWhenOkIsEnabled() {
    Sandbox box;
    ShownDialog d(box.Folder(QStringLiteral("out")));
    auto& dlg = d.dialog;
    // With the link off, the invalid width leaves the height box alone.
    Controls(dlg).btnLink->setChecked(false);
    Controls(dlg).EdWidth->setText(QStringLiteral("x"));
    Controls(dlg).EdWidth->setFocus();
    // Return from the line edit is offered to the dialog while Button2 is disabled.
    QTest::keyClick(Controls(dlg).EdWidth, Qt::Key_Return);
    QVERIFY(dlg.isVisible());
    // Tag stays 0 as long as nothing has been confirmed.
    QCOMPARE(dlg.Tag(), 0);
    Controls(dlg).EdWidth->setText(QStringLiteral("640"));
    Controls(dlg).EdHeight->setText(QStringLiteral("480"));
    // Key_Enter from the keypad confirms as well, now that both sizes are valid.
    QTest::keyClick(Controls(dlg).EdHeight, Qt::Key_Enter);
    QVERIFY(!dlg.isVisible());
    // Tag 1 marks the confirmed close.
    QCOMPARE(dlg.Tag(), 1);
    // Shown again: Tag back to 0; Cancel keeps it there.
    dlg.show();
    QCOMPARE(dlg.Tag(), 0);
    // Button3Click closes the dialog without changing Tag.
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
    // Replaces the name prompt. std::nullopt stands for a cancelled prompt, and the default text
    // offered is captured for the checks.
    dlg.inputBox = [&](const QString&, const QString&, const QString& def) -> std::optional<QString> {
      askedDefault = def;
      if (cancelled) return std::nullopt;
      return answer;
    };
    answer = QStringLiteral("web");
    // The folder is created under the current tree folder, and the new folder becomes the
    // selection.
    dlg.btNewFolderClick();
    QVERIFY(QFileInfo(out + QStringLiteral("/web")).isDir());
    QCOMPARE(dlg.TreeFolder(), out + QStringLiteral("/web"));
    // A new folder is offered no default name.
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
    // The selected folder web is renamed, not the parent out.
    dlg.btRenameFolderClick();
    QVERIFY(!QFileInfo::exists(out + QStringLiteral("/web")));
    QVERIFY(QFileInfo::exists(out + QStringLiteral("/site/keep.txt")));
    QCOMPARE(dlg.TreeFolder(), out + QStringLiteral("/site"));
    // A name that exists: the warning, nothing changes.
    dlg.SelectFolder(out);
    QDir().mkpath(out + QStringLiteral("/taken"));
    answer = QStringLiteral("taken");
    // The returned list holds the texts of the modal boxes raised during the click.
    const QStringList texts = vantrel::test::CloseModalBoxes([&] { dlg.btNewFolderClick(); });
    QCOMPARE(texts, QStringList{QStringLiteral("Folder with the same name already exists. Please enter another name.")});
    // Characters a path cannot hold: the error's text.
    answer = QStringLiteral("a/b");
    const QStringList errors = vantrel::test::CloseModalBoxes([&] { dlg.btNewFolderClick(); });
    QCOMPARE(errors, QStringList{QStringLiteral("Invalid characters in path")});
    // No partial folder a is left behind.
    QVERIFY(!QFileInfo::exists(out + QStringLiteral("/a")));
    // Cancelled or empty: nothing.
    cancelled = true;
    dlg.btNewFolderClick();
    cancelled = false;
    answer.clear();
    dlg.btNewFolderClick();
    // The final listing shows that the clash, the invalid name, the cancel and the empty answer
    // created nothing, and that web is gone after the rename.
    QCOMPARE(QDir(out).entryList(QDir::Dirs | QDir::NoDotAndDotDot), (QStringList{QStringLiteral("site"), QStringLiteral("taken")}));
  }

  void optionsPageEditsTheTableFields() {
    vantrel::TIOParams params;
    // 200 x 100 in BGR24, filled row by row through RGBRow.
    vantrel::TIEBitmap photo(200, 100, vantrel::PixelFormat::BGR24);
    for (int y = 0; y < 100; ++y)  // detail at every scale, so the quality shows in the size
      for (int x = 0; x < 200; ++x)
        photo.RGBRow(y)[x] = vantrel::TRGB{static_cast<uint8_t>((x * 37 + y * 11) & 255),
                                           static_cast<uint8_t>((x * x + y * 3) & 255),
                                           static_cast<uint8_t>((x ^ y) * 5 & 255)};
    // The .jpg page gets the photo so it can estimate the encoded size.
    vantrel::app::FormatOptionsDialog page(nullptr, QStringLiteral(".jpg"), params, &photo);
    auto* quality = qobject_cast<QSpinBox*>(page.Control(QStringLiteral("JPEG_Quality")));
    QVERIFY(quality);
    // The page starts from the params' quality value.
    QCOMPARE(quality->value(), 80);
    QVERIFY(page.SizeLabel());
    QVERIFY(page.SizeLabel()->text().startsWith(QStringLiteral("Estimated size: ")));
    const QString at80 = page.SizeLabel()->text();
    quality->setValue(20);
    // Called explicitly after the value change, so the size label is computed again for quality
    // 20.
    page.UpdatePreview();
    QVERIFY(page.SizeLabel()->text() != at80);
    qobject_cast<QCheckBox*>(page.Control(QStringLiteral("JPEG_Progressive")))->setChecked(true);
    // Confirm copies the controls back into params, including FileType.
    page.Confirm();
    QCOMPARE(params.JPEG_Quality, 20);
    QVERIFY(params.JPEG_Progressive);
    QCOMPARE(params.FileType, 3);
    // PNG: the colour choice sets both depth fields.
    vantrel::app::FormatOptionsDialog png(nullptr, QStringLiteral(".png"), params, nullptr);
    auto* colors = qobject_cast<QComboBox*>(png.Control(QStringLiteral("Colors")));
    QVERIFY(colors);
    // The entry is selected by its item data "256", not by its position.
    colors->setCurrentIndex(colors->findData(QStringLiteral("256")));
    png.Confirm();
    // The colour choice maps to one 8-bit sample per pixel.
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
    ExportMarkedPhotos exporter(vantrel::app::ExportPartsOf(w), dialog);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Browser().OpenFolder(in);
    // Three photos are shown, and none of them is marked yet.
    QCOMPARE(w.Browser().Thumbnails()->Count(), 3);

    QStringList told;
    exporter.warning = [&](const QString& t) { told << QStringLiteral("warning: ") + t; };
    exporter.information = [&](const QString& t) { told << QStringLiteral("information: ") + t; };
    // Nothing marked: the warning and nothing else.
    bool shown = false;
    // Replaces the dialog. Returning std::nullopt would cancel the export, but with nothing marked
    // this hook must not even be reached.
    exporter.chooseExport = [&](const vantrel::app::ExportDialogStart&) -> std::optional<vantrel::app::ExportChoice> {
      shown = true;
      return std::nullopt;
    };
    RunToEnd(exporter);
    // The prefixes from the hooks above show which kind of message was given.
    QCOMPARE(told, QStringList{QStringLiteral("warning: Please mark at least one photo")});
    QVERIFY(!shown);

    // Marks rows one at a time; the export below then covers all three photos.
    for (int row = 0; row < 3; ++row) w.Browser().Thumbnails()->SetMarked(row, true);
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
    // Drives the real dialog. Prepare seeds it from the start data, so EdWidth then holds the
    // offered reference width.
    exporter.chooseExport = [&](const vantrel::app::ExportDialogStart& start) {
      dialog.Prepare(start);
      reference = Controls(dialog).EdWidth->text().toInt();
      dialog.SelectFolder(out);
      // Entry 0 is JPG, as entriesAndExtensions checks.
      Controls(dialog).cmbImageFormats->setCurrentIndex(0);  // JPG
      // Params is edited in place, so the quality reaches both the choice and the saved parameter
      // file.
      dialog.Params().JPEG_Quality = 90;
      // Shown before the size controls are touched, in the same order ShownDialog uses.
      dialog.show();
      Controls(dialog).chSizeDontChange->setChecked(false);
      dialog.chSizeDontChangeClick();
      Controls(dialog).cmbSizeType->setCurrentIndex(1);
      dialog.cmbSizeTypeCloseUp();
      // Link off, so both boxes hold 50 independently.
      Controls(dialog).btnLink->setChecked(false);
      Controls(dialog).EdWidth->setText(QStringLiteral("50"));
      Controls(dialog).EdHeight->setText(QStringLiteral("50"));
      // Confirms; Result then returns the choice read from the controls.
      dialog.Button2Click();
      return dialog.Result();
    };
    std::vector<QString> infoDuring;
    // Called while the exporter waits; it samples the status line's text.
    exporter.whileWaiting = [&](int) { infoDuring.push_back(w.Status()->Text()); };
    RunToEnd(exporter);
    QVERIFY(reference > 0);  // the open photo's size was offered
    QCOMPARE(told, QStringList{QStringLiteral("information: Operation ended successfully")});
    QCOMPARE(w.Status()->Text(), QStringLiteral("Operation ended successfully"));
    QVERIFY(std::find(infoDuring.begin(), infoDuring.end(), QStringLiteral("Processing Image 2 of 3")) != infoDuring.end());
    QCOMPARE(FilesIn(out), (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")}));
    // Read back by Qt's reader: JPEG, per cent sizes with halves to even, c turned.
    QCOMPARE(QImageReader(out + QStringLiteral("/a.jpg")).format(), QByteArray("jpeg"));
    // 120 x 80 at 50 per cent is exactly 60 x 40.
    QCOMPARE(ImageSize(out + QStringLiteral("/a.jpg")), QSize(60, 40));
    QCOMPARE(ImageSize(out + QStringLiteral("/b.jpg")), QSize(1500, 1000));  // 1500.5, 1000.5
    QCOMPARE(ImageSize(out + QStringLiteral("/c.jpg")), QSize(45, 30));      // 90 x 60 turned, halved
    // Remembered: folder, extension and the parameter file.
    QCOMPARE(w.RecentSaveFolder(), out);
    QCOMPARE(w.RecentExtension(), QStringLiteral(".jpg"));
    vantrel::TIOParams saved;
    // The saved parameters are read from the application data folder.
    saved.LoadFromFile((box.paths.appData + QStringLiteral("/formatparams.dt")).toStdString());
    QCOMPARE(saved.JPEG_Quality, 90);
    // The cancel button is disabled again after the end.
    QVERIFY(!w.Status()->CancelEnabled());
  }

  void collisionsNoToAllAndKeepBoth() {
    ExportScene scene(40, 30, 4);
    const QString& out = scene.out;
    // Plain text rather than images, so the contents show whether the files were left alone.
    vantrel::test::WriteFile(out + QStringLiteral("/b.jpg"), "old b");
    vantrel::test::WriteFile(out + QStringLiteral("/c.jpg"), "old c");
    QVERIFY(scene.Open());
    MainWindow& w = *scene.w;
    TFormFolderAndFormatSelection& dialog = *scene.dialog;
    ExportMarkedPhotos& exporter = *scene.exporter;
    QStringList& told = scene.told;
    // Drives CheckBox1 through the hook below on each run.
    bool keepBoth = false;
    exporter.chooseExport = [&](const vantrel::app::ExportDialogStart& start) {
      dialog.Prepare(start);
      dialog.SelectFolder(out);
      Controls(dialog).cmbImageFormats->setCurrentIndex(0);
      Controls(dialog).CheckBox1->setChecked(keepBoth);
      dialog.Button2Click();
      return dialog.Result();
    };
    QStringList asked;
    // NoToAll is returned at the first question.
    exporter.askOverwrite = [&](const QString& name) {
      asked << name;
      return OverwriteAnswer::NoToAll;
    };
    // The display order decides which collision comes first.
    QStringList order;
    // Expected names in display order. a.jpg does not exist yet, so it is dropped from the list.
    for (int row = 0; row < 3; ++row) order << QFileInfo(w.Browser().Thumbnails()->PathAt(row)).completeBaseName() + QStringLiteral(".jpg");
    order.removeAll(QStringLiteral("a.jpg"));
    RunToEnd(exporter);
    // Only the first collision in display order is asked about.
    QCOMPARE(asked, QStringList{order.first()});  // the later one is skipped without asking
    QCOMPARE(Contents(out + QStringLiteral("/b.jpg")), QByteArray("old b"));
    QCOMPARE(Contents(out + QStringLiteral("/c.jpg")), QByteArray("old c"));
    // a had no clash and is written at its own 40 x 30.
    QCOMPARE(ImageSize(out + QStringLiteral("/a.jpg")), QSize(40, 30));
    // In this scene the messages carry no prefix.
    QCOMPARE(told, QStringList{QStringLiteral("Operation ended successfully")});

    // Yes to All: asked once, both rewritten.
    asked.clear();
    exporter.askOverwrite = [&](const QString& name) {
      asked << name;
      return OverwriteAnswer::YesToAll;
    };
    RunToEnd(exporter);
    // After the first run a.jpg exists as well, so the photo in row 0 now raises the single
    // question.
    QCOMPARE(asked, QStringList{QFileInfo(w.Browser().Thumbnails()->PathAt(0)).completeBaseName() + QStringLiteral(".jpg")});
    // c.jpg is now a real 40 x 30 JPEG instead of the old text.
    QCOMPARE(ImageSize(out + QStringLiteral("/c.jpg")), QSize(40, 30));

    // Keep both: a.jpg and "a New.jpg" exist, so a becomes "a New New.jpg"; nothing is asked.
    QFile::copy(out + QStringLiteral("/a.jpg"), out + QStringLiteral("/a New.jpg"));
    keepBoth = true;
    asked.clear();
    RunToEnd(exporter);
    // Keeping both never raises the question.
    QVERIFY(asked.isEmpty());
    QVERIFY(QFileInfo::exists(out + QStringLiteral("/a New New.jpg")));
    QVERIFY(QFileInfo::exists(out + QStringLiteral("/b New.jpg")));
    QVERIFY(QFileInfo::exists(out + QStringLiteral("/c New.jpg")));

    // The question itself: four buttons, and closing it counts as No.
    exporter.askOverwrite = nullptr;
    ExportMarkedPhotos fresh(vantrel::app::ExportPartsOf(w), dialog);
    // The timer fires inside the message box's modal loop, since askOverwrite blocks until the box
    // closes.
    QTimer::singleShot(50, [&] {
      auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      QVERIFY(question);
      QCOMPARE(question->text(), QStringLiteral("File \"x.jpg\" already exists. Rewrite?"));
      QCOMPARE(question->buttons().size(), 4);
      question->reject();  // the close box / Escape
    });
    // Rejecting the box counts as No.
    QCOMPARE(fresh.askOverwrite(QStringLiteral("x.jpg")), OverwriteAnswer::No);
  }

  // A JPEG that ends early is written as far as it goes; the status line counts it as the
  // command line's summary does, and the warning names it with the reason.
  void damagedPhotoIsCountedInTheStatusLine() {
    ExportScene scene(64, 48, 7);
    const QString& in = scene.in;
    const QString& out = scene.out;
    const QString damaged = in + QStringLiteral("/d.jpg");
    // Written at 320 x 240, then cut to half its bytes.
    vantrel::test::WritePhoto(damaged, 320, 240, 8);
    QByteArray bytes = Contents(damaged);
    QVERIFY(bytes.size() > 1000);
    bytes.truncate(bytes.size() / 2);
    vantrel::test::WriteFile(damaged, bytes);
    QVERIFY(scene.Open());
    MainWindow& w = *scene.w;
    // The damaged photo is listed along with a, b and c.
    QCOMPARE(w.Browser().Thumbnails()->Count(), 4);
    w.Browser().Thumbnails()->SetAllMarked(true);
    scene.exporter->chooseExport = [&](const vantrel::app::ExportDialogStart& start) {
      scene.dialog->Prepare(start);
      scene.dialog->SelectFolder(out);
      // Entry 1 is PNG.
      Controls(*scene.dialog).cmbImageFormats->setCurrentIndex(1);  // PNG
      scene.dialog->Button2Click();
      return scene.dialog->Result();
    };
    RunToEnd(*scene.exporter);
    QCOMPARE(FilesIn(out), (QStringList{QStringLiteral("a.png"), QStringLiteral("b.png"), QStringLiteral("c.png"),
                                        QStringLiteral("d.png")}));
    // The damaged photo still comes out at its full 320 x 240.
    QCOMPARE(ImageSize(out + QStringLiteral("/d.png")), QSize(320, 240));
    QCOMPARE(w.Status()->Text(),
             QStringLiteral("Operation ended successfully; 4 written (1 damaged), 0 skipped, 0 failed"));
    // The warning for the damaged photo comes first, then the closing information.
    QCOMPARE(scene.told.size(), 2);
    // Only the start is compared; the reason's text follows in brackets.
    QVERIFY2(scene.told[0].startsWith(QStringLiteral("d.jpg: The JPEG file is damaged (")), qPrintable(scene.told[0]));
    QCOMPARE(scene.told[1], QStringLiteral("Operation ended successfully"));
  }

  // A RAW photo whose camera this build cannot develop: one question before the first photo;
  // No leaves it out with its reason, Yes writes the camera's JPEG, upright.
  void cameraJpegOnlyWhenTheUserAgrees() {
    // A fresh scene for each answer, so the first run's output cannot affect the second.
    for (const bool agree : {false, true}) {
      ExportScene scene(64, 48, 9);
      const auto bytes = vantrel::test::UnknownCameraTiffRaw(true, 6);
      vantrel::test::WriteFile(scene.in + QStringLiteral("/z9.nef"),
                               QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
      QVERIFY(scene.Open());
      QCOMPARE(scene.w->Browser().Thumbnails()->Count(), 4);
      scene.w->Browser().Thumbnails()->SetAllMarked(true);
      scene.exporter->chooseExport = [&](const vantrel::app::ExportDialogStart& start) {
        scene.dialog->Prepare(start);
        scene.dialog->SelectFolder(scene.out);
        Controls(*scene.dialog).cmbImageFormats->setCurrentIndex(1);  // PNG
        scene.dialog->Button2Click();
        return scene.dialog->Result();
      };
      QList<int> asked;
      // Receives how many photos need the camera's JPEG.
      scene.exporter->askCameraJpeg = [&](int count) {
        asked << count;
        return agree;
      };
      RunToEnd(*scene.exporter);
      // Asked exactly once with a count of 1, before any photo is written.
      QCOMPARE(asked, QList<int>{1});
      QStringList expected{QStringLiteral("a.png"), QStringLiteral("b.png"), QStringLiteral("c.png")};
      if (agree) expected << QStringLiteral("z9.png");
      QCOMPARE(FilesIn(scene.out), expected);
      if (agree) {
        // The camera's JPEG is written upright at 64 x 96.
        QCOMPARE(ImageSize(scene.out + QStringLiteral("/z9.png")), QSize(64, 96));
        // Only the closing information; no warning is given.
        QCOMPARE(scene.told.size(), 1);
      } else {
        QCOMPARE(scene.told.size(), 2);
        // The left-out photo is named together with the shared reason text.
        QCOMPARE(scene.told[0], QStringLiteral("z9.nef: ") + QString::fromLatin1(vantrel::kCameraJpegNotWritten));
      }
      QCOMPARE(scene.told.last(), QStringLiteral("Operation ended successfully"));
    }
    // Photos LibRaw develops (or plain pictures) ask nothing.
    ExportScene plain(32, 24, 3);
    QVERIFY(plain.Open());
    plain.exporter->chooseExport = [&](const vantrel::app::ExportDialogStart& start) {
      plain.dialog->Prepare(start);
      plain.dialog->SelectFolder(plain.out);
      // The format entry is left as the dialog sets it after Prepare.
      plain.dialog->Button2Click();
      return plain.dialog->Result();
    };
    bool asked = false;
    // The assignment both records the call and returns true.
    plain.exporter->askCameraJpeg = [&](int) { return asked = true; };
    RunToEnd(*plain.exporter);
    QVERIFY(!asked);
    // Three photos only, since no RAW photo is present.
    QCOMPARE(FilesIn(plain.out).size(), 3);
  }

  // JPEG photos: the pixels the view decoded reach the writer through the photo cache instead of
  // being read again, and the files are byte for byte what the core's export, the command
  // line's, writes from the files.
  void handedOverPhotosWriteTheCommandLinesBytes() {
    Sandbox box;
    const QString in = box.Folder(QStringLiteral("in"));
    const QString out = box.Folder(QStringLiteral("out"));
    const QString reference = box.Folder(QStringLiteral("reference"));
    for (int i = 0; i < 3; ++i)
      vantrel::test::WritePhoto(in + QStringLiteral("/p%1.jpg").arg(i), 301 + 40 * i, 201, 20 + i);
    {
      vantrel::TIEImageEffectsList chain;
      vantrel::TIEImageEffect& turn = chain.GetItem(chain.Add(vantrel::peRotate));
      turn.Rotate_Angle = 90;
      QDir().mkpath(box.paths.EditStoreFolder());
      chain.SaveToFile((box.paths.EditStoreFolder() + QLatin1Char('/') +
                        QString::fromStdString(vantrel::ComputeFileMD5((in + QStringLiteral("/p1.jpg")).toStdString())) +
                        QStringLiteral(".ndeg")).toStdString());
    }
    MainWindow w(box.paths);
    TFormFolderAndFormatSelection dialog(&w);
    ExportMarkedPhotos exporter(vantrel::app::ExportPartsOf(w), dialog);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Browser().OpenFolder(in);
    w.Browser().Thumbnails()->SetAllMarked(true);
    QStringList told;
    exporter.warning = [&](const QString& t) { told << t; };
    exporter.information = [&](const QString& t) { told << t; };
    // The choice is built directly, bypassing the dialog, so both sides use exactly the same
    // settings.
    vantrel::app::ExportChoice choice;
    choice.folder = out;
    choice.extension = QStringLiteral(".jpg");
    choice.params.JPEG_Quality = 87;
    choice.size = {vantrel::ExportSizeMode::Percent, 50, 50};
    // Every call returns a copy of this choice.
    exporter.chooseExport = [&](const vantrel::app::ExportDialogStart&) { return std::optional(choice); };
    RunToEnd(exporter);
    QCOMPARE(told, QStringList{QStringLiteral("Operation ended successfully")});
    // All three decoded photos were taken over from the cache instead of being read again.
    QCOMPARE(w.Prefetch().HandOversTaken(), 3);

    // Mirrors the window's choice for the core export. RAW load parameters are reset to their
    // defaults before use.
    vantrel::PhotoExportSettings settings;
    settings.store = vantrel::EditStore(box.paths.EditStoreFolder().toStdString());
    settings.size = choice.size;
    settings.outputParams = choice.params;
    vantrel::ResetRAWParams(settings.loadParams);
    for (int i = 0; i < 3; ++i) {
      const QString name = QStringLiteral("p%1.jpg").arg(i);
      // Writes the reference file straight from the source file.
      vantrel::ExportPhotoFile((in + QLatin1Char('/') + name).toStdString(), (reference + QLatin1Char('/') + name).toStdString(),
                               settings);
      QCOMPARE(Contents(out + QLatin1Char('/') + name), Contents(reference + QLatin1Char('/') + name));
    }
    // p1 at 341 x 201 turns to 201 x 341. Halving gives 100.5 and 170.5, which go to the even 100
    // and 170.
    QCOMPARE(ImageSize(out + QStringLiteral("/p1.jpg")), QSize(100, 170));  // 201 x 341 turned, halved
  }

  // The job on its own: its signals come on the window's thread, the collision question waits
  // for the window's answer, and a job destroyed while it waits for the window ends at once.
  void theJobTalksToTheWindowBySignals() {
    Sandbox box;
    const QString in = box.Folder(QStringLiteral("in"));
    const QString out = box.Folder(QStringLiteral("out"));
    vantrel::test::WritePhoto(in + QStringLiteral("/a.png"), 30, 20, 1);
    vantrel::test::WritePhoto(in + QStringLiteral("/b.png"), 30, 20, 2);
    // The existing b.png makes the second photo raise the collision question.
    vantrel::test::WriteFile(out + QStringLiteral("/b.png"), "old b");
    // Builds a new request for each job. With jobs set to 1, the steps arrive in the single fixed
    // order compared below.
    const auto request = [&] {
      vantrel::ExportRequest r;
      r.sources = {(in + QStringLiteral("/a.png")).toStdString(), (in + QStringLiteral("/b.png")).toStdString()};
      r.folder = out.toStdString();
      r.extension = ".png";
      r.jobs = 1;
      return r;
    };
    vantrel::PhotoExportSettings settings;
    settings.store = vantrel::EditStore(box.paths.EditStoreFolder().toStdString());
    QStringList steps;
    bool allOnTheWindowsThread = true;
    {
      // Scoped so the job is destroyed before its steps are checked.
      vantrel::app::ExportJob job(request(), settings);
      const auto note = [&](const QString& step) {
        steps << step;
        allOnTheWindowsThread = allOnTheWindowsThread && QThread::currentThread() == qApp->thread();
      };
      // Each step waits for the window; Continue lets the job go on. The second block shows what
      // happens when nobody calls it.
      QObject::connect(&job, &vantrel::app::ExportJob::photoStarted, [&](int i, int, int) {
        note(QStringLiteral("started %1").arg(i));
        job.Continue();
      });
      QObject::connect(&job, &vantrel::app::ExportJob::photoWanted, [&](int i) {
        note(QStringLiteral("wanted %1").arg(i));
        job.Continue();
      });
      // The job waits until the answer is given; Yes overwrites b.png.
      QObject::connect(&job, &vantrel::app::ExportJob::question, [&](const QString& name) {
        note(QStringLiteral("question ") + name);
        job.Answer(OverwriteAnswer::Yes);
      });
      QObject::connect(&job, &vantrel::app::ExportJob::photoDone,
                       [&](const vantrel::PhotoOutcome&, int done, int) { note(QStringLiteral("done %1").arg(done)); });
      // The spy is attached before Start so an early finished signal is not missed.
      QSignalSpy finished(&job, &vantrel::app::ExportJob::finished);
      job.Start();
      QVERIFY(finished.wait(30000));
      QVERIFY(!job.Running());
    }
    QVERIFY(allOnTheWindowsThread);
    // The question for b comes after "started 1" and before "wanted 1". done counts written photos
    // from 1.
    QCOMPARE(steps, (QStringList{QStringLiteral("started 0"), QStringLiteral("wanted 0"), QStringLiteral("done 1"),
                                 QStringLiteral("started 1"), QStringLiteral("question b.png"), QStringLiteral("wanted 1"),
                                 QStringLiteral("done 2")}));
    // The old text was replaced by a real 30 x 20 PNG.
    QCOMPARE(ImageSize(out + QStringLiteral("/b.png")), QSize(30, 20));

    // Nobody answers: destroying the job does not wait for the window.
    QElapsedTimer clock;
    clock.start();
    {
      // No handler calls Continue, so the job waits after its first photoStarted.
      vantrel::app::ExportJob job(request(), settings);
      QSignalSpy started(&job, &vantrel::app::ExportJob::photoStarted);
      job.Start();
      QVERIFY(started.wait(30000));
    }
    // Leaving the scope destroyed the waiting job well within this bound.
    QVERIFY(clock.elapsed() < 10000);
  }

  void cancelDuringPhotoTwoLeavesPhotoOne() {
    ExportScene scene(50, 40, 6);
    const QString& out = scene.out;
    QVERIFY(scene.Open());
    MainWindow& w = *scene.w;
    TFormFolderAndFormatSelection& dialog = *scene.dialog;
    ExportMarkedPhotos& exporter = *scene.exporter;
    QStringList& told = scene.told;
    exporter.chooseExport = [&](const vantrel::app::ExportDialogStart& start) {
      dialog.Prepare(start);
      dialog.SelectFolder(out);
      Controls(dialog).cmbImageFormats->setCurrentIndex(1);  // PNG
      dialog.Button2Click();
      return dialog.Result();
    };
    bool buttonWasEnabled = false;
    // Photo indices count from 0, so 1 is the second photo, while only the first has been written.
    exporter.whileWaiting = [&](int photo) {
      if (photo == 1) {
        buttonWasEnabled = w.Status()->CancelEnabled();
        // Works like the cancel button on the status line.
        w.Status()->RequestCancel();  // the status line's cancel button
      }
    };
    RunToEnd(exporter);
    QVERIFY(buttonWasEnabled);
    // Cancelling replaces the success message.
    QCOMPARE(told, QStringList{QStringLiteral("Cancelled!")});
    QCOMPARE(w.Status()->Text(), QStringLiteral("Cancelled!"));
    // Exactly photo 1, whole; no temporary file left behind.
    QCOMPARE(FilesIn(out), QStringList{QStringLiteral("a.png")});
    QCOMPARE(ImageSize(out + QStringLiteral("/a.png")), QSize(50, 40));
    QVERIFY(!w.Status()->CancelEnabled());
    // Progress is reset after the cancel.
    QCOMPARE(w.Status()->Progress(), 0);
  }
};

// Creates the application object and runs each private slot in turn. The moc include is needed
// because the Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(TestExport)
#include "test_export.moc"
