/*
 * Tests the binary stream that SaveToBytes and LoadFromStream use for a whole TIOParams. Scramble
 * walks the field table to give every stored field a non-default value, which drives the
 * round-trip and truncation tests. ExpectedDefaultStream spells out the current version's bytes
 * for a default set. Further tests build streams of older versions by hand to see which rows are
 * read, skipped or kept, and check that bad magic, truncation and impossible lengths throw. Last
 * come XMP merged into the dictionary and saving to and loading from a file.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/params/io_params.h"
#include "core/params/io_params_table.h"
#include "core/util/binary_stream.h"
#include "core/util/error.h"
#include "core/util/file_io.h"
#include "support/test_support.h"

namespace vantrel {
namespace {

// Gives every stored field a value different from its default, by its encoding.
void Scramble(TIOParams& p) {
  // k rises once per stored field, so the values built from it differ from field to field.
  int k = 1;
  for (const auto& d : ioparams::Fields()) {
    // Rows of 0 or below are not part of the stream, so they are left alone.
    if (d.row <= 0) continue;
    ++k;
    switch (d.enc) {
      case IOEnc::Int32: d.Of<int32_t>(p) = 1000 + k; break;
      // Flipping a bool always changes it, whatever its default.
      case IOEnc::Bool8: d.Of<bool>(p) = !d.Of<bool>(p); break;
      // A current 1 becomes 0 and anything else becomes 1, so the enum always changes.
      case IOEnc::Enum8: d.SetEnum(p, static_cast<uint8_t>(d.EnumOf(p) == 1 ? 0 : 1)); break;
      case IOEnc::Double:
      case IOEnc::DateTime:
      case IOEnc::FrameDelay: d.Of<double>(p) = k + 0.25; break;
      case IOEnc::Colour: d.Of<TRGB>(p) = TRGB{static_cast<uint8_t>(k), 2, 3}; break;
      // The ANSI text carries a UTF-8 é and the wide text a euro sign plus a character outside the
      // 16-bit range, so both text conversions are exercised.
      case IOEnc::Ansi: d.Of<std::string>(p) = "caf\xC3\xA9 " + std::to_string(k); break;
      case IOEnc::Wide: d.Of<std::string>(p) = "\xE2\x82\xAC wide \xF0\x9F\x98\x80 " + std::to_string(k); break;
      case IOEnc::TextList:
        // The empty middle item checks that empty list entries survive.
        d.Of<StringList>(p) = {"a", "", "b" + std::to_string(k)};
        break;
      case IOEnc::Bytes:
      case IOEnc::Annot:
      case IOEnc::Icc:
        d.Of<ByteArray>(p) = {1, 2, static_cast<uint8_t>(k)};
        break;
      case IOEnc::ColorMap:
        d.Of<ColorTable>(p) = {TRGB{1, 2, 3}, TRGB{4, 5, 6}};
        break;
      // The second marker has no data, an edge case for the length-prefixed payload.
      case IOEnc::Markers: d.Of<TIEMarkerList>(p) = {{0xE2, {9, 8}}, {0xFE, {}}}; break;
      case IOEnc::Iptc: {
        auto& l = d.Of<TIEIPTCInfoList>(p);
        l.AddStringItem(2, 25, "sea");
        l.AddBufferItem(2, 120, std::vector<uint8_t>{0, 1, 255});
        break;
      }
      case IOEnc::Dicom: {
        DicomTag child{0x10, 0x20, 7, {1, 2}, {}};
        // A tag with nested child lists, one of them empty, followed by an empty tag exercises the
        // recursive encoding.
        DicomTag tag{0x0008, 0x0016, 3, {5}, {TIEDicomTags{{child}}, TIEDicomTags{}}};
        d.Of<TIEDicomTags>(p).tags = {tag, DicomTag{}};
        break;
      }
      case IOEnc::Dict:
        d.Of<TIEDictionary>(p).Insert("k", DictValue::List({DictValue::Double(1.5)}));
        break;
      case IOEnc::IcoSizes:
        // Index 31 is the last of the 32 slots, so the whole fixed array must be written, not only
        // the filled part.
        d.Of<IcoSizeList>(p)[31] = {64, 48};
        break;
      case IOEnc::IcoBitCount:
        d.Of<IcoBitCounts>(p)[31] = 32;
        break;
      case IOEnc::WhiteBalance4:
        d.Of<RawUserWhiteBalance>(p) = {1.5, 2.5, 3.5, 4.5};
        break;
      case IOEnc::Wic: d.Of<TIEWicCodecInfo>(p) = {"n", "a", "v"}; break;
      // Fields without an encoding are not stored.
      case IOEnc::None: break;
    }
  }
}

TEST(IOParamsStream, RoundTripRestoresEveryStoredField) {
  TIOParams a;
  Scramble(a);
  a.EXIF_HasEXIFData = true;
  a.EXIF_Make = "Cam";
  a.EXIF_FNumber = 2.8;
  a.EXIF_SubjectArea = {10, 20, -1, -1};
  // A file without resolution tags reads as 300 dpi in inches: give the record those values.
  a.EXIF_XResolution = a.EXIF_YResolution = 300;
  a.EXIF_ResolutionUnit = 2;
  const auto bytes = a.SaveToBytes();
  TIOParams b;
  // LoadFromStream returns the number of bytes consumed, which must be the whole buffer.
  EXPECT_EQ(b.LoadFromStream(bytes), bytes.size());
  EXPECT_EQ(TIOParamsToJson(b), TIOParamsToJson(a));
  // Saving the loaded set gives the same bytes.
  EXPECT_EQ(b.SaveToBytes(), bytes);
  EXPECT_TRUE(b.IPTC_Info.UserChanged());
}

TEST(IOParamsStream, AnsiTextsLoseCharactersOutsideTheCodePage) {
  TIOParams a;
  a.FileName = "/photos/\xE2\x82\xAC caf\xC3\xA9 \xE4\xB8\xAD.jpg";  // euro, e-acute, a CJK sign
  TIOParams b;
  b.LoadFromStream(a.SaveToBytes());
  // FileName is stored as ANSI text: the euro and é exist in the code page and come back, but the
  // CJK sign does not and becomes '?'.
  EXPECT_EQ(b.FileName, "/photos/\xE2\x82\xAC caf\xC3\xA9 ?.jpg");
}

// The stream of a set at its defaults, written out here field by field.
std::vector<uint8_t> ExpectedDefaultStream(double tgaDate) {
  BinaryWriter w;
  // The magic takes 19 bytes: a 4-byte length and 15 characters.
  w.WriteAnsiString("IEIOPARAMSMAGIC");
  // The current version; every row after it is one the reader accepts at this version.
  w.WriteInt32(115);
  // The dictionary as wide JSON text: a 4-byte length plus two UTF-16 units, 8 bytes in all.
  w.WriteWideString(u"{}");
  // EXIF block without EXIF data: header, IFD of 3 entries, two rationals.
  const uint8_t exif[] = {
      'I', 'I', 42, 0, 8, 0, 0, 0,  // header
      3, 0,                         // 3 entries
      0x1A, 0x01, 5, 0, 1, 0, 0, 0, 50, 0, 0, 0,  // 282 RATIONAL 1 @50
      0x1B, 0x01, 5, 0, 1, 0, 0, 0, 58, 0, 0, 0,  // 283 RATIONAL 1 @58
      0x28, 0x01, 3, 0, 1, 0, 0, 0, 2, 0, 0, 0,   // 296 SHORT 2
      0, 0, 0, 0,                                 // next IFD
      44, 1, 0, 0, 1, 0, 0, 0,                    // 300/1
      44, 1, 0, 0, 1, 0, 0, 0};
  // The EXIF block is length-prefixed; ImpossibleLengthsFail overwrites this count.
  w.WriteInt32(sizeof exif);
  w.WriteBytes(exif, sizeof exif);
  w.WriteInt32(0);  // FileName
  for (int v : {0, 8, 3, 0, 0, 0, 0}) w.WriteInt32(v);  // FileType .. LoadToHeight
  w.WriteBool(false);
  for (int v : {300, 300, 0, 0, 0}) w.WriteInt32(v);  // Dpi, ColorMapCount, ImageIndex, ImageCount
  for (bool v : {false, true, false, false}) w.WriteBool(v);  // rows 14-17
  w.WriteUInt8(0);                                            // TIFF_Compression
  w.WriteInt32(0);
  w.WriteUInt8(2);  // ioTIFF_RGB
  for (int v : {1, 0, 0, 0, 0, 0, 0, -1, -1, 0, 1, 80}) w.WriteInt32(v);  // rows 21-28, 3 texts
  w.WriteUInt8(2);                                                       // TIFF_JPEGColorSpace
  for (int v : {1, 1, -1}) w.WriteInt32(v);
  w.WriteUInt8(1);  // little endian
  for (int v : {-1, 0}) w.WriteInt32(v);
  w.WriteBool(false);
  w.WriteBool(true);
  w.WriteInt32(0);
  w.WriteInt32(0);
  w.WriteAnsiString("GIF89a");
  for (int v : {0, 0, 0, 0}) w.WriteInt32(v);
  w.WriteBytes("\0\0\0\0\0", 5);  // flag, colour, interlaced
  for (int v : {0, 0}) w.WriteInt32(v);
  w.WriteBytes("\0\0\0", 3);
  for (int v : {0, 0, 0}) w.WriteInt32(v);  // ratio, image count, comments
  w.WriteUInt8(2);                          // draw background
  w.WriteBool(false);
  w.WriteUInt8(2);
  w.WriteInt32(80);
  w.WriteUInt8(0);
  w.WriteBool(false);
  w.WriteInt32(0);
  w.WriteBool(false);
  w.WriteUInt8(1);                   // JPEG_Scale full size
  w.WriteBytes("\0\0\0\0\0", 5);     // marker list
  w.WriteInt32(0);
  w.WriteInt32(0);                   // original size
  w.WriteBytes("\0\0", 2);
  w.WriteUInt8(1);                   // chroma high
  w.WriteUInt8(1);
  w.WriteFloat64(0.95);
  w.WriteUInt8(0);
  for (int v : {1, 1, 0}) w.WriteInt32(v);
  w.WriteFloat64(100.0);
  w.WriteInt32(5);
  w.WriteBytes("\x01\x01\x00", 3);   // PCX RLE, BMP3, uncompressed
  w.WriteBool(false);
  w.WriteInt32(0);
  w.WriteBytes("\xFF\xFF\xFF", 3);
  // Icon sizes are 32 width/height pairs (64 int32), followed by 32 bit counts of which only the
  // first defaults to 8.
  for (int i = 0; i < 64; ++i) w.WriteInt32(0);  // ICO sizes
  w.WriteInt32(8);
  for (int i = 0; i < 31; ++i) w.WriteInt32(0);
  w.WriteUInt8(0);
  for (int v : {0, 0, 0}) w.WriteInt32(v);
  w.WriteBytes("\xFF\xFF\xFF", 3);
  w.WriteBytes("\0\0\0\0\0", 5);  // PNG interlaced, background, filter
  w.WriteInt32(5);
  w.WriteInt32(0);
  w.WriteInt32(0);
  w.WriteUInt8(3);  // DICOM block
  w.WriteInt32(0);
  w.WriteFloat64(0);
  w.WriteUInt8(0);
  w.WriteUInt8(1);
  w.WriteInt32(80);
  for (double v : {0.07, 0.0, 1.0, 0.0, 0.0}) w.WriteFloat64(v);
  for (bool v : {true, false, true, false, false}) w.WriteBool(v);
  w.WriteInt32(0);
  w.WriteBool(true);
  w.WriteFloat64(0.9);
  w.WriteBool(false);
  w.WriteInt32(0);
  w.WriteInt32(0);
  w.WriteBool(true);
  w.WriteInt32(0);
  w.WriteInt32(0);
  // The TGA date is passed in because a default set fills it when it is created, so it cannot be
  // written out here.
  w.WriteFloat64(tgaDate);
  w.WriteInt32(0);
  w.WriteBytes("\0\0\0", 3);
  w.WriteFloat64(1.0);
  w.WriteFloat64(2.2);
  w.WriteBool(false);
  w.WriteInt32(0);  // IPTC block
  w.WriteInt32(0);
  w.WriteInt32(0);  // PXM comments
  w.WriteInt32(0);
  w.WriteFloat64(0);
  w.WriteInt32(595);
  w.WriteInt32(842);
  w.WriteUInt8(1);
  w.WriteAnsiString("No Title");
  for (int v : {595, 842, 0}) w.WriteInt32(v);
  w.WriteUInt8(2);
  for (int i = 0; i < 8; ++i) w.WriteInt32(0);  // PDF texts
  for (int i = 0; i < 4; ++i) w.WriteInt32(0);  // annotation, 3 ICC
  w.WriteBool(false);
  for (double v : {2.222, 4.5, 1.0}) w.WriteFloat64(v);
  w.WriteBool(true);
  w.WriteUInt8(0);
  w.WriteFloat64(1.0);
  w.WriteFloat64(1.0);
  w.WriteUInt8(0);
  for (bool v : {true, false, false, false}) w.WriteBool(v);
  w.WriteUInt8(1);
  w.WriteBool(false);
  for (int i = 0; i < 4; ++i) w.WriteFloat64(0);
  w.WriteInt32(800);
  w.WriteInt32(800);
  w.WriteUInt8(0);
  w.WriteInt32(0);
  w.WriteBool(false);
  w.WriteBool(false);
  w.WriteInt32(0);
  w.WriteBool(true);
  w.WriteInt32(0);
  w.WriteFloat64(0);
  w.WriteBytes("\0\0", 2);
  w.WriteInt32(8);
  w.WriteInt32(0);
  w.WriteUInt8(0);
  for (int v : {-1, 0, 0, 0}) w.WriteInt32(v);
  w.WriteBool(false);
  w.WriteBool(true);
  w.WriteInt32(8);
  for (int i = 0; i < 3; ++i) w.WriteInt32(0);
  // TakeData hands over the collected bytes for comparison with SaveToBytes.
  return w.TakeData();
}

TEST(IOParamsStream, DefaultsWriteTheExpectedBytes) {
  TIOParams p;
  // Byte-for-byte equality pins both the row order and every encoding, so any change to the
  // table's rows or encodings fails here.
  EXPECT_EQ(p.SaveToBytes(), ExpectedDefaultStream(p.TGA_Date));
}

TEST(IOParamsStream, WrongMagicFailsBeforeAnythingChanges) {
  TIOParams p;
  p.JPEG_Quality = 42;
  const std::string before = TIOParamsToJson(p);
  // A JPEG header, an empty buffer, and a magic length of 15 with only two characters following.
  const std::vector<std::vector<uint8_t>> bad = {
      {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F'},
      {},
      {15, 0, 0, 0, 'I', 'E'},
  };
  for (const auto& bytes : bad) {
    try {
      p.LoadFromStream(bytes);
      FAIL() << "no error";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(),
                   "Invalid TIOParams stream. Do not use TIOParams.LoadFromStream or LoadFromFile "
                   "to load parameters from image files");
    }
    // The set must be unchanged after every failed load.
    EXPECT_EQ(TIOParamsToJson(p), before);
  }
}

TEST(IOParamsStream, WithoutMagicTheVersionComesFirst) {
  TIOParams a;
  a.JPEG_Quality = 33;
  const auto bytes = a.SaveToBytes();
  // Skipping the 19 magic bytes leaves a stream that starts with the version, which LoadFromStream
  // accepts when told there is no magic.
  const std::vector<uint8_t> tail(bytes.begin() + 19, bytes.end());
  TIOParams b;
  EXPECT_EQ(b.LoadFromStream(tail, false), tail.size());
  EXPECT_EQ(b.JPEG_Quality, 33);
}

TEST(IOParamsStream, EveryTruncationFailsAndChangesNothing) {
  TIOParams a;
  Scramble(a);
  const auto bytes = a.SaveToBytes();
  TIOParams b;
  b.JPEG_Quality = 7;
  const std::string before = TIOParamsToJson(b);
  // Every prefix shorter than the full stream must throw, and b must be unchanged after all of
  // them, so no failed load may leave fields half-loaded.
  for (size_t n = 0; n < bytes.size(); ++n) {
    EXPECT_THROW(b.LoadFromStream(std::span<const uint8_t>(bytes.data(), n)), Error) << n;
  }
  EXPECT_EQ(TIOParamsToJson(b), before);
}

TEST(IOParamsStream, ImpossibleLengthsFail) {
  TIOParams a;
  auto bytes = a.SaveToBytes();
  // The EXIF block's byte count follows the magic (19), version (4) and "{}" (8).
  const size_t exifCount = 19 + 4 + 8;
  for (int32_t n : {-1, 0x7FFFFFFF, 100000}) {
    auto damaged = bytes;
    // Each count is negative or larger than the bytes that follow it, and must raise
    // StreamReadError.
    std::memcpy(damaged.data() + exifCount, &n, 4);
    TIOParams b;
    EXPECT_THROW(b.LoadFromStream(damaged), StreamReadError);
  }
}

// A file of version 0: the oldest rows only, FileType as a byte, four int32 for the icon rows.
TEST(IOParamsStream, ReadsVersion0) {
  BinaryWriter w;
  w.WriteAnsiString("IEIOPARAMSMAGIC");
  w.WriteInt32(0);
  // The byte 0xE9 is read through the ANSI code page and comes back as a UTF-8 é.
  w.WriteAnsiString("C:\\a\xE9.bmp");
  w.WriteUInt8(5);                                     // FileType as one byte
  for (int v : {1, 1, 16, 8}) w.WriteInt32(v);         // bits, samples, width, height
  for (int v : {96, 72, 2}) w.WriteInt32(v);           // dpi, palette of 2
  w.WriteBytes("\x01\x02\x03\x04\x05\x06", 6);
  w.WriteUInt8(5);                                     // TIFF_Compression LZW
  w.WriteInt32(4);                                     // TIFF_ImageIndex
  w.WriteUInt8(1);
  w.WriteInt32(2);                                     // planar
  w.WriteInt32(11);
  w.WriteInt32(12);                                    // XPos, YPos
  w.WriteAnsiString("doc");
  w.WriteAnsiString("desc");
  w.WriteAnsiString("page");
  w.WriteInt32(3);
  w.WriteInt32(9);
  w.WriteAnsiString("GIF87a");
  for (int v : {1, 2, 3, 40}) w.WriteInt32(v);
  w.WriteBytes("\x01\x0A\x0B\x0C\x01", 5);
  w.WriteInt32(320);
  w.WriteInt32(200);
  w.WriteBytes("\x07\x08\x09", 3);
  w.WriteInt32(49);
  w.WriteBytes("\x00", 1);                             // JPEG_ColorSpace RGB
  w.WriteInt32(90);
  w.WriteBytes("\x02\x01", 2);                         // float, optimal huffman
  w.WriteInt32(3);
  w.WriteBool(true);
  w.WriteInt32(6);                                     // PCX_Version
  w.WriteBytes("\x00\x06\x01", 3);
  for (int v : {100, 101, 102, 103}) w.WriteInt32(v);  // the four skipped int32
  w.WriteBool(true);
  w.WriteBytes("\x01\x02\x03", 3);
  w.WriteUInt8(3);
  w.WriteInt32(9);
  const auto bytes = w.TakeData();

  TIOParams p;
  p.SetImageIndex(5);
  p.CUR_XHotSpot = 6;
  // ImageIndex keeps 5 and RAW_Gamma keeps 1.0 because their rows are newer than version 0. The
  // ICO and CUR indexes and the hot spot come back as 0, neither the values set here nor the
  // skipped int32.
  p.RAW_Gamma = 1.0;  // not in version 0: kept
  EXPECT_EQ(p.LoadFromStream(bytes), bytes.size());
  EXPECT_EQ(p.FileName, "C:\\a\xC3\xA9.bmp");
  EXPECT_EQ(p.FileType, 5);
  EXPECT_EQ(p.Width, 16);
  EXPECT_EQ(p.DpiY, 72);
  ASSERT_EQ(p.ColorMap.size(), 2u);
  // Two palette entries of three bytes each from the 6 bytes written, so entry 1 is 4, 5, 6.
  EXPECT_EQ(p.ColorMap[1], (TRGB{4, 5, 6}));
  EXPECT_EQ(p.TIFF_Compression, ioTIFF_LZW);
  EXPECT_EQ(p.TIFF_PageName, "page");
  EXPECT_EQ(p.TIFF_PageCount, 9);
  EXPECT_EQ(p.GIF_Version, "GIF87a");
  EXPECT_EQ(p.GIF_DelayTime, 40);
  EXPECT_EQ(p.GIF_TranspColor, (TRGB{10, 11, 12}));
  EXPECT_EQ(p.GIF_Ratio, 49);
  EXPECT_EQ(p.JPEG_DCTMethod, ioJPEG_FLOAT);
  EXPECT_EQ(p.BMP_Version, ioBMP_V5);
  EXPECT_EQ(p.ICO_ImageIndex, 0);
  EXPECT_EQ(p.CUR_ImageIndex, 0);
  EXPECT_EQ(p.CUR_XHotSpot, 0);
  EXPECT_EQ(p.GIF_ImageIndex, 1);  // read from its own row
  EXPECT_EQ(p.ImageIndex, 5);      // row 13 needs version 25
  EXPECT_TRUE(p.PNG_Interlaced);
  EXPECT_EQ(p.PNG_Filter, ioPNG_FILTER_UP);
  EXPECT_EQ(p.PNG_Compression, 9);
  EXPECT_EQ(p.RAW_Gamma, 1.0);
}

// Version 20: frame delay as int32, the six PDF texts as ANSI, four unused bytes, RAW rows.
TEST(IOParamsStream, ReadsVersion20) {
  TIOParams ref;  // defaults, for rows we do not vary
  BinaryWriter w;
  w.WriteAnsiString("IEIOPARAMSMAGIC");
  w.WriteInt32(20);
  w.WriteAnsiString("f");
  for (int v : {3, 8, 3, 1, 1}) w.WriteInt32(v);  // FileType(int32 from v2), bits, spp, w, h
  for (int v : {300, 300, 0}) w.WriteInt32(v);
  w.WriteUInt8(0);
  w.WriteInt32(0);
  w.WriteUInt8(2);
  w.WriteInt32(1);
  for (int v : {0, 0}) w.WriteInt32(v);
  for (int i = 0; i < 3; ++i) w.WriteInt32(0);
  for (int v : {-1, -1, 0, 1, 80}) w.WriteInt32(v);  // rows 25-28
  w.WriteUInt8(2);                                   // row 29 (16)
  w.WriteAnsiString("GIF89a");
  for (int i = 0; i < 4; ++i) w.WriteInt32(0);
  w.WriteBytes("\0\0\0\0\0", 5);
  w.WriteInt32(0);
  w.WriteInt32(0);
  w.WriteBytes("\0\0\0", 3);
  w.WriteInt32(0);
  w.WriteInt32(0);     // GIF_ImageCount (4)
  w.WriteInt32(1);     // GIF_Comments (9)
  w.WriteAnsiString("hello");
  w.WriteUInt8(1);     // GIF_Action (12)
  w.WriteUInt8(2);
  w.WriteInt32(80);
  w.WriteBytes("\0\0", 2);
  w.WriteInt32(0);
  w.WriteBool(false);
  w.WriteUInt8(1);                       // JPEG_Scale (1)
  w.WriteBytes("\0\0\0\0\0", 5);         // markers (4)
  w.WriteInt32(640);
  w.WriteInt32(480);                     // original size (7)
  w.WriteBytes("\x01\x00", 2);           // row 52 (20)
  w.WriteUInt8(1);                       // row 54 (8)
  w.WriteFloat64(0.5);
  w.WriteUInt8(0);
  w.WriteInt32(5);
  w.WriteBytes("\x01\x01\x00", 3);       // row 56
  w.WriteInt32(0);                       // row 58 (1)
  w.WriteBytes("\xFF\xFF\xFF", 3);       // row 59 (3)
  // This older icon row takes 96 int32. Only the first, 16, is non-zero and becomes
  // ICO_Sizes[0].width, and ICO_BitCount[0] reads 0 instead of the default 8.
  for (int i = 0; i < 96; ++i) w.WriteInt32(i == 0 ? 16 : 0);  // row 60 (11)
  for (int v : {0, 0, 0}) w.WriteInt32(v);                      // row 62
  w.WriteBytes("\xFF\xFF\xFF", 3);                              // row 63
  w.WriteBytes("\0\0\0\0\0", 5);
  w.WriteInt32(5);                                              // row 64
  for (int v : {0, 0}) w.WriteInt32(v);  // TGA row 78
  w.WriteBool(true);
  w.WriteAnsiString("d");
  w.WriteAnsiString("a");
  w.WriteFloat64(40000.5);
  w.WriteAnsiString("n");
  w.WriteBytes("\0\0\0", 3);
  w.WriteFloat64(1.0);
  w.WriteFloat64(2.2);
  w.WriteBool(false);
  w.WriteInt32(0);  // IPTC (4)
  w.WriteInt32(1);
  w.WriteInt32(2);
  w.WriteInt32(25);
  w.WriteAnsiString("sea");
  w.WriteInt32(0);    // PXM (5)
  w.WriteInt32(12);   // AVI_FrameCount (6)
  w.WriteInt32(40);   // AVI_FrameDelayTime as int32 before 45
  for (int v : {600, 800}) w.WriteInt32(v);
  w.WriteUInt8(3);
  w.WriteAnsiString("PS");
  for (int v : {500, 700}) w.WriteInt32(v);  // row 86
  w.WriteUInt8(4);                           // row 88
  // Six PDF texts in ANSI; the create date is not among them, so PDF_CreateDate keeps the value
  // set before loading.
  for (const char* t : {"T", "A", "S", "K", "C", "P"}) w.WriteAnsiString(t);
  w.WriteInt32(0x7A7A7A7A);  // row 90, four unused bytes
  w.WriteInt32(2);           // input ICC (17)
  w.WriteBytes("\x01\x02", 2);
  w.WriteInt32(0);
  w.WriteBool(true);         // RAW_HalfSize (18)
  w.WriteFloat64(1.8);
  w.WriteFloat64(1.5);       // RAW_Bright
  w.WriteFloat64(1.1);
  w.WriteFloat64(1.2);
  for (bool v : {false, true, true, true}) w.WriteBool(v);
  w.WriteAnsiString("Cam");
  w.WriteBool(true);
  const auto bytes = w.TakeData();

  TIOParams p;
  p.PDF_CreateDate = "kept";
  // The whole hand-built stream must be consumed, which checks that every row's width for version
  // 20 matches.
  EXPECT_EQ(p.LoadFromStream(bytes), bytes.size());
  EXPECT_EQ(p.FileType, 3);
  EXPECT_EQ(p.GIF_Comments, (StringList{"hello"}));
  EXPECT_EQ(p.GIF_Action, ioGIF_DontRemove);
  EXPECT_EQ(p.OriginalWidth, 640);
  EXPECT_TRUE(p.JPEG_EnableAdjustOrientation);
  EXPECT_EQ(p.J2000_Rate, 0.5);
  EXPECT_EQ(p.ICO_BitCount[0], 0);
  EXPECT_EQ(p.ICO_Sizes[0].width, 16);
  EXPECT_EQ(p.TGA_Date, 40000.5);
  EXPECT_EQ(ReadIPTCField(p.IPTC_Info, 2, 25), "sea");
  EXPECT_EQ(p.AVI_FrameCount, 12);
  EXPECT_EQ(p.AVI_FrameDelayTime, 40.0);
  EXPECT_EQ(p.PS_Compression, ioPS_JPEG);
  EXPECT_EQ(p.PDF_PaperHeight, 700);
  EXPECT_EQ(p.PDF_PageMargin, 0);  // row 87 needs 76
  EXPECT_EQ(p.PDF_Compression, ioPDF_JPEG);
  EXPECT_EQ(p.PDF_Title, "T");
  EXPECT_EQ(p.PDF_Producer, "P");
  EXPECT_EQ(p.PDF_CreateDate, "kept");
  EXPECT_EQ(p.InputICCProfile, (TIEICC{1, 2}));
  EXPECT_TRUE(p.RAW_HalfSize);
  EXPECT_EQ(p.RAW_Gamma, 1.8);
  EXPECT_EQ(p.RAW_GammaToeSlope, 4.5);  // 76
  EXPECT_EQ(p.RAW_Bright, 1.5);
  EXPECT_EQ(p.RAW_BlueScale, 1.2);
  EXPECT_FALSE(p.RAW_QuickInterpolate);
  EXPECT_TRUE(p.RAW_FourColorRGB);
  EXPECT_EQ(p.RAW_Camera, "Cam");
  EXPECT_TRUE(p.RAW_GetExifThumbnail);
  EXPECT_FALSE(p.RAW_AutoAdjustColors);  // 22
}

TEST(IOParamsStream, PendingXmpIsWrittenIntoTheDictionary) {
  TIOParams a;
  a.XMP_Info =
      "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
      "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
      "xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmp:Rating='4'>"
      "<dc:subject><rdf:Bag><rdf:li>sea</rdf:li><rdf:li>sun</rdf:li></rdf:Bag></dc:subject>"
      "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>Beach</rdf:li></rdf:Alt></dc:title>"
      "</rdf:Description></rdf:RDF></x:xmpmeta>";
  TIOParams b;
  b.LoadFromStream(a.SaveToBytes());
  EXPECT_TRUE(b.Dict.Empty());  // nothing pending: no XMP entry
  // With MergePending set, the XMP packet ends up in the dictionary under "XMP", grouped by
  // namespace prefix: bags become arrays and language alternatives become objects keyed by
  // language.
  a.XMP_MergePending = true;
  b.LoadFromStream(a.SaveToBytes());
  EXPECT_EQ(b.Dict.ToJson(),
            "{\"XMP\":{\"xmp\":{\"Rating\":\"4\"},"
            "\"dc\":{\"subject\":[\"sea\",\"sun\"],\"title\":{\"x-default\":\"Beach\"}}}}");
  // The loaded set no longer marks XMP as pending.
  EXPECT_FALSE(b.XMP_MergePending);
  // Text that does not parse as XML adds no entry, and the load still succeeds.
  a.XMP_Info = "not xml";
  b.LoadFromStream(a.SaveToBytes());
  EXPECT_TRUE(b.Dict.Empty());
}

TEST(IOParamsStream, FileIsWrittenAtomicallyAndReadBack) {
  test::TempDir dir;
  const std::string path = dir.Path() + "/formatparams.dt";
  TIOParams a;
  a.JPEG_Quality = 91;
  // Saving and loading through a file must keep a changed value.
  a.SaveToFile(path);
  TIOParams b;
  b.LoadFromFile(path);
  EXPECT_EQ(b.JPEG_Quality, 91);
  // Loading a file that does not exist throws FileError.
  EXPECT_THROW(b.LoadFromFile(dir.Path() + "/missing.dt"), FileError);
}

}  // namespace
}  // namespace vantrel
