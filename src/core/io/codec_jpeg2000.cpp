// JPEG 2000 through OpenJPEG: the JP2 file format (.jp2) and the bare code stream (.j2k), both
// through memory streams. Reading turns any component precision into 8 bits, upsamples
// sub-sampled components and converts YCC to RGB. Writing: J2000_Rate below 1 is the size of the
// output relative to the raw 24-bit data (0.95 keeps 95%, 0.1 compresses tenfold, irreversible
// 9/7 wavelet); 1 or more, or 0, is lossless (reversible 5/3). J2000_ColorSpace chooses grey, RGB,
// or RGB through the code stream's YCbCr transform.
#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/io/codec_util.h"
#include "core/io/codecs.h"
#include "core/io/image_io.h"
#include "core/metadata/icc_profile.h"
#include "core/metadata/metadata_io.h"
#include "core/util/error.h"
#include "core/util/file_io.h"

namespace vantrel::codecs {
namespace {

// Serves both directions. Reading uses in and size; writing uses out, with size as the highest
// byte written. pos is the cursor in either case.
struct MemStream {
  const uint8_t* in = nullptr;
  std::vector<uint8_t>* out = nullptr;
  size_t size = 0;
  size_t pos = 0;
};

// At the end it returns (OPJ_SIZE_T)-1, which OpenJPEG takes as end of stream. Near the end it
// returns fewer bytes than asked for.
OPJ_SIZE_T StreamRead(void* buf, OPJ_SIZE_T n, void* user) {
  auto* s = static_cast<MemStream*>(user);
  if (s->pos >= s->size) return static_cast<OPJ_SIZE_T>(-1);
  const size_t take = std::min(n, s->size - s->pos);
  std::memcpy(buf, s->in + s->pos, take);
  s->pos += take;
  return take;
}
// The vector grows as needed. size is the high-water mark: after writing 100 bytes, seeking to 10
// and writing 4, size stays 100.
OPJ_SIZE_T StreamWrite(void* buf, OPJ_SIZE_T n, void* user) {
  auto* s = static_cast<MemStream*>(user);
  if (s->pos + n > s->out->size()) s->out->resize(s->pos + n);
  std::memcpy(s->out->data() + s->pos, buf, n);
  s->pos += n;
  s->size = std::max(s->size, s->pos);
  return n;
}
// A negative target fails. While reading, a skip past the end stops at size but still reports n.
// While writing, pos may pass the end, and the next write resizes the vector over the gap.
OPJ_OFF_T StreamSkip(OPJ_OFF_T n, void* user) {
  auto* s = static_cast<MemStream*>(user);
  const int64_t target = static_cast<int64_t>(s->pos) + n;
  if (target < 0) return -1;
  if (s->in && static_cast<uint64_t>(target) > s->size) {
    s->pos = s->size;
    return n;
  }
  s->pos = static_cast<size_t>(target);
  return n;
}
OPJ_BOOL StreamSeek(OPJ_OFF_T n, void* user) {
  auto* s = static_cast<MemStream*>(user);
  // While reading, a position past the end is refused. While writing, any non-negative position is
  // accepted and the write function grows the buffer.
  if (n < 0 || (s->in && static_cast<uint64_t>(n) > s->size)) return OPJ_FALSE;
  s->pos = static_cast<size_t>(n);
  return OPJ_TRUE;
}

// Keeps only the first error message, per thread, with its trailing newlines stripped. Each decode
// and encode clears it before creating the codec, and the fail lambdas show it in place of their
// own words.
thread_local std::string tOpjError;
void OnOpjError(const char* msg, void*) {
  if (tOpjError.empty() && msg) {
    tOpjError = msg;
    while (!tOpjError.empty() && (tOpjError.back() == '\n' || tOpjError.back() == '\r')) tOpjError.pop_back();
  }
}
// Warnings and information messages are dropped.
void OnOpjQuiet(const char*, void*) {}

// Whatever was created is released when the guard leaves scope, including when fail throws.
// Members left null are skipped.
struct CodecGuard {
  opj_codec_t* codec = nullptr;
  opj_stream_t* stream = nullptr;
  opj_image_t* image = nullptr;
  ~CodecGuard() {
    if (image) opj_image_destroy(image);
    if (stream) opj_stream_destroy(stream);
    if (codec) opj_destroy_codec(codec);
  }
};

// SniffJp2 compares a file's first 12 bytes with this table.
const uint8_t kJp2Signature[12] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};

// ReadJp2 and ReadJ2k both decide with this test, so a file is decoded by the bytes it holds
// whatever its extension.
bool IsCodeStream(Bytes h) { return h.size() >= 4 && h[0] == 0xFF && h[1] == 0x4F && h[2] == 0xFF && h[3] == 0x51; }

void DecodeJpeg2000(Bytes data, TIEBitmap& bitmap, TIOParams& params, bool codeStream) {
  CodecGuard g;
  MemStream ms;
  ms.in = data.data();
  ms.size = data.size();
  tOpjError.clear();
  g.codec = opj_create_decompress(codeStream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
  if (!g.codec) throw Error("The JPEG 2000 decoder could not be started.");
  opj_set_error_handler(g.codec, OnOpjError, nullptr);
  opj_set_warning_handler(g.codec, OnOpjQuiet, nullptr);
  opj_set_info_handler(g.codec, OnOpjQuiet, nullptr);
  opj_dparameters_t dp;
  opj_set_default_decoder_parameters(&dp);
  // Each reduce level halves both sides of the decoded image; the value is clamped to 0..10.
  dp.cp_reduce = static_cast<OPJ_UINT32>(std::clamp(params.J2000_Reduce, 0, 10));
  auto fail = [&](const char* what) {
    throw Error(std::string("The JPEG 2000 file could not be decoded (") + (tOpjError.empty() ? what : tOpjError) + ").");
  };
  if (!opj_setup_decoder(g.codec, &dp)) fail("bad parameters");
  g.stream = opj_stream_create(64 * 1024, OPJ_TRUE);
  opj_stream_set_user_data(g.stream, &ms, nullptr);
  // The stream is told the total length of the data.
  opj_stream_set_user_data_length(g.stream, ms.size);
  opj_stream_set_read_function(g.stream, StreamRead);
  opj_stream_set_skip_function(g.stream, StreamSkip);
  opj_stream_set_seek_function(g.stream, StreamSeek);
  if (!opj_read_header(g.stream, g.codec, &g.image) || !g.image) fail("bad header");
  // The full canvas size is checked before any sample is decoded, and it is reported later as the
  // original size.
  const int64_t fullW = static_cast<int64_t>(g.image->x1) - g.image->x0, fullH = static_cast<int64_t>(g.image->y1) - g.image->y0;
  CheckImageSize("JPEG 2000", fullW, fullH);
  if (g.image->numcomps == 0) fail("no components");
  // Every tile has at least one tile-part, a start-of-tile segment and a start-of-data marker
  // (14 bytes) however little its packets hold; beyond that JPEG 2000 has no floor (an empty
  // packet is one byte, whatever its size). A file shorter than its tiles is refused before
  // OpenJPEG sets aside the components' samples.
  if (opj_codestream_info_v2_t* info = opj_get_cstr_info(g.codec)) {
    // For example, 4 x 3 tiles need at least 168 bytes.
    const uint64_t tiles = uint64_t{info->tw} * info->th;
    opj_destroy_cstr_info(&info);
    RequireRoomForFrame("JPEG 2000", fullW, fullH, tiles * 14, data.size());
  }
  // A zero dx or dy would divide by zero in sample. A precision of 0 or above 31 would make its
  // shifts undefined.
  for (OPJ_UINT32 c = 0; c < g.image->numcomps; ++c)
    if (g.image->comps[c].dx == 0 || g.image->comps[c].dy == 0 || g.image->comps[c].prec == 0 || g.image->comps[c].prec > 31)
      fail("bad component");
  // Decoding runs on one thread.
  opj_codec_set_threads(g.codec, 1);
  if (!opj_decode(g.codec, g.stream, g.image) || !opj_end_decompress(g.codec, g.stream)) fail("bad data");
  const opj_image_t* img = g.image;
  const opj_image_comp_t& c0 = img->comps[0];
  // The output size is component 0's sample grid times its subsampling. With w = 100 and dx = 2
  // that is 200, already reduced by cp_reduce.
  const int w = static_cast<int>(c0.w * c0.dx), h = static_cast<int>(c0.h * c0.dy);
  if (w <= 0 || h <= 0 || !c0.data) fail("no pixels");
  // Three or more components are read as colour, with the fourth as alpha. Two components are read
  // as grey plus alpha, and any beyond the fourth are ignored.
  const bool colour = img->numcomps >= 3;
  const bool alpha = (colour && img->numcomps >= 4) || (!colour && img->numcomps == 2);
  for (OPJ_UINT32 c = 0; c < img->numcomps && c < 4; ++c)
    if (!img->comps[c].data || img->comps[c].w == 0 || img->comps[c].h == 0) fail("missing component");
  // Sample of component c at full-resolution (x, y), scaled to 8 bits.
  auto sample = [&](OPJ_UINT32 c, int x, int y) -> int {
    const opj_image_comp_t& k = img->comps[c];
    // Indices are clamped to the last stored sample, so a grid that ends short repeats its edge.
    const OPJ_UINT32 cx = std::min<OPJ_UINT32>(static_cast<OPJ_UINT32>(x) / k.dx, k.w - 1);
    const OPJ_UINT32 cy = std::min<OPJ_UINT32>(static_cast<OPJ_UINT32>(y) / k.dy, k.h - 1);
    int v = k.data[static_cast<size_t>(cy) * k.w + cx];
    // A signed sample is shifted by half its range. Higher precision is cut to 8 bits, so 12-bit
    // 4095 becomes 255. Lower precision is stretched, so 4-bit 1 becomes (255 + 7) / 15 = 17.
    if (k.sgnd) v += 1 << (k.prec - 1);
    if (k.prec > 8) v >>= (k.prec - 8);
    else if (k.prec < 8) v = (v * 255 + ((1 << k.prec) - 1) / 2) / ((1 << k.prec) - 1);
    return std::clamp(v, 0, 255);
  };
  const bool ycc = img->color_space == OPJ_CLRSPC_SYCC && colour;
  // Grey with alpha is stored as BGR24 with three equal channels.
  TIEBitmap out(w, h, colour || alpha ? PixelFormat::BGR24 : PixelFormat::Gray8);
  if (alpha) out.AddAlpha();
  for (int y = 0; y < h; ++y) {
    uint8_t* d = out.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      // Components are sampled on the first component's grid.
      const int sx = x / static_cast<int>(c0.dx) * static_cast<int>(c0.dx), sy = y / static_cast<int>(c0.dy) * static_cast<int>(c0.dy);
      if (colour) {
        int r = sample(0, sx, sy), g2 = sample(1, sx, sy), b = sample(2, sx, sy);
        if (ycc) {
          // The YCbCr to RGB conversion with the JPEG coefficients. Y = 128 with Cb = Cr = 128
          // gives grey 128.
          const double Y = r, cb = g2 - 128.0, cr = b - 128.0;
          r = static_cast<int>(std::lround(Y + 1.402 * cr));
          g2 = static_cast<int>(std::lround(Y - 0.344136 * cb - 0.714136 * cr));
          b = static_cast<int>(std::lround(Y + 1.772 * cb));
        }
        // The bitmap stores pixels in B, G, R order.
        d[3 * x] = static_cast<uint8_t>(std::clamp(b, 0, 255));
        d[3 * x + 1] = static_cast<uint8_t>(std::clamp(g2, 0, 255));
        d[3 * x + 2] = static_cast<uint8_t>(std::clamp(r, 0, 255));
        if (alpha) out.AlphaLine(y)[x] = static_cast<uint8_t>(sample(3, sx, sy));
      } else if (alpha) {
        const uint8_t v = static_cast<uint8_t>(sample(0, sx, sy));
        d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = v;
        out.AlphaLine(y)[x] = static_cast<uint8_t>(sample(1, sx, sy));
      } else {
        d[x] = static_cast<uint8_t>(sample(0, sx, sy));
      }
    }
  }
  bitmap = std::move(out);
  // The reported bit depth is component 0's precision, not the 8 bits of the bitmap.
  SetLoadedImageInfo(params, codeStream ? ioft::kJ2K : ioft::kJP2, w, h, static_cast<int>(c0.prec), static_cast<int>(img->numcomps));
  params.OriginalWidth = static_cast<int32_t>(fullW);
  params.OriginalHeight = static_cast<int32_t>(fullH);
  params.SetImageCount(1);
  // The colour space that was read is stored back, so a later save can use the same one.
  params.J2000_ColorSpace = colour ? (ycc ? ioJ2000_YCbCr : ioJ2000_RGB) : ioJ2000_GRAYLEV;
  // The .jp2 box form may carry an ICC profile (its colr box) and EXIF / XMP boxes;
  // a bare code stream has none.
  if (!codeStream && params.GetMetaData) MergeContainerMetadata(data, params, true);
}

// Box lengths are big-endian 32-bit values.
uint32_t BoxLength(const std::vector<uint8_t>& b, size_t at) {
  return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
}
void PutBoxLength(std::vector<uint8_t>& b, size_t at, size_t length) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (24 - 8 * i));
}

