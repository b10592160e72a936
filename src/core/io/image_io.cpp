/*
 * Holds the one registry of image codecs, built once on first use from VANTREL_FOR_EACH_CODEC, and
 * answers every question about formats from it: which codec an extension or the first bytes name,
 * what the export offers, and the open dialog's filters. Reading maps the file, picks a codec in
 * ChooseCodec, clears what an earlier load left in the parameter set, decodes into a local bitmap,
 * turns it upright and only then hands it over. Camera RAW files take their own path through the
 * RAW engine, with a cancel switch. Writing encodes the whole image into an AtomicFile before any
 * name is claimed. The comparisons at the end tell a caller whether two parameter sets would read
 * a file alike.
 */
#include "core/io/image_io.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <memory>
#include <string_view>
#include <type_traits>
#include <variant>

#include "core/io/codec_util.h"
#include "core/io/codecs.h"
#include "core/io/codecs_web.h"
#include "core/metadata/metadata_io.h"
#include "core/params/io_params_table.h"
#include "core/util/error.h"
#include "core/util/file_io.h"
#include "core/util/path.h"

namespace vantrel {
namespace {

using namespace codecs;

// Every entry is "*" + extension + ";", so IsRawFile's probe matches whole entries only: "*.cr;"
// is not found inside "*.cr2;".
constexpr const char* kRawList =
    "*.crw;*.cr2;*.cr3;*.dng;*.nef;*.raw;*.raf;*.x3f;*.orf;*.srf;*.mrw;*.dcr;*.bay;*.pef;*.sr2;"
    "*.arw;*.kdc;*.mef;*.3fr;*.k25;*.erf;*.cam;*.cs1;*.dc2;*.dcs;*.fff;*.mdc;*.mos;*.nrw;*.ptx;"
    "*.pxn;*.rdc;*.rw2;*.rwl;*.iiq;*.srw;";

// The order of the codec list is the registry's order, and lookups that scan it return the first
// match.
std::vector<ImageCodec> BuildRegistry() {
  std::vector<ImageCodec> list;
#define VANTREL_REGISTER_CODEC(Name) list.push_back(Name##Codec());
  VANTREL_FOR_EACH_CODEC(VANTREL_REGISTER_CODEC)
#undef VANTREL_REGISTER_CODEC
  return list;
}

// "JPG" becomes ".jpg" and ".JPG" becomes ".jpg"; "x.jpg", "dir/x" and ".tar.gz" go to
// LowerExtensionOf. An empty input takes the first branch, so front() is never read on an empty
// view, and it yields ".".
std::string NormalisedExtension(std::string_view extensionOrPath) {
  // "jpg" and ".jpg" are extensions; anything with a folder or a name before the point is a path.
  if (extensionOrPath.find_first_of("./") == std::string_view::npos) return "." + AsciiLower(extensionOrPath);
  if (extensionOrPath.front() == '.' && extensionOrPath.find_first_of("./", 1) == std::string_view::npos)
    return AsciiLower(extensionOrPath);
  return LowerExtensionOf(extensionOrPath);
}

bool IsVideoExtension(const std::string& ext) {
  static const char* const kVideo[] = {".mp4", ".m4v", ".m2v", ".avi", ".mpg", ".mpeg", ".mov"};
  return std::any_of(std::begin(kVideo), std::end(kVideo), [&](const char* v) { return ext == v; });
}

std::atomic<RawEngine> gRawEngine{RawEngine::Automatic};

// A PNG named "x.jpg" is sniffed as PNG, and its file type differs from JPEG's, so the PNG codec
// reads it.
const ImageCodec* ChooseCodec(std::span<const uint8_t> data, std::string_view nameHint) {
  const ImageCodec* byExtension = nameHint.empty() ? nullptr : CodecForExtension(nameHint);
  // RAW files are recognised by their extension only: most of them are TIFF inside.
  if (byExtension && byExtension->fileType == ioft::kRAW) return byExtension;
  const ImageCodec* byContent = SniffImageFormat(data);
  if (byContent) {
    // An extension of the same family (".pgm" for a file sniffed as PPM) keeps its own entry.
    if (byExtension && byExtension->read && byExtension->fileType == byContent->fileType) return byExtension;
    return byContent;
  }
  // No sniffer accepted the bytes, so an extension whose codec does sniff was refused by its own
  // sniffer; only a codec without a sniffer is trusted by name alone.
  if (byExtension && byExtension->read && !byExtension->sniff) return byExtension;
  return nullptr;
}

}  // namespace

// This is a function-local static, so the registry is built once, on the first call, and shared by
// every caller.
const std::vector<ImageCodec>& ImageCodecs() {
  static const std::vector<ImageCodec> registry = BuildRegistry();
  return registry;
}

std::vector<const ImageCodec*> ExportFormats() {
  std::vector<const ImageCodec*> formats;
  for (const auto& codec : ImageCodecs())
    if (codec.exportEntry && codec.write) formats.push_back(&codec);
  // The sort is stable, so codecs of equal rank keep their registry order.
  std::stable_sort(formats.begin(), formats.end(),
                   [](const ImageCodec* a, const ImageCodec* b) { return a->exportRank < b->exportRank; });
  return formats;
}

// "JPG - JPG/JPEG Format(*.jpg)" has its "*" followed by ".jpg)", which gives ".jpg".
std::string ExportEntryExtension(std::string_view entry) {
  const size_t star = entry.find('*');
  if (star == std::string_view::npos) return {};
  const size_t close = entry.find(')', star + 1);
  if (close == std::string_view::npos) return {};
  return AsciiLower(entry.substr(star + 1, close - star - 1));
}

const ImageCodec* CodecForExtension(std::string_view extensionOrPath) {
  const std::string ext = NormalisedExtension(extensionOrPath);
  // A lone "." (from "" or ".") names no extension.
  if (ext.size() < 2) return nullptr;
  for (const auto& codec : ImageCodecs())
    for (const auto& e : codec.extensions)
      if (e == ext) return &codec;
  return nullptr;
}

const ImageCodec* SniffImageFormat(std::span<const uint8_t> head) {
  for (const auto& codec : ImageCodecs())
    if (codec.sniff && codec.read && codec.sniff(head)) return &codec;
  return nullptr;
}

const std::string& RawExtensionList() {
  static const std::string list = kRawList;
  return list;
}

// A path without an extension gives the probe "*;" and is refused at once.
bool IsRawFile(std::string_view path) {
  const std::string probe = "*" + LowerExtensionOf(path) + ";";
  if (probe == "*;") return false;
  return RawExtensionList().find(probe) != std::string::npos;
}

bool IsReadableExtension(std::string_view extensionOrPath) {
  const std::string ext = NormalisedExtension(extensionOrPath);
  if (IsVideoExtension(ext)) return false;
  const ImageCodec* codec = CodecForExtension(ext);
  return codec && codec->read;
}

// The HEIF test looks at the text as given, not normalised: "x.AVIF" and "avif" are writable,
// "x.heic" is not.
bool IsWritableExtension(std::string_view extensionOrPath) {
  const ImageCodec* codec = CodecForExtension(extensionOrPath);
  if (codec && codec->fileType == ioft::kHEIF) {
    // Of the HEIF family only AVIF is written (AV1); HEVC has no encoder here.
    const std::string lower = AsciiLower(extensionOrPath);
    return lower.ends_with(".avif") || lower == "avif";
  }
  return codec && codec->write;
}

// Only codecs with a reader contribute; "All graphics" joins their patterns and is inserted in
// front once the loop is done.
std::vector<FileTypeFilter> ImageFileFilters() {
  std::vector<FileTypeFilter> filters;
  std::string all;
  for (const auto& codec : ImageCodecs()) {
    if (!codec.read) continue;
    std::string patterns;
    for (const auto& e : codec.extensions) {
      if (!patterns.empty()) patterns += ';';
      patterns += "*" + e;
    }
    if (!all.empty()) all += ';';
    all += patterns;
    filters.push_back({std::string(codec.description) + " (" + patterns + ")", patterns});
  }
  filters.insert(filters.begin(), FileTypeFilter{"All graphics (" + all + ")", all});
  return filters;
}

void ReadImageMemory(std::span<const uint8_t> data, std::string_view nameHint, TIEBitmap& bitmap,
                     TIOParams& params) {
  ReadImageMemory(data, nameHint, bitmap, params, ImageReadOptions{});
}

// A throw anywhere before the final move leaves the caller's bitmap as it was, because decoding
// fills `loaded`.
void ReadImageMemory(std::span<const uint8_t> data, std::string_view nameHint, TIEBitmap& bitmap,
                     TIOParams& params, const ImageReadOptions& options) {
  const ImageCodec* codec = ChooseCodec(data, nameHint);
  if (!codec) throw Error("Unknown or unsupported image format.");
  TIEBitmap loaded;
  // These are reset because a reader fills only what its file has, and values from an earlier load
  // in the same set would otherwise survive.
  ClearLoadedMetadata(params);
  params.SetTIFF_Orientation(0);
  params.ColorMap.clear();
  params.LoadWarning.clear();
  params.JPEG_WarningTot = 0;
  params.JPEG_WarningCode = 0;
  // The 16-bit reader is used only when it is asked for and the codec has one.
  const ImageReader read = options.keep16BitSamples && codec->read16 ? codec->read16 : codec->read;
  read(data, loaded, params);
  const int orientation = params.EXIF_Orientation;
  // Orientation 1 and values outside 2..8 leave the pixels untouched.
  if (params.EnableAdjustOrientation && orientation >= 2 && orientation <= 8) {
    ApplyExifOrientation(loaded, orientation);
    // The pixels are upright now; a file written from them must not be turned again.
    params.SetTIFF_Orientation(1);
  }
  // The size is taken after turning, so orientation 6 on a 4000 x 3000 file gives Width 3000 and
  // Height 4000.
  params.Width = loaded.Width();
  params.Height = loaded.Height();
  bitmap = std::move(loaded);
}

void ReadImageFile(const std::string& path, TIEBitmap& bitmap, TIOParams& params) {
  ReadImageFile(path, bitmap, params, ImageReadOptions{});
}

void ReadImageFile(const std::string& path, TIEBitmap& bitmap, TIOParams& params,
                   const ImageReadOptions& options) {
  // Mapped, not read: the format is chosen from the first bytes, and a decoder that stops at
  // the end of its data never touches what follows (a JPEG with gigabytes of zeros behind it).
  const MappedFile file(path);
  ReadImageFile(file, bitmap, params, options);
}

void ReadImageFile(const MappedFile& file, TIEBitmap& bitmap, TIOParams& params,
                   const ImageReadOptions& options) {
  const std::string& path = file.Path();
  params.FileName = path;
  try {
    ReadImageMemory(file.Bytes(), path, bitmap, params, options);
  } catch (...) {
    file.RequireUnchanged();  // a file cut short meanwhile is the error, not its zeros
    throw;
  }
  // A successful decode is checked too, so pixels are never returned from a file that changed
  // while it was read.
  file.RequireUnchanged();
}

namespace {

// The camera RAW engine's messages for a file it cannot even open (other than one that is not a
// regular file, which says so).
std::unique_ptr<MappedFile> MapForRawEngine(const std::string& path) {
  // NotRegularFileError is caught before Error so that its own message reaches the caller; every
  // other open failure gets the message of the resolved engine.
  try {
    return std::make_unique<MappedFile>(path);
  } catch (const NotRegularFileError&) {
    throw;
  } catch (const Error&) {
    if (ResolvedCameraRawEngine() == RawEngine::WIC)
      throw Error("This image could not be loaded via WIC. Use the LibRaw option for wider Camera support.");
    throw Error("This image could not be loaded.");
  }
}

}  // namespace

// Only RAW paths get the RAW engine's failure messages; other files fail with MappedFile's own.
std::unique_ptr<MappedFile> OpenPhotoFile(const std::string& path) {
  return IsRawFile(path) ? MapForRawEngine(path) : std::make_unique<MappedFile>(path);
}

namespace {

// Encodes the whole file into an unnamed file beside `path`.
std::unique_ptr<AtomicFile> EncodeImageFile(const std::string& path, const TIEBitmap& bitmap,
                                            const TIOParams& params) {
  // The codec is chosen before the bitmap is checked, so an unknown extension is reported first.
  const ImageCodec* codec = CodecForExtension(ExtensionOf(path));
  if (!codec || !codec->write) throw Error("Unsupported output format \"" + ExtensionOf(path) + "\".");
  RequireImage(bitmap);
  auto file = std::make_unique<AtomicFile>(path);
  // The whole file is written before the caller claims a name, so a writer that throws never
  // reaches the target name.
  codec->write(bitmap, params, *file);
  return file;
}

}  // namespace

void WriteImageFile(const std::string& path, const TIEBitmap& bitmap, const TIOParams& params) {
  // The name is claimed with Replace, so an existing file of that name gives way in one step.
  EncodeImageFile(path, bitmap, params)->Claim(path, AtomicFile::Existing::Replace);
}

std::string WriteImageFileNoReplace(const std::string& path, const TIEBitmap& bitmap,
                                    const TIOParams& params,
                                    const std::function<std::string(const std::string&)>& nextName) {
  const auto file = EncodeImageFile(path, bitmap, params);
  // Keep makes Claim fail when the name is taken; nextName receives the taken name, and an empty
  // answer ends the loop without re-encoding.
  for (std::string name = path; !name.empty(); name = nextName(name))
    if (file->Claim(name, AtomicFile::Existing::Keep)) return name;
  return {};
}

bool WritesSixteenBitSamples(std::string_view extensionOrPath, const TIOParams& params) {
  const ImageCodec* codec = CodecForExtension(extensionOrPath);
  // The answer is false whenever the codec has no writer or no writesSixteenBits hook.
  return codec && codec->write && codec->writesSixteenBits && codec->writesSixteenBits(params);
}

void CheckTargetSize(int64_t width, int64_t height) {
  // The product is computed in int64_t: 65535 x 65535 is 4294836225, which passes the side limit
  // but is refused by the pixel limit.
  if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels)
    throw Error("The target size " + std::to_string(width) + " x " + std::to_string(height) +
                " is too large (at most " + std::to_string(kMaxSide) + " pixels a side and " +
                std::to_string(kMaxPixels) + " pixels).");
}

