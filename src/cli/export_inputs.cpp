/*
 * Turns the export command's arguments into an ordered list of photos and gives each photo its
 * output name. GatherExportInputs merges the positional paths with a --files-from list, expands
 * folders through WalkFolder when --recursive is given, and records a mirrored folder for
 * --keep-tree. It then numbers the whole list from 1. ExportTargetStem fills in a template that
 * CheckNameTemplate has accepted; given an unchecked one, it drops the '%' before an unknown
 * letter. Each %d reads the photo's metadata and falls back to the file's modification day.
 */
#include "cli/export_inputs.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <iterator>

#include "cli/args.h"
#include "cli/command.h"
#include "core/io/image_io.h"
#include "core/metadata/metadata_io.h"
#include "core/params/io_params.h"
#include "core/util/error.h"
#include "core/util/file_io.h"
#include "core/util/path.h"

namespace vantrel::cli {
namespace {

namespace fs = std::filesystem;

// Only a successful stat of a directory counts. A path that does not exist or cannot be read is
// treated as a plain photo path and fails later.
bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The photos under `folder`: its own first, sorted by name, then each sub-folder's in name order.
// Hidden entries (a leading point) are passed over, as the file managers do.
void WalkFolder(const fs::path& folder, const std::string& treeDir, std::vector<ExportInput>& out) {
  // Photos and sub-folders are collected apart so that all of a folder's own photos come before
  // any sub-folder's.
  std::vector<fs::path> photos, folders;
  std::error_code error;
  // The loop stops at the first error, which is thrown below after the loop ends.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().native();
    // Names with a leading point are skipped, which includes hidden folders and everything under
    // them.
    if (name.empty() || name[0] == '.') continue;
    std::error_code kind;
    // A symbolic link to a folder is neither descended into nor taken as a photo.
    if (it->is_directory(kind) && !it->is_symlink(kind)) folders.push_back(it->path());
    else if (it->is_regular_file(kind) && IsReadableExtension(it->path().native())) photos.push_back(it->path());
  }
  if (error) throw Error("Cannot read the folder \"" + folder.native() + "\": " + error.message());
  std::sort(photos.begin(), photos.end());
  std::sort(folders.begin(), folders.end());
  for (const fs::path& p : photos) out.push_back({p.native(), 0, treeDir});
  // Each level appends its name and a slash. For "trips" holding "raw", photos in raw get treeDir
  // "trips/raw/" relative to the walked folder.
  for (const fs::path& f : folders) WalkFolder(f, treeDir + f.filename().native() + "/", out);
}

std::string ReadList(const std::string& name) {
  // "-" reads the list from standard input.
  if (name == "-") return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  RequireRegularFile(name);
  // Files larger than 2^30 bytes are not accepted as a list.
  const std::vector<uint8_t> bytes = ReadWholeFile(name, size_t{1} << 30);
  return std::string(bytes.begin(), bytes.end());
}

// The folder part of a photo given by name, to be mirrored under --out: relative and without "..".
std::string MirroredFolder(const std::string& path) {
  // Used only with --keep-tree. The result becomes treeDir, so it must not point outside --out.
  const fs::path p(path);
  if (p.is_absolute()) throw UsageError{"--keep-tree needs relative paths or --recursive FOLDER (\"" + path + "\" is absolute)"};
  std::string dir;
  const fs::path parent = p.parent_path();
  // Walks the components one at a time. For "a/./b/p.jpg" the parent is "a/./b" and the result is
  // "a/b/".
  for (const fs::path& part : parent) {
    if (part == "..") throw UsageError{"--keep-tree cannot mirror \"" + path + "\" (it leaves the current folder)"};
    // "." components and empty components (from a trailing or doubled slash) add nothing to the
    // mirrored path.
    if (part == "." || part.empty()) continue;
    dir += part.native() + "/";
  }
  return dir;
}

// The date the photo was taken, YYYYMMDD: EXIF's DateTimeOriginal, else its DateTime, else the
// file's modification day (local time).
std::string DateTaken(const std::string& path) {
  // Metadata read errors are swallowed, so a photo with unreadable metadata still gets a date from
  // the file.
  TIOParams params;
  try {
    // DateTimeOriginal is tried before DateTime. A field without the "YYYY:MM:DD" digit shape, or
    // with year "0000", falls through to the next source.
    if (ReadFileMetadata(path, params, false)) {
      for (const std::string& text : {params.EXIF_DateTimeOriginal, params.EXIF_DateTime}) {
        // "YYYY:MM:DD HH:MM:SS"
        if (text.size() >= 10 && text[4] == ':' && text[7] == ':' &&
            std::all_of(text.begin(), text.begin() + 4, ::isdigit) && std::isdigit(text[5]) &&
            std::isdigit(text[6]) && std::isdigit(text[8]) && std::isdigit(text[9]) && text.substr(0, 4) != "0000")
          return text.substr(0, 4) + text.substr(5, 2) + text.substr(8, 2);
      }
    }
  } catch (const Error&) {
    // No readable metadata: the file's own date below.
  }
  struct stat st;
  // When stat fails, the date is "00000000" rather than an error, so the name is still produced.
  if (::stat(path.c_str(), &st) != 0) return "00000000";
  struct tm local;
  // The day is taken in local time, so the same file can give a different %d in another time zone.
  localtime_r(&st.st_mtime, &local);
  char buffer[16];
  std::strftime(buffer, sizeof buffer, "%Y%m%d", &local);
  return buffer;
}

}  // namespace

