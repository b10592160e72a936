#pragma once
// TIEImageEffectsList: an ordered list of effect records attached to one bitmap (its owner), and
// the engine that keeps the owner's pixels equal to "the unedited pixels with every enabled
// record applied in order".
//
// How the pieces fit:
//  - The owner is the bitmap a view displays (or the export's working bitmap). The list does
//    not own it; whoever holds the bitmap keeps the list beside it and must keep the bitmap
//    alive as long as the list refers to it.
//  - Enabling the list copies the owner's pixels into the original bitmap. From then on every
//    Update rebuilds the owner from the original (or from a reduced copy, the fast preview)
//    when a record changed; records are compared through their change hash (AsHash).
//  - Apply bakes the records into the original bitmap at full resolution and empties the list.
//  - A view subscribes through SetView: it is told after each change of the owner's pixels
//    that it must repaint, and only a view whose Tag is kFastPreviewMarker gets the reduced
//    fast preview. Without a view (CLI, export) the list always works at full resolution.
//
// Everything runs on one thread (the GUI thread for the main view). Not copyable; Assign
// copies records through their stream form.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/effects/effect_apply.h"
#include "core/effects/fast_preview.h"
#include "core/effects/image_effect.h"
#include "core/image/bitmap.h"
#include "core/util/binary_stream.h"

namespace vantrel {

// Version written by SaveToStream; chain streams below kEffectsListOldestVersion are refused.
constexpr int32_t kEffectsListStreamVersion = 11300;
constexpr int32_t kEffectsListOldestVersion = 11000;
constexpr int32_t kEffectsListMaxRecords = 100000;

enum TIEChangeState : uint8_t {
  eccChanged = 0,   // recompute everything from the original bitmap
  eccAddedNew = 1,  // exactly one record was appended; the earlier ones are unchanged
  eccNoChange = 2,  // nothing to do
};

// The view that displays the owner bitmap. All members are optional.
struct ChainView {
  // kFastPreviewMarker makes the list update the owner from the reduced fast preview.
  uint32_t Tag = 0;
  // The owner's pixels changed; repaint. May call Update(false) again (it finds no change).
  std::function<void()> OnImageChange;
  // Called by Apply with the original bitmap before it is replaced, for an undo history.
  std::function<void(const TIEBitmap& original)> SaveUndo;
};

// Scale of the fast preview made from a `width` x `height` original: 1 when no reduction is
// needed, else min(sqrt(2,000,000 / (width * height)), 1600 / width if width > 1600,
// 1600 / height if height > 1600).
double FastPreviewReduction(int width, int height);

class TIEImageEffectsList {
 public:
  // A list without owner starts enabled; a list for a bitmap starts disabled and empty.
  explicit TIEImageEffectsList(TIEBitmap* owner = nullptr);
  ~TIEImageEffectsList();
  TIEImageEffectsList(const TIEImageEffectsList&) = delete;
  TIEImageEffectsList& operator=(const TIEImageEffectsList&) = delete;

  TIEBitmap* Owner() const { return fOwner_; }
  void SetView(ChainView view) { view_ = std::move(view); }
  const ChainView& View() const { return view_; }

  // What applies one record (ApplyEffect unless replaced), with the scale of the bitmap it works
  // on (below 1 on the fast preview). A test or a caller that wants to observe or wrap the
  // algorithms can put its own here; an empty function restores the default.
  using EffectApplier = std::function<bool(TIEBitmap& bitmap, const TIEImageEffect& effect,
                                           const PreviewScale& scale)>;
  void SetEffectApplier(EffectApplier applier) { applier_ = std::move(applier); }

  // ---- records ----
  int Count() const { return static_cast<int>(items_.size()); }
  // Appends a record with defaults and `operation`; returns its index; it becomes current.
  int Add(TPreviewEffect operation);
  // Appends a copy (TIEImageEffect::Assign) of `effect`; returns its index; it becomes current.
  int Add(const TIEImageEffect& effect);
  // Inserts a copy at `index` (below 0 or at/after the end: appends). Inserting before the end
  // marks the list changed. Returns the new record's index; it becomes current.
  int Insert(int index, const TIEImageEffect& effect);
  void Delete(int index);
  // Restores the owner from the original bitmap (when there are records, an owner and an
  // original), deletes the records, drops the fast preview, marks the list changed and
  // notifies the view.
  void Clear();
  // The record at `index`, which becomes the current item. Throws vantrel::Error for an index
  // out of range.
  TIEImageEffect& GetItem(int index);
  // Replaces the record at `index` by a copy (Assign) of `effect`.
  void SetItem(int index, const TIEImageEffect& effect);
  // The record at `index` without touching the current item.
  TIEImageEffect& Items(int index);
  const TIEImageEffect& Items(int index) const;
  // Throws "Current Item is invalid" when the list is empty.
  TIEImageEffect& CurrentItem();
  int CurrentItemIndex() const { return fCurrentItemIndex_; }

