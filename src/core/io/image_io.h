#pragma once
// The codec layer: every image format the program reads or writes, found through one registry.
//
// Loading picks the codec by the file's extension when the content agrees with it, and otherwise
// by sniffing the content, so a PNG saved as "x.jpg" or a file without extension still loads.
// Camera RAW files are recognised by extension (the 36-entry list) and developed by LibRaw with
// the RAW options of the parameter set. Writing picks the codec by the target's extension and
// writes through a temporary file that is renamed into place.
//
// Readers deliver BW1 (bilevel files), Gray8 (grey files) or BGR24 (everything else), with an
// alpha plane when the file has transparency; 16-bit samples are reduced to 8 bits unless the
// caller asks to keep them (ImageReadOptions, RawLoadOptions). The parameter set is filled with
// what the file says (size, original size, bits per sample, samples per pixel, resolution, file
// type, page/frame count, palette, orientation, metadata).
// Every failure is a vantrel::Error with one English sentence; nothing is printed.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/image/bitmap.h"
#include "core/io/format_options.h"
#include "core/params/io_params.h"
#include "core/util/file_io.h"

namespace vantrel {

// File-type codes (`TIOParams::FileType`). The first group is fixed by the parameter file form;
// the rest are this program's own.
namespace ioft {
constexpr int32_t kTIFF = 1;
constexpr int32_t kGIF = 2;
constexpr int32_t kJPEG = 3;
constexpr int32_t kPCX = 4;
constexpr int32_t kBMP = 5;
constexpr int32_t kICO = 6;
constexpr int32_t kPNG = 8;
constexpr int32_t kTGA = 11;
constexpr int32_t kPNM = 12;
constexpr int32_t kJP2 = 13;
constexpr int32_t kJ2K = 14;
constexpr int32_t kPDF = 18;
constexpr int32_t kRAW = 20;
constexpr int32_t kPSD = 24;
constexpr int32_t kDICOM = 28;
constexpr int32_t kHDP = 30;
constexpr int32_t kWEBP = 40;
constexpr int32_t kHEIF = 41;
}  // namespace ioft

using ImageSniffer = bool (*)(std::span<const uint8_t> head);
// Decodes the whole file held in `data` into `bitmap` and fills `params`.
using ImageReader = void (*)(std::span<const uint8_t> data, TIEBitmap& bitmap, TIOParams& params);
// Writes the whole file of `bitmap` into `sink` (an unnamed file the caller names when it is
// complete) with the options of `params`.
using ImageWriter = void (*)(const TIEBitmap& bitmap, const TIOParams& params, AtomicFile& sink);

// One format, declared once in its codec file beside its reader and writer (codecs.h names
// them, codec_list.h lists them): what it reads and writes, how the export offers it, its
// options page and where the common quality goes. Everything that lists or explains formats -
// the registry, the open dialog's filters, the export dialog's format list, the options
// dialog, the command line's --help, --quality and --set - is built from these.
struct ImageCodec {
  const char* name;                     // "JPEG", "PNG", ... (short, for messages and lists)
  const char* description;              // filter caption, e.g. "JPEG Bitmap"
  int32_t fileType;                     // ioft code
  std::vector<std::string> extensions;  // lower case with the point, the preferred one first
  ImageSniffer sniff;                   // nullptr: recognised by extension only (RAW)
  ImageReader read;                     // nullptr: write-only (PDF)
  ImageWriter write;                    // nullptr: read-only
  // The reader that keeps 16-bit samples (Gray16, RGB48, the alpha plane still 8 bits) for the
  // files that have them and reads every other file as `read` does; nullptr: `read` serves.
  ImageReader read16 = nullptr;
  // Whether the writer writes a Gray16 or RGB48 bitmap at 16 bits under a parameter set;
  // nullptr: never (16-bit samples are reduced to 8).
  bool (*writesSixteenBits)(const TIOParams& params) = nullptr;
  // The export dialog's entry ("JPG - JPG/JPEG Format(*.jpg)": the extension written is the one
  // after the "*") and its place in that list; nullptr: the export does not offer the format.
  const char* exportEntry = nullptr;
  int exportRank = 0;
  // The options page: its title ("JPEG") and what it edits; no options: no page.
  const char* optionsTitle = nullptr;
  std::vector<FormatOption> options;
  // The common quality 1..100 ("--quality"), as the field (or dictionary option) it sets and
  // the divisor it is set with (the JPEG 2000 rate is N / 100); nullptr: the format has none.
  const char* qualityField = nullptr;
  int qualityDivisor = 1;
};

// Every codec, in the order the filter list shows them.
const std::vector<ImageCodec>& ImageCodecs();

// The formats the export offers, in the order of the export dialog's list, and the extension
// an entry writes (the text after its first "*" up to the following ")", lower-cased; empty
// without).
std::vector<const ImageCodec*> ExportFormats();
std::string ExportEntryExtension(std::string_view entry);

// The codec of an extension (".jpg", "JPG", or a whole path); nullptr when none.
const ImageCodec* CodecForExtension(std::string_view extensionOrPath);
// The codec whose sniffer accepts these first bytes; nullptr when none does. 64 bytes suffice for
// every format.
const ImageCodec* SniffImageFormat(std::span<const uint8_t> head);

// Camera RAW test: "*" + the lower-cased extension (with its point) + ";" searched in the 36-entry
// list without regard to case. "x.NEF" is RAW, "x.cr" and "x" are not.
bool IsRawFile(std::string_view path);
const std::string& RawExtensionList();  // "*.crw;*.cr2;...;*.srw;"

// True for a file the program can open (by extension; video extensions never are).
bool IsReadableExtension(std::string_view extensionOrPath);
bool IsWritableExtension(std::string_view extensionOrPath);

// The open-dialog filter list: first "All graphics" with every readable pattern, then one entry
// per format. `patterns` are "*.jpg;*.jpeg" style masks.
struct FileTypeFilter {
  std::string caption;   // "JPEG Bitmap (*.jpg;*.jpeg;*.jpe;*.jfif)"
  std::string patterns;  // "*.jpg;*.jpeg;*.jpe;*.jfif"
};
std::vector<FileTypeFilter> ImageFileFilters();

// Loads a file: RAW files by extension through the RAW engine, other files by extension checked
// against the content, else by content. Only regular files are opened; the file is mapped, not
// copied, so a format is refused from its first bytes and a decoder reads only what it needs.
// Damage the decoder worked around (a JPEG that ends early) leaves the image readable and is
// described in `params.LoadWarning`. Fills `params` (FileName included), and turns the image
// upright by its EXIF orientation when `params.EnableAdjustOrientation` is set (the stored
// orientation then becomes 1). `params.ImageIndex` chooses the TIFF page / GIF frame / icon.
// `params.JPEG_Scale` and `LoadToWidth`/`LoadToHeight` let JPEG decode at 1/2, 1/4 or 1/8.
void ReadImageFile(const std::string& path, TIEBitmap& bitmap, TIOParams& params);
// The same from bytes in memory; `nameHint` (a file name or extension, may be empty) plays the
// part of the extension.
void ReadImageMemory(std::span<const uint8_t> data, std::string_view nameHint, TIEBitmap& bitmap,
                     TIOParams& params);

// How a file is read beyond what its parameter set says. The defaults read as the calls above.
struct ImageReadOptions {
  // 16-bit PNG and TIFF files (16-bit grey, 48-bit RGB, with or without alpha) come as Gray16 or
  // RGB48, their alpha plane reduced to 8 bits; every other file is read as without it. The
  // parameter set is filled alike (BitsPerSample 16 in both cases).
  bool keep16BitSamples = false;
};
void ReadImageFile(const std::string& path, TIEBitmap& bitmap, TIOParams& params,
                   const ImageReadOptions& options);

// A photo file opened once for every use of one read: its keys (ComputePhotoKeys of its bytes),
// its metadata and its pixels all come from this mapping, so a file replaced under its name in
// the middle cannot mix two photos. Fails as the readers below do when the file cannot be opened
// (a camera RAW file: "This image could not be loaded.", or the WIC engine's message, unless it is
// not a regular file).
std::unique_ptr<MappedFile> OpenPhotoFile(const std::string& path);
// ReadImageFile and LoadFromFileRAW of a file already opened (file.Path() names it).
void ReadImageFile(const MappedFile& file, TIEBitmap& bitmap, TIOParams& params,
                   const ImageReadOptions& options = {});
void ReadImageMemory(std::span<const uint8_t> data, std::string_view nameHint, TIEBitmap& bitmap,
                     TIOParams& params, const ImageReadOptions& options);

// Whether the writer of `extensionOrPath` writes a Gray16 or RGB48 bitmap with 16 bits per
// sample under `params`: PNG in true colour (not 1 x 1 black and white, not 8 x 1 palette);
// TIFF as RGB or grey without a fax or JPEG compression (none, LZW, PackBits, Deflate). Every
// other writer, and these under other settings, reduces 16-bit samples to 8 bits.
bool WritesSixteenBitSamples(std::string_view extensionOrPath, const TIOParams& params);

// Writes by the target's extension with the options of `params`, replacing any file of that
// name in one step; throws for an extension no writer serves ("Unsupported output format
// \".xyz\".").
void WriteImageFile(const std::string& path, const TIEBitmap& bitmap, const TIOParams& params);

// The same without ever replacing a file: the image is encoded once, and when `path` is taken
// (now, or by another program while it was encoded) `nextName` gives the next name to try; an
// empty name gives up. Returns the name written, or an empty string when it gave up.
std::string WriteImageFileNoReplace(const std::string& path, const TIEBitmap& bitmap,
                                    const TIOParams& params,
                                    const std::function<std::string(const std::string& taken)>& nextName);

// Refuses a target size no reader would accept either (65,535 pixels a side, 2^29 pixels):
// "The target size W x H is too large (at most 65535 pixels a side and 536870912 pixels)."
void CheckTargetSize(int64_t width, int64_t height);

// A small decode for thumbnails: JPEG uses DCT scaling (the largest 1/1, 1/2, 1/4 or 1/8 that is
// still at least maxSide on its longer side), RAW files give their embedded preview when they
// have one; other formats decode fully. The result is upright; it is not resized further.
void ReadImageForThumbnail(const std::string& path, int maxSide, TIEBitmap& bitmap,
                           TIOParams& params);

// Turns a bitmap as EXIF orientation 1..8 says (1 and unknown values leave it as it is).
void ApplyExifOrientation(TIEBitmap& bitmap, int orientation);

// Camera RAW engine, a process-wide setting (the panel's "Engine:" box).
enum class RawEngine : uint8_t { Automatic, Native, DLL, WIC, Legacy };
void SetCameraRawEngine(RawEngine engine);
RawEngine CameraRawEngine();
// The engine that actually serves a load: automatic (and native) resolve to DLL.
RawEngine ResolvedCameraRawEngine();

// Develops a camera RAW file with the RAW options of `params` through the current engine.
// Failures: "This image could not be loaded." (WIC: "This image could not be loaded via WIC. Use
// the LibRaw option for wider Camera support.").
void LoadFromFileRAW(const std::string& path, TIEBitmap& bitmap, TIOParams& params);

// Said wherever a picture is the camera's embedded JPEG because LibRaw refused the file.
constexpr const char* kCameraJpegNote =
    "The RAW data of this camera cannot be developed by this build; this is the camera's embedded JPEG.";
// The message of a development stopped through RawLoadOptions::cancel.
constexpr const char* kRawDevelopmentCancelled = "The development was cancelled.";
// The stop switch of one development, pulled from any thread. While the development runs, the
// switch also raises the engine's own flag, which LibRaw checks inside its long loops (unpacking,
// interpolation, colour conversion), not only between its stages: a development that is no
// longer wanted stops within milliseconds instead of at the end of its current stage.
class RawCancel {
 public:
  void Cancel();
  bool Cancelled() const { return cancelled_.load(std::memory_order_relaxed); }
  // The engine of the development in flight and how to raise its flag (raised at once when the
  // switch was already pulled); Detach before the engine is gone.
  void Attach(void* engine, void (*raise)(void*));
  void Detach();

