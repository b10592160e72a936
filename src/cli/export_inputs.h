#pragma once
// What an export is given to work on, in the batch tools' conventions: photos as arguments,
// folders walked with --recursive, lists read with --files-from (one name a line, or NUL
// separated with -0), and the name each photo is written under (--name TEMPLATE, --keep-tree).
#include <string>
#include <vector>

namespace vantrel::cli {

class Args;

struct ExportInput {
  std::string path;
  int number = 0;        // 1-based position in the whole list, before shards and selections (%i)
  std::string treeDir;   // with --keep-tree: the folder under --out ("" for the top), with '/'
};

// The photos in the order given: arguments first, then the --files-from list. A folder argument
// is walked (sorted by name, photos of readable formats, sub-folders with --recursive only
// after the folder's own photos); without --recursive a folder stays in the list and fails as
// it did. Throws UsageError or Error for an unreadable list or folder, and for --keep-tree with
// a photo whose folder cannot be mirrored (an absolute path, "..").
std::vector<ExportInput> GatherExportInputs(const Args& args);

// Checks --name TEMPLATE: %n (the photo's name without extension), %e (its extension, without
// the point), %i (its number), %d (the date it was taken, YYYYMMDD), %% (a percent sign); no '/'
// and nothing else after a '%'. Throws UsageError naming the fault.
void CheckNameTemplate(const std::string& pattern);

// The target's name without extension for one photo: the template filled in (or the photo's name
// when there is none), under its tree folder.
std::string ExportTargetStem(const ExportInput& input, const std::string& pattern);

}  // namespace vantrel::cli