  // ---- chain stream ("IECHAIN", version, count, records, 42) ----
  void SaveToStream(BinaryWriter& writer) const;
  // Fails with "Invalid TIEImageEffectsList stream" (tag) or "File stream is corrupt" (version
  // below 11000, count outside 0..100,000, wrong end marker, data ending early). A record that
  // cannot be read is dropped and reading goes on. Without `append` the list is cleared first
  // (which restores the owner's pixels). On failure the records read so far stay.
  void LoadFromStream(BinaryReader& reader, bool append = false);
  // The file is written atomically (temporary file + rename); a failed write leaves the old
  // file as it was. Throws FileError when the file cannot be written or read.
  void SaveToFile(const std::string& fileName) const;
  void LoadFromFile(const std::string& fileName, bool append = false);
  // Copies `source`'s records by writing them to a stream and reading them back.
  void Assign(const TIEImageEffectsList& source, bool append = false);
  // Version found in the last chain stream read (0 before any).
  int32_t LoadedStreamVersion() const { return loadedVersion_; }

  // ---- engine ----
  bool Enabled() const { return fEnabled_; }
  // Switching on drops the fast preview, copies the owner's pixels into the original bitmap
  // and notifies the view; switching off runs Clear (the owner gets the original pixels back).
  void SetEnabled(bool enabled);
  TIEChangeState ChangeState() const;
  // Brings the owner's pixels up to date. `fullUpdate` forces a full recomputation and
  // notifies the view afterwards. Does nothing while an update runs (re-entry), when nothing
  // changed, without owner or original bitmap, or while disabled. An exception from an
  // algorithm passes on; the record state is then left as it was, so the next update retries.
  void Update(bool fullUpdate = false);
  // Computes the full-resolution result into the owner, makes it the new original bitmap and
  // deletes the records (the list stays enabled). Fails with "Cannot apply unless attached to
  // a TIEBitmap" without owner and "Effects Chain is not active" when disabled.
  void Apply();
  // When enabled: deletes the records without touching the owner and forgets all state; then
  // with `disable` frees the original bitmap and disables the list, otherwise takes the
  // owner's pixels as the new original bitmap.
  void IE_Reset(bool disable);

  // The unedited pixels; created empty on first access.
  TIEBitmap& OriginalBitmap();
  bool HasOriginalBitmap() const { return fOriginalBitmap_ != nullptr; }
  // The reduced copy the preview is computed from, or null.
  const TIEBitmap* FastPreviewBitmap() const { return fFastPreviewBitmap_.get(); }
  // Factor from preview pixels to full-resolution pixels (1 when no preview reduction
  // applies); the inverse of FastPreviewReduction of the original bitmap.
  double GetPreviewScale() const;

 private:
  void NotifyOwner();
  bool UseFastPreview() const;
  // The owner's pixels as the original, when the chain is switched on.
  void TakeOriginalFromOwner();
  void BuildFastPreview(bool rebuild);
  void DropFastPreview();
  void DeleteRecords();
  bool ApplyOne(TIEBitmap& bitmap, const TIEImageEffect& effect, const PreviewScale& scale);

  std::vector<std::unique_ptr<TIEImageEffect>> items_;
  bool fEnabled_;
  int fCurrentItemIndex_ = -1;
  TIEBitmap* fOwner_;
  ChainView view_;
  EffectApplier applier_;
  std::unique_ptr<TIEBitmap> fOriginalBitmap_;
  bool fChanged_ = false;
  std::vector<int32_t> fCurrentState_;
  bool fIgnoreChange_ = false;
  std::unique_ptr<TIEBitmap> fFastPreviewBitmap_;
  int fFastPreviewSourceWidth_ = 0;
  int fFastPreviewSourceHeight_ = 0;
  int32_t fFastPreviewAutoEnhanceState_ = 0;
  bool fForceFullResolutionUpdate_ = false;
  int32_t loadedVersion_ = 0;
};

// Applies every enabled record of `records` to `bitmap` in order, outside any engine state and
// without a copy of the bitmap; returns how many were carried out. The bytes of ApplyEffect
// record by record, with consecutive table steps (EffectChannelTables) composed into one table
// per channel and run as one pass over the pixels: table look-ups compose exactly. For a one-off
// rendering of a chain on a bitmap of its own (the export, a thumbnail, a test).
int ApplyEffects(TIEBitmap& bitmap, const TIEImageEffectsList& records);

}  // namespace vantrel
