/*
 * Keeps the default rotation smoothing in one relaxed atomic byte: each read or write is whole,
 * with no ordering against other memory.
 */
#include "core/effects/effect_types.h"

#include <atomic>

namespace vantrel {

namespace {
std::atomic<uint8_t> gDefaultRotateAntialias{ierBicubic};
}  // namespace

TIEAntialiasMode DefaultRotateAntialias() {
  return static_cast<TIEAntialiasMode>(gDefaultRotateAntialias.load(std::memory_order_relaxed));
}

void SetDefaultRotateAntialias(TIEAntialiasMode mode) {
  gDefaultRotateAntialias.store(mode, std::memory_order_relaxed);
}

}  // namespace vantrel
