#pragma once
// The edit store seen from the open photo: saving its chain and RAW options, and getting them
// back when a photo is opened. The desktop program calls these with its view's chain and
// parameter set; the rules themselves (what is written, deleted, read) live in edit_store.h.
#include <string>

#include "core/effects/effects_list.h"
#include "core/params/io_params.h"
#include "core/store/edit_store.h"

namespace vantrel {

// True when there is a chain, it is switched on and at least one of its records is enabled.
bool AnyEffectEnabled(const TIEImageEffectsList* chain);

// Puts the RAW development options back to their reset values: engine automatic (process-wide),
// auto colours off, automatic and camera white balance on, quick interpolation, four-colour
// RGB and auto brightness off, sRGB, highlights clipped, linear interpolation, gamma 2.222, toe
// slope 4.5, brightness 1.0. The three size options (thumbnail, embedded JPEG, half size) are
// left as they are.
void ResetRAWParams(TIOParams& params);

// SaveNonDestructiveEdits of the open photo: KEY.ndeg holds `chain` (all records, enabled or
// not) while AnyEffectEnabled(chain), and is deleted otherwise; for a RAW photo whose RAW
// options changed, KEY.nder receives the whole `params`. Nothing happens for an empty key or
// when there is no image. Clear RAWSettingsChanged when the result says so.
// `imageDataKey` (the photo's image-data key, may be empty) is recorded in the store's index
// whenever a file is written.
SaveEditsResult SaveNonDestructiveEdits(const EditStore& store, const std::string& key,
                                        bool hasImage, const TIEImageEffectsList* chain,
                                        bool isRaw, bool rawSettingsChanged,
                                        const TIOParams& params,
                                        const std::string& imageDataKey = {});

// The stored edits of a photo, following the image-data index when its MD5 key has none (see
// ReadStoredEdits). Edits found through the index are first read as a chain and a parameter
// set: a damaged entry there is ignored, as a stale one is. Sound ones are copied under the
// photo's MD5 key; when that copy cannot be written they still apply, from the other key.
// Edits found under the MD5 key whose image-data key has no index entry (or one naming a key
// without files) get the entry now, so that they survive another program's metadata rewrite.
StoredEdits ReadPhotoEdits(const EditStore& store, const PhotoKeys& keys, bool isRaw);

struct LoadedEdits {
  bool rawParamsLoaded = false;
  bool chainLoaded = false;
};

// The reading at opening: for a RAW photo the RAW options are reset and then KEY.nder is loaded
// into `params` when it exists; for every photo, when KEY.ndeg exists the chain is switched on
// (if it is off) and loaded from it, replacing its records; otherwise the chain is switched off.
// A damaged file fails with the format error of the parameter set or of the chain.
LoadedEdits LoadNonDestructiveEdits(const EditStore& store, const std::string& key, bool isRaw,
                                    TIOParams& params, TIEImageEffectsList& chain);
// The same through ReadPhotoEdits: edits that followed the photo's pixels come back too.
LoadedEdits LoadNonDestructiveEdits(const EditStore& store, const PhotoKeys& keys, bool isRaw,
                                    TIOParams& params, TIEImageEffectsList& chain);

}  // namespace vantrel
