#include "core/store/photo_edits.h"

#include "core/io/image_io.h"
#include "core/util/binary_stream.h"

namespace vantrel {

bool AnyEffectEnabled(const TIEImageEffectsList* chain) {
  if (!chain || !chain->Enabled()) return false;
  for (int i = 0; i < chain->Count(); ++i)
    if (chain->Items(i).Enabled) return true;
  return false;
}

void ResetRAWParams(TIOParams& params) {
  SetCameraRawEngine(TIECameraRawEngine::Automatic);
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
                                        const TIOParams& params) {
  const OpenPhotoEdits photo{key, hasImage, AnyEffectEnabled(chain), isRaw, rawSettingsChanged};
  return SaveNonDestructiveEdits(
      store, photo,
      [&] {
        BinaryWriter writer;
        chain->SaveToStream(writer);
        return writer.TakeData();
      },
      [&] { return params.SaveToBytes(); });
}

LoadedEdits LoadNonDestructiveEdits(const EditStore& store, const std::string& key, bool isRaw,
                                    TIOParams& params, TIEImageEffectsList& chain) {
  LoadedEdits loaded;
  const StoredEdits edits = ReadStoredEdits(store, key, isRaw);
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

}  // namespace vantrel
