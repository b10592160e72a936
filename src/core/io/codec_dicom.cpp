// DICOM through DCMTK: reading the first frame of any image DCMTK can render (uncompressed, RLE,
// JPEG; monochrome through the file's first window or, without one, its minimum and maximum;
// colour as RGB); writing a Secondary Capture image, uncompressed little-endian explicit, grey
// (MONOCHROME2) or RGB, with fresh study/series/instance UIDs. DCMTK's log stays silent.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <string>

#include "core/io/codec_util.h"
#include "core/io/codecs.h"
#include "core/io/image_io.h"
#include "core/util/error.h"
#include "core/util/file_io.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcistrmb.h>
#include <dcmtk/dcmdata/dcrledrg.h>
#include <dcmtk/dcmdata/dctk.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmimage/diregist.h>
#include <dcmtk/dcmimgle/dcmimage.h>
#include <dcmtk/dcmjpeg/djdecode.h>
#include <dcmtk/oflog/oflog.h>

namespace vantrel::codecs {
namespace {

constexpr const char* kDicom = "DICOM";

void InitDcmtk() {
  static std::once_flag once;
  std::call_once(once, [] {
    OFLog::configure(OFLogger::OFF_LOG_LEVEL);
    DJDecoderRegistration::registerCodecs();
    DcmRLEDecoderRegistration::registerCodecs();
  });
}

uint16_t LE16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t LE32(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }

// The elements of a DICOM file walked by their tags and lengths, before DCMTK sees them. DCMTK
// sets aside the length an element claims before it reads the value, so a few bytes claiming
// gigabytes cost gigabytes: an element (at any depth) claiming more than the file holds makes
// the file damaged. The walk also finds where the Pixel Data element ends: DCMTK is handed
// the bytes up to there, so nothing appended behind the pixels is ever parsed (gigabytes of it
// once took DCMTK minutes and as much memory, an element every eight bytes), and a data set
// that ends without pixel data ends at its last element (a tag of group 0 is not one). Where
// the walk cannot be sure (big-endian or deflated data sets, a value representation it does
// not know), the file goes to DCMTK as it is.
class DicomWalk {
 public:
  enum class Outcome { Walked, Damaged, Unsure };

  explicit DicomWalk(Bytes data) : d_(data) {}

  Outcome Run() {
    size_t pos = 132;
    // The meta group: explicit little endian, as long as the group is 0002.
    std::string syntax;
    while (d_.size() - pos >= 8 && LE16(d_.data() + pos) == 0x0002) {
      const size_t at = pos;
      if (!Element(pos, true, 0)) return outcome_;
      if (LE16(d_.data() + at + 2) == 0x0010) {
        const size_t header = pos - at - valueLength_;
        syntax.assign(reinterpret_cast<const char*>(d_.data() + at + header), valueLength_);
        while (!syntax.empty() && (syntax.back() == '\0' || syntax.back() == ' '))
          syntax.pop_back();
      }
    }
    // Big endian and deflated data sets are left to DCMTK.
    if (syntax == "1.2.840.10008.1.2.2" || syntax == "1.2.840.10008.1.2.1.99")
      return Outcome::Unsure;
    bool explicitVr = syntax != "1.2.840.10008.1.2";
    if (syntax.empty()) {
      // Not said: as DCMTK guesses, explicit when a value representation stands where it would;
      // a group number that reads small only the other way round is big endian.
      if (d_.size() - pos < 8) return Outcome::Unsure;
      const uint16_t group = LE16(d_.data() + pos);
      if (group > 0x00FF && static_cast<uint16_t>(group << 8 | group >> 8) <= 0x00FF)
        return Outcome::Unsure;
      explicitVr = IsLongVr(d_.data() + pos + 4) || IsShortVr(d_.data() + pos + 4);
    }
    static const uint8_t kNothing[8] = {};
    while (d_.size() - pos >= 8 && !pixelEnd_) {
      if (std::memcmp(d_.data() + pos, kNothing, 8) == 0) break;  // zeros: the data set has ended
      if (!Element(pos, explicitVr, 0)) return outcome_;
    }
    end_ = pixelEnd_ ? pixelEnd_ : pos;
    return Outcome::Walked;
  }

  // Where DCMTK's bytes end, and the Pixel Data value (0 when there is none).
  size_t End() const { return end_; }
  size_t PixelStart() const { return pixelStart_; }
  size_t PixelEnd() const { return pixelEnd_; }

 private:
  static constexpr uint32_t kUndefined = 0xFFFFFFFFu;
  static constexpr int kDeepest = 16;

