/*
 * Builds the shared desktop thumbnail cache's keys for a photo. ThumbnailUriForPath
 * percent-escapes the absolute path into a file URI, ThumbnailCacheFileName hashes that exact URI
 * into the cache file's name, and ThumbnailIsCurrent compares a cached thumbnail's stored texts
 * with the same URI and the photo's current time and size, so the escaping decides both the file
 * looked up and the match required.
 */
#include "core/shell/desktop_thumbnail_rules.h"

#include <charconv>

#include "core/store/md5.h"
#include "core/util/path.h"

namespace vantrel {
namespace {

// Only ASCII letters and digits pass here; every other byte, including each byte of a multi-byte
// character, must be in kKept or it is escaped.
bool Unescaped(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  // Unreserved marks, and the reserved characters a path may hold as they are.
  constexpr std::string_view kKept = "-_.!~*'()/&=:@+$,";
  return kKept.find(static_cast<char>(c)) != std::string_view::npos;
}

template <typename T>
std::optional<T> WholeNumber(std::string_view text) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars takes no leading blank or '+', and the end check rejects trailing text, so
  // "1700000000 " or "12.0" is not a whole number; an empty text gives nullopt too.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

std::string ThumbnailUriForPath(std::string_view absolutePath) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const char ch : absolutePath) {
    const auto c = static_cast<unsigned char>(ch);
    if (Unescaped(c)) {
      uri += ch;
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

std::string ThumbnailCacheFileName(std::string_view uri) {
  return AsciiLower(ComputeMD5(uri.data(), uri.size())) + ".png";
}

bool ThumbnailIsCurrent(std::string_view storedUri, std::string_view storedMTime, std::string_view storedSize,
                        std::string_view uri, int64_t mtimeSeconds, uint64_t sizeBytes) {
  if (storedUri != uri) return false;
  const std::optional<int64_t> mtime = WholeNumber<int64_t>(storedMTime);
  if (!mtime || *mtime != mtimeSeconds) return false;
  // A thumbnail without a size text is accepted on URI and time alone; one with a size text must
  // parse and match.
  if (storedSize.empty()) return true;
  const std::optional<uint64_t> size = WholeNumber<uint64_t>(storedSize);
  return size && *size == sizeBytes;
}

}  // namespace vantrel
