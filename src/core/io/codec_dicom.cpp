// DICOM through DCMTK: reading the first frame of any image DCMTK can render (uncompressed, RLE,
// JPEG; monochrome through the file's first window or, without one, its minimum and maximum;
// colour as RGB); writing a Secondary Capture image, uncompressed little-endian explicit, grey
// (MONOCHROME2) or RGB, with fresh study/series/instance UIDs. DCMTK's log stays silent.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>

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

uint32_t LE32(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }

// Where the Pixel Data element's value lies in the file.
struct PixelDataValue {
  size_t start = 0, end = 0;  // the value, items and their delimiter included when encapsulated
  E_TransferSyntax xfer = EXS_Unknown;
};

// DCMTK parses the file up to the Pixel Data element (it stops past the element's tag and
// length); the value's end is then read from that length, or from the items of encapsulated
// data. nullopt when the file has no such element or it cannot be told (big-endian or deflated
// data sets, damaged items): the file is then read whole, as DCMTK sees fit.
std::optional<PixelDataValue> FindPixelData(Bytes data) {
  DcmFileFormat probe;
  DcmInputBufferStream in;
  in.setBuffer(data.data(), static_cast<offile_off_t>(data.size()));
  in.setEos();
  probe.transferInit();
  const OFCondition status = probe.readUntilTag(in, EXS_Unknown, EGL_noChange, DCM_MaxReadLength, DCM_PixelData);
  probe.transferEnd();
  if (status.bad() || in.eos()) return std::nullopt;
  PixelDataValue v;
  v.xfer = probe.getDataset()->getOriginalXfer();
  const DcmXfer xfer(v.xfer);
  if (!xfer.isLittleEndian() || xfer.getStreamCompression() != ESC_none) return std::nullopt;
  const auto at = static_cast<size_t>(in.tell());
  const size_t header = xfer.isExplicitVR() ? 12 : 8;
  static const uint8_t kTag[4] = {0xE0, 0x7F, 0x10, 0x00};
  if (at < header || at > data.size() || std::memcmp(data.data() + at - header, kTag, 4) != 0) return std::nullopt;
  const uint32_t length = LE32(data.data() + at - 4);
  v.start = at;
  if (length != 0xFFFFFFFFu) {
    v.end = at + std::min<size_t>(length, data.size() - at);
    return v;
  }
  // Encapsulated: items (FFFE,E000) with their lengths, up to the sequence delimiter.
  for (size_t pos = at; data.size() - pos >= 8;) {
    const uint8_t* item = data.data() + pos;
    if (item[0] != 0xFE || item[1] != 0xFF) return std::nullopt;
    if (item[2] == 0xDD && item[3] == 0xE0) {
      v.end = pos + 8;
      return v;
    }
    if (item[2] != 0x00 || item[3] != 0xE0 || LE32(item + 4) > data.size() - pos - 8) return std::nullopt;
    pos += 8 + LE32(item + 4);
  }
  return std::nullopt;
}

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
  // Nothing after the pixels is parsed: not the data set's trailing padding and signatures,
  // nor whatever was appended to the file (gigabytes of it once took DCMTK minutes and as much
  // memory, an element every eight bytes).
  const std::optional<PixelDataValue> pixelData = FindPixelData(data);
  DcmFileFormat file;
  DcmInputBufferStream in;
  in.setBuffer(data.data(), static_cast<offile_off_t>(pixelData ? pixelData->end : data.size()));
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
  if (pixelData) {
    Uint16 bitsAllocated = 8;
    ds->findAndGetUint16(DCM_BitsAllocated, bitsAllocated);
    RequireRoomForFrame(kDicom, columns, rows,
                        SmallestFrameBytes(pixelData->xfer, rows, columns, bitsAllocated),
                        pixelData->end - pixelData->start);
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

}  // namespace vantrel::codecs