// OpenJPEG's encoder writes only an enumerated colour space (its ICC path is unfinished in the
// version Debian ships), so the profile goes in afterwards: the colour box ('colr') inside
// the header box becomes method 2 (restricted ICC) with the profile. The boxes OpenJPEG writes
// have plain 32-bit lengths and nothing in the file points at an offset, so the header box just
// grows. A file laid out otherwise is left as it is.
void EmbedIccProfile(std::vector<uint8_t>& file, std::span<const uint8_t> icc) {
  if (icc.empty()) return;
  size_t pos = 0;
  while (pos + 8 <= file.size()) {
    const size_t length = BoxLength(file, pos);
    // A length below 8 or past the end of the file stops the walk, and the file is left unchanged.
    if (length < 8 || length > file.size() - pos) return;
    if (std::memcmp(file.data() + pos + 4, "jp2h", 4) == 0) {
      const size_t end = pos + length;
      for (size_t sub = pos + 8; sub + 8 <= end;) {
        const size_t subLength = BoxLength(file, sub);
        if (subLength < 8 || subLength > end - sub) return;
        if (std::memcmp(file.data() + sub + 4, "colr", 4) == 0) {
          // An 8-byte box header with its length filled in later, then method 2 and two zero
          // bytes, then the profile.
          std::vector<uint8_t> colr = {0, 0, 0, 0, 'c', 'o', 'l', 'r', 2, 0, 0};
          colr.insert(colr.end(), icc.begin(), icc.end());
          if (length - subLength + colr.size() > 0xFFFFFFFFu) return;
          PutBoxLength(colr, 0, colr.size());
          // The header box grows by the size difference. A 45-byte header holding a 15-byte colr,
          // given a 3144-byte profile, gets a 3155-byte colr and a new length of 45 - 15 + 3155 =
          // 3185.
          PutBoxLength(file, pos, length - subLength + colr.size());
          file.erase(file.begin() + static_cast<long>(sub), file.begin() + static_cast<long>(sub + subLength));
          file.insert(file.begin() + static_cast<long>(sub), colr.begin(), colr.end());
          return;
        }
        sub += subLength;
      }
      // A header box with no colr box is left as it is.
      return;
    }
    pos += length;
  }
}

