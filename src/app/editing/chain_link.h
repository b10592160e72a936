#pragma once
// The main window's view of the open photo's effects chain and of the edit store: what opening a
// photo restores, what SaveNonDestructiveEdits writes, and what the preview scheduler updates.
//
// ChainLink is the seam to the effects engine: the engine's chain of the view's bitmap sits
// behind it. Until a chain is attached (NullChainLink) there is never an enabled effect, so
// nothing is stored and nothing is recomputed.
#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::app {

class ChainLink {
 public:
  virtual ~ChainLink() = default;
  virtual bool Enabled() const = 0;
  virtual void SetEnabled(bool on) = 0;
  // At least one enabled record in an enabled chain (AnyEffectEnabled).
  virtual bool AnyEffectEnabled() const = 0;
  // Replaces the records by those of a ".ndeg" file's bytes (throws the chain's format error).
  virtual void LoadFromFileBytes(const std::vector<uint8_t>& bytes) = 0;
  // The chain's file form.
  virtual std::vector<uint8_t> FileBytes() const = 0;
  // Brings the view's pixels up to date (true: recompute everything and notify the view).
  virtual void Update(bool fullUpdate) = 0;
  // The view got a new image (a chain created for it starts off and empty).
  virtual void ImageLoaded() = 0;
};

class NullChainLink : public ChainLink {
 public:
  bool Enabled() const override { return false; }
  void SetEnabled(bool) override {}
  bool AnyEffectEnabled() const override { return false; }
  void LoadFromFileBytes(const std::vector<uint8_t>&) override {}
  std::vector<uint8_t> FileBytes() const override { return {}; }
  void Update(bool) override {}
  void ImageLoaded() override {}
};

}  // namespace vantrel::app
