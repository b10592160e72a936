/*
 * Decides, without any window, which files the photo strip lists and in what order, and how big
 * its thumbnails are. NaturalCompare is the base order: SortPhotos uses it both for extension keys
 * and to break ties. MatchesFileMask splits a mask into parts and hands each to WildMatch.
 */
#include "core/shell/browser_rules.h"

#include <algorithm>
#include <cmath>

#include "core/util/path.h"

namespace vantrel {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Matches case-insensitively for ASCII, with '?' taking any one character. When a literal fails
// after a '*', the star takes one more name character and matching resumes just after it. Example:
// "a*c" against "abbc" retries at "bc" and then "c". An empty name matches only a pattern made of
// stars.
bool WildMatch(std::string_view name, std::string_view pattern) {
  // Iterative '*' matching with one back-tracking point: linear enough for file names.
  size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

// Digit runs are compared by value and other characters by lowered ASCII byte. A string that runs
// out first sorts first.
int NaturalCompare(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      size_t ei = i, ej = j;
      while (ei < a.size() && IsDigit(a[ei])) ++ei;
      while (ej < b.size() && IsDigit(b[ej])) ++ej;
      // Stripping stops one short of the run's end, so "000" keeps a single "0". Example: "img007"
      // against "img10" gives lengths 1 and 2, so -1.
      size_t si = i, sj = j;  // skip leading zeros, then the longer number is the larger
      while (si + 1 < ei && a[si] == '0') ++si;
      while (sj + 1 < ej && b[sj] == '0') ++sj;
      const size_t li = ei - si, lj = ej - sj;
      if (li != lj) return li < lj ? -1 : 1;
      const int c = a.substr(si, li).compare(b.substr(sj, lj));
      if (c != 0) return c < 0 ? -1 : 1;
      // Equal values with different zero padding ("a01" against "a1") pass here. The final byte
      // comparison then orders them, "a01" first.
      i = ei;
      j = ej;
      continue;
    }
    const char ca = Lower(a[i]), cb = Lower(b[j]);
    if (ca != cb) return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb) ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void SortPhotos(std::vector<PhotoEntry>& entries, int sortIndex) {
  // An index outside the seven keys leaves the vector untouched rather than sorting by name.
  if (sortIndex < 0 || sortIndex >= kPhotoSortKeyCount) return;
  const auto key = static_cast<PhotoSortKey>(sortIndex);
  auto byName = [](const PhotoEntry& x, const PhotoEntry& y) {
    return NaturalCompare(x.name, y.name) < 0;
  };
  // stable_sort keeps the incoming order only for entries whose names also compare equal, because
  // every key falls back to byName.
  std::stable_sort(entries.begin(), entries.end(), [&](const PhotoEntry& x, const PhotoEntry& y) {
    switch (key) {
      case PhotoSortKey::FileExtension: {
        const int c = NaturalCompare(ExtensionOf(x.name), ExtensionOf(y.name));
        if (c != 0) return c < 0;
        break;
      }
      case PhotoSortKey::FileSize:
        if (x.size != y.size) return x.size < y.size;
        break;
      case PhotoSortKey::Created:
        if (x.created != y.created) return x.created < y.created;
        break;
      case PhotoSortKey::Modified:
        if (x.modified != y.modified) return x.modified < y.modified;
        break;
      case PhotoSortKey::DateTaken:
        if (DateTakenKey(x) != DateTakenKey(y)) return DateTakenKey(x) < DateTakenKey(y);
        break;
      case PhotoSortKey::None:  // the folder's own order, which people see in name order
      case PhotoSortKey::FileName:
        break;
    }
    return byName(x, y);
  });
}

bool IsVideoFileName(std::string_view name) {
  static constexpr std::string_view kVideo[] = {".mp4", ".m4v", ".m2v", ".avi",
                                                ".mpg", ".mpeg", ".mov"};
  // The lowered extension must equal one of the listed entries exactly.
  const std::string ext = LowerExtensionOf(name);
  return std::find(std::begin(kVideo), std::end(kVideo), ext) != std::end(kVideo);
}

// Splits the mask on ';' and trims spaces from each part. For "*.jpg; *.png" it tries "*.jpg",
// then "*.png". A mask made only of separators or spaces matches nothing, unlike an empty mask.
bool MatchesFileMask(std::string_view name, std::string_view mask) {
  if (mask.empty()) return true;
  size_t start = 0;
  // Using <= lets a final part without a trailing ';' be tried. After it, start becomes size + 1
  // and the loop ends.
  while (start <= mask.size()) {
    size_t end = mask.find(';', start);
    if (end == std::string_view::npos) end = mask.size();
    std::string_view part = mask.substr(start, end - start);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    if (!part.empty()) {
      // "*.*" names every file, also those without a point.
      if (part == "*.*" || WildMatch(name, part)) return true;
    }
    start = end + 1;
  }
  return false;
}

// Example: height 200, scroll bar 17, scale 1.5 gives 179, then 179 / 1.5 = 119.33, rounded down
// to 119. A negative scroll-bar height counts as 0.
int ThumbnailSizeFor(int clientHeight, int scrollBarHeight, double scale) {
  int h = clientHeight - std::max(0, scrollBarHeight) - 4;
  if (h < 32) h = 32;
  // Written as a negation so that NaN also falls back to 1.
  if (!(scale > 0)) scale = 1;
  int size = static_cast<int>(std::floor(h / scale));
  return size < 32 ? 32 : size;
}

}  // namespace vantrel