// Order of the result: arguments first, then list entries. Each folder is expanded in place where
// it appears.
std::vector<ExportInput> GatherExportInputs(const Args& args) {
  const bool recursive = args.Has("--recursive");
  const bool keepTree = args.Has("--keep-tree");
  // -0 only changes how the list is split, so it is refused without --files-from.
  if (args.Has("-0") && !args.Has("--files-from")) throw UsageError{"-0 belongs to --files-from"};
  std::vector<std::string> given = args.Positional();
  if (const auto list = args.Value("--files-from")) {
    const std::string text = ReadList(*list);
    const char separator = args.Has("-0") ? '\0' : '\n';
    size_t start = 0;
    // Splits on the separator. Empty pieces are dropped: "a.jpg\n\nb.jpg\n" gives two names, and a
    // missing final separator still yields the last name.
    while (start < text.size()) {
      size_t end = text.find(separator, start);
      if (end == std::string::npos) end = text.size();
      if (end > start) given.push_back(text.substr(start, end - start));
      start = end + 1;
    }
  }
  // The check comes after the list is read, so an empty or blank list counts as missing arguments.
  if (given.empty()) throw UsageError{"missing arguments (FILE..., or --files-from LIST)"};
  std::vector<ExportInput> inputs;
  for (const std::string& path : given) {
    // Without --recursive, or for a non-folder, the path goes in as given and a folder fails later
    // when it is read as a photo.
    if (recursive && IsFolder(path)) {
      WalkFolder(path, "", inputs);
    } else {
      inputs.push_back({path, 0, keepTree ? MirroredFolder(path) : std::string()});
    }
  }
  // WalkFolder fills treeDir whether or not --keep-tree is set, so it is cleared here to keep
  // names flat.
  if (!keepTree)
    for (ExportInput& input : inputs) input.treeDir.clear();
  // Numbers count every input in final order, from 1. The first photo's %i is 1.
  for (size_t i = 0; i < inputs.size(); ++i) inputs[i].number = static_cast<int>(i + 1);
  return inputs;
}

// Rejects a template ExportTargetStem could not expand safely: empty, with a folder separator, or
// naming "." or "..".
void CheckNameTemplate(const std::string& pattern) {
  if (pattern.empty()) throw UsageError{"--name needs a template (%n the name, %e the extension, %i the number, %d the date)"};
  if (pattern.find('/') != std::string::npos) throw UsageError{"--name cannot hold '/' (--keep-tree mirrors folders)"};
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') continue;
    // A '%' must be followed by n, e, i, d or %. A trailing '%' fails the length test.
    if (i + 1 >= pattern.size() || std::string("neid%").find(pattern[i + 1]) == std::string::npos)
      throw UsageError{"bad template \"" + pattern + "\" for --name (%n, %e, %i, %d or %%)"};
    // Skips the letter just checked, so in "%%n" the second '%' is not taken as an opener and 'n'
    // stays literal.
    ++i;
  }
  // These two would name the current or parent folder instead of a file.
  if (pattern == "." || pattern == "..") throw UsageError{"bad template \"" + pattern + "\" for --name"};
}

// The result has no extension. treeDir, which is empty unless --keep-tree is set, is prefixed in
// both branches.
std::string ExportTargetStem(const ExportInput& input, const std::string& pattern) {
  const std::string name = FileNameOf(input.path);
  const std::string stem = BaseNameOf(input.path);  // the name the export gives without a template
  if (pattern.empty()) return input.treeDir + stem;
  // The extension is what follows the stem and its point. With stem "p" and name "p.jpg" it is
  // "jpg"; a name with no text after the stem gives "".
  const std::string extension = name.size() > stem.size() + 1 ? name.substr(stem.size() + 1) : std::string();
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    // A trailing '%' is copied as it stands.
    if (pattern[i] != '%' || i + 1 >= pattern.size()) {
      out += pattern[i];
      continue;
    }
    switch (pattern[++i]) {
      case 'n': out += stem; break;
      case 'e': out += extension; break;
      case 'i': out += std::to_string(input.number); break;
      // Each %d reads the photo's metadata, so two %d in one template read it twice.
      case 'd': out += DateTaken(input.path); break;
      default: out += pattern[i]; break;  // "%%"
    }
  }
  return input.treeDir + out;
}

}  // namespace vantrel::cli
