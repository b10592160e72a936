/*
 * A modal page that edits a TIOParams held by reference. The constructor looks up the options page
 * for the extension, builds one control per option according to its kind, and records each
 * option-control pair in rows_. ValueOf reads a control back as text, CollectedParams applies
 * those texts to a copy of the parameters and sets the page's file type, and only OK (Confirm)
 * writes the copy back, so Cancel leaves the caller's parameters as they were. For a JPEG page
 * with a non-empty preview bitmap, a reduced copy is encoded at the current settings shortly after
 * each change, to show the result and estimate the full file size.
 */
#include "app/export/format_options_dialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "app/adapters/core_adapters.h"
#include "app/i18n/translated_message.h"
#include "core/info/image_info.h"
#include "core/util/error.h"

namespace vantrel::app {
namespace {

// The side of the square preview label in pixels, also passed to ReducedForPreview.
constexpr int kPreviewSide = 360;

QString ColourButtonStyle(const QString& colour) {
  return QStringLiteral("background-color: %1; min-width: 48px;").arg(colour);
}

}  // namespace

FormatOptionsDialog::FormatOptionsDialog(QWidget* parent, const QString& extension, TIOParams& params,
                                         const TIEBitmap* preview)
    : QDialog(parent), params_(params) {
  setObjectName(QStringLiteral("FormatOptionsDialog"));
  page_ = FormatOptionsPageFor(extension.toStdString());
  setWindowTitle(page_ ? QString::fromStdString(page_->name) + QStringLiteral(" - ") + Tr("Parameters")
                       : Tr("Parameters"));
  auto* form = new QFormLayout;
  if (page_) {
    for (const FormatOption& option : page_->options) {
      const QString label = Tr(QString::fromStdString(option.labelKey));
      // Every option's current value comes as text and is converted per kind below.
      const QString value = QString::fromStdString(GetFormatOptionValue(params, option));
      QWidget* control = nullptr;
      switch (option.kind) {
        case FormatOptionKind::Integer: {
          auto* box = new QSpinBox;
          box->setRange(static_cast<int>(option.minimum), static_cast<int>(option.maximum));
          // The value is set after the range, so the spin box clamps it into range; a non-number
          // reads as 0 before clamping.
          box->setValue(value.toInt());
          control = box;
          break;
        }
        case FormatOptionKind::Number: {
          auto* box = new QDoubleSpinBox;
          box->setDecimals(3);
          box->setSingleStep(0.05);
          box->setRange(option.minimum, option.maximum);
          box->setValue(value.toDouble());
          control = box;
          break;
        }
        case FormatOptionKind::Boolean: {
          // A check box carries its own label, so its form row gets an empty label.
          auto* check = new QCheckBox(label);
          check->setChecked(value == QStringLiteral("true"));
          control = check;
          break;
        }
        case FormatOptionKind::Choice: {
          auto* combo = new QComboBox;
          for (const auto& choice : option.choices)
            combo->addItem(Tr(QString::fromStdString(choice.labelKey)), QString::fromStdString(choice.labelKey));
          // A set that matches no entry shows the first one; OK then stores it.
          combo->setCurrentIndex(std::max(0, combo->findData(value)));
          control = combo;
          break;
        }
        case FormatOptionKind::Colour: {
          auto* button = new QPushButton;
          // The colour lives in the "colour" property, which ValueOf reads; a chosen colour is
          // stored as upper-case "#RRGGBB", for example "#FF8000".
          button->setProperty("colour", value);
          button->setStyleSheet(ColourButtonStyle(value));
          connect(button, &QPushButton::clicked, this, [this, button] {
            const QColor chosen = QColorDialog::getColor(QColor(button->property("colour").toString()), this);
            // A cancelled colour dialog gives an invalid colour, and the old one stays.
            if (!chosen.isValid()) return;
            const QString text = chosen.name(QColor::HexRgb).toUpper();
            button->setProperty("colour", text);
            button->setStyleSheet(ColourButtonStyle(text));
          });
          control = button;
          break;
        }
        case FormatOptionKind::Text: {
          auto* edit = new QLineEdit(value);
          control = edit;
          break;
        }
      }
      // The object name is the option's field, which is what Control() searches for.
      control->setObjectName(QString::fromStdString(option.field));
      if (option.kind == FormatOptionKind::Boolean) form->addRow(QString(), control);
      else form->addRow(label, control);
      rows_.push_back({&option, control});
    }
  }

  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton(Tr("OK"));
  ok->setObjectName(QStringLiteral("btnOK"));
  auto* cancel = new QPushButton(Tr("Cancel"));
  cancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  // If Confirm throws, the error is shown and the dialog stays open. params_ is assigned only
  // after CollectedParams has succeeded, so it is left unchanged.
  connect(ok, &QPushButton::clicked, this, [this] {
    try {
      Confirm();
      accept();
    } catch (const std::exception& e) {
      ShowError(this, QString::fromStdString(e.what()));
    }
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* columns = new QHBoxLayout;
  columns->addLayout(form);
  // JPEG: the photo at the chosen settings and the size the file would have.
  if (page_ && page_->fileType == kFileTypeJPEG && preview && !preview->Empty()) {
    fullWidth_ = preview->Width();
    fullHeight_ = preview->Height();
    try {
      // If the reduction throws, the source is cleared and UpdatePreview returns early, leaving
      // both preview labels blank.
      previewSource_ = ReducedForPreview(*preview, kPreviewSide);
    } catch (const std::exception&) {
      previewSource_.Clear();
    }
    auto* side = new QVBoxLayout;
    previewImage_ = new QLabel;
    previewImage_->setObjectName(QStringLiteral("lblPreview"));
    previewImage_->setFixedSize(kPreviewSide, kPreviewSide);
    previewImage_->setAlignment(Qt::AlignCenter);
    previewSize_ = new QLabel;
    previewSize_->setObjectName(QStringLiteral("lblEstimatedSize"));
    side->addWidget(previewImage_);
    side->addWidget(previewSize_);
    columns->addLayout(side);
    // A single-shot timer restarted by each change: quick changes result in one encode, 120 ms
    // after the last of them.
    previewTimer_.setSingleShot(true);
    previewTimer_.setInterval(120);
    connect(&previewTimer_, &QTimer::timeout, this, &FormatOptionsDialog::UpdatePreview);
    // Only spin boxes, check boxes and drop-downs restart the timer.
    for (const Row& row : rows_) {
      if (auto* b = qobject_cast<QSpinBox*>(row.control))
        connect(b, &QSpinBox::valueChanged, &previewTimer_, qOverload<>(&QTimer::start));
      else if (auto* c = qobject_cast<QCheckBox*>(row.control))
        connect(c, &QCheckBox::toggled, &previewTimer_, qOverload<>(&QTimer::start));
      else if (auto* d = qobject_cast<QComboBox*>(row.control))
        connect(d, &QComboBox::currentIndexChanged, &previewTimer_, qOverload<>(&QTimer::start));
    }
    // The first preview is drawn at once, without waiting for a change.
    UpdatePreview();
  }
  auto* root = new QVBoxLayout(this);
  root->addLayout(columns);
  root->addLayout(buttons);
}

QWidget* FormatOptionsDialog::Control(const QString& field) const {
  for (const Row& row : rows_)
    if (QString::fromStdString(row.option->field) == field) return row.control;
  return nullptr;
}

QString FormatOptionsDialog::ValueOf(const Row& row) const {
  if (auto* b = qobject_cast<QSpinBox*>(row.control)) return QString::number(b->value());
  // Up to 10 significant digits, so 0.35 is written as "0.35".
  if (auto* d = qobject_cast<QDoubleSpinBox*>(row.control)) return QString::number(d->value(), 'g', 10);
  if (auto* c = qobject_cast<QCheckBox*>(row.control)) return c->isChecked() ? QStringLiteral("true") : QStringLiteral("false");
  if (auto* combo = qobject_cast<QComboBox*>(row.control)) return combo->currentData().toString();
  if (auto* e = qobject_cast<QLineEdit*>(row.control)) return e->text();
  if (auto* p = qobject_cast<QPushButton*>(row.control)) return p->property("colour").toString();
  return {};
}

TIOParams FormatOptionsDialog::CollectedParams() const {
  TIOParams copy = params_;
  for (const Row& row : rows_) SetFormatOptionValue(copy, *row.option, ValueOf(row).toStdString());
  // The result always takes the page's file type, whatever the parameters held before.
  if (page_) copy.FileType = page_->fileType;
  return copy;
}

void FormatOptionsDialog::Confirm() { params_ = CollectedParams(); }

void FormatOptionsDialog::UpdatePreview() {
  if (!previewImage_ || previewSource_.Empty()) return;
  try {
    uint64_t bytes = 0;
    // Encodes the reduced picture with the current settings and shows it decoded; the encoded size
    // comes back in `bytes`.
    const TIEBitmap back = EncodedRoundTrip(previewSource_, CollectedParams(), ".jpg", bytes);
    previewImage_->setPixmap(QPixmap::fromImage(BitmapToQImage(back)));
    // The reduced picture's bytes per pixel, over the photo's pixels.
    const double scale = static_cast<double>(fullWidth_) * fullHeight_ /
                         (static_cast<double>(previewSource_.Width()) * previewSource_.Height());
    previewSize_->setText(Tr("Estimated size:") + QStringLiteral(" ") +
                          QString::fromStdString(FileSizeText(static_cast<uint64_t>(bytes * scale))));
  } catch (const std::exception& e) {
    // A failed encode shows its message in the size label, and the previous picture stays.
    previewSize_->setText(QString::fromStdString(e.what()));
  }
}

}  // namespace vantrel::app
