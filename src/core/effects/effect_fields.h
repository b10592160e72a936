#pragma once
// The stored fields of an effect record as data: name, member, and the first stream version
// that carries the field. This one table drives the record stream writer, the reader of every
// older version and the JSON dump, so the three can never disagree about order or encoding.
//
// Encodings (little-endian): int32; bool as one byte 0/1; float64; uint8; TRGB as three bytes
// blue, green, red; TColor as int32; an enumeration as int32 (read back into one byte); the
// curve text as an int32 byte count and the bytes; the selection buffer likewise; the user
// filter as ten int32.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/effects/image_effect.h"

namespace vantrel {

template <typename T>
using EffectMember = T TIEImageEffect::*;

using EffectFieldRef =
    std::variant<EffectMember<int32_t>, EffectMember<bool>, EffectMember<double>,
                 EffectMember<uint8_t>, EffectMember<TRGB>, EffectMember<TColor>,
                 EffectMember<std::string>, EffectMember<std::vector<uint8_t>>,
                 EffectMember<std::array<int32_t, 10>>, EffectMember<TPreviewEffect>,
                 EffectMember<TIECropAlgorithm>, EffectMember<TIEAntialiasMode>,
                 EffectMember<TIECurveChannel>, EffectMember<TIEShadowPosition>,
                 EffectMember<TResampleFilter>>;

// How streams older than `since` stored a field that they already had.
enum class LegacyEncoding : uint8_t {
  None,
  Int32AsDouble,  // a 4-byte integer where the current form has a float64 (resize sizes)
  ByteEnum,       // a 1-byte value where the current form has an int32 enumeration
};

struct EffectField {
  const char* name;
  EffectFieldRef member;
  int32_t since;  // first version with the current encoding; 0 = present in every stream
  LegacyEncoding legacy = LegacyEncoding::None;
  int32_t legacySince = 0;  // first version with the legacy encoding
};

// Every stored field in stream order (after the version and the tag; the end marker follows).
std::span<const EffectField> EffectFields();

// Writes every field in the current encoding.
void WriteEffectFields(BinaryWriter& writer, const TIEImageEffect& effect);
// Reads the fields that a stream of `version` holds, in the encoding that version used; the
// others keep their values. Throws StreamReadError when the data ends.
void ReadEffectFields(BinaryReader& reader, TIEImageEffect& effect, int32_t version);

// The JSON object of one record: every stored field under its name, in stream order.
// TRGB fields as [blue, green, red], UserFilter_Values as ten integers, the curve text as a
// string, FFT_Selection as its byte count.
std::string EffectToJson(const TIEImageEffect& effect);

}  // namespace vantrel
