// WebP (libwebp) and HEIF/AVIF (libheif): readers of both, writers of WebP and AVIF (AV1
// through libheif's encoder). Readers decode to BGR with the alpha plane when the file has one; libheif already turns the picture by the
// container's rotation and mirror properties.
#include <libheif/heif.h>
#include <webp/decode.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/io/codec_util.h"
#include "core/io/codecs.h"
#include "core/io/codecs_web.h"
#include "core/io/image_io.h"
#include "core/params/exif_tiff.h"
#include "core/metadata/icc_profile.h"
#include "core/metadata/metadata_io.h"
#include "core/io/format_options.h"
#include "core/util/error.h"
#include "core/util/file_io.h"
#include "core/util/path.h"

namespace vantrel::codecs {

// Checks the RIFF tag at bytes 0-3 and the WEBP form at bytes 8-11; the length field between them
// is not looked at here.
bool SniffWebp(Bytes h) { return h.size() >= 12 && std::memcmp(h.data(), "RIFF", 4) == 0 && std::memcmp(h.data() + 8, "WEBP", 4) == 0; }

void ReadWebp(Bytes data, TIEBitmap& bitmap, TIOParams& params) {
  WebPBitstreamFeatures f;
  if (WebPGetFeatures(data.data(), data.size(), &f) != VP8_STATUS_OK) ThrowDamaged("WebP", "bad header");
  // The size comes from the bitstream header, before any pixel memory is set aside.
  CheckImageSize("WebP", f.width, f.height);
  // The RIFF header says how long the file is. One cut short is refused before its pixels are
  // set aside (libwebp refuses it too, but only once they are). WebP's own codings have no floor
  // worth stating: the lossy one's boolean coder spends next to nothing on a plain macroblock,
  // and the lossless one can code a plain picture in a few bytes.
  if (uint64_t{GetU32LE(data, 4, "WebP")} + 8 > data.size()) ThrowDamaged("WebP", "it ends early");
  // Example: a RIFF length of 1000 requires at least 1008 bytes, the eight covering the RIFF tag
  // and the length itself. The sum is widened to 64 bits so that a length near 4 GiB cannot wrap.
  TIEBitmap out(f.width, f.height, PixelFormat::BGR24);
  // With alpha, libwebp decodes into a packed temporary BGRA buffer, which is then split row by
  // row into the three-byte scan lines and the alpha plane.
  if (f.has_alpha) {
    std::vector<uint8_t> bgra(static_cast<size_t>(f.width) * f.height * 4);
    if (!WebPDecodeBGRAInto(data.data(), data.size(), bgra.data(), bgra.size(), f.width * 4)) ThrowDamaged("WebP", "bad data");
    out.AddAlpha();
    for (int y = 0; y < f.height; ++y) {
      const uint8_t* s = bgra.data() + static_cast<size_t>(y) * f.width * 4;
      uint8_t* d = out.ScanLine(y);
      for (int x = 0; x < f.width; ++x) {
        std::memcpy(d + 3 * x, s + 4 * x, 3);
        out.AlphaLine(y)[x] = s[4 * x + 3];
      }
    }
  } else if (!WebPDecodeBGRInto(data.data(), data.size(), out.Bits(), out.ByteSize(), static_cast<int>(out.Stride()))) {
    ThrowDamaged("WebP", "bad data");
  }
  // The caller's bitmap is replaced only after decoding has succeeded; any throw above leaves it
  // untouched.
  bitmap = std::move(out);
  // Four samples are reported when the file has alpha and three otherwise, always at 8 bits.
  SetLoadedImageInfo(params, ioft::kWEBP, f.width, f.height, 8, f.has_alpha ? 4 : 3);
  params.SetImageCount(1);
  // EXIF, XMP and ICCP chunks of the extended form, through the metadata module.
  if (params.GetMetaData) MergeContainerMetadata(data, params, true);
}

namespace {

// The EXIF block, XMP packet and ICC profile of the primary image, as libheif hands them out.
// libheif has already turned the picture by the container's own rotation and mirror
// properties, which take precedence over the EXIF orientation, so that one is set to 1.
void ReadHeifMetadata(const heif_image_handle* handle, TIOParams& params) {
  // Passing nullptr as the type filter lists blocks of every type; a negative count is treated as
  // none.
  const int count = heif_image_handle_get_number_of_metadata_blocks(handle, nullptr);
  std::vector<heif_item_id> ids(static_cast<size_t>(std::max(0, count)));
  if (count > 0) heif_image_handle_get_list_of_metadata_block_IDs(handle, nullptr, ids.data(), count);
  for (const heif_item_id id : ids) {
    const char* type = heif_image_handle_get_metadata_type(handle, id);
    const char* contentType = heif_image_handle_get_metadata_content_type(handle, id);
    const bool exif = type && std::strcmp(type, "Exif") == 0;
    const bool xmp = type && std::strcmp(type, "mime") == 0 && contentType && std::strcmp(contentType, "application/rdf+xml") == 0;
    if (!exif && !xmp) continue;
    // A block whose size is zero or whose read fails is skipped silently, so damaged metadata
    // never stops the picture from loading.
    std::vector<uint8_t> block(heif_image_handle_get_metadata_size(handle, id));
    if (block.empty() || heif_image_handle_get_metadata(handle, id, block.data()).code != heif_error_Ok) continue;
    if (xmp) {
      // Each XMP block replaces the previous one, so the last one listed wins.
      params.XMP_Info.assign(block.begin(), block.end());
    } else if (block.size() > 4 && !params.EXIF_HasEXIFData) {
      // Four bytes (big-endian) tell how far past them the TIFF header starts.
      const size_t skip = (size_t{block[0]} << 24) | (size_t{block[1]} << 16) | (size_t{block[2]} << 8) | block[3];
      // The check keeps at least one byte after the skip and never reads past the block. Example:
      // a 20-byte block with skip 6 hands the last 10 bytes to ReadExifTiff. An EXIF block is
      // ignored once params already report EXIF data.
      if (skip < block.size() - 4) ReadExifTiff(std::span<const uint8_t>(block).subspan(4 + skip), params);
    }
  }
  // Only raw ICC profiles (prof, rICC) are taken; other colour descriptions are left out, and a
  // profile is kept only if it is well formed.
  const heif_color_profile_type profileType = heif_image_handle_get_color_profile_type(handle);
  if (profileType == heif_color_profile_type_prof || profileType == heif_color_profile_type_rICC) {
    std::vector<uint8_t> profile(heif_image_handle_get_raw_color_profile_size(handle));
    if (!profile.empty() && heif_image_handle_get_raw_color_profile(handle, profile.data()).code == heif_error_Ok &&
        IsWellFormedIccProfile(profile))
      params.InputICCProfile = std::move(profile);
  }
  // This is set after the EXIF block has been read, so it overrides whatever orientation that
  // block held.
  params.SetTIFF_Orientation(1);
}

}  // namespace

// Only the major brand at bytes 8-11 is compared; the box length at bytes 0-3 and the compatible
// brands are not checked.
bool SniffHeif(Bytes h) {
  if (h.size() < 12 || std::memcmp(h.data() + 4, "ftyp", 4) != 0) return false;
  static const char* const kBrands[] = {"heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1", "avif", "avis"};
  return std::any_of(std::begin(kBrands), std::end(kBrands), [&](const char* b) { return std::memcmp(h.data() + 8, b, 4) == 0; });
}

void ReadHeif(Bytes data, TIEBitmap& bitmap, TIOParams& params) {
  // Sniffing again covers callers that reach the reader without going through the format sniff.
  if (!SniffHeif(data)) ThrowDamaged("HEIF", "wrong signature");
  // The unique_ptr frees the context on every throw path below.
  std::unique_ptr<heif_context, void (*)(heif_context*)> ctx(heif_context_alloc(), heif_context_free);
  if (!ctx) throw Error("The HEIF decoder could not be started.");
  heif_context_set_maximum_image_size_limit(ctx.get(), kMaxSide);
  // Converts any libheif error into one Error; check is used after every call that can fail.
  auto check = [](const heif_error& e) {
    if (e.code != heif_error_Ok) {
      // libheif's messages run over several lines ("Invalid input: ...\nUnexpected end of
      // file"); a message is one sentence on one line.
      std::string text = e.message && *e.message ? e.message : "error";
      for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
      while (!text.empty() && text.back() == ' ') text.pop_back();
      throw Error("The HEIF file could not be decoded (" + text + ").");
    }
  };
  // libheif reads data without copying it, so data must outlive ctx; it does, because it is a
  // parameter of this function.
  check(heif_context_read_from_memory_without_copy(ctx.get(), data.data(), data.size(), nullptr));
  heif_image_handle* rawHandle = nullptr;
  check(heif_context_get_primary_image_handle(ctx.get(), &rawHandle));
  std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)> handle(rawHandle, heif_image_handle_release);
  // The alpha flag decides below whether libheif hands out three or four interleaved bytes per
  // pixel.
  const bool alpha = heif_image_handle_has_alpha_channel(handle.get());
  // The size the container declares is held to the readers' limits before libheif decodes (and
  // sets aside) anything; HEVC and AV1 have no floor of bytes per pixel worth stating.
  const int declaredW = heif_image_handle_get_width(handle.get());
  const int declaredH = heif_image_handle_get_height(handle.get());
  // A declared size of 0 x 0 goes on to decoding, where the decoded size must still pass; a
  // declared 70000 x 10 is refused here, before anything is decoded.
  if (declaredW > 0 || declaredH > 0) CheckImageSize("HEIF", declaredW, declaredH);
  heif_image* rawImage = nullptr;
  check(heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr));
  std::unique_ptr<heif_image, void (*)(const heif_image*)> image(rawImage, heif_image_release);
  const int w = heif_image_get_width(image.get(), heif_channel_interleaved), h = heif_image_get_height(image.get(), heif_channel_interleaved);
  // The decoded size is checked too, since it need not match the declared one.
  CheckImageSize("HEIF", w, h);
  int stride = 0;
  const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  // The stride must cover a whole row of three or four bytes per pixel before any row is read.
  if (!plane || stride < w * (alpha ? 4 : 3)) ThrowDamaged("HEIF", "no pixels");
  TIEBitmap out(w, h, PixelFormat::BGR24);
  if (alpha) out.AddAlpha();
  const int n = alpha ? 4 : 3;
  // libheif delivers RGB(A), so the first and third bytes are swapped into BGR while alpha goes to
  // its own plane.
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = plane + static_cast<size_t>(y) * stride;
    uint8_t* d = out.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      d[3 * x] = s[n * x + 2];
      d[3 * x + 1] = s[n * x + 1];
      d[3 * x + 2] = s[n * x];
      if (alpha) out.AlphaLine(y)[x] = s[n * x + 3];
    }
  }
  bitmap = std::move(out);
  // Bits per sample come from the luma depth of the coded image, not from the 8-bit buffer that
  // was decoded.
  SetLoadedImageInfo(params, ioft::kHEIF, w, h, heif_image_handle_get_luma_bits_per_pixel(handle.get()), n);
  // The count covers every top-level image in the container, although only the primary one is
  // decoded.
  params.SetImageCount(heif_context_get_number_of_top_level_images(ctx.get()));
  if (params.GetMetaData) ReadHeifMetadata(handle.get(), params);
}

}  // namespace vantrel::codecs