  // Value representations with a 32-bit length (after two reserved bytes), and with a 16-bit one.
  static bool IsVr(const uint8_t* p, std::initializer_list<const char*> list) {
    return std::any_of(list.begin(), list.end(),
                       [&](const char* v) { return p[0] == v[0] && p[1] == v[1]; });
  }
  static bool IsLongVr(const uint8_t* p) {
    return IsVr(p, {"OB", "OD", "OF", "OL", "OV", "OW", "SQ", "SV", "UC", "UN", "UR", "UT", "UV"});
  }
  static bool IsShortVr(const uint8_t* p) {
    return IsVr(p, {"AE", "AS", "AT", "CS", "DA", "DS", "DT", "FL", "FD", "IS", "LO",
                    "LT", "PN", "SH", "SL", "SS", "ST", "TM", "UI", "UL", "US"});
  }

  bool Fail(Outcome outcome) {
    outcome_ = outcome;
    return false;
  }
  size_t Left(size_t pos) const { return d_.size() - pos; }
  bool IsItemTag(size_t pos, uint16_t element) const {
    return LE16(d_.data() + pos) == 0xFFFE && LE16(d_.data() + pos + 2) == element;
  }

  // One element at `pos` (moved past it). False with outcome_ set when the walk stops.
  bool Element(size_t& pos, bool explicitVr, int depth) {
    if (depth > kDeepest || Left(pos) < 8) return Fail(Outcome::Unsure);
    const uint16_t group = LE16(d_.data() + pos), element = LE16(d_.data() + pos + 2);
    if (group == 0xFFFE) return Fail(Outcome::Unsure);  // a stray item or delimiter
    size_t header = 8;
    uint32_t length = 0;
    bool sequence = false;
    if (explicitVr) {
      const uint8_t* vrBytes = d_.data() + pos + 4;
      const char vr[3] = {static_cast<char>(vrBytes[0]), static_cast<char>(vrBytes[1]), 0};
      if (IsLongVr(vrBytes)) {
        if (Left(pos) < 12) return Fail(Outcome::Unsure);
        header = 12;
        length = LE32(d_.data() + pos + 8);
        sequence =
            std::strcmp(vr, "SQ") == 0 || (std::strcmp(vr, "UN") == 0 && length == kUndefined);
        // An undefined-length UN holds its items in implicit little endian.
        if (std::strcmp(vr, "UN") == 0 && length == kUndefined) explicitVr = false;
      } else {
        // The others, and (as DCMTK reads them) value representations it does not know: a
        // 16-bit length.
        length = LE16(d_.data() + pos + 6);
      }
    } else {
      length = LE32(d_.data() + pos + 4);
      sequence = length == kUndefined;
    }
    pos += header;
    const bool pixelData = depth == 0 && group == 0x7FE0 && element == 0x0010;
    if (length == kUndefined) {
      if (pixelData) {
        pixelStart_ = pos;
        if (!Fragments(pos)) return false;
        pixelEnd_ = pos;
        return true;
      }
      if (!sequence) return Fail(Outcome::Unsure);
      return Items(pos, d_.size(), true, explicitVr, depth + 1);
    }
    if (length > Left(pos)) return Fail(Outcome::Damaged);
    if (pixelData) {
      pixelStart_ = pos;
      pixelEnd_ = pos + length;
    }
    valueLength_ = length;
    if (sequence && length > 0 && !Items(pos, pos + length, false, explicitVr, depth + 1))
      return false;
    pos = pixelData || !sequence ? pos + length : pos;
    return true;
  }

  // The items of a sequence from `pos` up to `end` (defined length) or its delimiter.
  bool Items(size_t& pos, size_t end, bool delimited, bool explicitVr, int depth) {
    while (delimited || pos < end) {
      if (Left(pos) < 8 || end - pos < 8) return Fail(Outcome::Unsure);
      if (delimited && IsItemTag(pos, 0xE0DD)) {
        pos += 8;
        return true;
      }
      if (!IsItemTag(pos, 0xE000)) return Fail(Outcome::Unsure);
      const uint32_t length = LE32(d_.data() + pos + 4);
      pos += 8;
      if (length == kUndefined) {
        while (!(Left(pos) >= 8 && IsItemTag(pos, 0xE00D)))
          if (!Element(pos, explicitVr, depth)) return false;
        pos += 8;
      } else {
        if (length > Left(pos)) return Fail(Outcome::Damaged);
        const size_t itemEnd = pos + length;
        while (pos < itemEnd)
          if (!Element(pos, explicitVr, depth)) return false;
        if (pos != itemEnd) return Fail(Outcome::Unsure);
      }
    }
    return pos == end ? true : Fail(Outcome::Unsure);
  }

  // Encapsulated pixel data: fragments with their lengths, up to the sequence delimiter.
  bool Fragments(size_t& pos) {
    while (Left(pos) >= 8) {
      if (IsItemTag(pos, 0xE0DD)) {
        pos += 8;
        return true;
      }
      if (!IsItemTag(pos, 0xE000)) return Fail(Outcome::Unsure);
      const uint32_t length = LE32(d_.data() + pos + 4);
      if (length > Left(pos + 8)) return Fail(Outcome::Damaged);
      pos += 8 + length;
    }
    return Fail(Outcome::Unsure);
  }

