// GIF through giflib. Reading composes the frames up to ImageIndex on the logical screen with
// their disposal methods (frame sizes are checked before giflib allocates anything); writing
// quantises to 2^BitsPerSample colours (libimagequant, or exactly when the picture has few
// enough) with the set's transparency, interlace, background, position, delay and comments.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/image/pixel_memory.h"
#include "core/io/codec_util.h"
#include "core/io/codecs.h"
#include "core/io/image_io.h"
#include "core/io/quantize.h"
#include "core/util/error.h"
#include "core/util/file_io.h"

namespace vantrel::codecs {
namespace {

// The bytes being decoded and a read cursor. ReadGifBytes advances pos, and ReadGif reads pos to
// learn how much data is left after giflib has consumed a frame's code size byte.
struct GifInput {
  Bytes data;
  size_t pos = 0;
};

// giflib's input callback. It copies at most n bytes from the cursor and fewer at the end of the
// data, and a negative n reads nothing. For example, with 10 bytes left and n = 256 it copies 10
// and returns 10.
int ReadGifBytes(GifFileType* gif, GifByteType* buf, int n) {
  auto* in = static_cast<GifInput*>(gif->UserData);
  const size_t take = std::min(static_cast<size_t>(std::max(n, 0)), in->data.size() - in->pos);
  std::memcpy(buf, in->data.data() + in->pos, take);
  in->pos += take;
  return static_cast<int>(take);
}

// giflib's output callback. It appends all n bytes to the vector passed to EGifOpen and reports
// every one as written. The file is built in memory and reaches the sink only after EGifCloseFile
// succeeds.
int WriteGifBytes(GifFileType* gif, const GifByteType* buf, int n) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), buf, buf + n);
  return n;
}

// Owns the decoder handle from DGifOpen. It throws Error with giflib's message when opening fails,
// and closes the handle in its destructor, so every throw inside ReadGif still releases it.
// Copying is deleted so one handle is never closed twice.
class GifReader {
 public:
  explicit GifReader(GifInput& in) {
    int err = 0;
    gif_ = DGifOpen(&in, ReadGifBytes, &err);
    if (!gif_) Fail(err);
  }
  ~GifReader() {
    int err = 0;
    if (gif_) DGifCloseFile(gif_, &err);
  }
  GifReader(const GifReader&) = delete;
  GifReader& operator=(const GifReader&) = delete;
  GifFileType* operator->() const { return gif_; }
  GifFileType* get() const { return gif_; }
  // Turns a giflib error code into an Error, using "unknown error" when GifErrorString gives no
  // text.
  [[noreturn]] static void Fail(int err) {
    const char* text = GifErrorString(err);
    throw Error(std::string("The GIF file could not be decoded (") + (text ? text : "unknown error") + ").");
  }

 private:
  GifFileType* gif_ = nullptr;
};

// One image's placement, the values from the graphics control extension that precedes it, and its
// colour table. transparent = -1 means the frame has no transparent index.
struct Frame {
  int left = 0, top = 0, width = 0, height = 0;
  int transparent = -1;
  int disposal = 0;
  int delay = 0;
  bool interlaced = false;
  std::vector<TRGB> colours;
};

}  // namespace

// Accepts only the six-byte signatures GIF87a and GIF89a, and needs at least six bytes to decide.
bool SniffGif(Bytes head) {
  return head.size() >= 6 && std::memcmp(head.data(), "GIF8", 4) == 0 && (head[4] == '7' || head[4] == '9') && head[5] == 'a';
}

