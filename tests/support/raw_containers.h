#pragma once
// Camera RAW containers of cameras our LibRaw does not know, made in memory: a TIFF-based file
// (IFD chain, SubIFDs, a JPEG thumbnail, a larger JPEG preview and lossless-JPEG "sensor data"
// that is not a picture) and a CR3-like ISO media file (THMB in Canon's moov uuid, PRVW in a
// top-level uuid, the orientation in CMT1). Each picture is a flat colour, so a test can tell
// which one was taken.
#include <cstdint>
#include <string>
#include <vector>

#include "core/image/bitmap.h"
#include "core/io/codecs.h"
#include "core/params/io_params.h"

namespace vantrel::test {

// A JPEG of `w` x `h` filled with one colour.
inline std::vector<uint8_t> FlatJpeg(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  TIEBitmap bmp(w, h, PixelFormat::BGR24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bmp.SetPixel(x, y, TRGB{b, g, r});
  TIOParams p;
  p.JPEG_Quality = 95;
  return codecs::EncodeJpeg(bmp, p);
}

// A lossless (SOF3) JPEG header claiming `w` x `h`: how many cameras store the sensor data.
inline std::vector<uint8_t> LosslessJpegHeader(int w, int h) {
  std::vector<uint8_t> j = {0xFF, 0xD8, 0xFF, 0xC3, 0x00, 0x0B, 0x0C,
                            uint8_t(h >> 8), uint8_t(h), uint8_t(w >> 8), uint8_t(w), 0x01, 0x01, 0x11, 0x00};
  j.resize(j.size() + 256, 0);
  j.push_back(0xFF);
  j.push_back(0xD9);
  return j;
}

// Little- or big-endian TIFF writer: IFDs laid out in order, blobs after them.
class TiffBuilder {
 public:
  explicit TiffBuilder(bool little) : little_(little) {}
  struct Entry {
    uint16_t tag, type;
    std::vector<uint32_t> values;  // SHORT/LONG values, or for type 7 a blob index in `blob`
    int blob = -1;                 // value is the offset of blob #blob (LONG)
    int ifd = -1;                  // value is the offset of IFD #ifd (LONG)
  };
  struct Ifd {
    std::vector<Entry> entries;
    int next = -1;  // IFD index of the next in the chain
  };
  std::vector<Ifd> ifds;
  std::vector<std::vector<uint8_t>> blobs;

  int AddBlob(std::vector<uint8_t> b) {
    blobs.push_back(std::move(b));
    return static_cast<int>(blobs.size()) - 1;
  }

  std::vector<uint8_t> Build() const {
    // Offsets: header 8, then each IFD (2 + 12n + 4), then out-of-line values, then blobs.
    std::vector<uint32_t> ifdAt(ifds.size());
    uint32_t at = 8;
    for (size_t i = 0; i < ifds.size(); ++i) {
      ifdAt[i] = at;
      at += 2 + 12 * static_cast<uint32_t>(ifds[i].entries.size()) + 4;
    }
    std::vector<uint32_t> extraAt;  // per entry with > 1 LONG value / > 2 SHORT values
    uint32_t extra = at;
    for (const Ifd& d : ifds)
      for (const Entry& e : d.entries)
        if (e.blob < 0 && e.ifd < 0 && e.values.size() * (e.type == 3 ? 2 : 4) > 4)
          extra += static_cast<uint32_t>(e.values.size()) * (e.type == 3 ? 2 : 4);
    std::vector<uint32_t> blobAt(blobs.size());
    uint32_t b = extra;
    for (size_t i = 0; i < blobs.size(); ++i) {
      blobAt[i] = b;
      b += static_cast<uint32_t>(blobs[i].size());
    }
    out_.assign(b, 0);
    out_[0] = out_[1] = little_ ? 'I' : 'M';
    Put16(2, 42);
    Put32(4, ifds.empty() ? 0 : ifdAt[0]);
    uint32_t extraCursor = at;
    for (size_t i = 0; i < ifds.size(); ++i) {
      const Ifd& d = ifds[i];
      uint32_t p = ifdAt[i];
      Put16(p, static_cast<uint16_t>(d.entries.size()));
      p += 2;
      for (const Entry& e : d.entries) {
        Put16(p, e.tag);
        Put16(p + 2, e.type);
        if (e.blob >= 0) {
          Put32(p + 4, e.type == 7 ? static_cast<uint32_t>(blobs[static_cast<size_t>(e.blob)].size()) : 1);
          Put32(p + 8, blobAt[static_cast<size_t>(e.blob)]);
        } else if (e.ifd >= 0) {
          Put32(p + 4, 1);
          Put32(p + 8, ifdAt[static_cast<size_t>(e.ifd)]);
        } else {
          const uint32_t size = e.type == 3 ? 2 : 4;
          Put32(p + 4, static_cast<uint32_t>(e.values.size()));
          uint32_t v = p + 8;
          if (e.values.size() * size > 4) {
            Put32(p + 8, extraCursor);
            v = extraCursor;
            extraCursor += static_cast<uint32_t>(e.values.size()) * size;
          }
          for (uint32_t k : e.values) {
            if (size == 2) Put16(v, static_cast<uint16_t>(k)); else Put32(v, k);
            v += size;
          }
        }
        p += 12;
      }
      Put32(p, d.next >= 0 ? ifdAt[static_cast<size_t>(d.next)] : 0);
    }
    for (size_t i = 0; i < blobs.size(); ++i)
      std::copy(blobs[i].begin(), blobs[i].end(), out_.begin() + blobAt[i]);
    return out_;
  }
  // The offset of blob i in the last Build (tests of damaged files patch bytes there).
 private:
  void Put16(uint32_t at, uint16_t v) const {
    out_[at] = little_ ? uint8_t(v) : uint8_t(v >> 8);
    out_[at + 1] = little_ ? uint8_t(v >> 8) : uint8_t(v);
  }
  void Put32(uint32_t at, uint32_t v) const {
    for (int i = 0; i < 4; ++i) out_[at + static_cast<uint32_t>(i)] = little_ ? uint8_t(v >> (8 * i)) : uint8_t(v >> (24 - 8 * i));
  }
  bool little_;
  mutable std::vector<uint8_t> out_;
};

// A TIFF-based RAW of an unknown camera: IFD0 (orientation, a 32 x 24 red JPEG thumbnail) ->
// SubIFD A (a 96 x 64 green JPEG preview as one strip), SubIFD B (lossless sensor data claiming
// 6000 x 4000), IFD1 in the chain (a 48 x 32 blue JPEG as JPEGInterchangeFormat).
inline std::vector<uint8_t> UnknownCameraTiffRaw(bool little, int orientation) {
  TiffBuilder t(little);
  const int thumb = t.AddBlob(FlatJpeg(32, 24, 255, 0, 0));
  const int preview = t.AddBlob(FlatJpeg(96, 64, 0, 255, 0));
  const int sensor = t.AddBlob(LosslessJpegHeader(6000, 4000));
  const int ifd1 = t.AddBlob(FlatJpeg(48, 32, 0, 0, 255));
  t.ifds.resize(4);
  auto len = [&](int blob) { return static_cast<uint32_t>(t.blobs[static_cast<size_t>(blob)].size()); };
  t.ifds[0].entries = {{0x010F, 2, {0x00000058}},  // Make "X"
                       {0x0112, 3, {static_cast<uint32_t>(orientation)}},
                       {0x014A, 4, {}, -1, 1},
                       {0x0201, 4, {}, thumb},
                       {0x0202, 4, {len(thumb)}}};
  // Two SubIFDs need an array; the builder writes one offset per entry, so SubIFD B hangs off A.
  t.ifds[1].entries = {{0x0103, 3, {7}}, {0x0111, 4, {}, preview}, {0x0117, 4, {len(preview)}}, {0x014A, 4, {}, -1, 2}};
  t.ifds[2].entries = {{0x0103, 3, {7}}, {0x0111, 4, {}, sensor}, {0x0117, 4, {len(sensor)}}};
  t.ifds[3].entries = {{0x0201, 4, {}, ifd1}, {0x0202, 4, {len(ifd1)}}};
  t.ifds[0].next = 3;
  return t.Build();
}

// ISO media boxes, big-endian sizes.
inline void AppendBox(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& payload) {
  const uint32_t size = static_cast<uint32_t>(payload.size() + 8);
  for (int i = 3; i >= 0; --i) out.push_back(uint8_t(size >> (8 * i)));
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), payload.begin(), payload.end());
}