void ReadImageForThumbnail(const std::string& path, int maxSide, TIEBitmap& bitmap, TIOParams& params) {
  // These switches are set on the caller's set and stay there after the read; only RAW files ask
  // for the embedded thumbnail.
  params.EnableAdjustOrientation = true;
  params.JPEG_Scale = ioJPEG_AUTOCALC;
  params.LoadToWidth = maxSide;
  params.LoadToHeight = maxSide;
  if (IsRawFile(path)) params.GetThumbnail = true;
  ReadImageFile(path, bitmap, params);
}

void SetCameraRawEngine(RawEngine engine) {
  gRawEngine.store(engine);
}
RawEngine CameraRawEngine() {
  return gRawEngine.load();
}
RawEngine ResolvedCameraRawEngine() {
  const RawEngine e = gRawEngine.load();
  // Automatic and Native resolve to DLL; DLL, WIC and Legacy are served as set.
  return e == RawEngine::Automatic || e == RawEngine::Native ? RawEngine::DLL : e;
}

void LoadFromFileRAW(const std::string& path, TIEBitmap& bitmap, TIOParams& params) {
  LoadFromFileRAW(path, bitmap, params, RawLoadOptions{});
}

RawLoadOutcome LoadFromFileRAW(const std::string& path, TIEBitmap& bitmap, TIOParams& params,
                               const RawLoadOptions& options) {
  return LoadFromFileRAW(*MapForRawEngine(path), bitmap, params, options);
}

