// The stored form of TIOParams (version 115) and the JSON dump, both walking the field table.
//
// Reading never trusts a stored length: every count is checked against what is left before
// anything is allocated, and a damaged stream stops with an error. Fields are read into a copy
// of the set, which replaces it only when the whole stream was read, so a failed load changes
// nothing.
#include <algorithm>
#include <cstring>

#include "core/params/io_params.h"
#include "core/params/io_params_table.h"
#include "core/params/exif_tiff.h"
#include "core/params/xmp_dictionary.h"
#include "core/util/binary_stream.h"
#include "core/util/error.h"
#include "core/util/file_io.h"
#include "core/util/text.h"

namespace vantrel {

using ioparams::FieldDesc;

namespace {

// ReadDicom throws once its depth passes this, so a stored tag tree can nest at most 33 levels
// (depths 0 to 32) however its child counts are set.
constexpr int kDicomMaxDepth = 32;

// ---- writing ---------------------------------------------------------------------------

void WriteAnsi(BinaryWriter& w, const std::string& utf8) { w.WriteAnsiString(Utf8ToCp1252(utf8)); }
void WriteWide(BinaryWriter& w, const std::string& utf8) { w.WriteWideString(Utf8ToUtf16(utf8)); }

// Three bytes per colour in blue, green, red order; ReadColour reads them back in the same order,
// and the palette and colour fields rely on both agreeing.
void WriteColour(BinaryWriter& w, TRGB c) {
  w.WriteUInt8(c.b);
  w.WriteUInt8(c.g);
  w.WriteUInt8(c.r);
}

// Always writes format byte 3, so ReadDicom takes the int32 child-count branch. Each tag has 32
// fixed bytes before its data (2 group, 2 element, 1 vr, 11 zeros, 4 length, 12 zeros), which is
// the per-tag minimum ReadDicom passes to ReadCount. Each child list is a whole TIEDicomTags with
// its own format byte.
void WriteDicom(BinaryWriter& w, const TIEDicomTags& tags) {
  w.WriteUInt8(3);
  w.WriteInt32(static_cast<int32_t>(tags.tags.size()));
  for (const DicomTag& t : tags.tags) {
    w.WriteInt16(t.group);
    w.WriteInt16(t.element);
    w.WriteUInt8(t.vr);
    for (int i = 0; i < 3 + 8; ++i) w.WriteUInt8(0);
    w.WriteInt32(static_cast<int32_t>(t.data.size()));
    for (int i = 0; i < 4 + 8; ++i) w.WriteUInt8(0);
    w.WriteBytes(t.data);
    w.WriteInt32(static_cast<int32_t>(t.children.size()));
    for (const TIEDicomTags& child : t.children) WriteDicom(w, child);
  }
}

// Must mirror ReadField byte for byte for every encoding, since the stream has no field tags and a
// single extra or missing byte shifts every later row. FrameDelay is always written as float64,
// the form ReadField expects from version 45 on.
void WriteField(BinaryWriter& w, const FieldDesc& d, const TIOParams& p) {
  switch (d.enc) {
    case IOEnc::None: break;
    case IOEnc::Int32: w.WriteInt32(d.Of<int32_t>(p)); break;
    case IOEnc::Bool8: w.WriteBool(d.Of<bool>(p)); break;
    case IOEnc::Enum8: w.WriteUInt8(d.EnumOf(p)); break;
    case IOEnc::Double:
    case IOEnc::DateTime:
    case IOEnc::FrameDelay: w.WriteFloat64(d.Of<double>(p)); break;
    case IOEnc::Colour: WriteColour(w, d.Of<TRGB>(p)); break;
    case IOEnc::Ansi: WriteAnsi(w, d.Of<std::string>(p)); break;
    case IOEnc::Wide: WriteWide(w, d.Of<std::string>(p)); break;
    case IOEnc::TextList: {
      const auto& list = d.Of<StringList>(p);
      w.WriteInt32(static_cast<int32_t>(list.size()));
      for (const auto& s : list) WriteAnsi(w, s);
      break;
    }
    case IOEnc::Bytes:
    case IOEnc::Annot:
    case IOEnc::Icc:
      w.WriteByteArray(d.Of<ByteArray>(p));
      break;
    case IOEnc::ColorMap: {
      const auto& map = d.Of<ColorTable>(p);
      w.WriteInt32(static_cast<int32_t>(map.size()));
      for (TRGB c : map) WriteColour(w, c);
      break;
    }
    case IOEnc::Markers: {
      const auto& list = d.Of<TIEMarkerList>(p);
      // A placeholder byte that ReadField reads and discards before the count.
      w.WriteUInt8(0);
      w.WriteInt32(static_cast<int32_t>(list.size()));
      for (const JpegMarkerSegment& m : list) {
        w.WriteUInt8(m.type);
        w.WriteByteArray(m.data);
      }
      break;
    }
    case IOEnc::Iptc: {
      const auto& list = d.Of<TIEIPTCInfoList>(p);
      // A placeholder int32 that ReadField reads and discards before the count.
      w.WriteInt32(0);
      w.WriteInt32(list.Count());
      for (const IptcItem& item : list.Items()) {
        w.WriteInt32(item.record);
        w.WriteInt32(item.dataset);
        w.WriteByteArray(item.value);
      }
      break;
    }
    case IOEnc::Dicom: WriteDicom(w, d.Of<TIEDicomTags>(p)); break;
    // The dictionary is stored as its JSON text in UTF-16, and ParseJson rebuilds it on load.
    case IOEnc::Dict: WriteWide(w, d.Of<TIEDictionary>(p).ToJson()); break;
    // No count is written for IcoSizes, IcoBitCount or WhiteBalance4; the reader fills the entries
    // already present in its copy, so both sides depend on the containers having the same length.
    case IOEnc::IcoSizes:
      for (const IcoSize& s : d.Of<IcoSizeList>(p)) {
        w.WriteInt32(s.width);
        w.WriteInt32(s.height);
      }
      break;
    case IOEnc::IcoBitCount:
      for (int32_t v : d.Of<IcoBitCounts>(p)) w.WriteInt32(v);
      break;
    case IOEnc::WhiteBalance4:
      for (double v : d.Of<RawUserWhiteBalance>(p)) w.WriteFloat64(v);
      break;
    case IOEnc::Wic: {
      const auto& wic = d.Of<TIEWicCodecInfo>(p);
      WriteWide(w, wic.Name);
      WriteWide(w, wic.Author);
      WriteWide(w, wic.Version);
      break;
    }
  }
}

// ---- reading ---------------------------------------------------------------------------

std::string ReadAnsi(BinaryReader& r) { return Cp1252ToUtf8(r.ReadAnsiString()); }
std::string ReadWide(BinaryReader& r) { return Utf16ToUtf8(r.ReadWideString()); }

TRGB ReadColour(BinaryReader& r) {
  TRGB c;
  c.b = r.ReadUInt8();
  c.g = r.ReadUInt8();
  c.r = r.ReadUInt8();
  return c;
}

// A stored element count: never negative, and each element needs at least `minBytes`.
size_t ReadCount(BinaryReader& r, size_t minBytes, const char* what) {
  // Dividing what is left by the per-element minimum bounds the count without a multiplication
  // that could overflow. For example, 100 bytes left with minBytes 12 allows at most 8; a stored 9
  // or any negative count throws. A minBytes of 0 is treated as 1.
  const int32_t n = r.ReadInt32();
  if (n < 0 || static_cast<size_t>(n) > r.Remaining() / std::max<size_t>(minBytes, 1))
    throw StreamReadError(std::string("impossible ") + what + " count " + std::to_string(n));
  return static_cast<size_t>(n);
}

TIEDicomTags ReadDicom(BinaryReader& r, int depth) {
  if (depth > kDicomMaxDepth) throw StreamReadError("DICOM tags nested too deeply");
  TIEDicomTags tags;
  const uint8_t format = r.ReadUInt8();
  // Format 0 stands for an empty list, and no count follows it.
  if (format == 0) return tags;
  const size_t count = ReadCount(r, 32, "DICOM tag");
  tags.tags.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    DicomTag t;
    t.group = r.ReadInt16();
    t.element = r.ReadInt16();
    t.vr = r.ReadUInt8();
    // Skips the zero padding that WriteDicom puts around the length.
    r.Skip(3 + 8);
    const int32_t n = r.ReadInt32();
    r.Skip(4 + 8);
    // A zero or negative length reads no bytes and leaves the data empty. A positive length is
    // checked against what is left before anything is copied.
    if (n > 0) {
      if (static_cast<size_t>(n) > r.Remaining()) throw StreamReadError("DICOM tag data past the end");
      const auto bytes = r.ReadSpan(static_cast<size_t>(n));
      t.data.assign(bytes.begin(), bytes.end());
    }
    size_t children = 0;
    // Format 3 or above stores a checked int32 child count and format 2 a single byte (0 to 255).
    // Format 1 stores no children.
    if (format >= 3)
      children = ReadCount(r, 1, "DICOM child list");
    else if (format == 2)
      children = r.ReadUInt8();
    // Each child list is read with depth + 1, which is where the kDicomMaxDepth limit is enforced.
    for (size_t c = 0; c < children; ++c) t.children.push_back(ReadDicom(r, depth + 1));
    tags.tags.push_back(std::move(t));
  }
  return tags;
}

void ReadField(BinaryReader& r, const FieldDesc& d, TIOParams& p, int32_t version) {
  switch (d.enc) {
    case IOEnc::None: break;
    case IOEnc::Int32: d.Of<int32_t>(p) = r.ReadInt32(); break;
    case IOEnc::Bool8: d.Of<bool>(p) = r.ReadBool(); break;
    case IOEnc::Enum8: d.SetEnum(p, r.ReadUInt8()); break;
    case IOEnc::Double:
    case IOEnc::DateTime: d.Of<double>(p) = r.ReadFloat64(); break;
    case IOEnc::FrameDelay:
      // Before version 45 a frame delay was an int32, and it is widened to double. For example, a
      // stored 100 becomes 100.0.
      d.Of<double>(p) = version < 45 ? static_cast<double>(r.ReadInt32()) : r.ReadFloat64();
      break;
    case IOEnc::Colour: d.Of<TRGB>(p) = ReadColour(r); break;
    case IOEnc::Ansi: d.Of<std::string>(p) = ReadAnsi(r); break;
    case IOEnc::Wide: d.Of<std::string>(p) = ReadWide(r); break;
    case IOEnc::TextList: {
      auto& list = d.Of<StringList>(p);
      // The list is cleared first so that stored entries replace the ones copied from the current
      // set instead of adding to them.
      list.clear();
      const size_t n = ReadCount(r, 4, "text list");
      for (size_t i = 0; i < n; ++i) list.push_back(ReadAnsi(r));
      break;
    }
    case IOEnc::Bytes:
    case IOEnc::Annot:
    case IOEnc::Icc:
      d.Of<ByteArray>(p) = r.ReadByteArray();
      break;
    case IOEnc::ColorMap: {
      auto& map = d.Of<ColorTable>(p);
      const size_t n = ReadCount(r, 3, "palette");
      // The palette is sized before reading. A throw part-way leaves it half filled, but only in
      // the copy that LoadFromStream then discards.
      map.assign(n, TRGB{});
      for (size_t i = 0; i < n; ++i) map[i] = ReadColour(r);
      break;
    }
    case IOEnc::Markers: {
      auto& list = d.Of<TIEMarkerList>(p);
      // Discards the placeholder byte that WriteField writes.
      r.ReadUInt8();
      const size_t n = ReadCount(r, 5, "marker");
      list.clear();
      for (size_t i = 0; i < n; ++i) {
        JpegMarkerSegment m;
        m.type = r.ReadUInt8();
        m.data = r.ReadByteArray();
        list.push_back(std::move(m));
      }
      break;
    }
    case IOEnc::Iptc: {
      r.ReadInt32();
      // Twelve bytes is the minimum per item (record, dataset and the byte array's length).
      const size_t n = ReadCount(r, 12, "IPTC item");
      std::vector<IptcItem> items;
      for (size_t i = 0; i < n; ++i) {
        IptcItem item;
        item.record = r.ReadInt32();
        item.dataset = r.ReadInt32();
        item.value = r.ReadByteArray();
        items.push_back(std::move(item));
      }
      // The items are collected first and handed over in one Assign, which also marks the list as
      // changed.
      d.Of<TIEIPTCInfoList>(p).Assign(std::move(items));
      break;
    }
    case IOEnc::Dicom: d.Of<TIEDicomTags>(p) = ReadDicom(r, 0); break;
    case IOEnc::Dict: d.Of<TIEDictionary>(p).ParseJson(ReadWide(r)); break;
    case IOEnc::IcoSizes:
      // Reads exactly as many pairs as the list in the copy already holds, matching the writer,
      // which writes no count.
      for (IcoSize& s : d.Of<IcoSizeList>(p)) {
        s.width = r.ReadInt32();
        s.height = r.ReadInt32();
      }
      break;
    case IOEnc::IcoBitCount:
      for (int32_t& v : d.Of<IcoBitCounts>(p)) v = r.ReadInt32();
      break;
    case IOEnc::WhiteBalance4:
      for (double& v : d.Of<RawUserWhiteBalance>(p)) v = r.ReadFloat64();
      break;
    case IOEnc::Wic: {
      auto& wic = d.Of<TIEWicCodecInfo>(p);
      wic.Name = ReadWide(r);
      wic.Author = ReadWide(r);
      wic.Version = ReadWide(r);
      break;
    }
  }
}

// Rows whose group needs a version beyond their own threshold.
int GroupMinimum(int row) {
  if (row >= 72 && row <= 76) return 27;
  if (row >= 86 && row <= 89) return 14;
  if (row >= 94 && row <= 106) return 18;
  if (row == 55) return 8;
  return 0;
}

// The magic is an int32 length followed by that many bytes. The length is checked against what is
// left first, so a short stream returns false rather than throwing. On success the reader is left
// just before the version.
bool IsMagic(BinaryReader& r) {
  const size_t magicLength = std::strlen(kIOParamsMagic);
  if (r.Remaining() < 4 + magicLength) return false;
  if (r.ReadInt32() != static_cast<int32_t>(magicLength)) return false;
  const auto bytes = r.ReadSpan(magicLength);
  return std::equal(bytes.begin(), bytes.end(), kIOParamsMagic);
}

}  // namespace

