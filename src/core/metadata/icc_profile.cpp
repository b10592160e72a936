/*
 * Handles ICC profiles as raw bytes. A header check (at least 128 bytes, a declared big-endian
 * size that fits the buffer, and "acsp" at offset 36) gates both the colour-space lookup and the
 * reassembly. The four-byte colour-space field at offset 16 decides whether the loaded profile
 * matches the channel count being written. Profiles are split into numbered JPEG APP2 payloads and
 * rebuilt from them in sequence order.
 */
#include "core/metadata/icc_profile.h"

#include <algorithm>
#include <cstring>

#include "core/params/io_params.h"

namespace vantrel {

namespace {

constexpr char kIccId[] = "ICC_PROFILE";  // with its terminating NUL: 12 bytes
constexpr size_t kIccIdSize = sizeof kIccId;
constexpr size_t kHeaderSize = 128;

uint32_t BE32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

}  // namespace

bool IsWellFormedIccProfile(std::span<const uint8_t> profile) {
  if (profile.size() < kHeaderSize) return false;
  // The declared size may be smaller than the buffer, so trailing bytes are tolerated, but a
  // larger size fails.
  const uint32_t declared = BE32(profile.data());
  return declared >= kHeaderSize && declared <= profile.size() && std::memcmp(profile.data() + 36, "acsp", 4) == 0;
}

IccColorSpace IccDataColorSpace(std::span<const uint8_t> profile) {
  if (!IsWellFormedIccProfile(profile)) return IccColorSpace::None;
  const uint8_t* s = profile.data() + 16;
  if (std::memcmp(s, "GRAY", 4) == 0) return IccColorSpace::Gray;
  if (std::memcmp(s, "RGB ", 4) == 0) return IccColorSpace::RGB;
  if (std::memcmp(s, "CMYK", 4) == 0) return IccColorSpace::CMYK;
  return IccColorSpace::Other;
}

std::span<const uint8_t> IccProfileToEmbed(const TIOParams& params, int colorChannels) {
  const std::span<const uint8_t> profile(params.InputICCProfile);
  const IccColorSpace space = IccDataColorSpace(profile);
  // A mismatch, such as an RGB profile on a one-channel export, gives an empty span, so nothing is
  // embedded.
  const bool matches = (colorChannels == 1 && space == IccColorSpace::Gray) ||
                       (colorChannels == 3 && space == IccColorSpace::RGB) ||
                       (colorChannels == 4 && space == IccColorSpace::CMYK);
  return matches ? profile : std::span<const uint8_t>();
}

std::vector<std::vector<uint8_t>> BuildIccApp2Payloads(std::span<const uint8_t> profile) {
  std::vector<std::vector<uint8_t>> out;
  if (profile.empty()) return out;
  // Ceiling division: a profile one byte longer than kMaxIccBytesPerJpegSegment gives a count of
  // 2, and the second chunk holds that single byte.
  const size_t count = (profile.size() + kMaxIccBytesPerJpegSegment - 1) / kMaxIccBytesPerJpegSegment;
  // The sequence number and the total are each stored in one byte, so more than 255 chunks cannot
  // be numbered.
  if (count > 255) return out;
  for (size_t i = 0; i < count; ++i) {
    const size_t at = i * kMaxIccBytesPerJpegSegment;
    const size_t n = std::min(kMaxIccBytesPerJpegSegment, profile.size() - at);
    std::vector<uint8_t> p(kIccId, kIccId + kIccIdSize);
    p.push_back(static_cast<uint8_t>(i + 1));
    p.push_back(static_cast<uint8_t>(count));
    p.insert(p.end(), profile.begin() + static_cast<long>(at), profile.begin() + static_cast<long>(at + n));
    out.push_back(std::move(p));
  }
  return out;
}

std::vector<uint8_t> AssembleIccApp2Chunks(const std::vector<std::span<const uint8_t>>& chunks) {
  if (chunks.empty() || chunks.size() > 255) return {};
  const size_t count = chunks.size();
  std::vector<std::span<const uint8_t>> ordered(count);
  for (const auto& c : chunks) {
    if (c.size() < kIccIdSize + 2 || std::memcmp(c.data(), kIccId, kIccIdSize) != 0) return {};
    const size_t seq = c[kIccIdSize], total = c[kIccIdSize + 1];
    // Every chunk must agree on the total and name a distinct slot from 1 to count; any conflict
    // discards the whole profile.
    if (total != count || seq < 1 || seq > count || !ordered[seq - 1].empty()) return {};
    ordered[seq - 1] = c.subspan(kIccIdSize + 2);
  }
  std::vector<uint8_t> profile;
  for (const auto& part : ordered) profile.insert(profile.end(), part.begin(), part.end());
  // This also rejects joined chunks that are truncated or not a profile at all.
  if (!IsWellFormedIccProfile(profile)) return {};
  return profile;
}

}  // namespace vantrel
