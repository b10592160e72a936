#pragma once
// The export of a list of photos into one folder: target names, the keep-both rule, the
// overwrite question, the guard that never lets a photo of the export be overwritten, progress,
// cancellation and the summary. The GUI and the CLI both drive this one loop; what happens to
// one photo (read, edit, resize, write) is handed in as a PhotoExporter, so the loop itself
// needs no codec.
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vantrel {

// The size the photos are written at. Percent boxes are whole numbers, as in the dialog.
// Fit: inside a box of width x height, keeping the aspect.
enum class ExportSizeMode { NoChange, Pixels, Percent, Fit };

struct ExportSize {
  ExportSizeMode mode = ExportSizeMode::NoChange;
  int width = 0;   // pixels (0 in Pixels: follows the aspect), or per cent of the edited width
  int height = 0;  // pixels (0 in Pixels: follows the aspect), or per cent of the edited height
  bool enlarge = false;  // Fit: a photo smaller than the box grows to it (else it keeps its size)
};

// The size a photo of width x height (after its edits) is written at: the two pixel values
// (stretching, proportions are not kept; a side of 0 follows the aspect, Round(height x W /
// width)), or Round(width x percent / 100) with halves to even (3001 x 2001 at 50 % gives
// 1500 x 1000), or the largest size inside the Fit box with the photo's aspect (the binding
// side exactly the box's, the other rounded; a box side of 0 binds nothing, so W x 0 fits the
// width alone); never below 1 pixel a side.
std::pair<int, int> ExportTargetSize(const ExportSize& size, int width, int height);

// The extension in the form the export uses: lower case, with its point ("JPG" and ".jpg" both
// give ".jpg"). Empty stays empty.
std::string NormalizeExportExtension(const std::string& extension);

// folder joined with the source's file name without its extension, plus `extension`. Empty when
// the source is empty. A name that cannot be joined fails with "Invalid characters in path".
std::string ExportTargetPath(const std::string& folder, const std::string& source,
                             const std::string& extension);

// folder joined with `stem` (a name without extension, possibly through sub-folders) plus
// `extension`. A stem that is empty or absolute, or holds "." or "..", fails with "Invalid
// characters in path".
std::string ExportTargetPathOfStem(const std::string& folder, const std::string& stem,
                                   const std::string& extension);

// Keep both files: while `exists(target)`, cut the extension off and append " New" and the
// extension again ("a.jpg" -> "a New.jpg" -> "a New New.jpg").
std::string KeepBothTargetPath(std::string target,
                               const std::function<bool(const std::string&)>& exists);

// The shard (0 .. count - 1) a photo belongs to when an export is split over `count` runs:
// FNV-1a (64 bit) of its file name without the folder, modulo count. The same name gives the
// same shard on every machine, so runs given the same list export disjoint parts whose union
// is the whole list.
int ExportShardOf(const std::string& path, int count);

// The four buttons of "File "%s" already exists. Rewrite?".
enum class OverwriteAnswer { Yes, No, NoToAll, YesToAll };

enum class PhotoStatus {
  Written,          // the target was written
  SkippedExisting,  // the target existed and was not to be overwritten
  SkippedIsSource,  // the target is a photo of this export (never overwritten)
  Failed,           // the photo could not be read, edited or written
  NoTarget,         // no source name, nothing to do
};

struct PhotoOutcome {
  int index = 0;  // position in the request's list
  std::string source;
  std::string target;  // the name the photo was written under
  PhotoStatus status = PhotoStatus::NoTarget;
  std::string message;  // one English sentence for skipped and failed photos
  // For a written photo that the decoder found damaged (a JPEG that ends early): one English
  // sentence; the photo was written as far as it could be read.
  std::string warning;
};

struct ExportSummary {
  int total = 0;
  int done = 0;  // photos handled (written, skipped or failed)
  int written = 0;
  int skipped = 0;
  int failed = 0;
  int damaged = 0;  // written photos with a warning (counted among the written)
  bool cancelled = false;
  std::vector<PhotoOutcome> outcomes;  // in list order
};

struct ExportRequest {
  std::vector<std::string> sources;  // in display order
  std::string folder;
  std::string extension;  // with its point, e.g. ".jpg"
  bool keepBoth = false;
  // Photos processed at once. 1 runs everything on the calling thread; any number gives the
  // same files, the same questions in the same order and the same outcomes.
  int jobs = 1;
  // A name that another program takes between the check and the writing is replaced (the
  // command line's --overwrite); otherwise the photo is then skipped. Nothing else is ever
  // replaced without the overwrite question's yes.
  bool overwriteTakenNames = false;
  // When given, one per source: the target's name without extension, under `folder`, and it may
  // lead through sub-folders ("2024/beach-0001"); the caller has made those folders. Otherwise
  // each target is named after its source's file name without extension.
  std::vector<std::string> targetStems;
};

// Every callback runs on the calling thread, in list order.
struct ExportCallbacks {
  // Before photo `index` is looked at (the GUI shows "Processing Image %d of %d" with done + 1
  // and total, and brings the photo into its view). May be empty.
  std::function<void(int index, int done, int total)> onPhotoStart;
  // Polled after onPhotoStart: true ends the export before this photo. Photos already being
  // written are finished; every file written stays. May be empty.
  std::function<bool()> cancelRequested;
  // The overwrite question, given the target's file name without folder. Empty: No.
  std::function<OverwriteAnswer(const std::string& targetFileName)> askOverwrite;
  // After a photo is handled; outcomes arrive in list order. May be empty.
  std::function<void(const PhotoOutcome& outcome, int done, int total)> onPhotoDone;
};

// How the writer of one photo claims its target name. The name is claimed in one step when the
// file is complete, so that a file another program wrote meanwhile is never replaced unless
// the user allowed it.
enum class TargetClaim {
  Replace,   // the user said to overwrite: a file of that name is replaced
  KeepBoth,  // a name found taken is followed by the next " New" name
  Skip,      // a name found taken means the photo is skipped
};

struct PhotoJob {
  std::string source;
  std::string target;
  TargetClaim claim = TargetClaim::Skip;
};

struct PhotoWritten {
  std::string target;   // the name written; empty: the name was taken and the photo skipped
  std::string warning;  // damage the decoder worked around, one English sentence
};

// Reads the job's source, applies its stored edits, resizes and writes the target as the claim
// says. Throws vantrel::Error (or any std::exception) when it cannot; the export reports it and
// goes on.
using PhotoWriter = std::function<PhotoWritten(const PhotoJob& job)>;

// A simpler writer that always writes `target` (tests and callers that need no claim).
using PhotoExporter = std::function<void(const std::string& source, const std::string& target)>;

ExportSummary RunExport(const ExportRequest& request, const ExportCallbacks& callbacks,
                        const PhotoWriter& writePhoto);
ExportSummary RunExport(const ExportRequest& request, const ExportCallbacks& callbacks,
                        const PhotoExporter& exportPhoto);

// The summary line both faces show: "19 written, 0 skipped, 0 failed", with "(N damaged)"
// after the written count when photos were written from damaged files.
std::string ExportSummaryText(const ExportSummary& summary);

// The one-sentence message of a failure caught while exporting a photo: its own text, or a
// plain sentence for a failed allocation.
std::string FailureMessage(const std::exception& e);

}  // namespace vantrel
