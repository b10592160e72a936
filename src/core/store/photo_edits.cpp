#include "core/store/photo_edits.h"

#include "core/io/image_io.h"
#include "core/util/binary_stream.h"
#include "core/util/error.h"
#include "core/util/file_io.h"

namespace vantrel {

bool AnyEffectEnabled(const TIEImageEffectsList* chain) {
  if (!chain || !chain->Enabled()) return false;
  for (int i = 0; i < chain->Count(); ++i)
    if (chain->Items(i).Enabled) return true;
  return false;
}

void ResetRAWParams(TIOParams& params) {
  SetCameraRawEngine(RawEngine::Automatic);
  params.RAW_AutoAdjustColors = false;
  params.RAW_UseAutoWB = true;
  params.RAW_UseCameraWB = true;
  params.RAW_QuickInterpolate = false;
  params.RAW_FourColorRGB = false;
  params.RAW_AutoBright = false;
  params.RAW_OutputColorSpace = iercsSRGB;
  params.RAW_Highlight = ieRAWHighlightClip;
  params.RAW_Interpolation = ieRAWInterpolationLinear;
  params.RAW_Gamma = 2.222;
  params.RAW_GammaToeSlope = 4.5;
  params.RAW_Bright = 1.0;
}

SaveEditsResult SaveNonDestructiveEdits(const EditStore& store, const std::string& key,
                                        bool hasImage, const TIEImageEffectsList* chain,
                                        bool isRaw, bool rawSettingsChanged,
                                        const TIOParams& params,
                                        const std::string& imageDataKey) {
  const OpenPhotoEdits photo{key, hasImage, AnyEffectEnabled(chain), isRaw, rawSettingsChanged,
                             imageDataKey};
  return SaveNonDestructiveEdits(
      store, photo,
      [&] {
        BinaryWriter writer;
        chain->SaveToStream(writer);
        return writer.TakeData();
      },
      [&] { return params.SaveToBytes(); });
}

namespace {

// Edits found under the photo's own key whose pixels the index does not know (stored by an
// earlier version, copied in from another machine, restored from a backup) are recorded now, so
// that the first rewrite of the photo's metadata by another program does not lose them. An entry
// that names another key with files stays: that copy was stored last, and either finds the edits.
void RecordMissingIndexEntry(const EditStore& store, const PhotoKeys& keys) {
  if (!IsStoreKey(keys.imageData) || !IsStoreKey(keys.md5)) return;
  const std::string named = store.LookUpImageData(keys.imageData);
  if (named == keys.md5) return;
  if (!named.empty()) {
    const EditStorePaths other = store.PathsFor(named);
    if (FileExists(other.chain) || FileExists(other.rawParams)) return;
  }
  try {
    store.RecordImageData(keys.imageData, keys.md5);
  } catch (const FileError&) {
    // A read-only store: the edits are found under the key all the same.
  }
}

}  // namespace

StoredEdits ReadPhotoEdits(const EditStore& store, const PhotoKeys& keys, bool isRaw) {
  StoredEdits edits = ReadStoredEdits(store, keys, isRaw);
  if (!edits.viaIndex) {
    if (FileExists(edits.paths.chain) || FileExists(edits.paths.rawParams))
      RecordMissingIndexEntry(store, keys);
    return edits;
  }
  try {
    if (edits.rawParams) {
      TIOParams check;
      check.LoadFromStream(*edits.rawParams, true);
    }
    if (edits.chain) {
      TIEImageEffectsList check;
      BinaryReader reader(*edits.chain);
      check.LoadFromStream(reader, false);
    }
  } catch (const std::exception&) {
    return ReadStoredEdits(store, keys.md5, isRaw);  // nothing: the photo's own key has no files
  }
  try {
    AdoptStoredEdits(store, edits, keys.md5);
  } catch (const FileError&) {
    // A read-only store: the edits apply all the same, found through the index next time too.
  }
  return edits;
}

namespace {

LoadedEdits LoadEdits(const StoredEdits& edits, bool isRaw, TIOParams& params,
                      TIEImageEffectsList& chain) {
  LoadedEdits loaded;
  if (isRaw) {
    ResetRAWParams(params);
    if (edits.rawParams) {
      params.LoadFromStream(*edits.rawParams, true);
      loaded.rawParamsLoaded = true;
    }
  }
  if (edits.chain) {
    if (!chain.Enabled()) chain.SetEnabled(true);
    BinaryReader reader(*edits.chain);
    chain.LoadFromStream(reader, false);
    loaded.chainLoaded = true;
  } else {
    chain.SetEnabled(false);
  }
  return loaded;
}

}  // namespace

LoadedEdits LoadNonDestructiveEdits(const EditStore& store, const std::string& key, bool isRaw,
                                    TIOParams& params, TIEImageEffectsList& chain) {
  return LoadEdits(ReadStoredEdits(store, key, isRaw), isRaw, params, chain);
}

LoadedEdits LoadNonDestructiveEdits(const EditStore& store, const PhotoKeys& keys, bool isRaw,
                                    TIOParams& params, TIEImageEffectsList& chain) {
  return LoadEdits(ReadPhotoEdits(store, keys, isRaw), isRaw, params, chain);
}

}  // namespace vantrel