// Appends to out rather than replacing its contents. The whole set is copied only when a pending
// XMP packet parses into a non-empty dictionary; otherwise this set is written as it is.
void TIOParams::SaveToStream(std::vector<uint8_t>& out) const {
  // A pending XMP packet is written as the dictionary's "XMP" entry (when it parses into anything).
  TIOParams merged;
  const TIOParams* source = this;
  if (XMP_MergePending && !XMP_Info.empty()) {
    TIEDictionary xmp = XmpToDictionary(XMP_Info);
    if (!xmp.Empty()) {
      merged = *this;
      merged.Dict.Insert("XMP", DictValue::Dict(std::move(xmp.Members())));
      source = &merged;
    }
  }
  BinaryWriter w;
  w.WriteAnsiString(kIOParamsMagic);
  w.WriteInt32(kIOParamsStreamVersion);
  bool exifWritten = false;
  for (const FieldDesc& d : ioparams::Fields()) {
    // Rows numbered 0 or below are not part of the stored form.
    if (d.row <= 0) continue;
    // The EXIF block is written once, just before the first row numbered above 4, and it always
    // comes from this set, not from the merged copy. LoadFromStream looks for it at the same
    // place.
    if (!exifWritten && d.row > 4) {
      w.WriteByteArray(WriteExifTiff(*this));
      exifWritten = true;
    }
    WriteField(w, d, *source);
  }
  out.insert(out.end(), w.Data().begin(), w.Data().end());
}

