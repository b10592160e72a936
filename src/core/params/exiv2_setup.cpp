/*
 * Runs exiv2's process-wide setup exactly once, however many threads call PrepareExiv2 at the same
 * time.
 */
#include "core/params/exiv2_setup.h"

#include <mutex>

#include <exiv2/exiv2.hpp>

namespace vantrel {

namespace {

std::mutex gXmpToolkitMutex;

// The XMP toolkit's lock callback: true locks the mutex it was given, false unlocks it.
void LockXmpToolkit(void* mutex, bool lock) {
  if (lock)
    static_cast<std::mutex*>(mutex)->lock();
  else
    static_cast<std::mutex*>(mutex)->unlock();
}

}  // namespace

void PrepareExiv2() {
  static std::once_flag once;
  std::call_once(once, [] {
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    Exiv2::XmpParser::initialize(LockXmpToolkit, &gXmpToolkitMutex);
    Exiv2::enableBMFF(true);
  });
}

}  // namespace vantrel
