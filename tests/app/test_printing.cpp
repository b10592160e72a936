// Printer set-up and print preview open on the view's image, and printing puts its pixels on the
// page.
#include <QtTest/QtTest>

#include <QAction>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>

#include "app/shell/main_window.h"
#include "app/view/image_view.h"
#include "app_test_support.h"
#include "core/i18n/translation.h"

using vantrel::app::MainWindow;
using vantrel::test::Sandbox;

namespace {

// Left half red, right half blue: the page shows which way round the image went.
void WriteTwoColourPhoto(const QString& path) {
  QImage image(80, 40, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, x < 40 ? qRgb(220, 0, 0) : qRgb(0, 0, 220));
  image.save(path, "PNG");
}

bool Reddish(QRgb c) { return qRed(c) > 150 && qGreen(c) < 80 && qBlue(c) < 80; }
bool Bluish(QRgb c) { return qBlue(c) > 150 && qRed(c) < 80 && qGreen(c) < 80; }

// Runs `look` on the first modal dialog of type T that `open` shows, then closes it.
template <typename T, typename Open, typename Look>
bool WithModalDialog(Open open, Look look) {
  bool seen = false;
  QTimer timer;
  timer.setInterval(20);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
      timer.stop();
      seen = true;
      look(dialog);
      dialog->reject();
    }
  });
  timer.start();
  open();
  return seen;
}

}  // namespace

class TestPrinting : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    vantrel::GlobalTranslation().SetCurrentCode("en");
    vantrel::GlobalTranslation().LoadFromFile(VANTREL_SOURCE_DIR "/data/transl.dt");
  }

  void printerSetupOpensAndCloses() {
    Sandbox box;
    MainWindow w(box.paths);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.Action("ActionPrinterSetup")->isEnabled());  // also without a photo
    const bool seen = WithModalDialog<QPrintDialog>([&] { w.Action("ActionPrinterSetup")->trigger(); },
                                                    [](QPrintDialog* d) { QVERIFY(d->printer()); });
    QVERIFY(seen);
  }

  void previewShowsTheViewsImage() {
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("p"));
    WriteTwoColourPhoto(folder + QStringLiteral("/two.png"));
    MainWindow w(box.paths);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Browser().OpenFolder(folder);
    QVERIFY(w.View()->HasImage());
    QImage page;
    const bool seen = WithModalDialog<QPrintPreviewDialog>(
        [&] { w.Action("ActionPrinterPreview")->trigger(); },
        [&](QPrintPreviewDialog* d) {
          auto* preview = d->findChild<QPrintPreviewWidget*>();
          QVERIFY(preview);
          preview->setZoomMode(QPrintPreviewWidget::FitInView);
          preview->updatePreview();
          QCOMPARE(preview->pageCount(), 1);
          QApplication::processEvents();
          page = preview->grab().toImage();
        });
    QVERIFY(seen);
    QVERIFY(!page.isNull());
    // The image is fitted to the page width and centred: left of the centre red, right blue.
    const QPoint c(page.width() / 2, page.height() / 2);
    QVERIFY2(Reddish(page.pixel(c.x() - page.width() / 20, c.y())), "left of the centre");
    QVERIFY2(Bluish(page.pixel(c.x() + page.width() / 20, c.y())), "right of the centre");
  }

  void printingToPdfAndToAnImage() {
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("p"));
    WriteTwoColourPhoto(folder + QStringLiteral("/two.png"));
    MainWindow w(box.paths);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Browser().OpenFolder(folder);

    // A PDF printer: one page holding the image.
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("page.pdf"));
    {
      QPrinter printer(QPrinter::HighResolution);
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(pdf);
      w.PrintViewImage(&printer);
    }
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("%PDF-"));
    QVERIFY(bytes.contains("/Image"));
    QVERIFY(bytes.size() > 1000);

    // The pixels that reach the printer: the image as the view holds it.
    const QImage image = w.ViewImageForPrinting();
    QCOMPARE(image.size(), QSize(80, 40));
    QVERIFY(Reddish(image.pixel(10, 20)));
    QVERIFY(Bluish(image.pixel(70, 20)));
  }

  void previewWithoutPhotoPrintsNothing() {
    Sandbox box;
    MainWindow w(box.paths);
    QVERIFY(w.ViewImageForPrinting().isNull());
    QTemporaryDir out;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(out.filePath(QStringLiteral("none.pdf")));
    w.PrintViewImage(&printer);  // no painter was opened: no page, no file
    QVERIFY(!QFileInfo::exists(out.filePath(QStringLiteral("none.pdf"))));
  }
};

QTEST_MAIN(TestPrinting)
#include "test_printing.moc"