void ReadGif(Bytes data, TIEBitmap& bitmap, TIOParams& params) {
  if (!SniffGif(data)) ThrowDamaged("GIF", "wrong signature");
  GifInput in{data};
  GifReader gif(in);
  // The logical screen size. The canvas and the returned bitmap both have this size, and frame
  // pixels outside it are clipped.
  const int screenW = gif->SWidth, screenH = gif->SHeight;
  CheckImageSize("GIF", screenW, screenH);
  // giflib's red, green, blue entries are stored in TRGB's blue, green, red field order. This
  // table is the fallback palette for frames without their own, and the source of the background
  // colour.
  std::vector<TRGB> global;
  if (gif->SColorMap)
    for (int i = 0; i < gif->SColorMap->ColorCount; ++i)
      global.push_back(TRGB{gif->SColorMap->Colors[i].Blue, gif->SColorMap->Colors[i].Green, gif->SColorMap->Colors[i].Red});
  // A negative ImageIndex is treated as frame 0.
  const int wanted = std::max(0, params.ImageIndex);

  // The canvas (RGBA) with everything drawn so far; frames are read in order up to the one
  // wanted, and the rest of the file is only counted. It is set aside with the first frame, once
  // the file has shown it can hold one; the frame's indices go through one buffer.
  std::vector<uint8_t> canvas;
  // Holds the current frame's colour indices and is reallocated to each frame's size.
  PixelMemory pixels;
  // A copy of the canvas taken before drawing a frame whose disposal is DISPOSE_PREVIOUS; it is
  // restored before the next frame is drawn.
  std::vector<uint8_t> saved;
  std::vector<std::string> comments;
  Frame pending;  // graphics control of the next frame
  Frame shown;
  int frameCount = 0;
  bool anyTransparency = false;
  // The disposal and rectangle of the last composed frame, applied just before the next frame is
  // drawn.
  int prevDisposal = 0;
  int prevLeft = 0, prevTop = 0, prevW = 0, prevH = 0;
  GifRecordType record = UNDEFINED_RECORD_TYPE;
  // Reads records until the terminator. Each record sits inside the try so that an error after the
  // wanted frame ends the loop instead of failing the read.
  do {
   try {
    if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) GifReader::Fail(gif->Error);
    if (record == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif.get()) == GIF_ERROR) GifReader::Fail(gif->Error);
      const GifImageDesc& desc = gif->Image;
      // Frame bounds are checked before any pixel memory is allocated.
      if (desc.Width <= 0 || desc.Height <= 0 || desc.Width > kMaxSide || desc.Height > kMaxSide ||
          int64_t{desc.Width} * desc.Height > kMaxPixels)
        ThrowDamaged("GIF", "bad frame size");
      // The frame's LZW codes are at least (minimum code size + 1) bits long and none stands
      // for more than 4096 pixels (the table's size): the data left must hold that many codes
      // before the frame's pixels are set aside. giflib has just read the code size byte.
      {
        // Bytes still unread after the code size byte. Example: code size 8 gives 9-bit codes; a
        // 640x480 frame has 307200 pixels, 307200 / 4096 = 75 codes, 75 * 9 / 8 = 84 bytes must
        // remain.
        const size_t left = in.data.size() - in.pos;
        // The code size byte is capped at 11, so a corrupt value yields at most 12 bits; with no
        // byte read yet, 1 bit is assumed.
        const unsigned codeBits = in.pos > 0 ? std::min(in.data[in.pos - 1], uint8_t{11}) + 1u : 1u;
        const uint64_t area = uint64_t(desc.Width) * uint64_t(desc.Height);
        RequireRoomForFrame("GIF", desc.Width, desc.Height, area / 4096 * codeBits / 8, left);
      }
      // Takes the graphics control values read since the last image, then resets pending so they
      // apply to this frame only.
      Frame f = pending;
      pending = Frame();
      f.left = desc.Left;
      f.top = desc.Top;
      f.width = desc.Width;
      f.height = desc.Height;
      f.interlaced = desc.Interlace;
      // The local table wins over the global one. With neither, the colours stay empty and every
      // drawn pixel gets a default TRGB.
      const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
      if (map)
        for (int i = 0; i < map->ColorCount; ++i) f.colours.push_back(TRGB{map->Colors[i].Blue, map->Colors[i].Green, map->Colors[i].Red});
      // Frames up to and including the wanted one are composed. Later frames are only decoded to
      // be counted, and a failing row just stops reading that frame.
      const bool needed = frameCount <= wanted;
      pixels.Allocate(static_cast<size_t>(f.width) * f.height);
      // Interlaced frames arrive in four passes of rows.
      std::vector<int> order;
      if (f.interlaced) {
        // Interlaced row order. For height 10 it is 0, 8 (every 8th from 0), 4 (every 8th from 4),
        // 2, 6 (every 4th from 2), then 1, 3, 5, 7, 9 (every 2nd from 1).
        for (int start : {0, 4, 2, 1})
          for (int y = start; y < f.height; y += start == 0 ? 8 : start == 4 ? 8 : start == 2 ? 4 : 2) order.push_back(y);
      } else {
        for (int y = 0; y < f.height; ++y) order.push_back(y);
      }
      for (int y : order)
        if (DGifGetLine(gif.get(), pixels.Data() + static_cast<size_t>(y) * f.width, f.width) ==
            GIF_ERROR) {
          // Here frameCount already exceeds wanted, so if the next record fails, the catch ends
          // the loop.
          if (!needed) break;
          GifReader::Fail(gif->Error);
        }
      if (needed) {
        // The canvas is allocated with the first composed frame and filled with zeros, that is
        // transparent black.
        if (canvas.empty()) canvas.assign(static_cast<size_t>(screenW) * screenH * 4, 0);
        // Dispose of the previous frame first.
        if (prevDisposal == DISPOSE_BACKGROUND) {
          for (int y = std::max(0, prevTop); y < std::min(screenH, prevTop + prevH); ++y)
            for (int x = std::max(0, prevLeft); x < std::min(screenW, prevLeft + prevW); ++x)
              std::memset(&canvas[(static_cast<size_t>(y) * screenW + x) * 4], 0, 4);
        } else if (prevDisposal == DISPOSE_PREVIOUS && !saved.empty()) {
          canvas = saved;
        }
        // The snapshot is taken before drawing, so restoring it later removes this frame.
        if (f.disposal == DISPOSE_PREVIOUS) saved = canvas;
        for (int y = 0; y < f.height; ++y) {
          const int cy = f.top + y;
          if (cy < 0 || cy >= screenH) continue;
          for (int x = 0; x < f.width; ++x) {
            const int cx = f.left + x;
            if (cx < 0 || cx >= screenW) continue;
            const uint8_t index = pixels.Data()[static_cast<size_t>(y) * f.width + x];
            // Pixels with the transparent index leave the canvas below them unchanged. A
            // transparent value of -1 never matches an 8-bit index.
            if (index == f.transparent) continue;
            uint8_t* d = &canvas[(static_cast<size_t>(cy) * screenW + cx) * 4];
            // An index beyond the frame's table paints a default TRGB.
            const TRGB c = index < f.colours.size() ? f.colours[index] : TRGB{};
            d[0] = c.b;
            d[1] = c.g;
            d[2] = c.r;
            d[3] = 255;
          }
        }
        // If any composed frame declares a transparent index, the output gets an alpha channel.
        anyTransparency |= f.transparent >= 0;
        prevDisposal = f.disposal;
        prevLeft = f.left;
        prevTop = f.top;
        prevW = f.width;
        prevH = f.height;
        // Only the wanted frame's values are kept, to fill params after the loop.
        if (frameCount == wanted) shown = std::move(f);
      }
      ++frameCount;
    } else if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif.get(), &code, &ext) == GIF_ERROR) GifReader::Fail(gif->Error);
      std::string comment;
      bool first = true;
      while (ext) {
        // Only the first sub-block of a graphics control extension carries its fields, and it must
        // hold at least 4 bytes to be decoded.
        if (code == GRAPHICS_EXT_FUNC_CODE && first && ext[0] >= 4) {
          GraphicsControlBlock gcb;
          DGifExtensionToGCB(ext[0], ext + 1, &gcb);
          pending.transparent = gcb.TransparentColor;
          pending.disposal = gcb.DisposalMode;
          pending.delay = gcb.DelayTime;
        } else if (code == COMMENT_EXT_FUNC_CODE) {
          // Comment sub-blocks are joined using each block's length byte. Each comment extension
          // becomes one entry, even an empty one.
          comment.append(reinterpret_cast<const char*>(ext + 1), ext[0]);
        }
        first = false;
        if (DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR) GifReader::Fail(gif->Error);
      }
      if (code == COMMENT_EXT_FUNC_CODE) comments.push_back(comment);
    }
   } catch (const Error&) {
    if (frameCount > wanted) break;  // damage after the frame we need does not matter
    throw;
   }
  } while (record != TERMINATE_RECORD_TYPE);
  // Counts only frames whose descriptor was read, so a file with extensions but no image
  // descriptor fails here.
  if (frameCount == 0) ThrowDamaged("GIF", "it holds no image");
  if (wanted >= frameCount) throw Error("The GIF file has no frame " + std::to_string(wanted) + ".");

  // The BGRA canvas is split into BGR24 rows plus, only when some frame was transparent, an alpha
  // plane.
  TIEBitmap out(screenW, screenH, PixelFormat::BGR24);
  if (anyTransparency) out.AddAlpha();
  for (int y = 0; y < screenH; ++y) {
    uint8_t* d = out.ScanLine(y);
    const uint8_t* s = &canvas[static_cast<size_t>(y) * screenW * 4];
    for (int x = 0; x < screenW; ++x, s += 4) {
      d[3 * x] = s[0];
      d[3 * x + 1] = s[1];
      d[3 * x + 2] = s[2];
      if (anyTransparency) out.AlphaLine(y)[x] = s[3];
    }
  }
  bitmap = std::move(out);
  // The smallest n with 2^n at least the colour count, and never less than 1. For example, 5
  // colours give 3 bits.
  int bits = 1;
  while ((1 << bits) < static_cast<int>(std::max(shown.colours.size(), size_t{2}))) ++bits;
  SetLoadedImageInfo(params, ioft::kGIF, screenW, screenH, bits, 1);
  params.SetImageCount(frameCount);
  // The reported palette is the shown frame's table, or the global one when that table is empty.
  params.ColorMap = shown.colours.empty() ? global : shown.colours;
  params.GIF_XPos = shown.left;
  params.GIF_YPos = shown.top;
  params.GIF_DelayTime = shown.delay;
  params.GIF_FlagTranspColor = shown.transparent >= 0;
  // The transparent colour is reported only when the index falls inside the table.
  if (shown.transparent >= 0 && static_cast<size_t>(shown.transparent) < shown.colours.size())
    params.GIF_TranspColor = shown.colours[static_cast<size_t>(shown.transparent)];
  params.GIF_Interlaced = shown.interlaced;
  params.GIF_WinWidth = screenW;
  params.GIF_WinHeight = screenH;
  if (gif->SBackGroundColor >= 0 && static_cast<size_t>(gif->SBackGroundColor) < global.size())
    params.GIF_Background = global[static_cast<size_t>(gif->SBackGroundColor)];
  params.GIF_Ratio = gif->AspectByte;
  params.GIF_Comments = std::move(comments);
  // The version is the six signature bytes already checked by SniffGif.
  params.GIF_Version = std::string(reinterpret_cast<const char*>(data.data()), 6);
}