// A CR3-like file: ftyp "crx "; moov / uuid (Canon) / CMT1 (orientation) + THMB (32 x 24 red);
// a top-level uuid with eight bytes of its own, then PRVW (96 x 64 green); mdat.
inline std::vector<uint8_t> UnknownCameraCr3(int orientation) {
  std::vector<uint8_t> file;
  AppendBox(file, "ftyp", {'c', 'r', 'x', ' ', 0, 0, 0, 1, 'c', 'r', 'x', ' ', 'i', 's', 'o', 'm'});
  TiffBuilder cmt(true);
  cmt.ifds.resize(1);
  cmt.ifds[0].entries = {{0x0112, 3, {static_cast<uint32_t>(orientation)}}};
  const std::vector<uint8_t> uuidCanon = {0x85, 0xc0, 0xb6, 0x87, 0x82, 0x0f, 0x11, 0xe0,
                                          0x81, 0x11, 0xf4, 0xce, 0x46, 0x2b, 0x6a, 0x48};
  std::vector<uint8_t> canon = uuidCanon;
  AppendBox(canon, "CMT1", cmt.Build());
  std::vector<uint8_t> thmb = {0, 0, 0, 0, 0, 32, 0, 24, 0, 0, 0, 0, 0, 1, 0, 0};
  const std::vector<uint8_t> small = FlatJpeg(32, 24, 255, 0, 0);
  thmb.insert(thmb.end(), small.begin(), small.end());
  AppendBox(canon, "THMB", thmb);
  std::vector<uint8_t> moov;
  AppendBox(moov, "uuid", canon);
  AppendBox(file, "moov", moov);
  std::vector<uint8_t> top = {0xea, 0xf4, 0x2b, 0x5e, 0x1c, 0x98, 0x4b, 0x88,
                              0xb9, 0xfb, 0xb7, 0xdc, 0x40, 0x6e, 0x4d, 0x16, 0, 0, 0, 0, 0, 0, 0, 1};
  std::vector<uint8_t> prvw = {0, 0, 0, 0, 0, 1, 0, 96, 0, 64, 0, 1, 0, 0, 0, 0};
  const std::vector<uint8_t> big = FlatJpeg(96, 64, 0, 255, 0);
  prvw.insert(prvw.end(), big.begin(), big.end());
  AppendBox(top, "PRVW", prvw);
  AppendBox(file, "uuid", top);
  AppendBox(file, "mdat", std::vector<uint8_t>(512, 0x5A));
  return file;
}

}  // namespace vantrel::test
