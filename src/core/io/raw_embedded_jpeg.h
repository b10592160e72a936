#pragma once
// Finding the camera's own JPEG preview inside a RAW file without LibRaw.
//
// Our LibRaw knows the cameras of its release; a newer camera's file may be refused outright
// (an unknown model, a new compression) although the container is the familiar one and holds a
// full-size JPEG made by the camera. This reader walks the container itself and returns the
// largest JPEG it finds, with the orientation the camera recorded, so the photo can at least be
// shown:
//   - TIFF-based files (DNG, CR2, NEF, ARW, PEF, ORF, RW2, SRW, ...): the IFD chain, every
//     SubIFD, the EXIF IFD; a JPEG is a JPEGInterchangeFormat/Length pair, a single strip that
//     starts with a JPEG marker, or an undefined-type blob holding one (Panasonic's JpgFromRaw);
//   - CR3 (ISO base media): the PRVW and THMB boxes, and the orientation in CMT1;
//   - RAF: the JPEG named by its header.
// Only baseline, extended and progressive JPEGs count: the lossless JPEG that holds the sensor
// data of many cameras is not a picture. Every offset is checked against the data; damaged or
// hostile files give "none", never a read outside the data.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vantrel {

struct EmbeddedJpeg {
  size_t offset = 0;  // of the SOI marker in the file
  size_t length = 0;  // up to the end of its container (trailing bytes do not hurt a decoder)
  int width = 0;      // from its frame header
  int height = 0;
  int orientation = 1;  // EXIF orientation 1..8 of the shot (1 when the file says nothing)
};

// The largest (by pixels, then by bytes) picture JPEG embedded in the file; nothing when none.
std::optional<EmbeddedJpeg> FindLargestEmbeddedJpeg(std::span<const uint8_t> file);

// The frame size of the JPEG starting at data[0] (SOI) when it is a baseline, extended or
// progressive one; nothing for a lossless or hierarchical JPEG or anything else.
std::optional<std::pair<int, int>> PictureJpegSize(std::span<const uint8_t> data);

// A camera RAW file LibRaw refuses whose only picture is the camera's embedded JPEG (what
// RawLoadOutcome::cameraUnsupported reports after a load), told from the file's description
// without developing it. False for other files and for files that cannot be read.
bool IsCameraJpegOnlyRaw(const std::string& path);

}  // namespace vantrel
