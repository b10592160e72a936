#include "app/export/export_marked.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QToolButton>
#include <algorithm>
#include <exception>
#include <memory>
#include <thread>

#include "app/adapters/core_adapters.h"
#include "app/browser/thumbnail_model.h"
#include "app/browser/thumbnail_strip.h"
#include "app/editing/edit_session.h"
#include "app/export/folder_format_dialog.h"
#include "app/i18n/translated_message.h"
#include "app/opening/photo_prefetch.h"
#include "app/shell/main_window.h"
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

QString FormatParamsFile(const MainWindow& window) {
  return QDir(window.Paths().appData).filePath(QStringLiteral("formatparams.dt"));
}

// "Processing Image %d of %d" with its two numbers.
constexpr const char* kCameraJpegQuestion =
    "%s of the marked photos come from a camera whose RAW data this build cannot develop. Write the "
    "camera's embedded JPEG for them?";

QString ProcessingText(int number, int total) {
  QString text = Tr("Processing Image %d of %d");
  text.replace(text.indexOf(QStringLiteral("%d")), 2, QString::number(number));
  text.replace(text.indexOf(QStringLiteral("%d")), 2, QString::number(total));
  return text;
}

}  // namespace

ExportMarkedPhotos::ExportMarkedPhotos(MainWindow& window, TFormFolderAndFormatSelection& dialog)
    : QObject(&window), window_(window), dialog_(dialog) {
  showDialog = [this] { return dialog_.exec() == QDialog::Accepted; };
  warning = [this](const QString& text) {
    TranslatedMessageDlg(&window_, text, MsgType::Warning, QMessageBox::Ok);
  };
  information = [this](const QString& text) {
    TranslatedMessageDlg(&window_, text, MsgType::Information, QMessageBox::Ok);
  };
  askOverwrite = [this](const QString& fileName) {
    QString text = Tr("File \"%s\" already exists. Rewrite?");
    text.replace(QStringLiteral("%s"), fileName);
    std::unique_ptr<QMessageBox> box(CreateTranslatedMessageBox(
        &window_, text, MsgType::Confirmation,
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
    return TranslatedMessageDlg(&window_, text, MsgType::Confirmation, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
  };
  connect(window_.Status(), &StatusLine::cancelRequested, this, [this] { SpeedButton62Click(); });
}

void ExportMarkedPhotos::WaitForView(int photoIndex) {
  // Pending messages are handled at least once, so a press of the cancel button that is
  // already queued counts before this photo even when the view was quick.
  const qint64 start = QDateTime::currentMSecsSinceEpoch();
  do {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (whileWaiting) whileWaiting(photoIndex);
    if (window_.Session().ImageIsLoadedAndUpdated() || exportCancelled_) break;
    QThread::msleep(2);
  } while (QDateTime::currentMSecsSinceEpoch() - start < waitLimitMs);
}

bool ExportMarkedPhotos::ViewsDecodedPhoto(const std::string& source, DecodedPhoto& decoded,
                                           bool viewMovesOn) const {
  EditSession& session = window_.Session();
  if (session.FileName().toStdString() != source || !session.ImageIsLoadedAndUpdated() ||
      session.IsRAW() || session.IOParams().FileType != kFileTypeJPEG || session.MD5Key().isEmpty())
    return false;
  // With the chain on, the view shows its result and the chain keeps the photo as read.
  TIEImageEffectsList& chain = session.Chain();
  const TIEBitmap* read = nullptr;
  if (chain.Enabled()) {
    if (chain.HasOriginalBitmap()) read = &chain.OriginalBitmap();
  } else {
    read = &window_.View()->Bitmap();
  }
  if (!read || read->Empty()) return false;
  if (viewMovesOn) {
    // The photo as read goes over instead of a copy: the next photo (or the blank view) replaces
    // the view's bitmap and resets the chain anyway, and an empty view paints as blank.
    decoded.bitmap = std::move(read == &window_.View()->Bitmap() ? window_.View()->Bitmap()
                                                                 : chain.OriginalBitmap());
  } else {
    decoded.bitmap = *read;
  }
  decoded.params.Assign(session.IOParams());
  decoded.keys = {session.MD5Key().toStdString(), session.ImageDataKey().toStdString()};
  return true;
}

void ExportMarkedPhotos::RunOffThread(const std::function<void()>& work, int photoIndex,
                                      const std::function<void()>& meanwhile) {
  // The window keeps answering while a photo is read, edited and written on a thread of its own.
  QEventLoop loop;
  std::exception_ptr error;
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      error = std::current_exception();
    }
    QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
  });
  if (meanwhile) meanwhile();
  if (whileWaiting) whileWaiting(photoIndex);
  loop.exec();
  worker.join();
  if (error) std::rethrow_exception(error);
}

