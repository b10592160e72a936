#pragma once
// Printing the view's image: the printer set-up dialog, and the preview whose pages show the
// image fitted and centred on the printable area.
#include <QImage>
#include <functional>

class QPrinter;
class QWidget;

namespace vantrel::app {

// The printer set-up dialog; its result is not used.
void ShowPrinterSetup(QWidget* parent);
// The print preview of what `image` returns at the time of each page request.
void ShowPrintPreview(QWidget* parent, const std::function<QImage()>& image);
// One page: `image` fitted and centred on the printable area. Nothing for a null image (no page).
void PrintImage(QPrinter* printer, const QImage& image);

}  // namespace vantrel::app
