/*
 * Measures how quickly the window responds and writes each result to standard error as "timing
 * WHAT MS DETAIL". The constructor connects to the view's paints, photo openings, folder choices
 * and RAW developments. Each measurement stores its start time and sets it back to zero once
 * reported, so zero means nothing is being timed. Painted ends the opening and thumbnail-click
 * timings, and RawDeveloped ends the development timing and may start the typed-brightness one.
 * EnableDragProbe drives a slider drag: DragStep moves the slider every 16 ms, then DragSettled
 * polls every 5 ms until the preview is idle and reports.
 */
#include "window_probes/timing_probe.h"

#include <QApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSlider>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "app/browser/thumbnail_model.h"
#include "app/browser/thumbnail_strip.h"
#include "app/editing/edit_session.h"
#include "app/shell/main_window.h"
#include "app/view/image_view.h"
#include "core/effects/standard_chain.h"

namespace vantrel::app {
namespace {
// Wall-clock milliseconds, used for every stored start time so that differences between them are
// durations.
qint64 Now() { return QDateTime::currentMSecsSinceEpoch(); }
}  // namespace

TimingProbe::TimingProbe(MainWindow& window, qint64 started)
    : QObject(&window), window_(window), view_(window.View()), thumbs_(window.Browser().Thumbnails()),
      strip_(window.Browser().Strip()), start_(started) {
  connect(view_, &ImageView::painted, this, &TimingProbe::Painted);
  connect(&window_, &MainWindow::photoOpening, this, &TimingProbe::PhotoOpening);
  connect(&window_.Browser(), &BrowserController::folderChosen, this, &TimingProbe::FolderChosen);
  connect(&window_.Session(), &EditSession::rawDeveloped, this, &TimingProbe::RawDeveloped);
  // VANTREL_TIMING_SELECT=N: N times, a second apart and starting 1.5 s after the start, a click
  // on the next thumbnail of the strip, timed from the mouse press to the painted preview.
  const int clicks = qEnvironmentVariableIntValue("VANTREL_TIMING_SELECT");
  for (int i = 0; i < clicks; ++i) QTimer::singleShot(1500 + 1000 * i, this, &TimingProbe::ClickNextThumbnail);
  connect(thumbs_, &ThumbnailModel::thumbnailReady, this, [this] {
    ++thumbsReported_;
    // thumbsReported_ counts thumbnails since the last FolderChosen, and only the first and the
    // eighth are reported, only once a folder start exists.
    if (folderStart_ && (thumbsReported_ == 1 || thumbsReported_ == 8)) {
      Report(thumbsReported_ == 1 ? "first-thumbnail" : "eighth-thumbnail", Now() - folderStart_,
             QString::number(thumbs_->Count()));
    }
  });
}

void TimingProbe::Report(const char* what, qint64 ms, const QString& detail) {
  // Flushed at once so a script reading standard error gets the line even when the window closes
  // right after.
  fprintf(stderr, "timing %s %lld %s\n", what, static_cast<long long>(ms), qPrintable(detail));
  fflush(stderr);
}

void TimingProbe::PhotoOpening(const QString& path) {
  developStart_ = openStart_ = Now();
  opening_ = path;
}

void TimingProbe::RawDeveloped() {
  const qint64 now = Now();
  // A set optionStart_ means this development came from TypeBrightness, so it is reported as its
  // own measure.
  if (optionStart_) {
    Report("raw-option-to-developed", now - optionStart_, opening_);
    optionStart_ = 0;
    return;
  }
  if (!developStart_) return;
  Report("open-to-developed", now - developStart_, opening_);
  developStart_ = 0;
  // The typed option runs at most once per process, after the first timed development.
  if (optionTimed_ || !qEnvironmentVariableIsSet("VANTREL_TIMING_RAW_OPTION")) return;
  optionTimed_ = true;
  // Once the window has finished with this development, as a user's typing would come.
  QTimer::singleShot(0, this, &TimingProbe::TypeBrightness);
}

void TimingProbe::TypeBrightness() {
  // A brighter development of the same photo: "1.5" typed into the RAW panel's box, then ENTER.
  auto* box = window_.findChild<QLineEdit*>(QStringLiteral("edtRAWBright"));
  if (!box) return;
  const QString shown = box->text();  // "1.00", with the user's decimal separator
  // For a shown "1,00" the separator is ',' and the text becomes "1,50"; with a digit or no second
  // character, '.' is used.
  const QChar separator = shown.size() > 1 && !shown[1].isDigit() ? shown[1] : QLatin1Char('.');
  optionStart_ = Now();
  box->setText(QStringLiteral("1") + separator + QStringLiteral("50"));
  // setText does not emit editingFinished, so it is emitted here as ENTER would.
  emit box->editingFinished();
}

void TimingProbe::FolderChosen() {
  folderStart_ = Now();
  thumbsReported_ = 0;
}

void TimingProbe::Painted() {
  const qint64 now = Now();
  // awaitingPaint_ is set by a drag-time preview update, so lastFrame_ is the first paint after
  // that refresh.
  if (awaitingPaint_) {
    awaitingPaint_ = false;
    lastFrame_ = now;
  }
  if (!firstPaintReported_) {
    firstPaintReported_ = true;
    Report("first-paint", now - start_);
  }
  if (openStart_ && view_->HasImage()) {
    Report("open-to-fitted-preview", now - openStart_, opening_);
    openStart_ = 0;
  }
  // Requiring the clicked path keeps a paint of the previous photo from ending the click timing.
  if (selectStart_ && view_->HasImage() && opening_ == selectTarget_) {
    Report("select-to-fitted-preview", now - selectStart_, opening_);
    selectStart_ = 0;
  }
}

void TimingProbe::ClickNextThumbnail() {
  const int count = thumbs_->Count();
  if (count < 2) return;
  // With no selection (negative row) the click goes to row 1; from the last of 5 rows it wraps to
  // row 0.
  const int row = (std::max(0, strip_->SelectedRow()) + 1) % count;
  const QModelIndex index = thumbs_->index(row);
  // Scrolling first keeps the thumbnail's rectangle inside the viewport, where the synthetic click
  // lands.
  strip_->scrollTo(index);
  const QPoint at = strip_->visualRect(index).center();
  selectTarget_ = thumbs_->PathAt(row);
  selectStart_ = Now();
  QMouseEvent press(QEvent::MouseButtonPress, at, strip_->viewport()->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, strip_->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(strip_->viewport(), &press);
  QApplication::sendEvent(strip_->viewport(), &release);
}

void TimingProbe::EnableDragProbe(QSlider* slider) {
  dragMoves_ = qEnvironmentVariableIntValue("VANTREL_TIMING_DRAG");
  // Fewer than two moves or no slider leaves the drag untimed.
  if (dragMoves_ < 2 || !slider) return;
  session_ = &window_.Session();
  slider_ = slider;
  connect(session_, &EditSession::previewUpdated, this, [this] {
    if (!dragFirst_) return;
    ++refreshes_;
    lastRefresh_ = Now();
    awaitingPaint_ = true;
  });
  QTimer::singleShot(2500, this, [this] {
    slider_->setSliderDown(true);
    dragFirst_ = Now();
    DragStep();
  });
}

void TimingProbe::DragStep() {
  // Whether a preview is running while the next move comes in: the work is synchronous on this
  // thread, so a move can only arrive between two previews.
  running_ = session_->PreviewScheduler().InProgress() ? 1 : 0;
  // 1 when the move finds no preview running, 2 when one is in progress.
  maxRunning_ = std::max(maxRunning_, running_ + 1);
  ++dragDone_;
  // With range 0..100 and 10 moves the values are 10, 20, ... 100, so the last move reaches the
  // maximum.
  const int position = slider_->minimum() + (slider_->maximum() - slider_->minimum()) * dragDone_ / dragMoves_;
  slider_->setValue(position);
  if (dragDone_ < dragMoves_) {
    QTimer::singleShot(16, this, &TimingProbe::DragStep);
    return;
  }
  dragLast_ = Now();
  slider_->setSliderDown(false);
  QTimer::singleShot(5, this, &TimingProbe::DragSettled);
}

void TimingProbe::DragSettled() {
  ThrottledScheduler& s = session_->PreviewScheduler();
  // Keeps polling until nothing is pending, running or unpainted and a frame was painted at or
  // after the last move.
  if (s.Pending() || s.InProgress() || awaitingPaint_ || lastFrame_ < dragLast_ || session_->ImageIsLoadedAndUpdated() == false) {
    QTimer::singleShot(5, this, &TimingProbe::DragSettled);
    return;
  }
  // Still a tick armed: wait for it as well.
  s.Request(false);
  const bool armed = s.Pending();
  s.Cancel();
  // When the probe's request stayed pending, it is issued again and the wait goes on.
  if (armed) {
    s.Request(false);
    QTimer::singleShot(5, this, &TimingProbe::DragSettled);
    return;
  }
  // At least 1 ms avoids dividing by zero; for example 60 refreshes over 1500 ms give 40 per
  // second, and the + 0.5 rounds.
  const double seconds = std::max<qint64>(1, dragLast_ - dragFirst_) / 1000.0;
  Report("drag-refreshes-per-second", static_cast<qint64>(refreshes_ / seconds + 0.5), QString::number(refreshes_));
  Report("drag-last-move-to-frame", lastFrame_ - dragLast_);
  Report("drag-previews-at-once", maxRunning_);
  // -9999 when the chain has no tone slot, so the final check reports 0.
  const int shown = session_->Chain().Count() > kSlotTone
                        ? session_->Chain().Items(kSlotTone).BrightnessContrastExposure_Exposure
                        : -9999;
  // Reports 1 only if the chain's exposure equals the slider's last value and a refresh came at or
  // after the last move.
  Report("drag-last-value-shown", shown == slider_->value() && lastRefresh_ >= dragLast_ ? 1 : 0, QString::number(shown));
}

}  // namespace vantrel::app