std::vector<uint8_t> TIOParams::SaveToBytes() const {
  std::vector<uint8_t> out;
  SaveToStream(out);
  return out;
}

// Returns the number of bytes consumed, counting the magic when it is present. Without the magic
// check the data must start at the version int32. Starting from a copy of this set means that rows
// a stream's version lacks keep their current values, except for Dict and XMP_MergePending, which
// are reset.
size_t TIOParams::LoadFromStream(std::span<const uint8_t> data, bool checkMagicString) {
  BinaryReader r(data);
  if (checkMagicString && !IsMagic(r)) throw Error(kInvalidIOParamsStream);
  TIOParams p(*this);
  const int32_t version = r.ReadInt32();
  p.Dict.Clear();
  p.XMP_MergePending = false;
  bool exifDone = false;
  int handledRow = -1;  // a row read as a whole by a special rule
  const auto fields = ioparams::Fields();
  for (size_t i = 0; i < fields.size(); ++i) {
    const FieldDesc& d = fields[i];
    if (d.row <= 0) continue;
    if (!exifDone && d.row > 4) {
      exifDone = true;
      // Streams before version 43 have no EXIF block.
      if (version >= 43) {
        const int32_t n = r.ReadInt32();
        if (n < 0 || static_cast<size_t>(n) > r.Remaining())
          throw StreamReadError("EXIF block of " + std::to_string(n) + " bytes past the end");
        ReadExifTiff(r.ReadSpan(static_cast<size_t>(n)), p);
      }
    }
    // Skips the later table rows that share a row number already read in one piece by the row 89
    // rule.
    if (d.row == handledRow) continue;
    if (d.row == 6 && version <= 1) {  // FileType was one byte in the first versions
      p.FileType = r.ReadUInt8();
      continue;
    }
    if (d.row == 58 && version == 0) {  // icon and cursor rows: four int32 in version 0
      r.Skip(16);
      // Version 0 kept 16 bytes here whose meaning is not read, so the four index and hotspot
      // fields are reset to 0 instead.
      p.ICO_ImageIndex = p.CUR_ImageIndex = p.CUR_XHotSpot = p.CUR_YHotSpot = 0;
      continue;
    }
    // Row 89 is read as a whole. Versions 101 and up store eight UTF-16 texts, versions 15 to 100
    // store six Windows-1252 texts, and earlier versions store none. Versions 18 to 114 also carry
    // four more bytes, which are skipped.
    if (d.row == 89) {
      handledRow = 89;
      if (version >= 101) {
        p.PDF_Title = ReadWide(r);
        p.PDF_Author = ReadWide(r);
        p.PDF_Subject = ReadWide(r);
        p.PDF_Keywords = ReadWide(r);
        p.PDF_Creator = ReadWide(r);
        p.PDF_Producer = ReadWide(r);
        p.PDF_CreateDate = ReadWide(r);
        p.PDF_ModifyDate = ReadWide(r);
      } else if (version >= 15) {
        p.PDF_Title = ReadAnsi(r);
        p.PDF_Author = ReadAnsi(r);
        p.PDF_Subject = ReadAnsi(r);
        p.PDF_Keywords = ReadAnsi(r);
        p.PDF_Creator = ReadAnsi(r);
        p.PDF_Producer = ReadAnsi(r);
      }
      if (version >= 18 && version <= 114) r.Skip(4);  // unused bytes of those versions
      continue;
    }
    // A row is present only when the stream's version reaches both the row's firstVersion and its
    // group's minimum. Rows below either threshold keep the values copied from this set.
    if (version < std::max(d.firstVersion, GroupMinimum(d.row))) continue;
    ReadField(r, d, p, version);
  }
  *this = std::move(p);
  // Any bytes after the last row are left unread, and the position tells the caller where they
  // start.
  return r.Position();
}

void TIOParams::SaveToFile(const std::string& path) const {
  const std::vector<uint8_t> bytes = SaveToBytes();
  WriteFileAtomic(path, bytes);
}

void TIOParams::LoadFromFile(const std::string& path, bool checkMagicString) {
  const std::vector<uint8_t> bytes = ReadWholeFile(path);
  // The consumed-byte count is dropped, so trailing bytes in the file are ignored.
  LoadFromStream(bytes, checkMagicString);
}

}  // namespace vantrel