void EncodeJpeg2000(const TIEBitmap& bitmap, const TIOParams& params, AtomicFile& sink, bool codeStream) {
  RequireImage(bitmap);
  // Only the grey setting writes one component; every other setting writes three 8-bit components.
  const bool grey = params.J2000_ColorSpace == ioJ2000_GRAYLEV;
  TIEBitmap storage;
  const TIEBitmap& src = grey ? AsGray8(bitmap, storage) : AsBGR24(bitmap, storage);
  const int w = src.Width(), h = src.Height();
  const OPJ_UINT32 n = grey ? 1 : 3;
  opj_image_cmptparm_t cp[3];
  // Zeroing sets the fields the loop does not, such as each component's origin.
  std::memset(cp, 0, sizeof cp);
  for (OPJ_UINT32 c = 0; c < n; ++c) {
    cp[c].dx = cp[c].dy = 1;
    cp[c].w = static_cast<OPJ_UINT32>(w);
    cp[c].h = static_cast<OPJ_UINT32>(h);
    cp[c].prec = 8;
    cp[c].sgnd = 0;
  }
  CodecGuard g;
  g.image = opj_image_create(n, cp, grey ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB);
  if (!g.image) throw Error("The JPEG 2000 encoder could not be started.");
  g.image->x0 = g.image->y0 = 0;
  g.image->x1 = static_cast<OPJ_UINT32>(w);
  g.image->y1 = static_cast<OPJ_UINT32>(h);
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = src.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      // OpenJPEG holds each component as its own row-major plane.
      const size_t i = static_cast<size_t>(y) * w + x;
      if (grey) {
        g.image->comps[0].data[i] = s[x];
      } else {
        // Components are written as R, G, B, taken from the B, G, R bytes of each pixel.
        g.image->comps[0].data[i] = s[3 * x + 2];
        g.image->comps[1].data[i] = s[3 * x + 1];
        g.image->comps[2].data[i] = s[3 * x];
      }
    }
  }
  opj_cparameters_t ep;
  opj_set_default_encoder_parameters(&ep);
  const double rate = params.J2000_Rate;
  ep.tcp_numlayers = 1;
  ep.cp_disto_alloc = 1;
  // The rate becomes a compression ratio: 0.1 gives 10, 0.5 gives 2. Zero, negative and values of
  // 1 or more all give lossless.
  if (rate > 0 && rate < 1) {
    ep.irreversible = 1;
    ep.tcp_rates[0] = static_cast<float>(1.0 / rate);
  } else {
    ep.irreversible = 0;
    ep.tcp_rates[0] = 0;  // lossless
  }
  ep.tcp_mct = !grey && params.J2000_ColorSpace == ioJ2000_YCbCr ? 1 : 0;
  // Fewer resolution levels than the default for very small images (each level halves).
  int levels = 6;
  while (levels > 1 && ((w >> (levels - 1)) < 1 || (h >> (levels - 1)) < 1)) --levels;
  // Levels drop until the smallest level still has a side of at least 1. A 20 x 10 image gets 4,
  // since 10 >> 4 is 0 but 10 >> 3 is 1.
  ep.numresolution = levels;
  tOpjError.clear();
  g.codec = opj_create_compress(codeStream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
  if (!g.codec) throw Error("The JPEG 2000 encoder could not be started.");
  opj_set_error_handler(g.codec, OnOpjError, nullptr);
  opj_set_warning_handler(g.codec, OnOpjQuiet, nullptr);
  opj_set_info_handler(g.codec, OnOpjQuiet, nullptr);
  auto fail = [&]() {
    throw Error("The JPEG 2000 file could not be written (" + (tOpjError.empty() ? std::string("encoder error") : tOpjError) + ").");
  };
  if (!opj_setup_encoder(g.codec, &ep, g.image)) fail();
  std::vector<uint8_t> bytes;
  MemStream ms;
  ms.out = &bytes;
  // OPJ_FALSE makes this an output stream.
  g.stream = opj_stream_create(64 * 1024, OPJ_FALSE);
  opj_stream_set_user_data(g.stream, &ms, nullptr);
  opj_stream_set_write_function(g.stream, StreamWrite);
  opj_stream_set_skip_function(g.stream, StreamSkip);
  opj_stream_set_seek_function(g.stream, StreamSeek);
  // Start, encode and end must run in this order. The stream is flushed only when it is destroyed
  // below.
  if (!opj_start_compress(g.codec, g.image, g.stream) || !opj_encode(g.codec, g.stream) || !opj_end_compress(g.codec, g.stream)) fail();
  opj_stream_destroy(g.stream);  // flushes
  // Nulling the pointer keeps the guard from destroying the stream a second time.
  g.stream = nullptr;
  // Trims the buffer to the highest byte written.
  bytes.resize(ms.size);
  // Only the .jp2 box form takes a profile; a bare code stream is written as encoded.
  if (!codeStream) EmbedIccProfile(bytes, IccProfileToEmbed(params, static_cast<int>(n)));
  sink.Write(bytes);
}

}  // namespace

