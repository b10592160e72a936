#include "app/editing/edit_session.h"

#include <utility>

#include "app/view/image_view.h"
#include "core/i18n/translation.h"
#include "core/io/image_io.h"
#include "core/store/edit_store.h"
#include "core/store/md5.h"
#include "core/store/photo_edits.h"
#include "core/util/binary_stream.h"
#include "core/util/error.h"

namespace vantrel::app {

EditSession::EditSession(ImageView* view, QString editStoreFolder, QObject* parent)
    : QObject(parent), view_(view), storeFolder_(std::move(editStoreFolder)) {
  // The chain produces the pixels of the view's bitmap and tells the view when they change; the
  // view's tag asks for the reduced fast preview of large photos.
  chain_ = std::make_unique<TIEImageEffectsList>(&view_->Bitmap());
  chain_->SetView({kFastPreviewMarker, [this] { view_->ImageChanged(); }, {}});
  view_->SetUpdateHook([this] {
    if (chain_->Enabled()) chain_->Update(false);
  });
  ioParams_.SetEnableAdjustOrientation(true);

  clock_.start();
  auto clock = [this] { return static_cast<int64_t>(clock_.elapsed()); };
  timerUpdate_.setInterval(1);
  timerRAWReload_.setInterval(1);
  previewTimer_ = std::make_unique<SchedulerTimer>(&timerUpdate_);
  rawTimer_ = std::make_unique<SchedulerTimer>(&timerRAWReload_);
  development_ = std::make_unique<RawDevelopment>([this](RawDevelopment::Result& r) { ApplyDeveloped(r); });
  previewScheduler_ = std::make_unique<ThrottledScheduler>(kPreviewMinMs, kPreviewMaxMs, *previewTimer_, clock, [this] {
    view_->Update();
    // A refresh of the embedded preview while the development runs is not the final picture.
    imageIsLoadedAndUpdated_ = !development_->Busy();
    emit previewUpdated();
  });
  // The tick only starts the development; the photo is "loaded and updated" when it arrives.
  rawScheduler_ = std::make_unique<ThrottledScheduler>(kRawMinMs, kRawMaxMs, *rawTimer_, clock, [this] { ReloadRAW(); });
  autosave_.setSingleShot(true);
  autosave_.setInterval(kAutosaveMs);
  connect(&autosave_, &QTimer::timeout, this, &EditSession::Autosave);
  connect(&timerUpdate_, &QTimer::timeout, this, [this] { RunTick(*previewScheduler_); });
  connect(&timerRAWReload_, &QTimer::timeout, this, [this] { RunTick(*rawScheduler_); });
}

EditSession::~EditSession() {
  timerUpdate_.stop();
  timerRAWReload_.stop();
  view_->SetUpdateHook({});
}

void EditSession::RunTick(ThrottledScheduler& scheduler) {
  try {
    scheduler.Tick();
  } catch (const std::exception& e) {
    emit workFailed(QString::fromUtf8(e.what()));
  }
}

bool EditSession::AnyEffectEnabled() const {
  return view_->HasImage() && vantrel::AnyEffectEnabled(chain_.get());
}

void EditSession::ResetRAWParams() { vantrel::ResetRAWParams(ioParams_); }

void EditSession::RequestPreviewUpdate(bool immediate) {
  previewScheduler_->Request(immediate);
  NoteChange();
}

void EditSession::RequestRAWReload(bool immediate) {
  rawScheduler_->Request(immediate);
  NoteChange();
}

void EditSession::NoteChange() {
  // Not restarted by later changes: a long drag is stored while it goes on, not only after it.
  if (!fileName_.isEmpty() && !autosave_.isActive()) autosave_.start();
}

void EditSession::Autosave() {
  if (ShowingOriginal()) {
    // The chain's flags are switched off for the moment; the edits are stored once they are back.
    autosave_.start();
    return;
  }
  if (!EditsUnsaved()) return;
  try {
    SaveNonDestructiveEdits();
  } catch (const std::exception& e) {
    if (!autosaveFailureTold_) {
      autosaveFailureTold_ = true;
      emit workFailed(QString::fromUtf8(e.what()));
    }
  }
}

void EditSession::CancelSchedulers() {
  previewScheduler_->Cancel();
  rawScheduler_->Cancel();
}

void EditSession::DevelopAhead(const QString& path, std::shared_ptr<const MappedFile> file) {
  TIOParams params(ioParams_);
  vantrel::ResetRAWParams(params);
  development_->Develop(path, params, std::move(file));
}

void EditSession::BeginPhoto(const QString& path, const PhotoKeys* knownKeys,
                             std::shared_ptr<const MappedFile> file) {
  heldEnabled_.clear();
  autosave_.stop();
  autosaveFailureTold_ = false;
  development_->CancelOtherThan(path);
  // A new image resets the chain: records gone, original bitmap freed, chain off.
  chain_->IE_Reset(true);
  rawSettingsChanged_ = false;
  fileName_ = path;
  // One read for both keys: the MD5 names the store's files, the image-data key lets edits
  // follow the photo through a rewrite of its metadata elsewhere. It is the read the pixels came
  // from, so a file replaced under its name meanwhile cannot get another photo's edits.
  const PhotoKeys keys = knownKeys ? *knownKeys
                         : file    ? ComputePhotoKeys(file->Bytes())
                                   : ComputePhotoKeys(path.toStdString());
  md5Key_ = QString::fromStdString(keys.md5);
  imageDataKey_ = keys.imageData;
  isRaw_ = IsRawFile(path.toStdString());
  rawFile_ = isRaw_ ? std::move(file) : nullptr;
  // RAW options back to their reset values, then the photo's own from KEY.nder; the chain from
  // KEY.ndeg (or from the files the image-data index leads to), or switched off.
  const EditStore store(storeFolder_.toStdString());
  if (!editStoreProblemTold_) {
    editStoreProblem_ = QString::fromStdString(store.FolderProblem());
    editStoreProblemTold_ = !editStoreProblem_.isEmpty();
  }
  LoadNonDestructiveEdits(store, keys, isRaw_, ioParams_, *chain_);
  MarkEditsSaved();
}

QString EditSession::TakeEditStoreProblem() { return std::exchange(editStoreProblem_, QString()); }

void EditSession::Forget() {
  heldEnabled_.clear();
  autosave_.stop();
  CancelSchedulers();
  development_->Cancel();
  cameraUnsupported_ = false;
  chain_->IE_Reset(true);
  view_->ClearImage();
  md5Key_.clear();
  imageDataKey_.clear();
  isRaw_ = false;
  rawFile_.reset();
  rawSettingsChanged_ = false;
  fileName_.clear();
  savedChain_.clear();
}

void EditSession::MarkEditsSaved() {
  savedChain_ = ChainSnapshot();
}

bool EditSession::EditsUnsaved() const {
  return rawSettingsChanged_ || ChainSnapshot() != savedChain_;
}

void EditSession::SaveNonDestructiveEdits() {
  ShowOriginal(false);
  autosave_.stop();
  if (!EditsUnsaved()) return;
  const EditStore store(storeFolder_.toStdString());
  const SaveEditsResult result = vantrel::SaveNonDestructiveEdits(
      store, md5Key_.toStdString(), view_->HasImage(), chain_.get(), isRaw_, rawSettingsChanged_, ioParams_,
      imageDataKey_);
  if (result.clearRawSettingsChanged) rawSettingsChanged_ = false;
  MarkEditsSaved();
  if (result.chainWritten || result.chainDeleted) emit storedEditsChanged(fileName_);
}

void EditSession::ReloadRAW() {
  // Only a camera RAW photo is developed: the panel's "Set Defaults" may ask for a development
  // while another photo is open, and LibRaw would only fail on it with an error box.
  if (fileName_.isEmpty() || !isRaw_ || cameraUnsupported_) return;
  imageIsLoadedAndUpdated_ = false;
  development_->Develop(fileName_, ioParams_, rawFile_);
}

void EditSession::ApplyDeveloped(RawDevelopment::Result& developed) {
  if (developed.path != fileName_) return;
  if (!developed.error.isEmpty()) {
    // The picture shown stays; the photo counts as loaded so that the export does not wait.
    imageIsLoadedAndUpdated_ = true;
    emit workFailed(
        CameraRawEngine() == RawEngine::WIC
            ? QString::fromStdString(Translate("This image could not be loaded via WIC. Use the "
                                               "LibRaw option for wider Camera support."))
            : QString::fromStdString(Translate("This image could not be loaded.")));
    return;
  }
  // The chain as it is now (edits made during the development included) goes over to the
  // developed picture through its stream form.
  const std::vector<uint8_t> saved = ChainSnapshot();
  // A crop frame being drawn goes over to the developed picture, at the same place in it.
  const QRect frame = view_->Selection();
  const QSize framedOn(view_->Bitmap().Width(), view_->Bitmap().Height());
  view_->SetBitmap(std::move(developed.bitmap));
  chain_->IE_Reset(true);
  // What the development says about the picture; the RAW options stay the session's own (a
  // change made since is on its way through the RAW scheduler).
  ioParams_.Width = developed.params.Width;
  ioParams_.Height = developed.params.Height;
  ioParams_.OriginalWidth = developed.params.OriginalWidth;
  ioParams_.OriginalHeight = developed.params.OriginalHeight;
  ioParams_.BitsPerSample = developed.params.BitsPerSample;
  ioParams_.SamplesPerPixel = developed.params.SamplesPerPixel;
  try {
    if (!saved.empty()) {
      RestoreChain(saved);
      emit chainReloaded();
      chain_->Update(true);
    }
  } catch (const std::exception& e) {
    emit workFailed(QString::fromUtf8(e.what()));
  }
  view_->ImageChanged();
  if (!frame.isEmpty() && !framedOn.isEmpty()) {
    const double sx = static_cast<double>(view_->Bitmap().Width()) / framedOn.width();
    const double sy = static_cast<double>(view_->Bitmap().Height()) / framedOn.height();
    view_->SetSelection(QRect(QPoint(qRound(frame.left() * sx), qRound(frame.top() * sy)),
                              QPoint(qRound((frame.right() + 1) * sx) - 1, qRound((frame.bottom() + 1) * sy) - 1)));
  }
  imageIsLoadedAndUpdated_ = true;
  emit rawDeveloped();
}

std::vector<uint8_t> EditSession::ChainSnapshot() const {
  if (ShowingOriginal()) {
    // The edits as they are, not the moment's switched-off view of them.
    auto* self = const_cast<EditSession*>(this);
    std::vector<char> held = heldEnabled_;
    for (int i = 0; i < chain_->Count() && i < static_cast<int>(held.size()); ++i)
      self->chain_->Items(i).Enabled = held[static_cast<size_t>(i)] != 0;
    BinaryWriter writer;
    chain_->SaveToStream(writer);
    for (int i = 0; i < chain_->Count(); ++i) self->chain_->Items(i).Enabled = false;
    return writer.TakeData();
  }
  if (!chain_->Enabled()) return {};
  BinaryWriter writer;
  chain_->SaveToStream(writer);
  return writer.TakeData();
}

void EditSession::RestoreChain(const std::vector<uint8_t>& snapshot) {
  heldEnabled_.clear();
  if (snapshot.empty()) {
    if (chain_->Enabled()) chain_->SetEnabled(false);
    return;
  }
  if (!chain_->Enabled()) chain_->SetEnabled(true);
  BinaryReader reader(snapshot);
  chain_->LoadFromStream(reader, false);
}

// ---- before/after -----------------------------------------------------------------------------

void EditSession::ShowOriginal(bool on) {
  if (on == ShowingOriginal() || !view_->HasImage() || !chain_->Enabled()) return;
  if (on) {
    for (int i = 0; i < chain_->Count(); ++i) {
      heldEnabled_.push_back(chain_->Items(i).Enabled ? 1 : 0);
      chain_->Items(i).Enabled = false;
    }
    if (heldEnabled_.empty()) return;
  } else {
    for (int i = 0; i < chain_->Count() && i < static_cast<int>(heldEnabled_.size()); ++i)
      chain_->Items(i).Enabled = heldEnabled_[static_cast<size_t>(i)] != 0;
    heldEnabled_.clear();
  }
  RequestPreviewUpdate(true);
}

// ---- history ---------------------------------------------------------------------------------

EditSession::History* EditSession::CurrentHistory() {
  if (fileName_.isEmpty()) return nullptr;
  return &histories_[md5Key_.isEmpty() ? fileName_ : md5Key_];
}

void EditSession::StartHistory() {
  History* h = CurrentHistory();
  if (!h) return;
  std::vector<uint8_t> now = ChainSnapshot();
  if (h->present.empty() && h->undo.empty() && h->redo.empty()) {
    h->present = std::move(now);
    return;
  }
  // Back to a photo edited earlier in this run: its history goes on from what was stored.
  if (now != h->present) {
    h->undo.push_back(std::move(h->present));
    h->present = std::move(now);
    h->redo.clear();
  }
}

void EditSession::RecordStep() {
  History* h = CurrentHistory();
  if (!h) return;
  std::vector<uint8_t> now = ChainSnapshot();
  if (now == h->present) return;
  h->undo.push_back(std::move(h->present));
  h->present = std::move(now);
  h->redo.clear();
}

bool EditSession::CanUndo() const {
  const auto it = histories_.find(md5Key_.isEmpty() ? fileName_ : md5Key_);
  return it != histories_.end() && (!it->second.undo.empty() || ChainSnapshot() != it->second.present);
}

bool EditSession::CanRedo() const {
  const auto it = histories_.find(md5Key_.isEmpty() ? fileName_ : md5Key_);
  return it != histories_.end() && !it->second.redo.empty();
}

bool EditSession::Undo() { return Step(true); }
bool EditSession::Redo() { return Step(false); }

bool EditSession::Step(bool back) {
  RecordStep();
  History* h = CurrentHistory();
  if (!h) return false;
  std::vector<std::vector<uint8_t>>& from = back ? h->undo : h->redo;
  std::vector<std::vector<uint8_t>>& to = back ? h->redo : h->undo;
  if (from.empty()) return false;
  to.push_back(std::move(h->present));
  h->present = std::move(from.back());
  from.pop_back();
  RestoreChain(h->present);
  emit chainRestored();
  return true;
}

// ---- copying edits -----------------------------------------------------------------------------

bool EditSession::CopyEdits() {
  if (!view_->HasImage() || !vantrel::AnyEffectEnabled(chain_.get())) return false;
  copied_ = ChainSnapshot();
  return true;
}

bool EditSession::PasteEditsHere() {
  if (copied_.empty() || !view_->HasImage()) return false;
  RecordStep();
  RestoreChain(copied_);
  RecordStep();
  emit chainRestored();
  return true;
}

int EditSession::PasteEditsTo(const QStringList& files) {
  if (copied_.empty()) return 0;
  const EditStore store(storeFolder_.toStdString());
  int count = 0;
  for (const QString& file : files) {
    const PhotoKeys keys = ComputePhotoKeys(file.toStdString());
    const QString key = QString::fromStdString(keys.md5);
    if (key.isEmpty()) continue;  // the file is gone
    if (view_->HasImage() && key == md5Key_) {
      PasteEditsHere();
    } else {
      store.WriteFile(store.PathsFor(keys.md5).chain, copied_);
      store.RecordImageData(keys.imageData, keys.md5);
      // A photo edited earlier in this run: the paste is one more step of its history.
      const auto it = histories_.find(key);
      if (it != histories_.end() && it->second.present != copied_) {
        it->second.undo.push_back(std::move(it->second.present));
        it->second.present = copied_;
        it->second.redo.clear();
      }
    }
    ++count;
    emit storedEditsChanged(file);
  }
  return count;
}

}  // namespace vantrel::app
