#pragma once
// The image-data key: a digest of the part of a photo file that makes its pixels, leaving out
// the metadata that other programs rewrite (ratings, keywords, GPS tags, comments). The edit
// store is keyed by the MD5 of the whole file; this second key lets a photo's edits follow it
// when another program changed only its metadata (see edit_store.h, the image-data index).
//
// What is digested, per form (recognised from the first bytes, never from the name):
//   JPEG  every segment with its marker and length, and the entropy-coded data of every scan,
//         except APPn (EXIF, XMP, ICC, Photoshop ...) and COM segments, fill bytes before
//         markers and everything after EOI.
//   PNG   the signature and the chunks IHDR, PLTE, IDAT, IEND and those that change how the
//         pixels look (gAMA, cHRM, sRGB, iCCP, tRNS), each with its length, type and CRC;
//         nothing after IEND.
//   TIFF  (classic TIFF in either byte order, which covers most camera RAW files) the values of
//         the tags that lay out and describe the pixels, and the strips and tiles listed by the
//         directories (IFD chain and SubIFDs), in file order. When a listing cannot be trusted
//         (outside the file, overlapping, too large) the whole file is digested instead.
//   other the whole file.
// The form's name is digested first, so keys of different forms never meet.
//
// The digest is XXH3 (128 bits): the MD5 of the same bytes is computed in the same pass and
// costs about twenty times as much, and the key only has to tell photos apart, not resist a
// forger. A JPEG or PNG whose structure is broken (bad marker, impossible length, no image
// data before the end) has no key (""), so two damaged files never share edits by accident.
//
// The digest is computed while the file streams past once (see ComputePhotoKeys in md5.h): the JPEG and
// PNG parsers are state machines fed with blocks of any size; for TIFF the directories are read
// first (small reads at their offsets) and the strips then picked out of the stream.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace vantrel {

// Reads up to `size` bytes at `offset` of the file into `out`; returns how many it read (fewer
// at the end of the file, 0 on failure).
using ReadAtFunction = std::function<size_t(uint64_t offset, uint8_t* out, size_t size)>;

enum class ImageDataForm { WholeFile, Jpeg, Png, Tiff };

class ImageDataDigest {
 public:
  // `head` holds the file's first bytes (16 are enough to tell the form); `fileSize` is the
  // file's size; `readAt` is used only for TIFF directories, before the first Update.
  ImageDataDigest(std::span<const uint8_t> head, uint64_t fileSize, const ReadAtFunction& readAt);
  ~ImageDataDigest();
  ImageDataDigest(const ImageDataDigest&) = delete;
  ImageDataDigest& operator=(const ImageDataDigest&) = delete;

  // The form chosen (a TIFF whose listing cannot be trusted reports WholeFile).
  ImageDataForm Form() const;

  // The file's bytes in order from offset 0, in blocks of any size.
  void Update(const uint8_t* data, size_t size);

  // 32 upper-case hexadecimal digits, or "" when the photo has no image-data key.
  std::string Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The key of a whole file held in memory (tests, fuzzing; the store streams the file).
std::string ComputeImageDataKey(std::span<const uint8_t> file);

}  // namespace vantrel
