#pragma once
// The open photo as the editor sees it: its effects chain (attached to the view's bitmap), its
// parameter set with the RAW options, its edit-store key, the RAW flags, the re-entrancy guard of
// the panels, and the two throttled refresh schedulers. The main window and the adjustment panels
// both hold the session; the panels never reach into the main window.
//
// The schedulers run on a monotonic clock (QElapsedTimer): a change of the wall clock during a
// drag must not stretch or shrink the refresh interval.
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QStringList>
#include <exception>
#include <map>
#include <memory>
#include <vector>

#include "app/raw/raw_development.h"
#include "core/effects/effects_list.h"
#include "core/params/io_params.h"
#include "core/shell/throttled_scheduler.h"
#include "core/store/md5.h"

namespace vantrel::app {

class ImageView;

// A QTimer as the scheduler's one-shot timer.
class SchedulerTimer : public ThrottledScheduler::Timer {
 public:
  explicit SchedulerTimer(QTimer* timer) : timer_(timer) { timer_->setSingleShot(true); }
  void Start(int ms) override { timer_->start(ms); }
  void Stop() override { timer_->stop(); }
  bool Running() const override { return timer_->isActive(); }

 private:
  QTimer* timer_;
};

class EditSession : public QObject {
  Q_OBJECT
 public:
  // The preview scheduler's bounds and the RAW scheduler's, in milliseconds.
  static constexpr int kPreviewMinMs = 15, kPreviewMaxMs = 250;
  static constexpr int kRawMinMs = 120, kRawMaxMs = 2000;

  EditSession(ImageView* view, QString editStoreFolder, QObject* parent = nullptr);
  ~EditSession() override;

  ImageView* View() const { return view_; }
  TIEImageEffectsList& Chain() { return *chain_; }
  const TIEImageEffectsList& Chain() const { return *chain_; }
  TIOParams& IOParams() { return ioParams_; }
  QString EditStoreFolder() const { return storeFolder_; }

  // The open photo.
  QString FileName() const { return fileName_; }
  QString MD5Key() const { return md5Key_; }
  // The key of its image data alone (image_data_key.h): recorded in the store's index with its
  // edits, so they follow the photo when another program rewrites its metadata.
  QString ImageDataKey() const { return QString::fromStdString(imageDataKey_); }
  bool IsRAW() const { return isRaw_; }
  bool RAWSettingsChanged() const { return rawSettingsChanged_; }
  void SetRAWSettingsChanged(bool v) { rawSettingsChanged_ = v; }
  bool ImageIsLoadedAndUpdated() const { return imageIsLoadedAndUpdated_; }
  void SetImageIsLoadedAndUpdated(bool v) { imageIsLoadedAndUpdated_ = v; }
  // At least one enabled record in the switched-on chain of a loaded image.
  bool AnyEffectEnabled() const;
  // The RAW development options back to their defaults (the size options stay).
  void ResetRAWParams();

  // The panels' re-entrancy guard: while set, every control handler returns at once.
  bool SkipChanges() const { return skipChanges_; }
  void SetSkipChanges(bool v) { skipChanges_ = v; }
  // Sets the guard for its lifetime and puts the previous state back, also when an error
  // escapes, so the panels keep working after a failing handler.
  class SkipGuard {
   public:
    explicit SkipGuard(EditSession& s) : s_(s), old_(s.skipChanges_) { s_.skipChanges_ = true; }
    ~SkipGuard() { s_.skipChanges_ = old_; }
    SkipGuard(const SkipGuard&) = delete;
    SkipGuard& operator=(const SkipGuard&) = delete;

   private:
    EditSession& s_;
    bool old_;
  };

  // Schedulers.
  void RequestPreviewUpdate(bool immediate);
  void RequestRAWReload(bool immediate);
  ThrottledScheduler& PreviewScheduler() { return *previewScheduler_; }
  ThrottledScheduler& RawScheduler() { return *rawScheduler_; }
  // Stops both timers and drops both pending requests (another photo opens).
  void CancelSchedulers();

  // Opening: the view holds the new photo's pixels. The chain is reset, the keys and the RAW flag
  // computed, the RAW options reset and the stored ones read, the stored chain read or the chain
  // switched off; when the MD5 key has no stored files, edits stored for the same image data
  // under another key are found through the store's index (and kept under this key too). A
  // damaged stored file under the photo's own key fails with its format error. `knownKeys`: the
  // file's keys read with its pixels (a photo read ahead), so the file is not read again for them;
  // else they come from `file`, the read the view's pixels came from (kept for the developments of
  // a RAW photo while it is open). Only without either is the file read again by its name.
  void BeginPhoto(const QString& path, const PhotoKeys* knownKeys = nullptr,
                  std::shared_ptr<const MappedFile> file = nullptr);
  // A camera RAW photo whose embedded preview the view shows now (read from `file`): its
  // development starts at once with the options a photo without stored ones gets, before the keys
  // are read and the store is asked. When BeginPhoto finds the same options the development in
  // flight is the one used; stored options that differ supersede it.
  void DevelopAhead(const QString& path, std::shared_ptr<const MappedFile> file = nullptr);
  // Why the edit store cannot be read (it would open every photo unedited), the first time a
  // photo meets it in this session; empty afterwards and while the store is fine.
  QString TakeEditStoreProblem();
  // No photo any more (the folder or the filter changed): view, chain and key cleared.
  void Forget();
  // Stores the open photo's edits: KEY.ndeg follows the chain, KEY.nder the changed RAW options.
  // Only edits the user changed are written: a chain equal to the one the photo opened with (or
  // to the one saved last) leaves the store untouched, so that merely viewing a photo never
  // rewrites, re-encodes or deletes what is stored for it.
  void SaveNonDestructiveEdits();
  // The chain as it is now is what the store holds for the open photo (the opening calls this
  // once the panels have built their chain).
  void MarkEditsSaved();
  // The chain or the RAW options differ from what the store holds.
  bool EditsUnsaved() const;
  // Edits are also stored on their own, kAutosaveMs after the first change that followed a save
  // (every preview or RAW request counts as a possible change; an unchanged chain writes
  // nothing): while the user keeps changing a photo it is stored about once a second, so a
  // crash or a kill -9 loses at most the last second. A failure is told once per photo.
  static constexpr int kAutosaveMs = 1000;
  bool AutosavePending() const { return autosave_.isActive(); }
  // Develops the open RAW file again with the current options; the chain is carried over through
  // its stream form and `chainReloaded` tells the panels to re-sync.
  void ReloadRAW();
  bool SkipLoadingEvent() const { return skipLoadingEvent_; }
  // The development on its worker (ReloadRAW starts it; at most one runs, the newest wins).
  RawDevelopment* RawDeveloper() const { return development_.get(); }
  // LibRaw refused the open RAW photo: the view shows the camera's embedded JPEG, nothing to develop.
  bool CameraUnsupported() const { return cameraUnsupported_; }
  void SetCameraUnsupported(bool v) { cameraUnsupported_ = v; }

