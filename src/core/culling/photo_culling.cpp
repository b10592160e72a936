/*
 * Reads a photo's rating, colour label and keywords from its two sidecar spellings, its embedded
 * XMP and its EXIF rating, and writes changes into a single sidecar. FindCandidates decides which
 * sidecar names exist, asking either stat or a set built from one folder listing. ReadCandidates
 * then reads them and takes each field from the first source that holds it, recording file stamps
 * so TagFilesChanged can later spot a change with stats alone. Folder and path-list reads are
 * spread over threads by ReadInParallel, and ChangePhotoTags reads every source, picks the target
 * sidecar, edits its text and retries when the file moves under it.
 */
#include "core/culling/photo_culling.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <unordered_set>

#include "core/culling/embedded_tags.h"
#include "core/culling/tags_xmp.h"
#include "core/util/error.h"
#include "core/util/file_io.h"
#include "core/util/parallel.h"
#include "core/util/path.h"

namespace vantrel {
namespace {

std::string InFolder(const std::string& folder, const std::string& name) {
  // An empty folder means a bare name relative to the working directory; no "./" is added.
  return folder.empty() ? name : folder + "/" + name;
}

// NAME of NAME.EXT; "" for a name without an extension (its NAME.xmp would be NAME.EXT.xmp).
std::string StemOf(const std::string& file) {
  // Examples: "a.b.jpg" gives "a.b"; "IMG" (no dot) and ".hidden" (dot at 0) give "", so no
  // NAME.xmp is looked for.
  const size_t dot = file.rfind('.');
  return dot == std::string::npos || dot == 0 ? std::string() : file.substr(0, dot);
}

bool IsSidecarName(std::string_view name) {
  // Needs more than the four characters, so a file named just ".xmp" is not a sidecar; the case of
  // the extension is ignored, but FindCandidates only asks for ".xmp" and ".XMP".
  return name.size() > 4 && AsciiLower(name.substr(name.size() - 4)) == ".xmp";
}

FileStamp StampOf(const struct stat& st) {
  FileStamp s;
  s.exists = true;
  s.device = st.st_dev;
  s.inode = st.st_ino;
  s.size = static_cast<uint64_t>(st.st_size);
  // Both times in nanoseconds, so a rewrite within the same second still changes the stamp; ctime
  // also catches a write that restores mtime.
  s.modifiedNs = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  s.changedNs = int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
  return s;
}

FileStamp StampOf(const std::string& path) {
  struct stat st;
  // A failed stat gives the default stamp (exists false), so two reads of a missing file compare
  // equal.
  return ::stat(path.c_str(), &st) == 0 ? StampOf(st) : FileStamp{};
}

// Which spellings of a photo's sidecars exist: `present(name)` answers from a folder listing or
// from the file system.
using Present = std::function<bool(const std::string& name)>;

struct Candidates {
  std::string folder, file;
  std::string sidecar, sharedSidecar;  // the names found, "" for none
};

// For "IMG_1.CR2" this asks for "IMG_1.CR2.xmp", "IMG_1.CR2.XMP", "IMG_1.xmp" and "IMG_1.XMP" in
// that order; lower case is asked first and so wins.
Candidates FindCandidates(const std::string& folder, const std::string& file,
                          const Present& present) {
  Candidates c{folder, file, {}, {}};
  for (const char* ext : {".xmp", ".XMP"})
    if (c.sidecar.empty() && present(file + ext)) c.sidecar = file + ext;
  const std::string stem = StemOf(file);
  if (!stem.empty())
    for (const char* ext : {".xmp", ".XMP"})
      if (c.sharedSidecar.empty() && present(stem + ext)) c.sharedSidecar = stem + ext;
  return c;
}

Present PresentOnDisk(const std::string& folder) {
  // The folder is captured by value, so the returned Present outlives the caller's string.
  return [folder](const std::string& name) {
    struct stat st;
    return ::stat(InFolder(folder, name).c_str(), &st) == 0;
  };
}

// The fields each source holds, for a writer deciding what a sidecar must spell out.
struct SourceFields {
  XmpTagFields sidecar, shared, embedded;
  std::optional<int> exifRating;
};

std::string DamagedMessage(const std::string& path, const std::string& reason) {
  return "The sidecar \"" + path + "\" is damaged (" + reason + ") and is left as it is";
}

// A sidecar's fields; a problem when it cannot be read.
XmpTagFields ReadSidecar(const std::string& path, FileStamp& stamp, std::string& problem) {
  // The stamp is taken before the read, so a write landing between the two leaves an older stamp
  // and TagFilesChanged reports it later.
  stamp = StampOf(path);
  try {
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    return ReadXmpTagFields(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  } catch (const DamagedXmp& e) {
    // Only the first problem is kept: a damaged NAME.EXT.xmp's message is not replaced by
    // NAME.xmp's, and either way that source contributes no fields.
    if (problem.empty()) problem = DamagedMessage(path, e.reason);
  } catch (const std::exception& e) {
    if (problem.empty()) problem = e.what();
  }
  return {};
}

// The photo's own packet and EXIF rating, and its stamp.
void ReadEmbedded(const std::string& path, bool wantContents, FileStamp& stamp,
                  XmpTagFields& fields, std::optional<int>& exifRating) {
  // Even unread, the photo's stamp is kept so a replaced photo is still noticed.
  if (!wantContents) {
    stamp = StampOf(path);
    return;
  }
  // Not blocking on a FIFO, and only regular files are read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // An open failure leaves the stamp at its default (exists false) and no fields.
  if (fd < 0) return;
  struct stat st;
  if (::fstat(fd, &st) == 0) {
    stamp = StampOf(st);
    // A non-regular file gets a stamp but contributes neither packet nor EXIF rating.
    if (S_ISREG(st.st_mode)) {
      EmbeddedTags embedded = ReadEmbeddedTags(fd, static_cast<uint64_t>(st.st_size));
      exifRating = embedded.exifRating;
      // The packet is parsed only when MayHoldTagFields lets it through.
      if (!embedded.xmp.empty() && MayHoldTagFields(embedded.xmp)) {
        try {
          fields = ReadXmpTagFields(embedded.xmp);
        } catch (const DamagedXmp&) {
          // The photo's own packet is not ours to report or mend: it is simply not a source.
        }
      }
    }
  }
  ::close(fd);
}

// Fills the field only while its source is still None, so the first call with a value wins and
// later sources are ignored.
template <typename T>
void TakeField(const std::optional<T>& from, TagSource source, T& field, TagSource& fieldFrom) {
  if (fieldFrom == TagSource::None && from) {
    field = *from;
    fieldFrom = source;
  }
}

// `everySource` forces the photo to be read even when the sidecars hold every field; `fieldsOut`,
// when given, receives each source's own fields for the writer.
PhotoTagRead ReadCandidates(const std::string& path, const Candidates& c, bool everySource,
                            SourceFields* fieldsOut) {
  PhotoTagRead read;
  read.path = path;
  SourceFields f;
  if (!c.sidecar.empty()) {
    read.sidecar = InFolder(c.folder, c.sidecar);
    f.sidecar = ReadSidecar(read.sidecar, read.stamp.sidecar, read.problem);
  }
  if (!c.sharedSidecar.empty()) {
    read.sharedSidecar = InFolder(c.folder, c.sharedSidecar);
    f.shared = ReadSidecar(read.sharedSidecar, read.stamp.sharedSidecar, read.problem);
  }
  // The photo itself is read unless its sidecars already hold every field.
  const bool sidecarsSayAll = (f.sidecar.rating || f.shared.rating) &&
                              (f.sidecar.label || f.shared.label) &&
                              (f.sidecar.keywords || f.shared.keywords);
  // Example: NAME.EXT.xmp holding a rating and NAME.xmp holding a label and keywords say all, so
  // only the photo's stamp is taken and its EXIF rating is not read either.
  ReadEmbedded(path, everySource || !sidecarsSayAll, read.stamp.photo, f.embedded, f.exifRating);

  PhotoTags& t = read.tags;
  // The array's order is the precedence: with a sidecar holding keywords only and embedded rating
  // 3, the rating comes from Embedded and the keywords from Sidecar.
  const std::pair<const XmpTagFields*, TagSource> sources[] = {
      {&f.sidecar, TagSource::Sidecar},
      {&f.shared, TagSource::SharedSidecar},
      {&f.embedded, TagSource::Embedded}};
  for (const auto& [fields, source] : sources) {
    TakeField(fields->rating, source, t.rating, read.ratingFrom);
    TakeField(fields->label, source, t.label, read.labelFrom);
    TakeField(fields->keywords, source, t.keywords, read.keywordsFrom);
  }
  // EXIF comes last and supplies only the rating.
  TakeField(f.exifRating, TagSource::Exif, t.rating, read.ratingFrom);
  if (fieldsOut) *fieldsOut = std::move(f);
  return read;
}

std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  // A folder that cannot be opened lists as empty, so its photos find no sidecars.
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return names;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name(e->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(dir);
  return names;
}

void ReadInParallel(std::vector<PhotoTagRead>& reads, const std::vector<size_t>& which,
                    const TagReadOptions& options,
                    const std::function<PhotoTagRead(size_t index)>& readOne) {
  // Each worker checks the stop flag before every photo; entries it never reaches keep what they
  // held. Each index is written by one worker only, so `reads` needs no lock when `which` holds
  // distinct indices.
  ParallelFor(static_cast<int>(which.size()), options.threads, 16, [&](int begin, int end, int) {
    for (int i = begin; i < end; ++i) {
      if (options.stop && options.stop->load(std::memory_order_relaxed)) return;
      const size_t index = which[static_cast<size_t>(i)];
      reads[index] = readOne(index);
    }
  });
}

}  // namespace

std::string_view TagSourceName(TagSource source) {
  switch (source) {
    case TagSource::Sidecar:
      return "NAME.EXT.xmp";
    case TagSource::SharedSidecar:
      return "NAME.xmp";
    case TagSource::Embedded:
      return "embedded XMP";
    case TagSource::Exif:
      return "EXIF";
    case TagSource::None:
      break;
  }
  // None, and any value outside the enum, give "".
  return "";
}

PhotoTagRead ReadPhotoTags(const std::string& photo) {
  const std::string folder = FolderOf(photo), file = FileNameOf(photo);
  // A single photo: each candidate spelling is checked with stat.
  return ReadCandidates(photo, FindCandidates(folder, file, PresentOnDisk(folder)), false, nullptr);
}

std::vector<PhotoTagRead> ReadFolderTags(const std::string& folder,
                                         const std::vector<std::string>& names,
                                         const TagReadOptions& options) {
  // The folder is listed once; only the names of sidecars are kept to look up.
  std::unordered_set<std::string> sidecars;
  // Only sidecar names go into the set, and `present` answers from it without a stat per photo; a
  // sidecar created after this listing is missed until a refresh.
  for (std::string& name : ListFolder(folder))
    if (IsSidecarName(name)) sidecars.insert(std::move(name));
  const Present present = [&sidecars](const std::string& name) {
    return sidecars.count(name) != 0;
  };
  std::vector<PhotoTagRead> reads(names.size());
  std::vector<size_t> all(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    all[i] = i;
    // Paths are filled before the parallel read, so entries left undone by a stop keep just their
    // path.
    reads[i].path = InFolder(folder, names[i]);
  }
  ReadInParallel(reads, all, options, [&](size_t i) {
    return ReadCandidates(reads[i].path, FindCandidates(folder, names[i], present), false, nullptr);
  });
  return reads;
}

std::vector<PhotoTagRead> ReadTagsOfPhotos(const std::vector<std::string>& paths,
                                           const TagReadOptions& options) {
  std::vector<PhotoTagRead> reads(paths.size());
  // Grouping by folder lists each folder once, however many of its photos are asked for.
  std::map<std::string, std::vector<size_t>> byFolder;
  for (size_t i = 0; i < paths.size(); ++i) byFolder[FolderOf(paths[i])].push_back(i);
  for (const auto& [folder, indices] : byFolder) {
    std::vector<std::string> names;
    for (size_t i : indices) names.push_back(FileNameOf(paths[i]));
    std::vector<PhotoTagRead> part = ReadFolderTags(folder, names, options);
    for (size_t k = 0; k < indices.size(); ++k) {
      // The caller's spelling replaces the path ReadFolderTags joined from folder and name.
      part[k].path = paths[indices[k]];
      reads[indices[k]] = std::move(part[k]);
    }
  }
  return reads;
}

bool TagFilesChanged(const PhotoTagRead& read) {
  const std::string folder = FolderOf(read.path), file = FileNameOf(read.path);
  const Candidates now = FindCandidates(folder, file, PresentOnDisk(folder));
  const std::string sidecar = now.sidecar.empty() ? "" : InFolder(folder, now.sidecar);
  const std::string shared = now.sharedSidecar.empty() ? "" : InFolder(folder, now.sharedSidecar);
  // A sidecar appearing, disappearing or found under the other case spelling counts as a change
  // before any stamp is compared.
  if (sidecar != read.sidecar || shared != read.sharedSidecar) return true;
  return StampOf(read.path) != read.stamp.photo ||
         (!sidecar.empty() && StampOf(sidecar) != read.stamp.sidecar) ||
         (!shared.empty() && StampOf(shared) != read.stamp.sharedSidecar);
}

std::vector<size_t> RefreshTags(std::vector<PhotoTagRead>& reads, const TagReadOptions& options) {
  std::vector<size_t> changed;
  for (size_t i = 0; i < reads.size(); ++i) {
    // The checks run one by one; a stop leaves the later entries unchecked.
    if (options.stop && options.stop->load(std::memory_order_relaxed)) break;
    if (TagFilesChanged(reads[i])) changed.push_back(i);
  }
  // The returned indices are all those found changed, even when a stop left some of them not read
  // again.
  ReadInParallel(reads, changed, options, [&](size_t i) { return ReadPhotoTags(reads[i].path); });
  return changed;
}

bool TagProblemLog::FirstTime(const PhotoTagRead& read) {
  // A read without a problem is never told.
  if (read.problem.empty()) return false;
  const auto it = told_.find(read.path);
  // Same photo and same stamps as when last told: stay quiet.
  if (it != told_.end() && it->second == read.stamp) return false;
  told_[read.path] = read.stamp;
  return true;
}

TagWriteResult ChangePhotoTags(const std::string& photo, const TagChange& change) {
  RequireRegularFile(photo);
  const std::string folder = FolderOf(photo), file = FileNameOf(photo);
  // Another program may write the sidecar while we do: what it wrote is read again and the
  // change made on top of it, rather than replaced by a change made on the older text.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const Candidates c = FindCandidates(folder, file, PresentOnDisk(folder));
    SourceFields f;
    // Every source is read (everySource) so the embedded fields are known when deciding what lies
    // below the target.
    const PhotoTagRead before = ReadCandidates(photo, c, true, &f);
    // A damaged sidecar stops the write before any file is touched.
    if (!before.problem.empty()) throw Error(before.problem);

    // Which sidecar, and which sources lie below it.
    enum class Target { Sidecar, Shared, NewSidecar } target;
    if (!c.sidecar.empty()) {
      target = Target::Sidecar;
    } else if (!c.sharedSidecar.empty()) {
      const std::string stem = StemOf(file);
      bool sharedName = false;
      // Another non-sidecar file with the same stem, or a file named exactly the stem, shares
      // NAME.xmp: for IMG_1.CR2 beside IMG_1.JPG and IMG_1.xmp, a new IMG_1.CR2.xmp is written.
      for (const std::string& name : ListFolder(folder))
        if (name != file && !IsSidecarName(name) && (StemOf(name) == stem || name == stem))
          sharedName = true;
      target = sharedName ? Target::NewSidecar : Target::Shared;
    } else {
      target = Target::NewSidecar;
    }
    const std::string path = target == Target::Sidecar  ? before.sidecar
                             : target == Target::Shared ? before.sharedSidecar
                                                        : InFolder(folder, file + ".xmp");
    // NAME.xmp lies below unless it is the target itself; the embedded packet always lies below.
    const bool sharedBelow = target != Target::Shared && !c.sharedSidecar.empty();
    const bool labelBelow = (sharedBelow && f.shared.label) || f.embedded.label;
    const bool keywordsBelow = (sharedBelow && f.shared.keywords) || f.embedded.keywords;

    PhotoTags after = before.tags;
    // Clamped to the stored range: 7 becomes 5, -3 becomes -1.
    if (change.rating) after.rating = std::clamp(*change.rating, kRatingRejected, kRatingHighest);
    if (change.label) after.label = *change.label;
    for (const std::string& k : change.removeKeywords) after.keywords.Remove(k);
    for (const std::string& k : change.addKeywords) after.keywords.Add(k);

    XmpTagEdit edit;
    // Edits compare against the merged view, so asking for the rating the photo already reads
    // leaves the rating as Keep.
    if (after.rating != before.tags.rating) {
      edit.rating = FieldEdit::Write;
      edit.ratingValue = after.rating;
    }
    if (after.label != before.tags.label) {
      // Clearing a label that a lower source holds writes "" (ColourLabelName of None) so that
      // label cannot show through; with nothing below, the property is removed instead.
      edit.label =
          after.label != ColourLabel::None || labelBelow ? FieldEdit::Write : FieldEdit::Remove;
      edit.labelText = std::string(ColourLabelName(after.label));
    }
    if (after.keywords != before.tags.keywords) {
      // Likewise removing the last keyword writes empty bags when a lower source holds keywords,
      // and removes them otherwise.
      edit.keywords =
          !after.keywords.Empty() || keywordsBelow ? FieldEdit::Write : FieldEdit::Remove;
      edit.keywordsValue = after.keywords;
    }
    if (edit.rating == FieldEdit::Keep && edit.label == FieldEdit::Keep &&
        edit.keywords == FieldEdit::Keep)
      return {before, {}};

    // This stamp is compared again after the new text is written, to catch another writer in
    // between.
    const FileStamp stampRead = StampOf(path);
    std::string text;
    if (stampRead.exists) {
      const std::vector<uint8_t> bytes = ReadWholeFile(path);
      text.assign(bytes.begin(), bytes.end());
    }
    std::string updated;
    try {
      updated = EditXmpTags(text, edit);
    } catch (const DamagedXmp& e) {
      throw Error(DamagedMessage(path, e.reason));
    }
    // A sidecar that is a link is written where it points, and stays a link.
    std::string writePath = path;
    struct stat st;
    // When realpath fails, the link's own path is used.
    if (stampRead.exists && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      if (char* real = ::realpath(path.c_str(), nullptr)) {
        writePath = real;
        ::free(real);
      }
    }
    AtomicFile out(writePath);
    out.Write(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(updated.data()), updated.size()));
    // The attempt is dropped without Claim and the loop reads the sidecar again.
    if (StampOf(path) != stampRead)
      continue;  // changed meanwhile: start again from what it holds now
    // A new sidecar never replaces one that appeared meanwhile.
    if (!out.Claim(writePath,
                   stampRead.exists ? AtomicFile::Existing::Replace : AtomicFile::Existing::Keep))
      continue;
    // The photo is read again so `after` shows the merged result; `written` is the sidecar's path
    // as found, not a link's target.
    return {ReadPhotoTags(photo), path};
  }
  // Reached only after five attempts each saw the sidecar change or a new one appear.
  throw Error("The sidecar of \"" + photo +
              "\" kept changing while it was being written; it was left as it is");
}

}  // namespace vantrel
