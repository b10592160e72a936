#pragma once
// The EXIF tag table shared by the TIFF-form reader/writer, the JSON dump and the embedding
// into TIFF files. Internal to the metadata module.
#include <cstdint>
#include <span>
#include <vector>

#include "core/metadata/exif_record.h"
#include "core/metadata/tiff_structure.h"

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

struct ExifTagInfo {
  Dir dir;
  uint16_t tag;
  Enc enc;
  When when;
  void* (*field)(TIEExifRecord&, int index);
  double unset;
  double absent;  // value given when the tag is missing from a file
  const char* names[3];
};

std::span<const ExifTagInfo> ExifTags();

// Appends the EXIF record's tags to ifds[0] (skipping `skipIfd0Tags`) and its sub-directories
// as ifds[firstSubIndex], ... (EXIF, then GPS and interoperability when written), with the
// pointer entries referring to those indices.
void AddExifEntries(const TIOParams& params, std::vector<tiff::OutIfd>& ifds, int firstSubIndex,
                    const std::vector<uint16_t>& skipIfd0Tags);

}  // namespace vantrel::exif