void WriteGif(const TIEBitmap& bitmap, const TIOParams& params, AtomicFile& sink) {
  RequireImage(bitmap);
  // BitsPerSample is clamped to 1..8, so the palette never exceeds 256 entries.
  const int bits = std::clamp(params.BitsPerSample, 1, 8);
  TIEBitmap storage;
  const TIEBitmap& src = AsBGR24(bitmap, storage);
  const int w = src.Width(), h = src.Height();
  // Transparent pixels: those of the transparent colour when the flag is set, and those whose
  // alpha is below one half. They take a palette slot of their own.
  std::vector<uint8_t> transparentMask;
  bool anyTransparent = false;
  // The mask is built only when a colour key is set or the bitmap has alpha.
  if (params.GIF_FlagTranspColor || bitmap.HasAlpha()) {
    transparentMask.assign(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const TRGB c = src.RGBRow(y)[x];
        const bool t = (params.GIF_FlagTranspColor && c == params.GIF_TranspColor) ||
                       (bitmap.HasAlpha() && bitmap.AlphaLine(y)[x] < 128);
        transparentMask[static_cast<size_t>(y) * w + x] = t;
        anyTransparent |= t;
      }
  }
  // One slot is reserved for transparency. At 8 bits that leaves 255 quantised colours; at 1 bit
  // it leaves 1, which max raises to 2, giving a 3-entry palette and 2-bit codes.
  const int maxColours = (1 << bits) - (anyTransparent ? 1 : 0);
  PalettedImage q = QuantizeImage(src, std::max(2, maxColours));
  int transparentIndex = -1;
  if (anyTransparent) {
    transparentIndex = static_cast<int>(q.palette.size());
    // The added slot holds GIF_TranspColor, and every masked pixel is redirected to it.
    q.palette.push_back(params.GIF_TranspColor);
    for (size_t i = 0; i < transparentMask.size(); ++i)
      if (transparentMask[i]) q.indices[i] = static_cast<uint8_t>(transparentIndex);
  }
  int colourBits = 1;
  while ((1 << colourBits) < static_cast<int>(q.palette.size())) ++colourBits;
  const int mapSize = 1 << colourBits;
  // Background: the nearest palette colour.
  int background = 0;
  long best = -1;
  // Nearest palette entry by squared RGB distance; on a tie the lower index is kept.
  for (size_t i = 0; i < q.palette.size(); ++i) {
    const TRGB c = q.palette[i];
    const long d = (c.r - params.GIF_Background.r) * (c.r - params.GIF_Background.r) +
                   (c.g - params.GIF_Background.g) * (c.g - params.GIF_Background.g) +
                   (c.b - params.GIF_Background.b) * (c.b - params.GIF_Background.b);
    if (best < 0 || d < best) {
      best = d;
      background = static_cast<int>(i);
    }
  }

  std::vector<uint8_t> file;
  int err = 0;
  GifFileType* gif = EGifOpen(&file, WriteGifBytes, &err);
  if (!gif) throw Error("The GIF file could not be written.");
  // The error text is read before EGifCloseFile releases the handle, and then Error is thrown.
  auto fail = [&]() {
    const char* text = GifErrorString(gif->Error);
    std::string message = std::string("The GIF file could not be written (") + (text ? text : "error") + ").";
    int e = 0;
    EGifCloseFile(gif, &e);
    throw Error(message);
  };
  ColorMapObject* map = GifMakeMapObject(mapSize, nullptr);
  if (!map) fail();
  for (int i = 0; i < mapSize; ++i) {
    const TRGB c = static_cast<size_t>(i) < q.palette.size() ? q.palette[static_cast<size_t>(i)] : TRGB{};
    map->Colors[i] = GifColorType{c.r, c.g, c.b};
  }
  // GIF89a is used unless GIF87a was asked for and nothing needing 89a is present: no
  // transparency, no delay and no comments.
  const bool gif89 = params.GIF_Version != "GIF87a" || anyTransparent || params.GIF_DelayTime > 0 || !params.GIF_Comments.empty();
  EGifSetGifVersion(gif, gif89);
  const int left = std::max(0, params.GIF_XPos), top = std::max(0, params.GIF_YPos);
  // The screen grows to hold the image at its offset. For example, a 100-wide image at X 20 with
  // GIF_WinWidth 0 gives a width of 120.
  const int screenW = std::max(w + left, params.GIF_WinWidth), screenH = std::max(h + top, params.GIF_WinHeight);
  const int status = EGifPutScreenDesc(gif, screenW, screenH, colourBits, background, map);
  // The map object is freed right after the screen descriptor call, before its status is checked.
  GifFreeMapObject(map);
  if (status == GIF_ERROR) fail();
  for (const auto& comment : params.GIF_Comments)
    if (!comment.empty() && EGifPutComment(gif, comment.c_str()) == GIF_ERROR) fail();
  // The graphics control extension, holding the delay and the transparent index (-1 for none), is
  // written only for GIF89a.
  if (gif89) {
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
    gcb.UserInputFlag = false;
    gcb.DelayTime = std::max(0, params.GIF_DelayTime);
    gcb.TransparentColor = transparentIndex;
    GifByteType ext[4];
    const size_t n = EGifGCBToExtension(&gcb, ext);
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext) == GIF_ERROR) fail();
  }
  if (EGifPutImageDesc(gif, left, top, w, h, params.GIF_Interlaced, nullptr) == GIF_ERROR) fail();
  std::vector<int> order;
  // EGifPutLine writes rows in the order given, so interlaced output must be fed in the same four
  // passes the reader expects.
  if (params.GIF_Interlaced) {
    for (int y = 0; y < h; y += 8) order.push_back(y);
    for (int y = 4; y < h; y += 8) order.push_back(y);
    for (int y = 2; y < h; y += 4) order.push_back(y);
    for (int y = 1; y < h; y += 2) order.push_back(y);
  } else {
    for (int y = 0; y < h; ++y) order.push_back(y);
  }
  for (int y : order)
    if (EGifPutLine(gif, q.indices.data() + static_cast<size_t>(y) * w, w) == GIF_ERROR) fail();
  // The in-memory file goes to the sink only after closing succeeds, so a failed encode writes
  // nothing.
  if (EGifCloseFile(gif, &err) == GIF_ERROR) throw Error("The GIF file could not be written.");
  sink.Write(file);
}