void ExportMarkedPhotos::ActionExportAllToFolderExecute() {
  if (running_) return;
  ThumbnailModel* thumbs = window_.Thumbnails();
  std::vector<int> rows;
  for (int row = 0; row < thumbs->Count(); ++row)
    if (thumbs->IsMarked(row)) rows.push_back(row);
  if (rows.empty()) {
    warning(Tr("Please mark at least one photo"));
    return;
  }

  // The dialog, prepared for this export.
  const QString recent = window_.RecentSaveFolder();
  if (!recent.isEmpty() && QFileInfo(recent).isDir()) dialog_.SelectFolder(recent);
  dialog_.chSizeDontChange->setChecked(true);
  TIEImageEffectsList& chain = window_.Session().Chain();
  const TIEBitmap& reference =
      chain.Enabled() && chain.HasOriginalBitmap() ? chain.OriginalBitmap() : window_.View()->Bitmap();
  dialog_.SetReferenceSize(reference.Width(), reference.Height());
  dialog_.EdWidth->setText(QString::number(reference.Width()));
  dialog_.EdHeight->setText(QString::number(reference.Height()));
  dialog_.cmbSizeType->setCurrentIndex(0);
  dialog_.chSizeDontChangeClick();
  dialog_.btnLink->setChecked(false);
  dialog_.SetPreviewSource(&window_.View()->Bitmap());
  const QString paramsFile = FormatParamsFile(window_);
  if (QFileInfo::exists(paramsFile)) dialog_.Params().LoadFromFile(paramsFile.toStdString());

  // While the user chooses, the memory the export's photos will need is made ready: in a folder
  // from one camera the photos read ahead, the one shown and the one written are of this size;
  // the photo on the screen brings its own, and the next one is usually read already. It stops
  // when the dialog closes: the export's own first touches then take over where it got to.
  const size_t photoBytes = static_cast<size_t>(reference.Width()) * reference.Height() * 3;
  const size_t readAhead = ReadAheadFor(photoBytes);
  const auto stopWarming = WarmPixelMemoryInBackground(photoBytes, static_cast<int>(readAhead));
  const bool confirmed = showDialog();
  stopWarming->store(true);
  dialog_.SetPreviewSource(nullptr);
  window_.Session().IOParams().SetEnableAdjustOrientation(true);
  if (!confirmed || dialog_.Tag() != 1) return;

  const QString treeFolder = dialog_.TreeFolder();
  const QString folder = QFileInfo(treeFolder).isDir() ? treeFolder : dialog_.DestinationText();
  window_.SetRecentSaveFolder(folder);
  window_.SetRecentExtension(dialog_.SelectedExtension());  // ".jpg": with its point
  QDir().mkpath(window_.Paths().appData);
  dialog_.Params().SaveToFile(paramsFile.toStdString());
  window_.SaveSettingsInRegistry();

  // What every photo is written with, taken now on the window's thread.
  PhotoExportSettings settings;
  settings.store = EditStore(window_.Paths().EditStoreFolder().toStdString());
  settings.outputParams = dialog_.Params();
  settings.loadParams = window_.Session().IOParams();
  if (!dialog_.chSizeDontChange->isChecked()) {
    const bool percent = dialog_.cmbSizeType->currentIndex() == 1;
    settings.size = {percent ? ExportSizeMode::Percent : ExportSizeMode::Pixels,
                     dialog_.EdWidth->text().trimmed().toInt(), dialog_.EdHeight->text().trimmed().toInt()};
  }
  // A RAW photo of a camera this build cannot develop would go out as the camera's small JPEG:
  // only when the user says so, asked once before the first photo.
  int cameraJpegs = 0;
  for (int row : rows) cameraJpegs += CameraJpegOnly(thumbs->PathAt(row).toStdString()) ? 1 : 0;
  settings.allowCameraJpeg = cameraJpegs > 0 && askCameraJpeg && askCameraJpeg(cameraJpegs);

  ExportRequest request;
  for (int row : rows) request.sources.push_back(thumbs->PathAt(row).toStdString());
  request.folder = folder.toStdString();
  request.extension = window_.RecentExtension().toStdString();
  request.keepBoth = dialog_.KeepBoth();
  request.jobs = 1;

  window_.Session().SaveNonDestructiveEdits();
  // The photo on the screen, when it is marked, is not read again for its turn: the read-ahead
  // keeps its pixels while the view is blanked.
  DecodedPhoto onScreen;
  const std::string onScreenPath = window_.Session().FileName().toStdString();
  const bool keepOnScreen = std::find(request.sources.begin(), request.sources.end(),
                                      onScreenPath) != request.sources.end() &&
                            ViewsDecodedPhoto(onScreenPath, onScreen, true);
  window_.Strip()->selectionModel()->clear();
  window_.Session().Forget();  // the main view blank until the first photo is shown
  window_.Strip()->viewport()->update();

  exportCancelled_ = false;
  running_ = true;
  StatusLine* status = window_.Status();
  status->BeginProgress(static_cast<int>(rows.size()));
  QApplication::setOverrideCursor(Qt::BusyCursor);

  window_.SetPrefetchOrder([&rows, readAhead](int row) {
    std::vector<int> next;
    for (auto at = std::find(rows.begin(), rows.end(), row);
         at != rows.end() && next.size() < readAhead;)
      if (++at != rows.end()) next.push_back(*at);
    return next;
  });
  struct OrderGuard {
    MainWindow& window;
    ~OrderGuard() { window.SetPrefetchOrder(nullptr); }
  } orderGuard{window_};
  // The first marked photos are read from now on, while the first is being opened.
  if (keepOnScreen)
    window_.Prefetch().Hold(onScreenPath, std::move(onScreen.bitmap), onScreen.params,
                            onScreen.keys);
  window_.Prefetch().Request(
      {request.sources.begin(),
       request.sources.begin() + std::min(request.sources.size(), readAhead)},
      window_.Session().IOParams());

  ExportCallbacks callbacks;
  int currentIndex = 0, currentDone = 0;
  // The photo after the one being written is opened in the view while the writing runs on its
  // thread (the decode of one beside the edits, resize and encode of the other).
  int shownAhead = -1;
  callbacks.onPhotoStart = [&](int index, int done, int total) {
    currentIndex = index;
    currentDone = done;
    window_.Status()->ShowText(ProcessingText(done + 1, total));
    window_.Status()->ClearMarked();
    if (shownAhead != index) {
      window_.Session().SetImageIsLoadedAndUpdated(false);
      window_.Strip()->SelectRow(rows[static_cast<size_t>(index)]);
    }
    shownAhead = -1;
    WaitForView(index);
    // Showing the photo wrote its own description into the status line; the export's progress
    // stays there while the photo is written.
    window_.Status()->ShowText(ProcessingText(done + 1, total));
  };
  callbacks.cancelRequested = [this] { return exportCancelled_; };
  callbacks.askOverwrite = [&](const std::string& name) {
    // The question is modal; the busy cursor would hide that it waits for an answer.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    const OverwriteAnswer answer = askOverwrite(QString::fromStdString(name));
    QApplication::restoreOverrideCursor();
    return answer;
  };
  // Photos that failed and photos written from damaged files, each named with the reason.
  QStringList failures;
  callbacks.onPhotoDone = [&](const PhotoOutcome& outcome, int done, int) {
    const QString reason = outcome.status == PhotoStatus::Failed ? QString::fromStdString(outcome.message)
                           : outcome.status == PhotoStatus::Written ? QString::fromStdString(outcome.warning)
                                                                    : QString();
    if (!reason.isEmpty())
      failures << QFileInfo(QString::fromStdString(outcome.source)).fileName() + QStringLiteral(": ") + Tr(reason);
    status->SetProgress(done);
  };
  // The writer claims its name as the command line's does: a name another program takes while
  // the photo is written is never replaced without the user's yes.
  const ExportSummary summary = RunExport(request, callbacks, PhotoWriter([&](const PhotoJob& job) {
    PhotoWritten written;
    DecodedPhoto decoded;
    const int next = currentIndex + 1;
    const bool showsNext = next < static_cast<int>(rows.size()) && !exportCancelled_;
    const bool haveDecoded = ViewsDecodedPhoto(job.source, decoded, showsNext);
    const auto showNext = [&] {
      if (!showsNext) return;
      window_.Session().SetImageIsLoadedAndUpdated(false);
      window_.Strip()->SelectRow(rows[static_cast<size_t>(next)]);
      shownAhead = next;
      window_.Status()->ShowText(ProcessingText(currentDone + 1, static_cast<int>(rows.size())));
    };
    RunOffThread([&] { written = ExportPhoto(job, settings, haveDecoded ? &decoded : nullptr); },
                 currentIndex, showNext);
    return written;
  }));

  running_ = false;
  status->WithdrawCancel();
  QApplication::restoreOverrideCursor();
  if (summary.cancelled) {
    status->EndProgress();
    warning(Tr("Cancelled!"));
    window_.Status()->ShowText(Tr("Cancelled!"));
    return;
  }
  status->CompleteProgress();
  if (!failures.isEmpty()) {
    // A photo that could not be read or written is named with the reason; the others are written.
    warning(failures.join(QLatin1Char('\n')));
  }
  information(Tr("Operation ended successfully"));
  // Photos written from damaged files (read as far as they go) are counted in the status line
  // as the command line counts them: "... 3 written (1 damaged), 0 skipped, 0 failed".
  QString ended = Tr("Operation ended successfully");
  if (summary.damaged > 0) ended += QStringLiteral("; ") + QString::fromStdString(ExportSummaryText(summary));
  status->ShowText(ended);
  status->EndProgress();
}

}  // namespace vantrel::app
