#pragma once
// Rules of the photo browser that need no window: which files the strip shows, the order it shows
// them in, and how big its thumbnails are.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// Natural order: runs of digits compare by their value ("img2" < "img10"), everything else
// without regard to ASCII case; exact ties fall back to a plain byte comparison so the order is
// total. Returns <0, 0 or >0.
int NaturalCompare(std::string_view a, std::string_view b);

// One file of a folder as the browser knows it.
struct PhotoEntry {
  std::string name;        // file name without folder
  uint64_t size = 0;       // bytes
  int64_t created = 0;     // creation (birth) time, ms since the epoch; 0 when unknown
  int64_t modified = 0;    // last modification time, ms since the epoch
  int64_t taken = 0;       // when the photo was taken (EXIF), ms since the epoch; 0 when unknown
};

// The sort box: 0 none (folder order), 1 file name, 2 file extension, 3 file size, 4 date of
// creation, 5 date of modification, 6 date taken (`taken`, or the modification time of a photo
// without one - see DateTakenKey). Other indices leave the order as it is. Keys that tie are
// ordered by name in natural order; the sort is stable. "Folder order" is the order a file
// manager shows, natural name order: the file systems here list a folder in hash order, which
// would open a folder on a random photo.
enum class PhotoSortKey { None = 0, FileName, FileExtension, FileSize, Created, Modified, DateTaken };
inline constexpr int kPhotoSortKeyCount = 7;
void SortPhotos(std::vector<PhotoEntry>& entries, int sortIndex);

// The "Date Taken" sort's key of one photo: EXIF DateTimeOriginal, else DateTime (both folded
// into `taken` by the reader), else the file's modification time.
inline int64_t DateTakenKey(const PhotoEntry& e) { return e.taken != 0 ? e.taken : e.modified; }

// Extensions the strip never shows, whatever the filter says.
bool IsVideoFileName(std::string_view name);

// One entry of a file-type mask such as "*.jpg;*.jpeg" ('*' and '?' wildcards, ASCII case
// ignored). An empty mask matches everything.
bool MatchesFileMask(std::string_view name, std::string_view mask);

// Square thumbnail side from the strip's client height: minus the horizontal scroll bar when
// shown (`scrollBarHeight` 0 otherwise), minus 4, at least 32, divided by the display scale
// (pixels per inch / 96; a scale <= 0 counts as 1), rounded down, at least 32.
int ThumbnailSizeFor(int clientHeight, int scrollBarHeight, double scale);

}  // namespace vantrel