// ---- Writers -------------------------------------------------------------------------------

namespace vantrel::codecs {

// Encodes the whole file into memory: pixels first, then, if there is any metadata, a second pass
// through the muxer into the extended form.
std::vector<uint8_t> EncodeWebp(const TIEBitmap& bitmap, const TIOParams& params) {
  RequireImage(bitmap);
  TIEBitmap storage;
  const TIEBitmap& bgr = AsBGR24(bitmap, storage);
  const int w = bgr.Width(), h = bgr.Height();
  // Width and height are both checked against libwebp's limit before any encoding is attempted.
  if (w > WEBP_MAX_DIMENSION || h > WEBP_MAX_DIMENSION)
    throw Error("The picture is too large for WebP (at most 16383 pixels a side).");
  const bool lossless = WebpLossless(params);
  const float quality = static_cast<float>(WebpQuality(params));
  uint8_t* encoded = nullptr;
  size_t size = 0;
  // A fully opaque alpha plane is dropped and the picture is encoded as plain BGR; only real
  // transparency pays for the packed BGRA copy.
  if (bgr.HasAlpha() && !bgr.AlphaFullyOpaque()) {
    std::vector<uint8_t> bgra(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
      const uint8_t* s = bgr.ScanLine(y);
      uint8_t* d = bgra.data() + static_cast<size_t>(y) * w * 4;
      for (int x = 0; x < w; ++x) {
        std::memcpy(d + 4 * x, s + 3 * x, 3);
        d[4 * x + 3] = bgr.AlphaLine(y)[x];
      }
    }
    // The temporary buffer is packed, so its stride is w * 4.
    size = lossless ? WebPEncodeLosslessBGRA(bgra.data(), w, h, w * 4, &encoded)
                    : WebPEncodeBGRA(bgra.data(), w, h, w * 4, quality, &encoded);
  } else {
    const int stride = static_cast<int>(bgr.Stride());
    size = lossless ? WebPEncodeLosslessBGR(bgr.Bits(), w, h, stride, &encoded)
                    : WebPEncodeBGR(bgr.Bits(), w, h, stride, quality, &encoded);
  }
  // Taking ownership before the size check means the encoder's buffer is freed even when the throw
  // below fires.
  std::unique_ptr<uint8_t, void (*)(void*)> owned(encoded, WebPFree);
  if (size == 0 || !encoded) throw Error("The WebP encoder failed.");
  std::vector<uint8_t> out(encoded, encoded + size);

  // Metadata needs the extended form: EXIF, XMP and ICCP chunks through the muxer.
  const std::vector<uint8_t> exif = ExifTiffToEmbed(params);
  const std::span<const uint8_t> icc = IccProfileToEmbed(params, 3);
  const std::string& xmp = XmpPacketToEmbed(params);
  // Without any metadata the simple file from the encoder is returned as is.
  if (exif.empty() && icc.empty() && xmp.empty()) return out;
  std::unique_ptr<WebPMux, void (*)(WebPMux*)> mux(WebPMuxNew(), WebPMuxDelete);
  const WebPData image{out.data(), out.size()};
  // The copy flag 1 makes the muxer keep its own copy, which is why out can be reassigned below
  // while the mux still exists.
  if (!mux || WebPMuxSetImage(mux.get(), &image, 1) != WEBP_MUX_OK) throw Error("The WebP muxer failed.");
  // Empty pieces are skipped, so only the chunks that have content are added, each copied into the
  // mux.
  const auto chunk = [&](const char* id, const uint8_t* bytes, size_t n) {
    const WebPData d{bytes, n};
    if (n > 0 && WebPMuxSetChunk(mux.get(), id, &d, 1) != WEBP_MUX_OK) throw Error("The WebP muxer failed.");
  };
  chunk("EXIF", exif.data(), exif.size());
  chunk("ICCP", icc.data(), icc.size());
  // The chunk id is four characters, the trailing space included.
  chunk("XMP ", reinterpret_cast<const uint8_t*>(xmp.data()), xmp.size());
  WebPData assembled{nullptr, 0};
  if (WebPMuxAssemble(mux.get(), &assembled) != WEBP_MUX_OK) throw Error("The WebP muxer failed.");
  // The assembled file is copied into out and libwebp's buffer is released at once.
  out.assign(assembled.bytes, assembled.bytes + assembled.size);
  WebPDataClear(&assembled);
  return out;
}

// The whole file is built in memory and written with a single call.
void WriteWebp(const TIEBitmap& bitmap, const TIOParams& params, AtomicFile& sink) {
  sink.Write(EncodeWebp(bitmap, params));
}

namespace {

// heif_writer callback: appends each piece to the vector passed as userdata and always reports
// success.
heif_error WriteToVector(heif_context*, const void* data, size_t size, void* userdata) {
  auto* out = static_cast<std::vector<uint8_t>*>(userdata);
  const auto* p = static_cast<const uint8_t*>(data);
  out->insert(out->end(), p, p + size);
  return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

}  // namespace

std::vector<uint8_t> EncodeAvif(const TIEBitmap& bitmap, const TIOParams& params) {
  RequireImage(bitmap);
  TIEBitmap storage;
  const TIEBitmap& bgr = AsBGR24(bitmap, storage);
  const int w = bgr.Width(), h = bgr.Height();
  auto check = [](const heif_error& e) {
    if (e.code != heif_error_Ok)
      throw Error(std::string("The AVIF file could not be encoded (") + (e.message ? e.message : "error") + ").");
  };
  // Checked before anything is allocated, so a build without AV1 fails with a clear message
  // instead of a generic encoder error.
  if (!heif_have_encoder_for_format(heif_compression_AV1))
    throw Error("This build has no AV1 encoder, so AVIF files cannot be written.");
  std::unique_ptr<heif_context, void (*)(heif_context*)> ctx(heif_context_alloc(), heif_context_free);
  heif_encoder* rawEncoder = nullptr;
  check(heif_context_get_encoder_for_format(ctx.get(), heif_compression_AV1, &rawEncoder));
  std::unique_ptr<heif_encoder, void (*)(heif_encoder*)> encoder(rawEncoder, heif_encoder_release);
  // The quality comes from the AVIF_Quality option (1-100, default 60 in the codec below).
  check(heif_encoder_set_lossy_quality(encoder.get(), AvifQuality(params)));

  // As for WebP, a fully opaque alpha plane is not written.
  const bool alpha = bgr.HasAlpha() && !bgr.AlphaFullyOpaque();
  heif_image* rawImage = nullptr;
  check(heif_image_create(w, h, heif_colorspace_RGB, alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &rawImage));
  std::unique_ptr<heif_image, void (*)(const heif_image*)> image(rawImage, heif_image_release);
  // One interleaved 8-bit plane holds every sample; stride is whatever libheif allocated, so rows
  // are addressed through it and not through w * n.
  check(heif_image_add_plane(image.get(), heif_channel_interleaved, w, h, 8));
  int stride = 0;
  uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
  const int n = alpha ? 4 : 3;
  // BGR scan lines are swapped into RGB(A) order as they are copied.
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = bgr.ScanLine(y);
    uint8_t* d = plane + static_cast<size_t>(y) * stride;
    for (int x = 0; x < w; ++x) {
      d[n * x] = s[3 * x + 2];
      d[n * x + 1] = s[3 * x + 1];
      d[n * x + 2] = s[3 * x];
      if (alpha) d[n * x + 3] = bgr.AlphaLine(y)[x];
    }
  }
  const std::span<const uint8_t> icc = IccProfileToEmbed(params, 3);
  // The profile must be attached before encoding, because it belongs to the image that gets
  // encoded.
  if (!icc.empty()) check(heif_image_set_raw_color_profile(image.get(), "prof", icc.data(), icc.size()));
  heif_image_handle* rawHandle = nullptr;
  // Encoding yields the handle that the EXIF and XMP blocks below are attached to, so metadata can
  // only be added after this step.
  check(heif_context_encode_image(ctx.get(), image.get(), encoder.get(), nullptr, &rawHandle));
  std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)> handle(rawHandle, heif_image_handle_release);
  const std::vector<uint8_t> exif = ExifTiffToEmbed(params);
  if (!exif.empty()) check(heif_context_add_exif_metadata(ctx.get(), handle.get(), exif.data(), static_cast<int>(exif.size())));
  const std::string& xmp = XmpPacketToEmbed(params);
  if (!xmp.empty())
    check(heif_context_add_XMP_metadata(ctx.get(), handle.get(), xmp.data(),
                                        static_cast<int>(xmp.size())));
  std::vector<uint8_t> out;
  // Version 1 of the writer interface; WriteToVector receives &out as its userdata through
  // heif_context_write.
  heif_writer writer{1, WriteToVector};
  check(heif_context_write(ctx.get(), &writer, &out));
  return out;
}

