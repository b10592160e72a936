#include "app/export/export_marked.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <algorithm>
#include <memory>

#include "app/adapters/core_adapters.h"
#include "app/browser/thumbnail_model.h"
#include "app/browser/thumbnail_strip.h"
#include "app/editing/edit_session.h"
#include "app/export/export_job.h"
#include "app/export/folder_format_dialog.h"
#include "app/i18n/translated_message.h"
#include "app/opening/photo_prefetch.h"
#include "app/shell/status_line.h"
#include "app/view/image_view.h"
#include "core/export/export_photo.h"
#include "core/image/pixel_memory.h"

namespace vantrel::app {
namespace {

// While one photo is written and the next is shown, up to four marked photos after the one shown
// are read ahead: the first of them is mostly read by then, so two decodes keep running at once
// as the command line's two jobs run them. Photos of many megapixels get fewer, so that what is
// read ahead stays within about 600 MB (two for 100 MP photos, never fewer).
size_t ReadAheadFor(size_t photoBytes) {
  constexpr size_t kBudget = size_t{600} << 20;
  return std::clamp<size_t>(photoBytes > 0 ? kBudget / photoBytes : 4, 2, 4);
}

QString FormatParamsFile(const QString& appData) { return QDir(appData).filePath(QStringLiteral("formatparams.dt")); }

constexpr const char* kCameraJpegQuestion =
    "%s of the marked photos come from a camera whose RAW data this build cannot develop. Write the "
    "camera's embedded JPEG for them?";

// "Processing Image %d of %d" with its two numbers.
QString ProcessingText(int number, int total) {
  QString text = Tr("Processing Image %d of %d");
  text.replace(text.indexOf(QStringLiteral("%d")), 2, QString::number(number));
  text.replace(text.indexOf(QStringLiteral("%d")), 2, QString::number(total));
  return text;
}

}  // namespace

// The state of the export in progress, on the window's thread.
struct ExportMarkedPhotos::Run {
  std::vector<int> rows;             // the marked rows, in the strip's order
  std::vector<std::string> sources;  // their files
  int total = 0;
  int done = 0;            // photos handled before the current one
  int waitingFor = -1;     // the photo the view is to show before the job goes on
  int shownAhead = -1;     // the photo opened in the view while the one before was written
  QStringList failures;    // photos that failed and photos written from damaged files
};

ExportMarkedPhotos::ExportMarkedPhotos(ExportWindowParts parts, TFormFolderAndFormatSelection& dialog,
                                       QObject* parent)
    : QObject(parent), window_(std::move(parts)), dialog_(dialog) {
  chooseExport = [this](const ExportDialogStart& start) { return dialog_.Choose(start); };
  warning = [this](const QString& text) {
    TranslatedMessageDlg(window_.window, text, MsgType::Warning, QMessageBox::Ok);
  };
  information = [this](const QString& text) {
    TranslatedMessageDlg(window_.window, text, MsgType::Information, QMessageBox::Ok);
  };
  askOverwrite = [this](const QString& fileName) {
    QString text = Tr("File \"%s\" already exists. Rewrite?");
    text.replace(QStringLiteral("%s"), fileName);
    std::unique_ptr<QMessageBox> box(CreateTranslatedMessageBox(
        window_.window, text, MsgType::Confirmation,
        QMessageBox::Yes | QMessageBox::No | QMessageBox::NoToAll | QMessageBox::YesToAll));
    if (QAbstractButton* all = box->button(QMessageBox::YesToAll)) all->setText(Tr("Yes to All"));
    // Closing the question without a choice counts as No.
    box->setEscapeButton(box->button(QMessageBox::No));
    switch (box->exec()) {
      case QMessageBox::Yes: return OverwriteAnswer::Yes;
      case QMessageBox::NoToAll: return OverwriteAnswer::NoToAll;
      case QMessageBox::YesToAll: return OverwriteAnswer::YesToAll;
      default: return OverwriteAnswer::No;
    }
  };
  askCameraJpeg = [this](int count) {
    QString text = Tr(kCameraJpegQuestion);
    text.replace(QStringLiteral("%s"), QString::number(count));
    return TranslatedMessageDlg(window_.window, text, MsgType::Confirmation, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
  };
  connect(window_.status, &StatusLine::cancelRequested, this, &ExportMarkedPhotos::Cancel);
  // The view is ready when the photo is loaded and updated: a RAW photo when its development
  // arrives (or fails), any other at once or with its next preview.
  EditSession& session = *window_.session;
  connect(&session, &EditSession::previewUpdated, this, &ExportMarkedPhotos::CheckView);
  connect(&session, &EditSession::rawDeveloped, this, &ExportMarkedPhotos::CheckView);
  connect(&session, &EditSession::workFailed, this, &ExportMarkedPhotos::CheckView);
  viewWait_.setSingleShot(true);
  connect(&viewWait_, &QTimer::timeout, this, &ExportMarkedPhotos::CheckView);
  // The program ends while an export runs: the photos being written are finished, no new one
  // starts, and nothing waits for the window any more.
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { job_.reset(); });
}

ExportMarkedPhotos::~ExportMarkedPhotos() { job_.reset(); }

void ExportMarkedPhotos::Cancel() {
  if (job_) job_->Cancel();
}

bool ExportMarkedPhotos::ViewsDecodedPhoto(const std::string& source, DecodedPhoto& decoded,
                                           bool viewMovesOn) const {
  EditSession& session = *window_.session;
  if (session.FileName().toStdString() != source || !session.ImageIsLoadedAndUpdated() ||
      session.IsRAW() || session.IOParams().FileType != kFileTypeJPEG || session.MD5Key().isEmpty())
    return false;
  // With the chain on, the view shows its result and the chain keeps the photo as read.
  TIEImageEffectsList& chain = session.Chain();
  const TIEBitmap* read = nullptr;
  if (chain.Enabled()) {
    if (chain.HasOriginalBitmap()) read = &chain.OriginalBitmap();
  } else {
    read = &window_.view->Bitmap();
  }
  if (!read || read->Empty()) return false;
  if (viewMovesOn) {
    // The photo as read goes over instead of a copy: the next photo (or the blank view) replaces
    // the view's bitmap and resets the chain anyway, and an empty view paints as blank.
    decoded.bitmap = std::move(read == &window_.view->Bitmap() ? window_.view->Bitmap()
                                                                 : chain.OriginalBitmap());
  } else {
    decoded.bitmap = *read;
  }
  decoded.params.Assign(session.IOParams());
  decoded.keys = {session.MD5Key().toStdString(), session.ImageDataKey().toStdString()};
  return true;
}

void ExportMarkedPhotos::ActionExportAllToFolderExecute() {
  if (job_) return;
  ThumbnailModel* thumbs = window_.thumbs;
  auto run = std::make_unique<Run>();
  for (int row = 0; row < thumbs->Count(); ++row)
    if (thumbs->IsMarked(row)) run->rows.push_back(row);
  if (run->rows.empty()) {
    warning(Tr("Please mark at least one photo"));
    emit finished();
    return;
  }
  for (int row : run->rows) run->sources.push_back(thumbs->PathAt(row).toStdString());
  run->total = static_cast<int>(run->rows.size());

  // What the dialog starts from.
  ExportDialogStart start;
  start.folder = window_.recentFolder ? window_.recentFolder() : QString();
  TIEImageEffectsList& chain = window_.session->Chain();
  const TIEBitmap& reference =
      chain.Enabled() && chain.HasOriginalBitmap() ? chain.OriginalBitmap() : window_.view->Bitmap();
  start.referenceWidth = reference.Width();
  start.referenceHeight = reference.Height();
  const QString paramsFile = FormatParamsFile(window_.appData);
  if (QFileInfo::exists(paramsFile)) {
    start.params.emplace();
    start.params->LoadFromFile(paramsFile.toStdString());
  }
  start.preview = &window_.view->Bitmap();

  // While the user chooses, the memory the export's photos will need is made ready: in a folder
  // from one camera the photos read ahead, the one shown and the one written are of this size;
  // the photo on the screen brings its own, and the next one is usually read already. It stops
  // when the dialog closes: the export's own first touches then take over where it got to.
  const size_t photoBytes = static_cast<size_t>(reference.Width()) * reference.Height() * 3;
  const size_t readAhead = ReadAheadFor(photoBytes);
  const auto stopWarming = WarmPixelMemoryInBackground(photoBytes, static_cast<int>(readAhead));
  const std::optional<ExportChoice> choice = chooseExport(start);
  stopWarming->store(true);
  window_.session->IOParams().SetEnableAdjustOrientation(true);
  if (!choice) {
    emit finished();
    return;
  }

  QDir().mkpath(window_.appData);
  choice->params.SaveToFile(paramsFile.toStdString());
  if (window_.remember) window_.remember(choice->folder, choice->extension);  // ".jpg": with its point

  // What every photo is written with, taken now on the window's thread.
  PhotoExportSettings settings;
  settings.store = EditStore(window_.editStore.toStdString());
  settings.outputParams = choice->params;
  settings.loadParams = window_.session->IOParams();
  settings.size = choice->size;
  // A RAW photo of a camera this build cannot develop would go out as the camera's small JPEG:
  // only when the user says so, asked once before the first photo.
  int cameraJpegs = 0;
  for (const std::string& source : run->sources) cameraJpegs += CameraJpegOnly(source) ? 1 : 0;
  settings.allowCameraJpeg = cameraJpegs > 0 && askCameraJpeg && askCameraJpeg(cameraJpegs);

  ExportRequest request;
  request.sources = run->sources;
  request.folder = choice->folder.toStdString();
  request.extension = choice->extension.toStdString();
  request.keepBoth = choice->keepBoth;
  request.jobs = 1;

  window_.session->SaveNonDestructiveEdits();
  // The photo on the screen, when it is marked, is not read again for its turn: the read-ahead
  // keeps its pixels while the view is blanked.
  DecodedPhoto onScreen;
  const std::string onScreenPath = window_.session->FileName().toStdString();
  const bool keepOnScreen =
      std::find(run->sources.begin(), run->sources.end(), onScreenPath) != run->sources.end() &&
      ViewsDecodedPhoto(onScreenPath, onScreen, true);
  window_.strip->selectionModel()->clear();
  window_.session->Forget();  // the main view blank until the first photo is shown
  window_.strip->viewport()->update();

  window_.status->BeginProgress(run->total);
  QApplication::setOverrideCursor(Qt::BusyCursor);

  window_.setReadAheadOrder([rows = run->rows, readAhead](int row) {
    std::vector<int> next;
    for (auto at = std::find(rows.begin(), rows.end(), row); at != rows.end() && next.size() < readAhead;)
      if (++at != rows.end()) next.push_back(*at);
    return next;
  });
  // The first marked photos are read from now on, while the first is being opened.
  PhotoPrefetch& cache = *window_.cache;
  if (keepOnScreen) cache.Hold(onScreenPath, std::move(onScreen.bitmap), onScreen.params, onScreen.keys);
  cache.Request({run->sources.begin(), run->sources.begin() + static_cast<long>(std::min(run->sources.size(), readAhead))},
                window_.session->IOParams());

  run_ = std::move(run);
  job_ = std::make_unique<ExportJob>(std::move(request), std::move(settings));
  // The writer takes the pixels the view left in the cache for it.
  job_->takeDecoded = [&cache](const std::string& source, DecodedPhoto& decoded) {
    return cache.TakeHandedOver(source, decoded);
  };
  connect(job_.get(), &ExportJob::photoStarted, this, &ExportMarkedPhotos::OnPhotoStarted);
  connect(job_.get(), &ExportJob::photoWanted, this, &ExportMarkedPhotos::OnPhotoWanted);
  connect(job_.get(), &ExportJob::question, this, &ExportMarkedPhotos::OnQuestion);
  connect(job_.get(), &ExportJob::photoDone, this, &ExportMarkedPhotos::OnPhotoDone);
  connect(job_.get(), &ExportJob::finished, this, &ExportMarkedPhotos::OnFinished);
  job_->Start();
}

void ExportMarkedPhotos::OnPhotoStarted(int index, int done, int total) {
  if (!run_) return;
  run_->done = done;
  window_.status->ShowText(ProcessingText(done + 1, total));
  window_.status->ClearMarked();
  if (run_->shownAhead != index) ShowNext(index);
  run_->shownAhead = -1;
  run_->waitingFor = index;
  viewWait_.start(waitLimitMs);
  if (whileWaiting) whileWaiting(index);
  // Queued: a press of the cancel button already waiting counts before this photo even when the
  // view was quick.
  QTimer::singleShot(0, this, &ExportMarkedPhotos::CheckView);
}

void ExportMarkedPhotos::ShowNext(int index) {
  window_.session->SetImageIsLoadedAndUpdated(false);
  window_.strip->SelectRow(run_->rows[static_cast<size_t>(index)]);
}

void ExportMarkedPhotos::CheckView() {
  if (!run_ || run_->waitingFor < 0 || !job_) return;
  const EditSession& session = *window_.session;
  const std::string& path = run_->sources[static_cast<size_t>(run_->waitingFor)];
  // A photo that failed to open is never shown: its writer reads it and reports why.
  const bool ready = session.ImageIsLoadedAndUpdated() || session.FileName().toStdString() != path ||
                     job_->CancelRequested() || !viewWait_.isActive();
  if (!ready) return;
  viewWait_.stop();
  run_->waitingFor = -1;
  // Showing the photo wrote its own description into the status line; the export's progress
  // stays there while the photo is written.
  window_.status->ShowText(ProcessingText(run_->done + 1, run_->total));
  job_->Continue();
}

void ExportMarkedPhotos::OnPhotoWanted(int index) {
  if (!run_ || !job_) return;
  const int next = index + 1;
  const bool showsNext = next < run_->total && !job_->CancelRequested();
  DecodedPhoto decoded;
  const std::string& source = run_->sources[static_cast<size_t>(index)];
  if (ViewsDecodedPhoto(source, decoded, showsNext)) window_.cache->HandOver(source, std::move(decoded));
  // The writer starts now; the next photo opens in the view meanwhile (the decode of one beside
  // the edits, resize and encode of the other).
  job_->Continue();
  if (showsNext) {
    ShowNext(next);
    run_->shownAhead = next;
    window_.status->ShowText(ProcessingText(run_->done + 1, run_->total));
  }
  if (whileWaiting) whileWaiting(index);
}

void ExportMarkedPhotos::OnQuestion(const QString& fileName) {
  if (!job_) return;
  // The question is modal; the busy cursor would hide that it waits for an answer.
  QApplication::setOverrideCursor(Qt::ArrowCursor);
  const OverwriteAnswer answer = askOverwrite ? askOverwrite(fileName) : OverwriteAnswer::No;
  QApplication::restoreOverrideCursor();
  if (job_) job_->Answer(answer);
}

void ExportMarkedPhotos::OnPhotoDone(const PhotoOutcome& outcome, int done, int) {
  if (!run_) return;
  const QString reason = outcome.status == PhotoStatus::Failed    ? QString::fromStdString(outcome.message)
                         : outcome.status == PhotoStatus::Written ? QString::fromStdString(outcome.warning)
                                                                  : QString();
  if (!reason.isEmpty())
    run_->failures << QFileInfo(QString::fromStdString(outcome.source)).fileName() + QStringLiteral(": ") + Tr(reason);
  window_.status->SetProgress(done);
}

void ExportMarkedPhotos::OnFinished(const ExportSummary& summary, const QString& error) {
  // The job emitted this from its own posted call: it goes once that call has returned.
  job_.release()->deleteLater();
  const std::unique_ptr<Run> run = std::move(run_);
  viewWait_.stop();
  window_.setReadAheadOrder(nullptr);
  window_.cache->ForgetHandedOver();
  StatusLine* status = window_.status;
  status->WithdrawCancel();
  QApplication::restoreOverrideCursor();
  if (!error.isEmpty()) {
    // The export as a whole failed (not one photo): its message, and no success.
    status->EndProgress();
    ShowError(window_.window, error);
    emit finished();
    return;
  }
  if (summary.cancelled) {
    status->EndProgress();
    warning(Tr("Cancelled!"));
    window_.status->ShowText(Tr("Cancelled!"));
    emit finished();
    return;
  }
  status->CompleteProgress();
  // A photo that could not be read or written is named with the reason; the others are written.
  if (!run->failures.isEmpty()) warning(run->failures.join(QLatin1Char('\n')));
  information(Tr("Operation ended successfully"));
  // Photos written from damaged files (read as far as they go) are counted in the status line
  // as the command line counts them: "... 3 written (1 damaged), 0 skipped, 0 failed".
  QString ended = Tr("Operation ended successfully");
  if (summary.damaged > 0) ended += QStringLiteral("; ") + QString::fromStdString(ExportSummaryText(summary));
  status->ShowText(ended);
  status->EndProgress();
  emit finished();
}

}  // namespace vantrel::app
