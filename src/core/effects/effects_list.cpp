#include "core/effects/effects_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>

#include "core/effects/effect_apply.h"
#include "core/resample/resample.h"
#include "core/util/file_io.h"
#include "core/util/rounding.h"

namespace vantrel {

namespace {

constexpr std::string_view kChainTag = "IECHAIN";
constexpr int32_t kEndMarker = 42;

[[noreturn]] void ThrowCorrupt() { throw Error("File stream is corrupt"); }

// Runs `f` when the scope ends, however it ends.
template <typename F>
class Finally {
 public:
  explicit Finally(F f) : f_(std::move(f)) {}
  ~Finally() { Run(); }
  // Runs it now instead of at the end of the scope.
  void Run() {
    if (!done_) {
      done_ = true;
      f_();
    }
  }
  Finally(const Finally&) = delete;
  Finally& operator=(const Finally&) = delete;

 private:
  F f_;
  bool done_ = false;
};

bool NeedsPreviewReduction(int64_t width, int64_t height) {
  return static_cast<double>(width * height) > kFastPreviewMaxPixels ||
         width > kFastPreviewMaxSide || height > kFastPreviewMaxSide;
}

}  // namespace

double FastPreviewReduction(int width, int height) {
  if (width <= 0 || height <= 0) return 1.0;
  double s = std::sqrt(kFastPreviewMaxPixels /
                       (static_cast<double>(width) * static_cast<double>(height)));
  if (width > kFastPreviewMaxSide) s = std::min(s, kFastPreviewMaxSide / double(width));
  if (height > kFastPreviewMaxSide) s = std::min(s, kFastPreviewMaxSide / double(height));
  return s;
}

TIEImageEffectsList::TIEImageEffectsList(TIEBitmap* owner)
    : fEnabled_(owner == nullptr), fOwner_(owner) {}

TIEImageEffectsList::~TIEImageEffectsList() = default;

// ---- records --------------------------------------------------------------------------------

int TIEImageEffectsList::Add(TPreviewEffect operation) {
  auto effect = std::make_unique<TIEImageEffect>();
  effect->Operation = operation;
  items_.push_back(std::move(effect));
  fCurrentItemIndex_ = Count() - 1;
  return fCurrentItemIndex_;
}

int TIEImageEffectsList::Add(const TIEImageEffect& effect) { return Insert(-1, effect); }

int TIEImageEffectsList::Insert(int index, const TIEImageEffect& effect) {
  auto copy = std::make_unique<TIEImageEffect>();
  copy->Assign(effect);
  if (index < 0 || index >= Count()) {
    items_.push_back(std::move(copy));
    index = Count() - 1;
  } else {
    items_.insert(items_.begin() + index, std::move(copy));
    fChanged_ = true;  // the records after it moved: no per-index comparison can tell
  }
  fCurrentItemIndex_ = index;
  return index;
}

void TIEImageEffectsList::Delete(int index) {
  Items(index);  // range check
  items_.erase(items_.begin() + index);
  if (fCurrentItemIndex_ >= Count()) fCurrentItemIndex_ = Count() - 1;
}

TIEImageEffect& TIEImageEffectsList::GetItem(int index) {
  TIEImageEffect& item = Items(index);
  fCurrentItemIndex_ = index;
  return item;
}

void TIEImageEffectsList::SetItem(int index, const TIEImageEffect& effect) {
  Items(index).Assign(effect);
}

TIEImageEffect& TIEImageEffectsList::Items(int index) {
  if (index < 0 || index >= Count()) {
    throw Error("List index out of bounds (" + std::to_string(index) + ")");
  }
  return *items_[static_cast<size_t>(index)];
}

const TIEImageEffect& TIEImageEffectsList::Items(int index) const {
  return const_cast<TIEImageEffectsList*>(this)->Items(index);
}

TIEImageEffect& TIEImageEffectsList::CurrentItem() {
  if (items_.empty() || fCurrentItemIndex_ < 0 || fCurrentItemIndex_ >= Count()) {
    throw Error("Current Item is invalid");
  }
  return *items_[static_cast<size_t>(fCurrentItemIndex_)];
}

void TIEImageEffectsList::DeleteRecords() {
  items_.clear();
  fCurrentItemIndex_ = -1;
}

void TIEImageEffectsList::Clear() {
  if (!items_.empty() && fOwner_ && fOriginalBitmap_) *fOwner_ = *fOriginalBitmap_;
  DeleteRecords();
  // The fast preview stays: it is the original's, which the records never change (one with an
  // enhancement baked in is rebuilt by the next update), and loading a chain clears first.
  fChanged_ = true;
  fCurrentState_.clear();
  NotifyOwner();
}

// ---- chain stream ---------------------------------------------------------------------------

void TIEImageEffectsList::SaveToStream(BinaryWriter& writer) const {
  writer.WriteAnsiString(kChainTag);
  writer.WriteInt32(kEffectsListStreamVersion);
  writer.WriteInt32(Count());
  for (const auto& item : items_) item->SaveToStream(writer);
  writer.WriteInt32(kEndMarker);
}

void TIEImageEffectsList::LoadFromStream(BinaryReader& reader, bool append) {
  fChanged_ = true;
  bool touched = false;  // the records or the owner changed: the view must hear of it
  Finally notify([&] {
    if (touched) NotifyOwner();
  });
  try {
    const int32_t tagLength = reader.ReadInt32();
    if (tagLength != static_cast<int32_t>(kChainTag.size()) ||
        reader.Remaining() < kChainTag.size() ||
        std::memcmp(reader.ReadSpan(kChainTag.size()).data(), kChainTag.data(),
                    kChainTag.size()) != 0) {
      throw Error("Invalid TIEImageEffectsList stream");
    }
    const int32_t version = reader.ReadInt32();
    if (version < kEffectsListOldestVersion) ThrowCorrupt();
    const int32_t count = reader.ReadInt32();
    if (count < 0 || count > kEffectsListMaxRecords) ThrowCorrupt();
    loadedVersion_ = version;
    touched = true;
    if (!append) Clear();
    for (int32_t i = 0; i < count; ++i) {
      auto effect = std::make_unique<TIEImageEffect>();
      try {
        effect->LoadFromStream(reader);
      } catch (const Error&) {
        // A damaged record is dropped and reading goes on. Once fewer than four bytes are
        // left, no later record and not the end marker can be read: stop here.
        if (reader.Remaining() < sizeof(int32_t)) ThrowCorrupt();
        continue;
      }
      items_.push_back(std::move(effect));  // the current item stays as it is
    }
    if (reader.ReadInt32() != kEndMarker) ThrowCorrupt();
  } catch (const StreamReadError&) {
    ThrowCorrupt();
  }
}

void TIEImageEffectsList::SaveToFile(const std::string& fileName) const {
  BinaryWriter writer;
  SaveToStream(writer);
  WriteFileAtomic(fileName, writer.Data());
}

void TIEImageEffectsList::LoadFromFile(const std::string& fileName, bool append) {
  const std::vector<uint8_t> bytes = ReadWholeFile(fileName);
  BinaryReader reader(bytes);
  LoadFromStream(reader, append);
}

void TIEImageEffectsList::Assign(const TIEImageEffectsList& source, bool append) {
  BinaryWriter writer;
  source.SaveToStream(writer);
  BinaryReader reader(writer.Data());
  LoadFromStream(reader, append);
}

// ---- engine ---------------------------------------------------------------------------------

bool TIEImageEffectsList::ApplyOne(TIEBitmap& bitmap, const TIEImageEffect& effect,
                                   const PreviewScale& scale) {
  return applier_ ? applier_(bitmap, effect, scale) : ApplyEffect(bitmap, effect, scale);
}

void TIEImageEffectsList::NotifyOwner() {
  if (fOwner_ && view_.OnImageChange) view_.OnImageChange();
}

TIEBitmap& TIEImageEffectsList::OriginalBitmap() {
  if (!fOriginalBitmap_) fOriginalBitmap_ = std::make_unique<TIEBitmap>();
  return *fOriginalBitmap_;
}

void TIEImageEffectsList::DropFastPreview() {
  fFastPreviewBitmap_.reset();
  fFastPreviewSourceWidth_ = 0;
  fFastPreviewSourceHeight_ = 0;
  fFastPreviewAutoEnhanceState_ = 0;
}

void TIEImageEffectsList::SetEnabled(bool enabled) {
  if (enabled == fEnabled_) return;
  if (enabled) {
    DropFastPreview();
    if (fOwner_) TakeOriginalFromOwner();
    fEnabled_ = true;
    NotifyOwner();
  } else {
    // The owner gets the unedited pixels back, records or not: since switching on it may show
    // the reduced preview. The original bitmap is kept. The owner hears of it once the list is
    // off, so that its repaint does not update the list again.
    if (fOwner_ && fOriginalBitmap_ && !fOriginalBitmap_->Empty() &&
        (!items_.empty() || fOwner_->Width() != fOriginalBitmap_->Width() ||
         fOwner_->Height() != fOriginalBitmap_->Height())) {
      *fOwner_ = *fOriginalBitmap_;
    }
    DeleteRecords();
    DropFastPreview();
    fChanged_ = true;
    fCurrentState_.clear();
    fEnabled_ = false;
    NotifyOwner();
  }
}

void TIEImageEffectsList::TakeOriginalFromOwner() {
  if (view_.Tag == kFastPreviewMarker &&
      NeedsPreviewReduction(fOwner_->Width(), fOwner_->Height())) {
    // The view shows the reduced preview from the first update on anyway: the photo's pixels
    // move over instead of being copied, and the view shows the (as yet unedited) preview at
    // once. A large photo is then held once, not twice, and its copy costs nothing.
    OriginalBitmap() = std::move(*fOwner_);
    BuildFastPreview(false);
    *fOwner_ = *fFastPreviewBitmap_;
  } else {
    OriginalBitmap() = *fOwner_;
  }
}

TIEChangeState TIEImageEffectsList::ChangeState() const {
  if (fChanged_ || (fCurrentState_.empty() && !items_.empty()) ||
      (!fCurrentState_.empty() && items_.empty())) {
    return eccChanged;
  }
  if (items_.size() < fCurrentState_.size()) return eccChanged;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (i >= fCurrentState_.size()) return i + 1 == items_.size() ? eccAddedNew : eccChanged;
    if (items_[i]->AsHash() != fCurrentState_[i]) return eccChanged;
  }
  return eccNoChange;
}