  Bytes d_;
  Outcome outcome_ = Outcome::Walked;
  size_t end_ = 0, pixelStart_ = 0, pixelEnd_ = 0;
  uint32_t valueLength_ = 0;
};

// The fewest bytes the transfer syntax can code a rows x columns frame in: uncompressed, one
// sample a pixel (no photometric interpretation stores fewer, 4:2:0 luma included); run-length,
// two bytes for at most 128 of a segment; JPEG, one bit for every 8 x 8 block of the first
// component (Huffman coding, the only one DICOM's JPEG processes use). 0 for the others.
uint64_t SmallestFrameBytes(E_TransferSyntax syntax, uint64_t rows, uint64_t columns,
                            uint64_t bitsAllocated) {
  const DcmXfer xfer(syntax);
  if (xfer.isNotEncapsulated()) return rows * columns * bitsAllocated / 8;
  if (syntax == EXS_RLELossless) return rows * columns / 64;
  if (xfer.getJPEGProcess8Bit() != 0) return rows * columns / 512;
  return 0;
}

}  // namespace

// "DICM" after the 128-byte preamble.
bool SniffDicom(Bytes h) { return h.size() >= 132 && std::memcmp(h.data() + 128, "DICM", 4) == 0; }

void ReadDicom(Bytes data, TIEBitmap& bitmap, TIOParams& params) {
  if (!SniffDicom(data)) ThrowDamaged(kDicom, "wrong signature");
  InitDcmtk();
  DicomWalk walk(data);
  const DicomWalk::Outcome walked = walk.Run();
  if (walked == DicomWalk::Outcome::Damaged)
    ThrowDamaged(kDicom, "an element claims more bytes than the file holds");
  const bool sure = walked == DicomWalk::Outcome::Walked;
  DcmFileFormat file;
  DcmInputBufferStream in;
  in.setBuffer(data.data(), static_cast<offile_off_t>(sure ? walk.End() : data.size()));
  in.setEos();
  file.transferInit();
  const OFCondition status = file.read(in, EXS_Unknown, EGL_noChange, DCM_MaxReadLength);
  file.transferEnd();
  if (status.bad()) ThrowDamaged(kDicom, status.text());
  DcmDataset* ds = file.getDataset();
  Uint16 rows = 0, columns = 0;
  ds->findAndGetUint16(DCM_Rows, rows);
  ds->findAndGetUint16(DCM_Columns, columns);
  CheckImageSize(kDicom, columns, rows);
  if (sure && walk.PixelEnd() > 0) {
    Uint16 bitsAllocated = 8;
    ds->findAndGetUint16(DCM_BitsAllocated, bitsAllocated);
    RequireRoomForFrame(kDicom, columns, rows,
                        SmallestFrameBytes(ds->getOriginalXfer(), rows, columns, bitsAllocated),
                        walk.PixelEnd() - walk.PixelStart());
  }
  DicomImage image(&file, ds->getOriginalXfer(), CIF_MayDetachPixelData, 0, 1);
  if (image.getStatus() != EIS_Normal) ThrowDamaged(kDicom, DicomImage::getString(image.getStatus()));
  const bool mono = image.isMonochrome();
  Uint16 storedBits = 8;
  ds->findAndGetUint16(DCM_BitsStored, storedBits);
  if (mono) {
    // The file's own window first; 8-bit pictures without one are shown as stored; deeper ones
    // are stretched from their darkest to their brightest value.
    if (image.getWindowCount() > 0) image.setWindow(0);
    else if (storedBits <= 8) image.setNoVoiTransformation();
    else image.setMinMaxWindow();
  }
  const int w = static_cast<int>(image.getWidth()), h = static_cast<int>(image.getHeight());
  CheckImageSize(kDicom, w, h);
  const auto* pixels = static_cast<const uint8_t*>(image.getOutputData(8, 0, 0));
  if (!pixels) ThrowDamaged(kDicom, "no pixel data");
  TIEBitmap out(w, h, mono ? PixelFormat::Gray8 : PixelFormat::BGR24);
  for (int y = 0; y < h; ++y) {
    uint8_t* d = out.ScanLine(y);
    if (mono) {
      std::memcpy(d, pixels + static_cast<size_t>(y) * w, static_cast<size_t>(w));
    } else {
      const uint8_t* s = pixels + static_cast<size_t>(y) * w * 3;
      for (int x = 0; x < w; ++x) {
        d[3 * x] = s[3 * x + 2];
        d[3 * x + 1] = s[3 * x + 1];
        d[3 * x + 2] = s[3 * x];
      }
    }
  }
  Uint16 bitsStored = 8;
  ds->findAndGetUint16(DCM_BitsStored, bitsStored);
  Float64 center = 0, width = 0, slope = 1, intercept = 0;
  ds->findAndGetFloat64(DCM_WindowCenter, center);
  ds->findAndGetFloat64(DCM_WindowWidth, width);
  ds->findAndGetFloat64(DCM_RescaleSlope, slope);
  ds->findAndGetFloat64(DCM_RescaleIntercept, intercept);
  unsigned long frames = image.getFrameCount();
  bitmap = std::move(out);
  SetLoadedImageInfo(params, ioft::kDICOM, w, h, bitsStored, mono ? 1 : 3);
  params.SetImageCount(static_cast<int32_t>(std::max(1ul, frames)));
  params.DICOM_WindowCenter = center;
  params.DICOM_WindowWidth = width;
  params.DICOM_RescaleSlope = slope;
  params.DICOM_RescaleIntercept = intercept;
}

void WriteDicom(const TIEBitmap& bitmap, const TIOParams&, AtomicFile& sink) {
  RequireImage(bitmap);
  InitDcmtk();
  const bool grey = bitmap.Format() == PixelFormat::Gray8 || bitmap.Format() == PixelFormat::BW1;
  TIEBitmap storage;
  const TIEBitmap& src = grey ? AsGray8(bitmap, storage) : AsBGR24(bitmap, storage);
  const int w = src.Width(), h = src.Height();
  if (w > 65535 || h > 65535) throw Error("The image is too large for a DICOM file.");
  DcmFileFormat file;
  DcmDataset* ds = file.getDataset();
  char uid[100];
  auto check = [](const OFCondition& c) {
    if (c.bad()) throw Error(std::string("The DICOM file could not be written (") + c.text() + ").");
  };
  check(ds->putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage));
  check(ds->putAndInsertString(DCM_SOPInstanceUID, dcmGenerateUniqueIdentifier(uid, SITE_INSTANCE_UID_ROOT)));
  check(ds->putAndInsertString(DCM_StudyInstanceUID, dcmGenerateUniqueIdentifier(uid, SITE_STUDY_UID_ROOT)));
  check(ds->putAndInsertString(DCM_SeriesInstanceUID, dcmGenerateUniqueIdentifier(uid, SITE_SERIES_UID_ROOT)));
  check(ds->putAndInsertString(DCM_Modality, "OT"));
  check(ds->putAndInsertString(DCM_ConversionType, "WSD"));
  check(ds->putAndInsertString(DCM_PatientName, ""));
  check(ds->putAndInsertString(DCM_PatientID, ""));
  check(ds->putAndInsertUint16(DCM_SamplesPerPixel, grey ? 1 : 3));
  check(ds->putAndInsertString(DCM_PhotometricInterpretation, grey ? "MONOCHROME2" : "RGB"));
  if (!grey) check(ds->putAndInsertUint16(DCM_PlanarConfiguration, 0));
  check(ds->putAndInsertUint16(DCM_Rows, static_cast<Uint16>(h)));
  check(ds->putAndInsertUint16(DCM_Columns, static_cast<Uint16>(w)));
  check(ds->putAndInsertUint16(DCM_BitsAllocated, 8));
  check(ds->putAndInsertUint16(DCM_BitsStored, 8));
  check(ds->putAndInsertUint16(DCM_HighBit, 7));
  check(ds->putAndInsertUint16(DCM_PixelRepresentation, 0));
  const size_t rowBytes = static_cast<size_t>(w) * (grey ? 1 : 3);
  std::vector<Uint8> pixels(rowBytes * h + ((rowBytes * h) % 2));  // even length
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = src.ScanLine(y);
    uint8_t* d = pixels.data() + rowBytes * y;
    if (grey) {
      std::memcpy(d, s, rowBytes);
    } else {
      for (int x = 0; x < w; ++x) {
        d[3 * x] = s[3 * x + 2];
        d[3 * x + 1] = s[3 * x + 1];
        d[3 * x + 2] = s[3 * x];
      }
    }
  }
  check(ds->putAndInsertUint8Array(DCM_PixelData, pixels.data(), static_cast<unsigned long>(pixels.size())));
  sink.WriteVia([&](const std::string& temporary) {
    check(file.saveFile(temporary.c_str(), EXS_LittleEndianExplicit));
  });
}

const ImageCodec& DicomCodec() {
  static const ImageCodec codec{.name = "DICOM",
                                .description = "DICOM Medical Image",
                                .fileType = ioft::kDICOM,
                                .extensions = {".dicom", ".dcm", ".dic"},
                                .sniff = SniffDicom,
                                .read = ReadDicom,
                                .write = WriteDicom,
                                .exportEntry = "DICOM - Medical Image (*.dicom)",
                                .exportRank = 15};
  return codec;
}

}  // namespace vantrel::codecs
