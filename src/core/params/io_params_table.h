#pragma once
// The field table of TIOParams as data: one descriptor per row of VANTREL_TIOPARAMS_FIELDS,
// used by the stream form, the JSON dump and the format options. Each row reaches its member
// through a typed member pointer, so reading a const set needs no cast and a row whose
// encoding does not fit its type fails to compile (io_params_table.cpp). Internal to core/io.
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/params/io_params.h"

namespace vantrel::ioparams {

template <typename T>
using ParamMember = T TIOParams::*;

// An enumeration field as its stored byte, both ways (every enumeration is its own type).
struct EnumMember {
  uint8_t (*get)(const TIOParams&);
  void (*set)(TIOParams&, uint8_t);
};

// The member of a row; std::monostate only for rows never stored (encoding None).
using FieldRef =
    std::variant<std::monostate, ParamMember<int32_t>, ParamMember<bool>, ParamMember<double>,
                 ParamMember<TRGB>, ParamMember<std::string>, ParamMember<StringList>,
                 ParamMember<ByteArray>, ParamMember<ColorTable>, ParamMember<TIEMarkerList>,
                 ParamMember<TIEIPTCInfoList>, ParamMember<TIEDicomTags>,
                 ParamMember<TIEDictionary>, ParamMember<IcoSizeList>, ParamMember<IcoBitCounts>,
                 ParamMember<RawUserWhiteBalance>, ParamMember<TIEWicCodecInfo>, EnumMember>;

struct FieldDesc {
  const char* name;
  IOEnc enc;
  int row;
  int firstVersion;
  FieldRef member;
  std::span<const char* const> enumNames;  // empty unless the field is an enumeration

  // The field in `p`; T is the C++ type its encoding stands for (Int32: int32_t, Ansi:
  // std::string, ...).
  template <typename T>
  T& Of(TIOParams& p) const {
    return p.*std::get<ParamMember<T>>(member);
  }
  template <typename T>
  const T& Of(const TIOParams& p) const {
    return p.*std::get<ParamMember<T>>(member);
  }
  // An Enum8 field as its byte.
  uint8_t EnumOf(const TIOParams& p) const { return std::get<EnumMember>(member).get(p); }
  void SetEnum(TIOParams& p, uint8_t value) const { std::get<EnumMember>(member).set(p, value); }
};

std::span<const FieldDesc> Fields();

// Name of an enumeration value, or its number as text when out of range.
std::string EnumName(const FieldDesc& d, uint8_t value);

}  // namespace vantrel::ioparams