// This mirrors ReadImageFile's path: reset, decode into a local bitmap, check the mapping, turn
// upright, and only then fill the size and hand the bitmap over.
RawLoadOutcome LoadFromFileRAW(const MappedFile& file, TIEBitmap& bitmap, TIOParams& params,
                               const RawLoadOptions& options) {
  params.FileName = file.Path();
  TIEBitmap loaded;
  ClearLoadedMetadata(params);
  params.SetTIFF_Orientation(0);
  params.LoadWarning.clear();
  codecs::RawReadControl control;
  control.cancel = options.cancel;
  control.previewOnly = options.embeddedPreviewOnly;
  control.sixteenBits = options.keep16BitSamples;
  try {
    codecs::ReadRawWith(file.Bytes(), loaded, params, control);
  } catch (...) {
    file.RequireUnchanged();
    throw;
  }
  file.RequireUnchanged();
  if (params.EnableAdjustOrientation && params.EXIF_Orientation >= 2 && params.EXIF_Orientation <= 8) {
    ApplyExifOrientation(loaded, params.EXIF_Orientation);
    params.SetTIFF_Orientation(1);
  }
  params.Width = loaded.Width();
  params.Height = loaded.Height();
  bitmap = std::move(loaded);
  // cameraUnsupported is whatever ReadRawWith left in the control.
  return {control.cameraUnsupported};
}