const ImageCodec& GifCodec() {
  using namespace format_option;
  // Built once and shared. The Colors choice maps each colour count from 2 to 256 onto
  // BitsPerSample 1 to 8.
  static const ImageCodec codec{
      .name = "GIF",
      .description = "CompuServe Bitmap",
      .fileType = ioft::kGIF,
      .extensions = {".gif"},
      .sniff = SniffGif,
      .read = ReadGif,
      .write = WriteGif,
      .exportEntry = "GIF - Compuserve GIF (*.gif)",
      .exportRank = 4,
      .optionsTitle = "GIF",
      .options = {Int("ImageIndex", "Frame:", 0, 65535),
                  Int("GIF_XPos", "X position:", 0, 65535),
                  Int("GIF_YPos", "Y position:", 0, 65535),
                  Int("GIF_DelayTime", "Delay (1/100 s):", 0, 65535),
                  Bool("GIF_FlagTranspColor", "Transparent color"),
                  Colour("GIF_TranspColor", "Transparent:"),
                  Bool("GIF_Interlaced", "Interlaced"),
                  Colour("GIF_Background", "Background:"),
                  Choice("Colors", "Colors:",
                         {{"2", {{"BitsPerSample", "1"}}}, {"4", {{"BitsPerSample", "2"}}},
                          {"8", {{"BitsPerSample", "3"}}}, {"16", {{"BitsPerSample", "4"}}},
                          {"32", {{"BitsPerSample", "5"}}}, {"64", {{"BitsPerSample", "6"}}},
                          {"128", {{"BitsPerSample", "7"}}}, {"256", {{"BitsPerSample", "8"}}}})}};
  return codec;
}

}  // namespace vantrel::codecs
