/*
 * Shows the printer set-up and print preview dialogs, and draws one image per page, scaled into
 * the printer's viewport.
 */
#include "app/shell/printing.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace vantrel::app {

void ShowPrinterSetup(QWidget* parent) {
  QPrinter printer;
  QPrintDialog dialog(&printer, parent);
  dialog.exec();  // the result is not used
}

void PrintImage(QPrinter* printer, const QImage& image) {
  if (image.isNull()) return;
  QPainter painter(printer);
  const QRect page = painter.viewport();
  // This is the largest size with the image's aspect ratio that fits the page. For example, a
  // 4000x3000 image on a 2000x2800 viewport becomes 2000x1500 and is drawn 650 units down, so the
  // gaps above and below are equal.
  const QSize size = image.size().scaled(page.size(), Qt::KeepAspectRatio);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.drawImage(QRect(page.x() + (page.width() - size.width()) / 2,
                          page.y() + (page.height() - size.height()) / 2, size.width(), size.height()),
                    image);
}

void ShowPrintPreview(QWidget* parent, const std::function<QImage()>& image) {
  QPrinter printer;
  QPrintPreviewDialog preview(&printer, parent);
  preview.setObjectName(QStringLiteral("PrintPreview"));
  // The lambda holds `image` by reference, which holds because exec blocks until the dialog
  // closes.
  QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                   [&image](QPrinter* p) { PrintImage(p, image()); });
  preview.exec();
}

}  // namespace vantrel::app
