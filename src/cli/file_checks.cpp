#include "cli/file_checks.h"

#include <sys/stat.h>

#include <cerrno>
#include <ostream>

#include "cli/args.h"
#include "core/io/image_io.h"
#include "core/util/error.h"
#include "core/util/file_io.h"

namespace vantrel::cli {

void RefuseOutputThatIsInput(const std::string& input, const std::string& output) {
  if (SameFile(input, output))
    throw Error("\"" + output + "\" is the input file itself and is never overwritten");
}

void RefuseTargetSizeBeyondLimits(int width, int height) {
  try {
    CheckTargetSize(width, height);
  } catch (const Error& e) {
    throw ArgumentError{e.what()};
  }
}

void ReportLoadWarning(Context& context, const char* command, const std::string& input,
                       const TIOParams& params) {
  if (!params.LoadWarning.empty())
    context.err << "vantrel-cli " << command << ": " << NameInLine(input) << ": " << OneLine(params.LoadWarning)
                << "\n";
}

// The edit store named by --store must be a readable folder: exporting every photo unedited
// because of a typing error would look like success. The default folder may be missing (no
// photo was ever edited), but not unusable.
EditStore ChooseEditStore(const Args& args) {
  const auto named = args.Value("--store");
  EditStore store = named ? EditStore(*named) : EditStore();
  const std::string problem = store.FolderProblem();
  if (problem.empty()) return store;
  struct stat st;
  if (!named && ::lstat(store.Folder().c_str(), &st) != 0 && errno == ENOENT) return store;
  throw ArgumentError{problem};
}

}  // namespace vantrel::cli