bool SniffJp2(Bytes h) { return h.size() >= 12 && std::memcmp(h.data(), kJp2Signature, 12) == 0; }
bool SniffJ2k(Bytes h) { return IsCodeStream(h); }
void ReadJp2(Bytes data, TIEBitmap& bitmap, TIOParams& params) { DecodeJpeg2000(data, bitmap, params, IsCodeStream(data)); }
void ReadJ2k(Bytes data, TIEBitmap& bitmap, TIOParams& params) { DecodeJpeg2000(data, bitmap, params, IsCodeStream(data)); }
void WriteJp2(const TIEBitmap& bitmap, const TIOParams& params, AtomicFile& sink) { EncodeJpeg2000(bitmap, params, sink, false); }
void WriteJ2k(const TIEBitmap& bitmap, const TIOParams& params, AtomicFile& sink) { EncodeJpeg2000(bitmap, params, sink, true); }

namespace {

// Each choice sets the colour space together with 8 bits per sample and the matching samples per
// pixel.
FormatOptionChoice J2000Space(const char* caption, const char* space, int samples) {
  return {caption,
          {{"J2000_ColorSpace", space}, {"BitsPerSample", "8"}, {"SamplesPerPixel", std::to_string(samples)}}};
}

}  // namespace

// Both forms take the common quality as their rate (N / 100; 100: lossless); only the code
// stream has an options page.
const ImageCodec& Jp2Codec() {
  static const ImageCodec codec{.name = "JP2",
                                .description = "JPEG 2000",
                                .fileType = ioft::kJP2,
                                .extensions = {".jp2", ".jpx"},
                                .sniff = SniffJp2,
                                .read = ReadJp2,
                                .write = WriteJp2,
                                .exportEntry = "JP2 - JPEG2000 (*.jp2)",
                                .exportRank = 9,
                                .qualityField = "J2000_Rate",
                                .qualityDivisor = 100};
  return codec;
}

// The page offers RGB, YCbCr and grey, and a rate from 0 to 1.
const ImageCodec& J2kCodec() {
  using namespace format_option;
  static const ImageCodec codec{
      .name = "J2K",
      .description = "JPEG 2000 Code Stream",
      .fileType = ioft::kJ2K,
      .extensions = {".j2k", ".j2c", ".jpc"},
      .sniff = SniffJ2k,
      .read = ReadJ2k,
      .write = WriteJ2k,
      .exportEntry = "J2K - JPEG2000 Code Stream (*.j2k)",
      .exportRank = 10,
      .optionsTitle = "JPEG 2000",
      .options = {Choice("J2000_ColorSpace", "Color space:",
                         {J2000Space("RGB", "ioJ2000_RGB", 3), J2000Space("YCbCr", "ioJ2000_YCbCr", 3),
                          J2000Space("Gray scale", "ioJ2000_GRAYLEV", 1)}),
                  Num("J2000_Rate", "Rate:", 0, 1)},
      .qualityField = "J2000_Rate",
      .qualityDivisor = 100};
  return codec;
}

}  // namespace vantrel::codecs
