#pragma once
// The desktop's shared thumbnail cache (the freedesktop.org thumbnail layout): where a
// photo's cached thumbnail lives and when it is still good. File managers and viewers share it,
// so a folder opened before by any of them shows its thumbnails at once.
//
//   $XDG_CACHE_HOME/thumbnails/normal/   at most 128 x 128
//   $XDG_CACHE_HOME/thumbnails/large/    at most 256 x 256
//   file name: the lower-case hexadecimal MD5 of the photo's URI, then ".png"
//   PNG text chunks: "Thumb::URI" (the URI) and "Thumb::MTime" (the photo's modification time in
//   whole seconds); "Thumb::Size" (bytes) when present must match too.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// "file://" and the absolute path, each byte outside the characters that need no escaping in a
// path written %XX with upper-case hexadecimal digits, as the desktop's own libraries write it
// (so the digest, and the cache file, is the one a file manager uses).
std::string ThumbnailUriForPath(std::string_view absolutePath);

// The cache file name of a URI: lower-case MD5 hex digits of the URI's bytes and ".png".
std::string ThumbnailCacheFileName(std::string_view uri);

// Whether a cached thumbnail's text chunks describe the photo as it is now: the URI matches, the
// modification time matches to the second, and the size matches when the thumbnail records one.
bool ThumbnailIsCurrent(std::string_view storedUri, std::string_view storedMTime,
                        std::string_view storedSize, std::string_view uri, int64_t mtimeSeconds,
                        uint64_t sizeBytes);

}  // namespace vantrel
