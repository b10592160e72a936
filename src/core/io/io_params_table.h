#pragma once
// The field table of TIOParams as data: one descriptor per row of VANTREL_TIOPARAMS_FIELDS,
// used by the stream form and the JSON dump. Internal to core/io.
#include <span>
#include <vector>
#include <string>

#include "core/io/io_params.h"

namespace vantrel::ioparams {

struct FieldDesc {
  const char* name;
  IOEnc enc;
  int row;
  int firstVersion;
  void* (*field)(TIOParams&);
  std::span<const char* const> enumNames;  // empty unless the field is an enumeration
};

std::span<const FieldDesc> Fields();

// Name of an enumeration value, or its number as text when out of range.
std::string EnumName(const FieldDesc& d, uint8_t value);

}  // namespace vantrel::ioparams
