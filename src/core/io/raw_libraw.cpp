// Camera RAW development through LibRaw.
#include "core/io/codecs.h"
#include "core/io/image_io.h"
#include "core/util/error.h"

namespace vantrel::codecs {

void ReadRaw(Bytes, TIEBitmap&, TIOParams&) {
  if (ResolvedCameraRawEngine() == TIECameraRawEngine::WIC)
    throw Error("This image could not be loaded via WIC. Use the LibRaw option for wider Camera support.");
  throw Error("This image could not be loaded.");
}

}  // namespace vantrel::codecs
