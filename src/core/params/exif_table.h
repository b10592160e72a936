#pragma once
// The EXIF tag table shared by the TIFF-form reader/writer, the JSON dump and the embedding
// into TIFF files. Internal to the metadata module.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/params/exif_record.h"
#include "core/params/tiff_structure.h"

namespace vantrel {
class TIOParams;
}

namespace vantrel::exif {

enum class Dir : uint8_t { Ifd0, Exif, Interop, Gps };

enum class Enc : uint8_t {
  Ascii,             // text, type 2
  Version,           // up to 4 characters, type 7 (ExifVersion, FlashPixVersion, InteropVersion)
  Wide,              // UTF-16LE with a 16-bit NUL, type 1 (XP tags)
  Short,             // int32 -> type 3, low 16 bits
  ShortOrLong,       // int32 -> type 3 when it fits, else type 4
  Byte7,             // int32 -> one type-7 byte
  Rational,          // double -> type 5
  SRational,         // double -> type 10 (signed EXIF values)
  Rationals2, Rationals3, Rationals6,  // arrays of doubles -> type 5
  IsoSpeed, SubjectArea, SubjectLocation, MakerNote, UserComment,
  GpsVersion,        // dotted text <-> 4 bytes
  ByteFromText,      // decimal text <-> one type-1 byte (GPS altitude reference)
  Rationals3Fields,  // three double fields -> three rationals (GPS coordinates, time stamp)
};

enum class When : uint8_t {
  Always, NotEmpty,
  NotUnset,         // the "when present" fields: their tag is in the presence set
  NotUnsetValue,    // written when not the unset value, but not a presence field
  NotZeroNorUnset, ZeroOrMore, AnyNotUnset,
  RefNotEmpty,      // GPS values: when the reference text (the row before) is not empty
  Special,          // decided by the encoding
};

template <typename T>
using ExifMember = T ExifRecord::*;

// The record member a row fills (std::monostate: none, past a row's last field).
using ExifFieldRef =
    std::variant<std::monostate, ExifMember<std::string>, ExifMember<int32_t>, ExifMember<double>,
                 ExifMember<std::array<double, 2>>, ExifMember<std::array<double, 3>>,
                 ExifMember<std::array<double, 6>>, ExifMember<std::array<int32_t, 2>>,
                 ExifMember<std::array<int32_t, 4>>, ExifMember<MakerNoteBlock>>;

struct ExifTagInfo {
  Dir dir;
  uint16_t tag;
  Enc enc;
  When when;
  ExifFieldRef fields[3];  // one member, or three for SubjectLocation and Rationals3Fields
  double unset;
  double absent;  // value given when the tag is missing from a file
  const char* names[3];
};

// Field `i` of row `t` in `r`; T is the member's type (std::get checks it).
template <typename T>
T& Field(ExifRecord& r, const ExifTagInfo& t, int i = 0) {
  return r.*std::get<ExifMember<T>>(t.fields[i]);
}
template <typename T>
const T& Field(const ExifRecord& r, const ExifTagInfo& t, int i = 0) {
  return r.*std::get<ExifMember<T>>(t.fields[i]);
}

// The doubles of a Rationals2, Rationals3 or Rationals6 row.
template <typename Record>
auto Doubles(Record& r, const ExifTagInfo& t) {
  using Span = std::span<std::conditional_t<std::is_const_v<Record>, const double, double>>;
  return std::visit(
      [&](auto member) -> Span {
        using M = decltype(member);
        if constexpr (std::is_same_v<M, ExifMember<std::array<double, 2>>> ||
                      std::is_same_v<M, ExifMember<std::array<double, 3>>> ||
                      std::is_same_v<M, ExifMember<std::array<double, 6>>>)
          return r.*member;
        else
          throw std::bad_variant_access();
      },
      t.fields[0]);
}

std::span<const ExifTagInfo> ExifTags();

// Appends the EXIF record's tags to ifds[0] (skipping `skipIfd0Tags`) and its sub-directories
// as ifds[firstSubIndex], ... (EXIF, then GPS and interoperability when written), with the
// pointer entries referring to those indices.
void AddExifEntries(const TIOParams& params, std::vector<tiff::OutIfd>& ifds, int firstSubIndex,
                    const std::vector<uint16_t>& skipIfd0Tags);

}  // namespace vantrel::exif