 private:
  std::atomic<bool> cancelled_{false};
  std::mutex mutex_;
  void* engine_ = nullptr;
  void (*raise_)(void*) = nullptr;
};

struct RawLoadOptions {
  // Pulled from another thread to stop a development in flight; the load then throws
  // kRawDevelopmentCancelled.
  RawCancel* cancel = nullptr;
  // Only the embedded preview (LibRaw's thumbnail, else the largest JPEG our own walk finds),
  // upright; throws the engine's failure when the file has none. Takes a fraction of a
  // development's time: the window shows it while the development runs.
  bool embeddedPreviewOnly = false;
  // Develop to 16 bits per sample (RGB48, or Gray16 for a monochrome sensor) instead of 8. An
  // embedded preview stays 8-bit; so does a development with RAW_AutoAdjustColors, whose stretch
  // works on 8-bit samples.
  bool keep16BitSamples = false;
};
struct RawLoadOutcome {
  // LibRaw refused the file (a camera newer than this build's LibRaw): the picture is the
  // camera's own embedded JPEG, not a development.
  bool cameraUnsupported = false;
};
RawLoadOutcome LoadFromFileRAW(const std::string& path, TIEBitmap& bitmap, TIOParams& params,
                               const RawLoadOptions& options);
RawLoadOutcome LoadFromFileRAW(const MappedFile& file, TIEBitmap& bitmap, TIOParams& params,
                               const RawLoadOptions& options = {});
// True when loading a camera RAW file with `a` and with `b` gives the same development: every
// RAW_ option and the switches a load reads besides them (orientation, thumbnail, metadata)
// are equal.
bool SameRawDevelopment(const TIOParams& a, const TIOParams& b);

// Whether a file read with the parameter set `readFrom` (the read filled `filled`) reads the
// same from `now`: the switches a read looks at (orientation, thumbnail, metadata) are equal,
// and every field of the parameter table in which `now` differs from `readFrom` is one that this
// read replaced (its value in `filled` differs from `readFrom`'s), so its old value was never
// looked at. Conservative: a field the read left alone but that differs counts as a difference.
bool ReadsTheSame(const TIOParams& readFrom, const TIOParams& filled, const TIOParams& now);

}  // namespace vantrel
