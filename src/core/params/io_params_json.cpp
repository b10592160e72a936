// The JSON dump of a parameter set ("vantrel-cli params dump").
#include <cmath>

#include "core/params/io_params.h"
#include "core/params/io_params_table.h"
#include "core/params/exif_table.h"
#include "core/util/json_writer.h"

namespace vantrel {

namespace {

using ioparams::FieldDesc;

// Encodes each byte as two lowercase hex digits, high nibble first, so byte 0xA3 becomes "a3" and
// an empty span gives an empty string.
std::string Hex(std::span<const uint8_t> bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  s.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    s += kDigits[b >> 4];
    s += kDigits[b & 15];
  }
  return s;
}

// Channels are written blue first, as [b, g, r], not in RGB order.
void Colour(JsonWriter& j, TRGB c) {
  j.BeginArray(true);
  j.Int(c.b);
  j.Int(c.g);
  j.Int(c.r);
  j.EndArray();
}

// Each tag's children are whole tag sets, and each is written by recursing into this function.
// Every level of the DICOM tree therefore becomes one more nested array inside its parent's
// "children" array.
void DicomJson(JsonWriter& j, const TIEDicomTags& tags) {
  j.BeginArray();
  for (const DicomTag& t : tags.tags) {
    j.BeginObject();
    j.Key("group").Int(t.group);
    j.Key("element").Int(t.element);
    j.Key("vr").Int(t.vr);
    j.Key("data").String(Hex(t.data));
    j.Key("children").BeginArray();
    for (const TIEDicomTags& c : t.children) DicomJson(j, c);
    j.EndArray();
    j.EndObject();
  }
  j.EndArray();
}

// Writes one value for a field whose key the caller has already written. The value's shape depends
// only on d.enc, and IOEnc::None writes nothing.
void FieldJson(JsonWriter& j, const FieldDesc& d, const TIOParams& p) {
  switch (d.enc) {
    case IOEnc::None: break;
    case IOEnc::Int32: j.Int(d.Of<int32_t>(p)); break;
    case IOEnc::Bool8: j.Bool(d.Of<bool>(p)); break;
    // Enumerations are written by name through EnumName, not as their numeric value.
    case IOEnc::Enum8: j.String(ioparams::EnumName(d, d.EnumOf(p))); break;
    case IOEnc::Double:
    // DateTime and FrameDelay are stored as doubles and are written as plain numbers.
    case IOEnc::DateTime:
    case IOEnc::FrameDelay: j.Double(d.Of<double>(p)); break;
    case IOEnc::Colour: Colour(j, d.Of<TRGB>(p)); break;
    case IOEnc::Ansi:
    case IOEnc::Wide: j.String(d.Of<std::string>(p)); break;
    case IOEnc::TextList:
      j.BeginArray();
      for (const auto& s : d.Of<StringList>(p)) j.String(s);
      j.EndArray();
      break;
    case IOEnc::Bytes:
    // Bytes, Annot and Icc are all raw byte arrays, so each is written as one hex string.
    case IOEnc::Annot:
    case IOEnc::Icc:
      j.String(Hex(d.Of<ByteArray>(p)));
      break;
    case IOEnc::ColorMap:
      j.BeginArray();
      for (TRGB c : d.Of<ColorTable>(p)) Colour(j, c);
      j.EndArray();
      break;
    case IOEnc::Markers:
      j.BeginArray();
      for (const JpegMarkerSegment& m : d.Of<TIEMarkerList>(p)) {
        j.BeginObject(true);
        j.Key("type").Int(m.type);
        j.Key("data").String(Hex(m.data));
        j.EndObject();
      }
      j.EndArray();
      break;
    case IOEnc::Iptc: {
      const auto& list = d.Of<TIEIPTCInfoList>(p);
      j.BeginArray();
      // The IPTC list is reached by index through Count, Item and GetStrings. Each entry becomes
      // one object holding its record, dataset and text.
      for (int i = 0; i < list.Count(); ++i) {
        j.BeginObject(true);
        j.Key("record").Int(list.Item(i).record);
        j.Key("dataset").Int(list.Item(i).dataset);
        j.Key("text").String(list.GetStrings(i));
        j.EndObject();
      }
      j.EndArray();
      break;
    }
    case IOEnc::Dicom: DicomJson(j, d.Of<TIEDicomTags>(p)); break;
    // The dictionary's ToJson output is written as a string value, so it appears as JSON text
    // inside a string, not as a nested object.
    case IOEnc::Dict: j.String(d.Of<TIEDictionary>(p).ToJson()); break;
    case IOEnc::IcoSizes:
      j.BeginArray(true);
      // Each icon size becomes a two-element [width, height] array.
      for (const IcoSize& s : d.Of<IcoSizeList>(p)) {
        j.BeginArray(true);
        j.Int(s.width);
        j.Int(s.height);
        j.EndArray();
      }
      j.EndArray();
      break;
    case IOEnc::IcoBitCount:
      j.BeginArray(true);
      for (int32_t v : d.Of<IcoBitCounts>(p)) j.Int(v);
      j.EndArray();
      break;
    case IOEnc::WhiteBalance4:
      j.BeginArray(true);
      for (double v : d.Of<RawUserWhiteBalance>(p)) j.Double(v);
      j.EndArray();
      break;
    case IOEnc::Wic: {
      const auto& w = d.Of<TIEWicCodecInfo>(p);
      j.BeginObject(true);
      j.Key("Name").String(w.Name);
      j.Key("Author").String(w.Author);
      j.Key("Version").String(w.Version);
      j.EndObject();
      break;
    }
  }
}

// Writes keys into the object the caller already has open, so EXIF entries sit at the same level
// as the other fields. Most keys come from names[0] of each entry in the ExifTags table.
void ExifJson(JsonWriter& j, const TIOParams& p) {
  using namespace exif;
  // Reads the EXIF fields through TIOParams viewed as its ExifRecord.
  const ExifRecord& r = p;
  j.Key("EXIF_HasEXIFData").Bool(r.EXIF_HasEXIFData);
  for (const ExifTagInfo& t : ExifTags()) {
    switch (t.enc) {
      case Enc::Ascii:
      case Enc::Version:
      case Enc::Wide:
      case Enc::GpsVersion:
      case Enc::ByteFromText:
        j.Key(t.names[0]).String(Field<std::string>(r, t));
        break;
      case Enc::Short:
      case Enc::ShortOrLong:
      case Enc::Byte7: j.Key(t.names[0]).Int(Field<int32_t>(r, t)); break;
      case Enc::Rational:
      case Enc::SRational: j.Key(t.names[0]).Double(Field<double>(r, t)); break;
      case Enc::Rationals2:
      case Enc::Rationals3:
      case Enc::Rationals6: {
        // The element count follows the encoding (2, 3 or 6), and exactly that many values are
        // read from the span. For Rationals3, a[0] through a[2] are written.
        const int n = t.enc == Enc::Rationals2 ? 2 : (t.enc == Enc::Rationals3 ? 3 : 6);
        const std::span<const double> a = Doubles(r, t);
        j.Key(t.names[0]).BeginArray(true);
        for (int i = 0; i < n; ++i) j.Double(a[i]);
        j.EndArray();
        break;
      }
      case Enc::IsoSpeed:
        j.Key(t.names[0]).BeginArray(true);
        for (int32_t v : r.EXIF_ISOSpeedRatings) j.Int(v);
        j.EndArray();
        break;
      case Enc::SubjectArea:
        j.Key(t.names[0]).BeginArray(true);
        for (int32_t v : r.EXIF_SubjectArea) j.Int(v);
        j.EndArray();
        break;
      case Enc::SubjectLocation:
        // The subject location is split into two fixed keys, one for X and one for Y.
        j.Key("EXIF_SubjectLocationX").Int(r.EXIF_SubjectLocationX);
        j.Key("EXIF_SubjectLocationY").Int(r.EXIF_SubjectLocationY);
        break;
      case Enc::MakerNote:
        j.Key("EXIF_MakerNote").String(Hex(r.EXIF_MakerNote.data));
        break;
      case Enc::UserComment:
        j.Key("EXIF_UserComment").String(r.EXIF_UserComment);
        j.Key("EXIF_UserCommentCode")
            .String(Hex({reinterpret_cast<const uint8_t*>(r.EXIF_UserCommentCode.data()), r.EXIF_UserCommentCode.size()}));
        break;
      case Enc::Rationals3Fields:
        // Three separate keys, names[0] to names[2], are written, each holding the double at index
        // i.
        for (int i = 0; i < 3; ++i) j.Key(t.names[i]).Double(Field<double>(r, t, i));
        break;
    }
  }
  j.Key("EXIF_Tags").BeginArray(true);
  for (int tag : r.EXIF_Tags()) j.Int(tag);
  j.EndArray();
}

}  // namespace

std::string TIOParamsToJson(const TIOParams& params) {
  const TIOParams& p = params;
  JsonWriter j;
  j.BeginObject();
  for (const FieldDesc& d : ioparams::Fields()) {
    // Descriptors with a row of zero or less are left out of the dump.
    if (d.row <= 0) continue;
    // A colour map field is preceded by a ColorMapCount key, so the count appears just before the
    // map.
    if (d.enc == IOEnc::ColorMap) j.Key("ColorMapCount").Int(p.ColorMapCount());
    j.Key(d.name);
    FieldJson(j, d, p);
  }
  // EXIF keys are added after every table field and before the root object is closed.
  ExifJson(j, p);
  j.EndObject();
  return j.Take();
}

}  // namespace vantrel