bool TIEImageEffectsList::UseFastPreview() const {
  if (!fOwner_ || !fOriginalBitmap_ || fOriginalBitmap_->Empty() || fForceFullResolutionUpdate_ ||
      view_.Tag != kFastPreviewMarker) {
    return false;
  }
  if (NeedsPreviewReduction(fOriginalBitmap_->Width(), fOriginalBitmap_->Height())) return true;
  return std::any_of(items_.begin(), items_.end(),
                     [](const auto& e) { return e->Enabled && e->Operation == peAutoEnhance; });
}

void TIEImageEffectsList::BuildFastPreview(bool rebuild) {
  const TIEBitmap& original = *fOriginalBitmap_;
  const int w = original.Width(), h = original.Height();
  if (!rebuild && fFastPreviewBitmap_ && fFastPreviewSourceWidth_ == w &&
      fFastPreviewSourceHeight_ == h) {
    return;
  }
  DropFastPreview();
  auto preview = std::make_unique<TIEBitmap>();
  const double s = FastPreviewReduction(w, h);
  if (s < 1) {
    ResampleTo(original, *preview, Round(w * s), Round(h * s), rfFastLinear);
  } else {
    *preview = original;  // small, but automatic enhancement wants a private copy to bake into
  }
  fFastPreviewBitmap_ = std::move(preview);
  fFastPreviewSourceWidth_ = w;
  fFastPreviewSourceHeight_ = h;
}

