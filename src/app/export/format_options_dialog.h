#pragma once
// The options page of one output format, built from the core's format-options table: one
// control per field the page edits. OK writes the values (and the format's FileType) into the
// parameter set; Cancel leaves it as it was. The JPEG page previews the photo at the chosen
// quality with the file size it would have.
#include <QDialog>
#include <QString>
#include <QTimer>
#include <functional>
#include <vector>

#include "core/image/bitmap.h"
#include "core/io/format_options.h"
#include "core/params/io_params.h"

class QLabel;

namespace vantrel::app {

class FormatOptionsDialog : public QDialog {
  Q_OBJECT
 public:
  // `extension` chooses the page (".jpg", ...); `preview` may be null.
  FormatOptionsDialog(QWidget* parent, const QString& extension, TIOParams& params,
                      const TIEBitmap* preview);

  // The control of an option by its field (or choice) name; null when the page has none.
  QWidget* Control(const QString& field) const;
  // Writes the controls into a copy of the set and gives it back (what OK stores).
  TIOParams CollectedParams() const;
  // Confirms: the collected set replaces the caller's. Throws vantrel::Error for a value out of
  // range (the controls do not allow one).
  void Confirm();
  // The JPEG preview: the estimated size text ("Estimated size: 123.4 KB") and its picture.
  QLabel* PreviewLabel() const { return previewImage_; }
  QLabel* SizeLabel() const { return previewSize_; }
  void UpdatePreview();

 private:
  struct Row {
    const FormatOption* option;
    QWidget* control;
  };
  QString ValueOf(const Row& row) const;

  const FormatOptionsPage* page_ = nullptr;
  TIOParams& params_;
  std::vector<Row> rows_;
  TIEBitmap previewSource_;  // the photo reduced for the preview
  int fullWidth_ = 0, fullHeight_ = 0;
  QLabel* previewImage_ = nullptr;
  QLabel* previewSize_ = nullptr;
  QTimer previewTimer_;
};

}  // namespace vantrel::app