  // The chain's stream form (all records; empty when the chain is off), and loading one back
  // (an empty form switches the chain off). Undo, redo and pasting edits go through these.
  std::vector<uint8_t> ChainSnapshot() const;
  void RestoreChain(const std::vector<uint8_t>& snapshot);

  // Before/after: while on, the view shows the photo without its edits (every record switched
  // off for the moment; their flags come back when it ends). Nothing of it is stored.
  void ShowOriginal(bool on);
  bool ShowingOriginal() const { return !heldEnabled_.empty(); }

  // Undo and redo: a history of chain snapshots per photo (by key), kept while the program runs.
  // The panels call RecordStep when a step of the user ends (a slider let go, a typed value, a
  // "Set Defaults", a choice in a drop-down); a step that changed nothing records nothing.
  // StartHistory takes the chain of a photo that has just opened as its present state.
  void StartHistory();
  void RecordStep();
  bool CanUndo() const;
  bool CanRedo() const;
  // Both record a pending step first, then restore the neighbouring snapshot and emit
  // chainRestored. They return false (and change nothing) at either end of the history.
  bool Undo();
  bool Redo();

  // Copying and pasting edits. CopyEdits keeps the open photo's chain (false when it has none to
  // copy). PasteEditsHere replaces the open photo's chain by the copied one as one step.
  // PasteEditsTo writes the copied chain into the store for each file (its KEY.ndeg); the open
  // photo, when among them, gets it directly. Returns how many photos received the edits.
  bool CopyEdits();
  bool HasCopiedEdits() const { return !copied_.empty(); }
  bool PasteEditsHere();
  int PasteEditsTo(const QStringList& files);

 signals:
  // The RAW reload carried the chain over: the panels sync their Enabled flags.
  void chainReloaded();
  // A preview refresh finished.
  void previewUpdated();
  // A development replaced the shown picture (the window's status line follows).
  void rawDeveloped();
  // A scheduled piece of work failed; the window shows the message.
  void workFailed(const QString& message);
  // Undo, redo or a paste replaced the chain: the panels fill themselves and ask for a refresh.
  void chainRestored();
  // The stored edits of `file` changed (a paste, leaving an edited photo): its thumbnail follows.
  void storedEditsChanged(const QString& file);

 private:
  void RunTick(ThrottledScheduler& scheduler);
  void NoteChange();
  void Autosave();
  void ApplyDeveloped(RawDevelopment::Result& developed);

  ImageView* view_;
  QString storeFolder_;
  std::unique_ptr<TIEImageEffectsList> chain_;
  TIOParams ioParams_;
  QString fileName_;
  QString md5Key_;
  std::string imageDataKey_;
  bool isRaw_ = false;
  bool rawSettingsChanged_ = false;
  bool imageIsLoadedAndUpdated_ = false;
  bool skipChanges_ = false;
  bool skipLoadingEvent_ = false;  // the RAW reload's own loading is not a photo being opened
  bool editStoreProblemTold_ = false;
  QString editStoreProblem_;
  bool cameraUnsupported_ = false;
  std::unique_ptr<RawDevelopment> development_;
  std::shared_ptr<const MappedFile> rawFile_;  // the open RAW photo's bytes, read once
  std::vector<uint8_t> savedChain_;  // the chain's stream form as the store holds it
  QTimer autosave_;
  bool autosaveFailureTold_ = false;

  struct History {
    std::vector<std::vector<uint8_t>> undo, redo;
    std::vector<uint8_t> present;
  };
  History* CurrentHistory();
  bool Step(bool back);  // one step back (undo) or forward (redo)
  std::map<QString, History> histories_;  // by key; "" for a photo without key
  std::vector<uint8_t> copied_;
  std::vector<char> heldEnabled_;  // the records' flags while the original is shown

  QElapsedTimer clock_;
  QTimer timerUpdate_;
  QTimer timerRAWReload_;
  std::unique_ptr<SchedulerTimer> previewTimer_;
  std::unique_ptr<SchedulerTimer> rawTimer_;
  std::unique_ptr<ThrottledScheduler> previewScheduler_;
  std::unique_ptr<ThrottledScheduler> rawScheduler_;
};

}  // namespace vantrel::app