void TIEImageEffectsList::Update(bool fullUpdate) {
  if (fIgnoreChange_) return;
  if (fullUpdate) fChanged_ = true;
  const TIEChangeState state = ChangeState();
  if (!fOwner_ || !fOriginalBitmap_ || state == eccNoChange || !fEnabled_) return;

  fIgnoreChange_ = true;
  // Whatever happens below, updates are allowed again. The records themselves are only read.
  Finally allow([&] { fIgnoreChange_ = false; });
  // The enhancement already baked into the fast preview, which the pass below skips.
  const TIEImageEffect* bakedAutoEnhance = nullptr;

  const TIEBitmap* source = fOriginalBitmap_.get();
  if (UseFastPreview()) {
    BuildFastPreview(false);
    // The automatic enhancement is the slowest step and depends on no other record before it
    // in the standard chain: it is baked into the preview once per parameter set.
    TIEImageEffect* autoEnhance = nullptr;
    for (const auto& e : items_) {
      if (e->Enabled && e->Operation == peAutoEnhance) {
        autoEnhance = e.get();
        break;
      }
    }
    if (autoEnhance) {
      const int32_t hash = autoEnhance->AsHash();
      if (hash != fFastPreviewAutoEnhanceState_) {
        BuildFastPreview(true);
        try {
          ApplyOne(*fFastPreviewBitmap_, *autoEnhance, {});
        } catch (...) {
          DropFastPreview();  // half-enhanced pixels must not become the cached base
          throw;
        }
        fFastPreviewAutoEnhanceState_ = hash;
      }
      bakedAutoEnhance = autoEnhance;
    } else if (fFastPreviewAutoEnhanceState_ != 0) {
      BuildFastPreview(true);
    }
    source = fFastPreviewBitmap_.get();
  } else {
    DropFastPreview();
  }

  // Crop margins count pixels of the full-resolution image; on the preview they are scaled.
  const TIEBitmap& original = *fOriginalBitmap_;
  PreviewScale scale;
  if (source != &original && original.Width() > 0 && original.Height() > 0) {
    scale.x = static_cast<double>(source->Width()) / original.Width();
    scale.y = static_cast<double>(source->Height()) / original.Height();
  }

  const auto runs = [&](const std::unique_ptr<TIEImageEffect>& e) {
    return e->Enabled && e.get() != bakedAutoEnhance;
  };
  if (items_.empty()) {
    *fOwner_ = *source;
  } else if (items_.size() > 1 && state == eccAddedNew) {
    ApplyOne(*fOwner_, *items_.back(), scale);  // applied even when disabled
  } else {
    // The first record that runs may read the source and write the owner directly (a quarter
    // turn does), which spares a copy of the whole source on every slider move.
    auto it = std::find_if(items_.begin(), items_.end(), runs);
    if (!applier_ && it != items_.end() && source != fOwner_ &&
        ApplyEffectInto(*source, *fOwner_, **it)) {
      ++it;
    } else {
      *fOwner_ = *source;
      it = items_.begin();
    }
    for (; it != items_.end(); ++it) {
      if (runs(*it)) ApplyOne(*fOwner_, **it, scale);
    }
  }

  allow.Run();
  fChanged_ = false;
  fCurrentState_.resize(items_.size());
  for (size_t i = 0; i < items_.size(); ++i) fCurrentState_[i] = items_[i]->AsHash();
  if (fullUpdate) NotifyOwner();
}

