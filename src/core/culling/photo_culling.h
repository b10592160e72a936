#pragma once
// A photo's rating, colour label and keywords, read from wherever photo programs keep them and
// written into an XMP sidecar beside it - never into the photo, whose bytes (and so its edit
// store key) stay as they are.
//
// Sources, in order: the sidecar "NAME.EXT.xmp" (the name darktable and digiKam write, one per
// file, so a RAW and a JPEG of the same shot keep their own), the sidecar "NAME.xmp" (Lightroom's
// and Capture One's, shared by every file named NAME), the XMP packet embedded in the photo
// (embedded_tags.h), and the rating tag of the photo's EXIF. Each field - the rating, the label,
// the keywords (both bags together) - is taken from the first source that holds it, so a sidecar
// another program wrote with keywords only leaves the camera's rating showing. (".XMP" in capitals
// is found too; ".xmp" wins when both are there.)
//
// Writing changes only the fields asked for, in one sidecar, merged into what it holds (every
// other namespace and property stays) and named atomically: a kill leaves the old sidecar or the
// new one, never half of one. The sidecar written is
//   - NAME.EXT.xmp when it exists;
//   - else NAME.xmp when it exists and no other file is named NAME (the program that wrote it
//     reads only that name, and would not see a new NAME.EXT.xmp);
//   - else a new NAME.EXT.xmp: beside a RAW + JPEG pair, rating one of them must not rate the
//     other through the NAME.xmp they share.
// Where the sidecar written says nothing of a field that a source below it holds, the field is
// written out in full: clearing a label the embedded XMP holds writes xmp:Label "" (no label),
// removing the last keyword writes an empty dc:subject bag.
//
// A sidecar that cannot be read (not well-formed, not XMP, unreadable, not a regular file) is a
// problem: readers get its message (and the fields of the other sources); writing refuses to
// touch any sidecar of that photo, so it is never overwritten.
#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/culling/photo_tags.h"

namespace vantrel {

enum class TagSource : uint8_t { None, Sidecar, SharedSidecar, Embedded, Exif };

// "NAME.EXT.xmp", "NAME.xmp", "embedded XMP", "EXIF", "" for None.
std::string_view TagSourceName(TagSource source);

// What a file was when it was read: a change of any part means it must be read again.
struct FileStamp {
  bool exists = false;
  uint64_t device = 0, inode = 0, size = 0;
  int64_t modifiedNs = 0, changedNs = 0;
  bool operator==(const FileStamp&) const = default;
};

struct PhotoTagStamp {
  FileStamp photo, sidecar, sharedSidecar;
  bool operator==(const PhotoTagStamp&) const = default;
};

struct PhotoTagRead {
  std::string path;  // the photo, as given
  PhotoTags tags;
  TagSource ratingFrom = TagSource::None, labelFrom = TagSource::None,
            keywordsFrom = TagSource::None;
  std::string sidecar;        // NAME.EXT.xmp as found, "" when there is none
  std::string sharedSidecar;  // NAME.xmp as found, "" when there is none
  std::string problem;        // a sidecar that could not be read, as one sentence; else ""
  PhotoTagStamp stamp;
};

// One photo. Never throws for the files' contents; a photo that is missing reads as untagged
// (its stamp says so).
PhotoTagRead ReadPhotoTags(const std::string& photo);

struct TagReadOptions {
  const std::atomic<bool>* stop = nullptr;  // raised: the reads not begun are left undone
  int threads = 0;                          // 0: one per logical processor
};

// The photos `names` of one folder, in that order, the folder listed once for their sidecars.
// For a folder shown in the browser: a few small reads a photo, on several threads. Entries left
// undone after a stop keep only their path.
std::vector<PhotoTagRead> ReadFolderTags(const std::string& folder,
                                         const std::vector<std::string>& names,
                                         const TagReadOptions& options = {});

// Photos anywhere (the command line's lists): grouped by folder, then read as ReadFolderTags.
std::vector<PhotoTagRead> ReadTagsOfPhotos(const std::vector<std::string>& paths,
                                           const TagReadOptions& options = {});

// Whether any file behind `read` changed since it was read (a few stats, no reads).
bool TagFilesChanged(const PhotoTagRead& read);

// Reads again the entries of `reads` whose files changed (another program wrote a sidecar, the
// photo was replaced) and returns their indices: the browser's refresh on a folder watch or a
// revisit.
std::vector<size_t> RefreshTags(std::vector<PhotoTagRead>& reads,
                                const TagReadOptions& options = {});

// Each problem told once: true the first time a photo's problem is seen, and again only after
// its files changed (a sidecar mended and damaged again).
class TagProblemLog {
 public:
  bool FirstTime(const PhotoTagRead& read);

 private:
  std::map<std::string, PhotoTagStamp> told_;
};

struct TagChange {
  std::optional<int> rating;         // -1 (rejected) to 5; 0 clears
  std::optional<ColourLabel> label;  // None clears
  std::vector<std::string> removeKeywords,
      addKeywords;  // normalised (NormaliseKeyword); removed first
  bool Empty() const { return !rating && !label && removeKeywords.empty() && addKeywords.empty(); }
};

struct TagWriteResult {
  PhotoTagRead after;   // the photo read again
  std::string written;  // the sidecar written, "" when the photo already read as asked
};

// Applies the change to the photo's sidecar (see above). Throws vantrel::Error naming the file
// when the photo is missing, a sidecar of it is damaged (nothing is written) or the sidecar
// cannot be written.
TagWriteResult ChangePhotoTags(const std::string& photo, const TagChange& change);

}  // namespace vantrel