void WriteHeif(const TIEBitmap& bitmap, const TIOParams& params, AtomicFile& sink) {
  // The four extensions the codec reads include .heic, .heif and .hif, but a sink named with any
  // of them is refused, because only AV1 encoding is done.
  if (LowerExtensionOf(sink.Path()) != ".avif")
    throw Error("Only AVIF files (.avif) of the HEIF family can be written.");
  sink.Write(EncodeAvif(bitmap, params));
}

const ImageCodec& WebpCodec() {
  using namespace format_option;
  // Built once on first use. The quality option (1-100, default 80) and the lossless switch are
  // the ones WebpQuality and WebpLossless read from params.
  static const ImageCodec codec{.name = "WEBP",
                                .description = "Google WebP",
                                .fileType = ioft::kWEBP,
                                .extensions = {".webp"},
                                .sniff = SniffWebp,
                                .read = ReadWebp,
                                .write = WriteWebp,
                                .exportEntry = "WEBP - Google WebP (*.webp)",
                                .exportRank = 16,
                                .optionsTitle = "WebP",
                                .options = {DictionaryInt("WEBP_Quality", "Quality:", 1, 100, 80),
                                            DictionaryBool("WEBP_Lossless", "Lossless", false)},
                                .qualityField = "WEBP_Quality"};
  return codec;
}

// Of the HEIF family only AVIF is written (AV1); HEVC has no encoder here.
const ImageCodec& HeifCodec() {
  using namespace format_option;
  // One codec reads all four HEIF-family extensions, but its writer accepts only .avif, as
  // WriteHeif enforces.
  static const ImageCodec codec{.name = "HEIF",
                                .description = "HEIF/AVIF Image",
                                .fileType = ioft::kHEIF,
                                .extensions = {".heic", ".heif", ".avif", ".hif"},
                                .sniff = SniffHeif,
                                .read = ReadHeif,
                                .write = WriteHeif,
                                .exportEntry = "AVIF - AV1 Image File (*.avif)",
                                .exportRank = 17,
                                .optionsTitle = "AVIF",
                                .options = {DictionaryInt("AVIF_Quality", "Quality:", 1, 100, 60)},
                                .qualityField = "AVIF_Quality"};
  return codec;
}

}  // namespace vantrel::codecs
