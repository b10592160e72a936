/*
 * Builds the fixed-size histogram dialog and keeps its HistogramBox in step with the view. The
 * channel and style combos map by index onto HistogramBox::Kind and Style, and every imageChanged
 * from the view calls RefreshFromView. Small images are counted on the spot; larger ones are
 * counted from a copy on the global thread pool. counting_ and pending_ keep a single worker
 * running, and any changes during a count lead to one recount of the newest image. Every finished
 * count passes through Apply, which bumps countsDone_ and emits countsChanged.
 */
#include "app/histogram/histogram_window.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QThreadPool>
#include <memory>

#include "app/histogram/histogram_box.h"
#include "app/i18n/translated_message.h"
#include "app/view/image_view.h"

namespace vantrel::app {

HistogramWindow::HistogramWindow(ImageView* view, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      view_(view) {
  setObjectName(QStringLiteral("HistogramForm"));
  QFont f(QStringLiteral("Tahoma"));
  f.setPointSize(8);
  setFont(f);
  setFixedSize(320, 219);

  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("Panel1"));
  panel->setGeometry(11, 6, 297, 129);
  box_ = new HistogramBox(panel);
  box_->setGeometry(5, 5, 287, 119);

  lblChannel_ = new QLabel(this);
  lblChannel_->setGeometry(11, 146, 60, 20);
  cmbChannel_ = new QComboBox(this);
  cmbChannel_->setObjectName(QStringLiteral("cmbChannel"));
  cmbChannel_->setGeometry(72, 144, 130, 22);
  lblStyle_ = new QLabel(this);
  lblStyle_->setGeometry(11, 178, 60, 20);
  cmbStyle_ = new QComboBox(this);
  cmbStyle_->setObjectName(QStringLiteral("cmbStyle"));
  cmbStyle_->setGeometry(72, 176, 130, 22);
  btnClose_ = new QPushButton(this);
  btnClose_->setObjectName(QStringLiteral("btnClose"));
  btnClose_->setGeometry(228, 176, 80, 25);
  btnClose_->setDefault(true);
  lblChannel_->setBuddy(cmbChannel_);
  lblStyle_->setBuddy(cmbStyle_);

  // Items are added empty and given their text by TranslateTexts, so the same code serves the
  // first build and every later language change.
  for (int i = 0; i < 6; ++i) cmbChannel_->addItem(QString());
  for (int i = 0; i < 3; ++i) cmbStyle_->addItem(QString());
  TranslateTexts();
  // These are set before the signals are connected, so the box is set directly on the next lines
  // rather than through the handlers.
  cmbChannel_->setCurrentIndex(0);                                    // "RGB (Gray)"
  cmbStyle_->setCurrentIndex(static_cast<int>(HistogramBox::Style::Combined));
  box_->SetKind(HistogramBox::Kind::Grey);
  box_->SetStyle(HistogramBox::Style::Combined);
  connect(cmbChannel_, &QComboBox::currentIndexChanged, this,
          [this](int i) { box_->SetKind(static_cast<HistogramBox::Kind>(std::clamp(i, 0, 5))); });
  connect(cmbStyle_, &QComboBox::currentIndexChanged, this,
          [this](int i) { box_->SetStyle(static_cast<HistogramBox::Style>(std::clamp(i, 0, 2))); });
  connect(btnClose_, &QPushButton::clicked, this, &QDialog::close);
  if (view_) connect(view_, &ImageView::imageChanged, this, &HistogramWindow::RefreshFromView);
}

HistogramWindow::~HistogramWindow() = default;

void HistogramWindow::TranslateTexts() {
  setWindowTitle(Tr("Histogram"));
  lblChannel_->setText(Tr("Channel:"));
  lblStyle_->setText(Tr("Style:"));
  static const char* const kChannels[] = {"RGB (Gray)", "RGB (All)", "Red", "Green", "Blue", "Hue"};
  static const char* const kStyles[] = {"Bars", "Lines", "Combined"};
  for (int i = 0; i < 6; ++i) cmbChannel_->setItemText(i, Tr(kChannels[i]));
  for (int i = 0; i < 3; ++i) cmbStyle_->setItemText(i, Tr(kStyles[i]));
  btnClose_->setText(Tr("Close"));
}

void HistogramWindow::showEvent(QShowEvent* event) {
  // Texts are refreshed on every show, so a window reopened after a language change speaks the new
  // language.
  TranslateTexts();
  QDialog::showEvent(event);
}

void HistogramWindow::RefreshFromView() {
  // view_ is a QPointer, so a view that has since been destroyed makes this return early.
  if (!view_) return;
  const TIEBitmap& image = view_->Bitmap();
  const int64_t pixels = static_cast<int64_t>(image.Width()) * image.Height();
  // For example, 1000×1000 is 1,000,000 pixels and is still counted in place, while 1001×1000 is
  // not. The in-place path is skipped while a worker runs, so a small image arriving then waits as
  // pending instead of being overwritten later by the older worker's result.
  if (pixels <= kCountInPlaceMaxPixels && !counting_) {
    Apply(ComputeHistogram(image));
    return;
  }
  // One count at a time; changes meanwhile ask for one more count of the newest image.
  if (counting_) {
    pending_ = true;
    return;
  }
  StartWorker();
}

void HistogramWindow::StartWorker() {
  // pending_ is cleared here because this count copies the newest bitmap and so already covers
  // every change flagged before it.
  counting_ = true;
  pending_ = false;
  // The view's bitmap changes on this thread at every refresh, so the worker counts a copy.
  auto copy = std::make_shared<const TIEBitmap>(view_->Bitmap());
  // The worker holds only a QPointer, so a window deleted during the count is noticed when the
  // result arrives and is left untouched.
  QPointer<HistogramWindow> self(this);
  QThreadPool::globalInstance()->start([copy, self] {
    auto counts = std::make_shared<HistogramCounts>(ComputeHistogram(*copy));
    // The result is posted to qApp's thread as a queued call, so counting_, the box and the signal
    // are only touched on the GUI thread.
    QMetaObject::invokeMethod(
        qApp,
        [self, counts] {
          if (!self) return;
          self->counting_ = false;
          self->Apply(*counts);
          // Changes that arrived during the count start one more refresh of the image as it is
          // now.
          if (self->pending_) self->RefreshFromView();
        },
        Qt::QueuedConnection);
  });
}

void HistogramWindow::Apply(const HistogramCounts& counts) {
  box_->SetCounts(counts);
  // Raised on both paths, so tests can wait on it whether the count ran in place or on a worker.
  ++countsDone_;
  emit countsChanged();
}

}  // namespace vantrel::app