void RawCancel::Cancel() {
  // The mutex orders Cancel against Attach and Detach: a cancel that comes before Attach is raised
  // by Attach, and one that comes after Detach only sets the flag. Nothing resets cancelled_.
  std::lock_guard lock(mutex_);
  cancelled_.store(true, std::memory_order_relaxed);
  if (engine_) raise_(engine_);
}

void RawCancel::Attach(void* engine, void (*raise)(void*)) {
  std::lock_guard lock(mutex_);
  engine_ = engine;
  raise_ = raise;
  if (cancelled_.load(std::memory_order_relaxed)) raise_(engine_);
}

void RawCancel::Detach() {
  std::lock_guard lock(mutex_);
  engine_ = nullptr;
  raise_ = nullptr;
}

namespace {

// Whether a row of the parameter table holds the same value in `a` and `b` (rows never stored
// have no member and count as the same).
bool SameField(const ioparams::FieldDesc& field, const TIOParams& a, const TIOParams& b) {
  // Rows with no member (monostate) always compare equal; enumerations compare through their
  // getter; every other field compares through its member pointer, and the static_assert rejects a
  // field type without ==.
  return std::visit(
      [&](const auto& member) {
        using Member = std::decay_t<decltype(member)>;
        if constexpr (std::is_same_v<Member, std::monostate>) {
          return true;
        } else if constexpr (std::is_same_v<Member, ioparams::EnumMember>) {
          return member.get(a) == member.get(b);
        } else {
          static_assert(
              requires { a.*member == b.*member; }, "every field type compares");
          return a.*member == b.*member;
        }
      },
      field.member);
}

// The switches a load reads besides the table's rows.
bool SameLoadSwitches(const TIOParams& a, const TIOParams& b) {
  return a.EnableAdjustOrientation == b.EnableAdjustOrientation &&
         a.GetThumbnail == b.GetThumbnail && a.GetMetaData == b.GetMetaData;
}

}  // namespace

// A field takes part when its table name starts with "RAW_", so a new RAW_ row is compared without
// any change here.
bool SameRawDevelopment(const TIOParams& a, const TIOParams& b) {
  if (!SameLoadSwitches(a, b)) return false;
  for (const ioparams::FieldDesc& field : ioparams::Fields())
    if (std::string_view(field.name).substr(0, 4) == "RAW_" && !SameField(field, a, b))
      return false;
  return true;
}

bool ReadsTheSame(const TIOParams& readFrom, const TIOParams& filled, const TIOParams& now) {
  if (!SameLoadSwitches(readFrom, now)) return false;
  // A row that differs now is harmless only when the read replaced it.
  for (const ioparams::FieldDesc& field : ioparams::Fields())
    if (!SameField(field, readFrom, now) && SameField(field, filled, readFrom)) return false;
  return true;
}

}  // namespace vantrel