void TIEImageEffectsList::Apply() {
  if (!fOwner_) throw Error("Cannot apply unless attached to a TIEBitmap");
  if (!fEnabled_) throw Error("Effects Chain is not active");
  if (view_.SaveUndo && fOriginalBitmap_) view_.SaveUndo(*fOriginalBitmap_);
  fForceFullResolutionUpdate_ = true;
  fChanged_ = true;
  {
    Finally reset([&] { fForceFullResolutionUpdate_ = false; });
    Update(false);
  }
  OriginalBitmap() = *fOwner_;
  DeleteRecords();
  DropFastPreview();
  fChanged_ = false;
  fCurrentState_.clear();
  NotifyOwner();
}

void TIEImageEffectsList::IE_Reset(bool disable) {
  if (!fEnabled_) return;
  DeleteRecords();
  DropFastPreview();
  fChanged_ = false;
  fCurrentState_.clear();
  if (disable && fOriginalBitmap_) {
    fOriginalBitmap_.reset();
  } else if (fOwner_) {
    OriginalBitmap() = *fOwner_;
  }
  fEnabled_ = !disable;
}

double TIEImageEffectsList::GetPreviewScale() const {
  if (!fEnabled_ || !fOriginalBitmap_) return 1.0;
  const int64_t w0 = fOriginalBitmap_->Width(), h0 = fOriginalBitmap_->Height();
  if (w0 <= 0 || h0 <= 0) return 1.0;
  if (w0 * h0 <= 2000000 && w0 <= kFastPreviewMaxSide && h0 <= kFastPreviewMaxSide) return 1.0;
  const double c = FastPreviewReduction(static_cast<int>(w0), static_cast<int>(h0));
  return c > 0 ? 1.0 / c : 1.0;
}

int ApplyEffects(TIEBitmap& bitmap, const TIEImageEffectsList& records) {
  int applied = 0;
  std::optional<ChannelTables> pending;  // table steps met since the last other record
  const auto flush = [&] {
    if (pending && !bitmap.Empty()) ApplyChannelTables(bitmap, *pending);
    pending.reset();
  };
  for (int i = 0; i < records.Count(); ++i) {
    const TIEImageEffect& e = records.Items(i);
    if (!e.Enabled) continue;
    if (std::optional<ChannelTables> tables = EffectChannelTables(e)) {
      // ApplyEffect works on 24-bit BGR; so do the composed tables.
      if (bitmap.Format() != PixelFormat::BGR24) bitmap.ConvertToBGR24();
      pending = pending ? pending->Then(*tables) : *tables;
      ++applied;
      continue;
    }
    flush();
    if (ApplyEffect(bitmap, e)) ++applied;
  }
  flush();
  return applied;
}

}  // namespace vantrel
