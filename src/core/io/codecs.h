#pragma once
// Entry points of the individual codecs (one file each); only the registry and tests use them.
#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/image/bitmap.h"
#include "core/io/codec_list.h"
#include "core/params/io_params.h"
#include "core/util/file_io.h"

namespace vantrel {
class RawCancel;    // core/io/image_io.h
struct ImageCodec;  // core/io/image_io.h
}

namespace vantrel::codecs {

// Each format's descriptor, declared in its codec file beside its reader and writer.
#define VANTREL_DECLARE_CODEC_DESCRIPTOR(Name) const ImageCodec& Name##Codec();
VANTREL_FOR_EACH_CODEC(VANTREL_DECLARE_CODEC_DESCRIPTOR)
#undef VANTREL_DECLARE_CODEC_DESCRIPTOR

using Bytes = std::span<const uint8_t>;

#define VANTREL_DECLARE_CODEC(Name)                                            \
  bool Sniff##Name(Bytes head);                                                \
  void Read##Name(Bytes data, TIEBitmap& bitmap, TIOParams& params);           \
  void Write##Name(const TIEBitmap& bitmap, const TIOParams& params, AtomicFile& sink);

VANTREL_DECLARE_CODEC(Jpeg)
VANTREL_DECLARE_CODEC(Png)
VANTREL_DECLARE_CODEC(Tiff)
VANTREL_DECLARE_CODEC(Gif)
VANTREL_DECLARE_CODEC(Bmp)
VANTREL_DECLARE_CODEC(Tga)
VANTREL_DECLARE_CODEC(Pcx)
VANTREL_DECLARE_CODEC(Ico)
VANTREL_DECLARE_CODEC(Psd)
VANTREL_DECLARE_CODEC(Jp2)
VANTREL_DECLARE_CODEC(J2k)
VANTREL_DECLARE_CODEC(Hdp)
VANTREL_DECLARE_CODEC(Dicom)
VANTREL_DECLARE_CODEC(Pnm)  // reads P1-P6; writes P6 or P5 by the image's format
void WritePpm(const TIEBitmap& bitmap, const TIOParams& params, AtomicFile& sink);  // P6
void WritePgm(const TIEBitmap& bitmap, const TIOParams& params, AtomicFile& sink);  // P5

// Camera RAW through LibRaw (or the embedded preview); see raw_libraw.cpp.
void ReadRaw(Bytes data, TIEBitmap& bitmap, TIOParams& params);
// The same, controlled: `cancel` (read from the decoding thread) stops a development with
// kRawDevelopmentCancelled; `previewOnly` asks for the embedded preview and never develops;
// `cameraUnsupported` tells that LibRaw refused the file and the picture is the camera's own JPEG.
struct RawReadControl {
  RawCancel* cancel = nullptr;
  bool previewOnly = false;
  bool sixteenBits = false;        // RawLoadOptions::keep16BitSamples
  bool cameraUnsupported = false;  // out
};
void ReadRawWith(Bytes data, TIEBitmap& bitmap, TIOParams& params, RawReadControl& control);

// The readers that keep 16-bit samples (ImageCodec::read16), and whether the writers write a
// 16-bit bitmap at 16 bits under a parameter set (WritesSixteenBitSamples).
void ReadPng16(Bytes data, TIEBitmap& bitmap, TIOParams& params);
void ReadTiff16(Bytes data, TIEBitmap& bitmap, TIOParams& params);
bool PngWritesSixteenBits(const TIOParams& params);
bool TiffWritesSixteenBits(const TIOParams& params);

#undef VANTREL_DECLARE_CODEC

// The PNG file in memory (icons embed it); the JPEG file in memory (PDF pages embed it).
std::vector<uint8_t> EncodePng(const TIEBitmap& bitmap, const TIOParams& params);
std::vector<uint8_t> EncodeJpeg(const TIEBitmap& bitmap, const TIOParams& params);

// Readers only (beyond the export formats) and the PDF writer.
bool SniffWebp(Bytes head);
void ReadWebp(Bytes data, TIEBitmap& bitmap, TIOParams& params);
bool SniffHeif(Bytes head);
void ReadHeif(Bytes data, TIEBitmap& bitmap, TIOParams& params);
void WritePdf(const TIEBitmap& bitmap, const TIOParams& params, AtomicFile& sink);

}  // namespace vantrel::codecs
