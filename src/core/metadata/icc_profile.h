#pragma once
// Embedded ICC colour profiles: what a reader keeps and what a writer may embed.
//
// Readers keep a profile (in TIOParams::InputICCProfile) only when it is structurally sound:
// at least the 128-byte header, the "acsp" signature, and a declared size that the bytes
// hold. The bytes are kept exactly as read, so a profile written back is byte-identical.
//
// Writers embed the profile only while the pixels are still in its colour space: its data
// colour space must be the one the file stores (grey for one channel, RGB for three, CMYK for
// four). A picture turned grey, or an RGB picture written as CMYK, gets no profile, because
// the profile would then describe colours the file does not hold. Loaders whose output is in a
// space of their own (camera RAW developed by LibRaw) keep no profile at all.
#include <cstdint>
#include <span>
#include <vector>

namespace vantrel {

class TIOParams;

enum class IccColorSpace { None, Gray, RGB, CMYK, Other };

// True for a profile a reader may keep (see above).
bool IsWellFormedIccProfile(std::span<const uint8_t> profile);
// The data colour space of a well-formed profile (header bytes 16..19); None otherwise.
IccColorSpace IccDataColorSpace(std::span<const uint8_t> profile);

// The set's profile when a file holding `colorChannels` colour channels (1, 3 or 4; alpha not
// counted) may carry it, else empty.
std::span<const uint8_t> IccProfileToEmbed(const TIOParams& params, int colorChannels);

// A JPEG carries a profile in APP2 segments: "ICC_PROFILE\0", the 1-based sequence number,
// the segment count, then at most 65519 profile bytes. The payloads (without marker and
// length), in order; empty for an empty profile or one that needs more than 255 segments.
inline constexpr size_t kMaxIccBytesPerJpegSegment = 65519;
std::vector<std::vector<uint8_t>> BuildIccApp2Payloads(std::span<const uint8_t> profile);

// The reverse: the chunks as met in the file (each a whole APP2 payload that starts with
// "ICC_PROFILE\0"). The profile when the chunks form one complete sequence (every chunk names
// the same count, each number 1..count exactly once) and the result is well-formed; empty
// otherwise - a damaged sequence is dropped, never half-used.
std::vector<uint8_t> AssembleIccApp2Chunks(const std::vector<std::span<const uint8_t>>& chunks);

}  // namespace vantrel
